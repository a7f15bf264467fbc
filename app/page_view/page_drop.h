#pragma once
// Files dropped on the page, dispatched by extension: a layout file (.ldf) opens as the
// layout, a calibration archive (.cds) is imported, any other file is imported as an
// image, which needs a selected calibration. Each file that cannot be handled is reported
// and the others go on, except a missing calibration, which stops the drop. Afterwards
// every object the drop made is loaded.

#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

class LayoutObject;

enum class DroppedFileKind { kLayout, kCalibrationArchive, kImage };
// By the text after the name's last dot, without regard to case.
DroppedFileKind DroppedFileKindOf(std::string_view path);

inline constexpr std::size_t kMaxDroppedName = 200;  // bytes of a dropped file's path
inline constexpr const char* kSelectCalibrationFirst = "Select a calibration before to import an image.";

// What a drop does; the workstation gives the real operations, tests give fakes.
class PageDropActions {
 public:
  enum class Icon { kInformation, kExclamation };
  virtual ~PageDropActions() = default;
  virtual bool CalibrationSelected() const = 0;
  virtual platform::Status LoadLayout(const std::string& path) = 0;
  virtual platform::Status ImportCalibrationArchive(const std::string& path) = 0;
  // The object made for the image.
  virtual platform::Result<LayoutObject*> ImportImage(const std::string& path) = 0;
  // Wakes the image loader for an object that asks to be loaded.
  virtual void WakeImageLoader() = 0;
  virtual void ShowMessage(const std::string& text, Icon icon) = 0;
};

// Runs a drop of these files in their order.
void DropFiles(const std::vector<std::string>& paths, PageDropActions& actions);
