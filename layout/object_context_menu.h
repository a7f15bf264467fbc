#pragma once
// The context menu of an object on the page: the image options of the edition (colour
// chips, remarks, rotation, centring, mask grid), then the object's colourways and its
// embedded ICC profile. The items run the workstation's commands by id; the widget only
// shows the tree.

#include <string>
#include <vector>

class LayoutObject;

// Ids of the object commands the menu offers.
namespace object_command {
inline constexpr int kToggleEmbeddedProfile = 113;
inline constexpr int kColorChips = 32831;
inline constexpr int kChipsLeft = 32825, kChipsRight = 32826, kChipsTop = 32827, kChipsBottom = 32828;
inline constexpr int kChipCodes = 32829, kChipProperties = 32834;
inline constexpr int kRemarksLine = 32836, kRemarksText = 32837;
inline constexpr int kRotate0 = 32891, kRotate90 = 32892, kRotate180 = 32893, kRotate270 = 32894;
inline constexpr int kCenterHorizontally = 32920;
inline constexpr int kMaskGrid = 32926, kMaskCenterH = 32944, kMaskCenterV = 32945;
}  // namespace object_command

struct ObjectMenuItem {
  enum class Type { kCommand, kSeparator, kSubmenu };
  Type type = Type::kCommand;
  int commandId = 0;  // kCommand only
  std::string text;
  bool checkable = false, checked = false;
  std::vector<ObjectMenuItem> items;  // kSubmenu only
};

// The menu of the object in the workstation's edition; empty when the object has none
// (texts, and the editions other than 0, 1 and 6).
std::vector<ObjectMenuItem> ObjectContextMenu(const LayoutObject& object, int edition);
