#include "app/page_view/workstation_drop_actions.h"

WorkstationDropActions::WorkstationDropActions(std::function<bool()> calibrationSelected, MessageSink messages,
                                               ImageImport importImage, std::function<void()> wakeImageLoader)
    : calibrationSelected_(std::move(calibrationSelected)),
      messages_(std::move(messages)),
      importImage_(std::move(importImage)),
      wakeImageLoader_(std::move(wakeImageLoader)) {}

bool WorkstationDropActions::CalibrationSelected() const { return calibrationSelected_ && calibrationSelected_(); }

platform::Status WorkstationDropActions::LoadLayout(const std::string&) {
  return platform::Error{kLayoutsNotSupported};
}

platform::Status WorkstationDropActions::ImportCalibrationArchive(const std::string&) {
  return platform::Error{kArchivesNotSupported};
}

platform::Result<LayoutObject*> WorkstationDropActions::ImportImage(const std::string& path) {
  if (!importImage_) return platform::Error{kImagesNotSupported};
  return importImage_(path);
}

void WorkstationDropActions::WakeImageLoader() {
  if (wakeImageLoader_) wakeImageLoader_();
}

void WorkstationDropActions::ShowMessage(const std::string& text, Icon icon) {
  if (messages_) messages_(text, icon);
}
