/*
 * Holds the instrument configuration dialog's choices: the model list, which has the not-installed
 * entry first, the selected model and the COM port. Each time a model is set, TestModel opens that
 * model on the current port and closes it again. The result goes to the status and its text, and
 * Show pushes them to the window through showNow. Initialise must run first to give the model and
 * port their starting values.
 */
#include "caltools/instrument_config/instrument_config.h"

#include <cstdio>

#include "caltools/instrument_calls.h"

namespace caltools {

SpectroConfig::SpectroConfig(DialogServices& services, std::function<void()> showNow)
    : services_(services), showNow_(std::move(showNow)) {
  // Index 0 is the not-installed entry, so selectedModel_ indexes models_ directly.
  models_.push_back(kSpectroNotInstalled);
  for (const char* const* name = ListSpectroModels(); *name != nullptr; ++name) models_.push_back(*name);
}

const std::vector<std::string>& SpectroConfig::portEntries() {
  static const std::vector<std::string> entries = {"Port 1", "Port 2"};
  return entries;
}

std::optional<int> SpectroConfig::selectedPortEntry() const {
  // Only ports 1 and 2 have an entry: port 2 selects index 1, and port 3 selects none.
  if (port_ < 1 || port_ > static_cast<int>(portEntries().size())) return std::nullopt;
  return port_ - 1;
}

void SpectroConfig::Initialise(std::string modelName, int port) {
  modelName_ = std::move(modelName);
  if (modelName_.size() > kSpectroConfigNameSize) modelName_.resize(kSpectroConfigNameSize);
  port_ = port == 0 ? 1 : port;
  selectedModel_ = 0;
  for (std::size_t i = 0; i < models_.size(); ++i)
    if (models_[i] == modelName_) selectedModel_ = static_cast<int>(i);
  TestModel();
}

void SpectroConfig::ChoosePort(const std::string& entry) {
  int number = 0;
  // Text not in the form "Port <n>" leaves the port unchanged.
  if (std::sscanf(entry.c_str(), "Port %d", &number) == 1) port_ = number;
}

void SpectroConfig::ChooseModel(const std::string& model) {
  for (std::size_t i = 0; i < models_.size(); ++i)
    if (models_[i] == model) selectedModel_ = static_cast<int>(i);
  // An unknown model keeps the previous selection, which is then tested again.
  TestModel();
}

void SpectroConfig::TestModel() {
  modelName_ = models_[static_cast<std::size_t>(selectedModel_)];
  if (modelName_ == kSpectroNotInstalled) {
    Show(SpectroStatus::kNotInstalled, "Not installed");
    return;
  }
  Show(SpectroStatus::kWait, "Please wait");
  bool found = false;
  {
    WaitCursor waiting(services_);
    // Models with a scanning table are opened in table mode, and the others in spot mode.
    const int mode = (GetSpectroCaps(modelName_.c_str()) & kSpectroTable) != 0 ? kSpectroTable : kSpectroSpot;
    found = OpenSpectro(modelName_.c_str(), port_, mode) != 0;
    // A failed open has closed what it opened; a found instrument is closed here.
    if (found) CloseSpectro();
  }
  // The wait cursor has ended with its block before the result is shown.
  Show(found ? SpectroStatus::kFound : SpectroStatus::kNotFound, found ? "Found" : "Not found");
}

void SpectroConfig::Show(SpectroStatus status, std::string text) {
  status_ = status;
  statusText_ = std::move(text);
  // The state is stored first, so that the window reads the new values when it repaints.
  if (showNow_) showNow_();
}

}  // namespace caltools
