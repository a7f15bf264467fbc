/*
 * Builds the context menu tree of a page object: a fixed list of image commands chosen by edition,
 * then the object's colourways and a toggle for its embedded ICC profile. Command and Submenu
 * build items with no check state, and the standard and short lists both end with the three mask
 * items from MaskItems. ObjectContextMenu returns an empty menu for texts and for unknown editions
 * before building anything, so those objects never get colourway or profile entries either.
 */
#include "layout/object_context_menu.h"

#include "layout/colorway_commands.h"
#include "layout/layout_object.h"

namespace {

using namespace object_command;
using Type = ObjectMenuItem::Type;

// Plain commands and submenus are never checkable; only the colourway and profile items added in
// ObjectContextMenu carry a check state.
ObjectMenuItem Command(int id, const char* text) { return {Type::kCommand, id, text, false, false, {}}; }
ObjectMenuItem Submenu(const char* text, std::vector<ObjectMenuItem> items) {
  return {Type::kSubmenu, 0, text, false, false, std::move(items)};
}

ObjectMenuItem RotateMenu() {
  return Submenu("Rotate image", {Command(kRotate0, "    0 degrees"), Command(kRotate90, "  90 degrees"),
                                  Command(kRotate180, "180 degrees"), Command(kRotate270, "270 degrees")});
}

std::vector<ObjectMenuItem> MaskItems() {
  return {Command(kMaskGrid, "Mask grid ..."), Command(kMaskCenterH, "Mask H center image"),
          Command(kMaskCenterV, "Mask V center image")};
}

// The standard edition's image options.
std::vector<ObjectMenuItem> FullOptions() {
  std::vector<ObjectMenuItem> items{
      Command(kColorChips, "Color chips"),
      Submenu("Color chips options", {Command(kChipsLeft, "Left"), Command(kChipsRight, "Right"),
                                      Command(kChipsTop, "Top"), Command(kChipsBottom, "Bottom"),
                                      Command(kChipCodes, "Codes"), Command(kChipProperties, "Properties")}),
      Command(kRemarksLine, "Remarks line"),
      Command(kRemarksText, "Remarks line text..."),
      RotateMenu(),
      Command(kCenterHorizontally, "Center image horizontally"),
  };
  // MaskItems returns a temporary that the range-for keeps alive for the whole loop, so its items
  // can be moved out instead of copied.
  for (ObjectMenuItem& item : MaskItems()) items.push_back(std::move(item));
  return items;
}

// Editions 1 and 6 offer only the rotation and the mask grid.
std::vector<ObjectMenuItem> ShortOptions() {
  std::vector<ObjectMenuItem> items{RotateMenu()};
  for (ObjectMenuItem& item : MaskItems()) items.push_back(std::move(item));
  return items;
}

}  // namespace

std::vector<ObjectMenuItem> ObjectContextMenu(const LayoutObject& object, int edition) {
  // Texts get no menu in any edition, so the colourway and profile checks below are never reached
  // for them.
  if (object.kind == ObjectKind::kText) return {};
  std::vector<ObjectMenuItem> items;
  if (edition == 0) {
    items = FullOptions();
  } else if (edition == 1 || edition == 6) {
    items = ShortOptions();
  } else {
    return {};
  }
  const std::vector<ColorwayMenuItem> colorways = ColorwayMenuItems(object);
  // The separator is added only when there is at least one colourway, so a menu without colourways
  // ends directly with the mask items.
  if (!colorways.empty()) {
    items.push_back({Type::kSeparator, 0, {}, false, false, {}});
    for (const ColorwayMenuItem& colorway : colorways) {
      // Each colourway is a checkable command with its own id from ColorwayMenuItems, checked as
      // that item reports.
      items.push_back({Type::kCommand, colorway.commandId, colorway.name, true, colorway.checked, {}});
    }
  }
  // The profile toggle appears whenever embedded profile bytes exist, labelled "ICC: " plus the
  // profile name and checked when useEmbeddedProfile is nonzero; it follows the colourways with no
  // separator of its own.
  if (!object.profileData.empty()) {
    items.push_back({Type::kCommand, kToggleEmbeddedProfile, "ICC: " + object.profileName, true,
                     object.useEmbeddedProfile != 0, {}});
  }
  return items;
}
