#pragma once
// The workstation's operations behind a drop on the page. Opening layout files and
// importing calibration archives come with their own work; until they are there, each
// says that its kind of file is not supported yet, so a drop never passes over a file in
// silence. Images go to the workstation's image import and wake its image loader (without
// them, images are not supported either).

#include <functional>
#include <string>

#include "app/page_view/page_drop.h"

inline constexpr const char* kLayoutsNotSupported = "Layout files are not supported yet.";
inline constexpr const char* kArchivesNotSupported = "Calibration archives are not supported yet.";
inline constexpr const char* kImagesNotSupported = "Images are not supported yet.";

class WorkstationDropActions : public PageDropActions {
 public:
  using MessageSink = std::function<void(const std::string& text, Icon icon)>;
  using ImageImport = std::function<platform::Result<LayoutObject*>(const std::string& path)>;
  // calibrationSelected tells whether the bound printer has a calibration selected.
  WorkstationDropActions(std::function<bool()> calibrationSelected, MessageSink messages, ImageImport importImage = {},
                         std::function<void()> wakeImageLoader = {});

  bool CalibrationSelected() const override;
  platform::Status LoadLayout(const std::string& path) override;
  platform::Status ImportCalibrationArchive(const std::string& path) override;
  platform::Result<LayoutObject*> ImportImage(const std::string& path) override;
  void WakeImageLoader() override;
  void ShowMessage(const std::string& text, Icon icon) override;

 private:
  std::function<bool()> calibrationSelected_;
  MessageSink messages_;
  ImageImport importImage_;
  std::function<void()> wakeImageLoader_;
};
