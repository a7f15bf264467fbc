/*
 * Sorts each dropped path by its extension and hands it to the matching action, reporting each
 * failure as a message. Objects made from images are gathered and asked to reload only once every
 * file has been handled, and a layout dropped later in the list discards the objects gathered
 * before it.
 */
#include "app/page_view/page_drop.h"

#include <algorithm>
#include <cctype>

#include "layout/layout_object.h"
#include "platform/paths.h"

namespace {

// Compares the two strings byte by byte with ASCII case folding. The unsigned char cast keeps
// tolower defined for bytes above 127.
bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Builds the message as the action name and path, then the reason on the next line. For example,
// "Cannot open image a.png", a newline, then the error text.
std::string Failure(const char* what, const std::string& path, const std::string& reason) {
  return std::string(what) + " " + path + "\n" + reason;
}

}  // namespace

DroppedFileKind DroppedFileKindOf(std::string_view path) {
  const std::string_view extension = platform::extensionOf(path);
  // "LDF" and "Ldf" both count as a layout. Any extension other than these two, including none,
  // makes the file an image.
  if (SameText(extension, "ldf")) return DroppedFileKind::kLayout;
  if (SameText(extension, "cds")) return DroppedFileKind::kCalibrationArchive;
  return DroppedFileKind::kImage;
}

void DropFiles(const std::vector<std::string>& paths, PageDropActions& actions) {
  using Icon = PageDropActions::Icon;
  std::vector<LayoutObject*> made;
  for (const std::string& path : paths) {
    // A missing calibration stops the drop; the objects made so far are still loaded.
    bool stop = false;
    // An over-long path is reported and skipped, and the files after it are still handled.
    if (path.size() > kMaxDroppedName) {
      actions.ShowMessage("The file name is too long: " + path, Icon::kExclamation);
      continue;
    }
    switch (DroppedFileKindOf(path)) {
      case DroppedFileKind::kLayout:
        if (platform::Status loaded = actions.LoadLayout(path); !loaded) {
          actions.ShowMessage(Failure("Cannot open layout", path, loaded.error()), Icon::kExclamation);
        } else {
          // The layout replaced the page's objects, those made before among them; its
          // own objects are loaded by the layout.
          made.clear();
        }
        break;
      case DroppedFileKind::kCalibrationArchive:
        if (platform::Status imported = actions.ImportCalibrationArchive(path); !imported)
          actions.ShowMessage(Failure("Cannot import calibration archive", path, imported.error()), Icon::kExclamation);
        break;
      case DroppedFileKind::kImage: {
        if (!actions.CalibrationSelected()) {
          actions.ShowMessage(kSelectCalibrationFirst, Icon::kExclamation);
          // Unlike the other failures, this one ends the loop, so the remaining files are not
          // tried.
          stop = true;
          break;
        }
        platform::Result<LayoutObject*> object = actions.ImportImage(path);
        if (object) {
          made.push_back(*object);
        } else {
          actions.ShowMessage(Failure("Cannot open image", path, object.error()), Icon::kExclamation);
        }
        break;
      }
    }
    if (stop) break;
  }
  // The loader is woken only for an object whose reload request returns true.
  for (LayoutObject* object : made)
    if (object->RequestReload()) actions.WakeImageLoader();
}
