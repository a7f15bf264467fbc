#pragma once
// The window of the instrument configuration ("Spectrophotometer Configuration"): the model
// list, the port list, the status icon and text, OK and Cancel, over SpectroConfig.

#include <QDialog>

#include <memory>
#include <string>

#include "caltools/dialogs/qt_dialog_services.h"
#include "caltools/instrument_config/instrument_config.h"

class QComboBox;
class QLabel;

namespace caltools {

class SpectroConfigDialog : public QDialog {
  Q_OBJECT

 public:
  // Starts with the stored model and port and tests the model once.
  SpectroConfigDialog(const std::string& modelName, int port, QWidget* parent = nullptr);
  ~SpectroConfigDialog() override;

  const SpectroConfig& config() const { return *config_; }
  QComboBox* modelList() const { return models_; }
  QComboBox* portList() const { return ports_; }
  QLabel* statusText() const { return statusText_; }
  // Its "statusIcon" property holds the SpectroStatus shown.
  QLabel* statusIcon() const { return statusIcon_; }

 private:
  void ShowState();

  QtDialogServices services_;
  std::unique_ptr<SpectroConfig> config_;
  QComboBox* models_ = nullptr;
  QComboBox* ports_ = nullptr;
  QLabel* statusText_ = nullptr;
  QLabel* statusIcon_ = nullptr;
  bool showing_ = false;  // the lists are being filled from the state, not by the operator
};

// The configuration command of the workstation: the stored instrument preset, and on OK
// the chosen one stored (a refused store is reported). True when OK was chosen.
bool RunSpectroConfiguration(QWidget* parent);

}  // namespace caltools
