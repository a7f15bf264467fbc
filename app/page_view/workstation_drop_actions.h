#pragma once
// The workstation's operations behind a drop on the page: layout files open through the
// layout reader, calibration archives are imported with their dialogs (which tell the
// operator how it went, so a failed import needs no further message), images go to the
// image import and wake the image loader. An operation the caller does not give says
// that its kind of file is not supported, so a drop never passes over a file in silence.

#include <functional>
#include <string>

#include "app/page_view/page_drop.h"

inline constexpr const char* kLayoutsNotSupported = "Layout files are not supported here.";
inline constexpr const char* kArchivesNotSupported = "Calibration archives are not supported here.";
inline constexpr const char* kImagesNotSupported = "Images are not supported here.";

class WorkstationDropActions : public PageDropActions {
 public:
  using MessageSink = std::function<void(const std::string& text, Icon icon)>;
  using ImageImport = std::function<platform::Result<LayoutObject*>(const std::string& path)>;
  using FileOperation = std::function<platform::Status(const std::string& path)>;

  struct Operations {
    ImageImport importImage;
    std::function<void()> wakeImageLoader;
    FileOperation loadLayout;
    FileOperation importCalibrationArchive;
  };

  // calibrationSelected tells whether the bound printer has a calibration selected.
  WorkstationDropActions(std::function<bool()> calibrationSelected, MessageSink messages, Operations operations = {});

  bool CalibrationSelected() const override;
  platform::Status LoadLayout(const std::string& path) override;
  platform::Status ImportCalibrationArchive(const std::string& path) override;
  platform::Result<LayoutObject*> ImportImage(const std::string& path) override;
  void WakeImageLoader() override;
  void ShowMessage(const std::string& text, Icon icon) override;

 private:
  std::function<bool()> calibrationSelected_;
  MessageSink messages_;
  Operations operations_;
};
