/*
 * Implements the page drop's actions by forwarding each one to the function given at construction.
 * A missing import or layout operation yields an error naming the file kind as unsupported, while
 * a missing loader wake or message sink makes its call do nothing.
 */
#include "app/page_view/workstation_drop_actions.h"

WorkstationDropActions::WorkstationDropActions(std::function<bool()> calibrationSelected, MessageSink messages,
                                               Operations operations)
    : calibrationSelected_(std::move(calibrationSelected)),
      messages_(std::move(messages)),
      operations_(std::move(operations)) {}

// With no callback given, no calibration counts as selected.
bool WorkstationDropActions::CalibrationSelected() const { return calibrationSelected_ && calibrationSelected_(); }

platform::Status WorkstationDropActions::LoadLayout(const std::string& path) {
  // Each file operation checks for its function first, so the default, empty Operations turns
  // every dropped file into an error status.
  if (!operations_.loadLayout) return platform::Error{kLayoutsNotSupported};
  return operations_.loadLayout(path);
}

platform::Status WorkstationDropActions::ImportCalibrationArchive(const std::string& path) {
  if (!operations_.importCalibrationArchive) return platform::Error{kArchivesNotSupported};
  return operations_.importCalibrationArchive(path);
}

platform::Result<LayoutObject*> WorkstationDropActions::ImportImage(const std::string& path) {
  if (!operations_.importImage) return platform::Error{kImagesNotSupported};
  return operations_.importImage(path);
}

void WorkstationDropActions::WakeImageLoader() {
  if (operations_.wakeImageLoader) operations_.wakeImageLoader();
}

void WorkstationDropActions::ShowMessage(const std::string& text, Icon icon) {
  if (messages_) messages_(text, icon);
}
