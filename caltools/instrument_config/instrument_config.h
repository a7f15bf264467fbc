#pragma once
// The instrument configuration: the operator chooses the spectrophotometer model and its
// COM port, and every choice of a model is tested at once by opening the instrument. This
// is the dialog's logic; instrument_config_dialog.h is its window.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "caltools/dialogs/dialog_services.h"

namespace caltools {

// The status icons of the dialog, by their resource numbers.
enum class SpectroStatus { kFound = 214, kNotFound = 215, kNotInstalled = 216, kWait = 217 };

inline constexpr std::size_t kSpectroConfigNameSize = 100;

class SpectroConfig {
 public:
  // `showNow` pushes the state to the window and paints it at once: "Please wait" must be
  // seen before the instrument's start sequence blocks the dialog.
  SpectroConfig(DialogServices& services, std::function<void()> showNow);

  // The model and port the dialog starts with; a port of 0 becomes 1. Then the model
  // test runs once.
  void Initialise(std::string modelName, int port);

  // "Spectrophotometer not installed", then the layer's models in table order.
  const std::vector<std::string>& models() const { return models_; }
  int selectedModel() const { return selectedModel_; }
  // "Port 1" and "Port 2"; ports 3 and 4 select neither.
  static const std::vector<std::string>& portEntries();
  std::optional<int> selectedPortEntry() const;

  // The operator picked a port entry: its number becomes the port.
  void ChoosePort(const std::string& entry);
  // The operator picked a model: it becomes the model name and is tested on the current
  // port (the instrument is left closed).
  void ChooseModel(const std::string& model);

  const std::string& modelName() const { return modelName_; }
  int port() const { return port_; }
  SpectroStatus status() const { return status_; }
  const std::string& statusText() const { return statusText_; }

 private:
  void TestModel();
  void Show(SpectroStatus status, std::string text);

  DialogServices& services_;
  std::function<void()> showNow_;
  std::vector<std::string> models_;
  int selectedModel_ = 0;
  std::string modelName_;
  int port_ = 1;
  SpectroStatus status_ = SpectroStatus::kNotInstalled;
  std::string statusText_;
};

}  // namespace caltools
