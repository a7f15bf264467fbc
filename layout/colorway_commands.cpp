/*
 * Maps command ids 11000 to 11099 onto colourway indices of the view's selected object, serving
 * the context menu's items, check marks and execution.
 */
#include "layout/colorway_commands.h"

#include <algorithm>

#include "layout/layout_object.h"
#include "layout/layout_view.h"

bool IsColorwayCommand(int commandId) {
  return commandId >= kFirstColorwayCommand && commandId < kFirstColorwayCommand + kColorwayCommandCount;
}

std::vector<ColorwayMenuItem> ColorwayMenuItems(const LayoutObject& object) {
  std::vector<ColorwayMenuItem> items;
  // Capped at 100 names so every item's id stays inside the command range.
  const std::size_t count = std::min(object.colorwayNames.size(), std::size_t{kColorwayCommandCount});
  for (std::size_t index = 0; index < count; ++index) {
    const int position = static_cast<int>(index);
    items.push_back({kFirstColorwayCommand + position, object.colorwayNames[index], position == object.colorway});
  }
  return items;
}

std::optional<bool> ColorwayCommandChecked(const LayoutView& view, int commandId) {
  if (!IsColorwayCommand(commandId)) return std::nullopt;
  const LayoutObject* object = view.SelectedObject();
  // With no selection the answer is false rather than nothing, since the id is still a colourway
  // command.
  return object != nullptr && object->colorway == commandId - kFirstColorwayCommand;
}

platform::Result<ColorwayChoice> RunColorwayCommand(LayoutView& view, int commandId) {
  if (!IsColorwayCommand(commandId)) {
    return platform::Error{"command " + std::to_string(commandId) + " is no colourway command"};
  }
  LayoutObject* object = view.SelectedObject();
  if (object == nullptr) return platform::Error{"no object is selected"};
  const int index = commandId - kFirstColorwayCommand;
  // Id 11003 gives index 3; an object with three colourway names refuses it, reporting colourway
  // 4.
  if (static_cast<std::size_t>(index) >= object->colorwayNames.size()) {
    return platform::Error{"the selected object has no colourway " + std::to_string(index + 1)};
  }
  object->colorway = static_cast<std::int16_t>(index);
  // RequestReload's answer is passed on as whether to wake the loader.
  return ColorwayChoice{index, object->RequestReload()};
}
