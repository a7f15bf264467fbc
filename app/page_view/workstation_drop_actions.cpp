#include "app/page_view/workstation_drop_actions.h"

WorkstationDropActions::WorkstationDropActions(std::function<bool()> calibrationSelected, MessageSink messages)
    : calibrationSelected_(std::move(calibrationSelected)), messages_(std::move(messages)) {}

bool WorkstationDropActions::CalibrationSelected() const { return calibrationSelected_ && calibrationSelected_(); }

platform::Status WorkstationDropActions::LoadLayout(const std::string&) {
  return platform::Error{kLayoutsNotSupported};
}

platform::Status WorkstationDropActions::ImportCalibrationArchive(const std::string&) {
  return platform::Error{kArchivesNotSupported};
}

platform::Result<LayoutObject*> WorkstationDropActions::ImportImage(const std::string&) {
  return platform::Error{kImagesNotSupported};
}

// No image is made yet, so there is nothing to load.
void WorkstationDropActions::WakeImageLoader() {}

void WorkstationDropActions::ShowMessage(const std::string& text, Icon icon) {
  if (messages_) messages_(text, icon);
}
