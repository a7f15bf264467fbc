#pragma once
// The colourway commands: one command per colourway of the selected image (ids 11000 to
// 11099), offered in the object's context menu. An item is checked while its colourway is
// the selected object's; running one makes that colourway the object's and asks for a
// new preview in it.

#include <optional>
#include <string>
#include <vector>

#include "platform/result.h"

class LayoutObject;
class LayoutView;

inline constexpr int kFirstColorwayCommand = 11000;
inline constexpr int kColorwayCommandCount = 100;  // ids 11000 to 11099

bool IsColorwayCommand(int commandId);

// One menu item per colourway name of the object, at most 100; the object's current
// colourway checked.
struct ColorwayMenuItem {
  int commandId = 0;
  std::string name;
  bool checked = false;
};
std::vector<ColorwayMenuItem> ColorwayMenuItems(const LayoutObject& object);

// The check mark of a colourway command: whether its colourway is the selected object's.
// Nothing for an id outside 11000..11099 (not a colourway command).
std::optional<bool> ColorwayCommandChecked(const LayoutView& view, int commandId);

// What running a colourway command did: the colourway chosen and whether the image
// loader must be woken for the object's new preview.
struct ColorwayChoice {
  int index = 0;
  bool wakeLoader = false;
};
// Makes the command's colourway the selected object's and asks for its preview again.
// Refused (nothing changes) for an id outside 11000..11099, without a selected object, or
// for a colourway the object does not have.
platform::Result<ColorwayChoice> RunColorwayCommand(LayoutView& view, int commandId);
