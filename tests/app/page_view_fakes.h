#pragma once
// The windows and commands a page view requires, answered by recording what the page
// asked: "guide manager", "guide settings <index>", "crop", "text dialog", "colourway <n>",
// "object command <id>" and "command <id>". The crop dialog answers Cancel. A test
// replaces the hooks it answers itself.

#include <string>
#include <vector>

#include "app/page_view/page_view_hooks.h"

namespace page_view_fakes {

// `asked` outlives the view made with the hooks.
inline PageViewHooks RecordingHooks(std::vector<std::string>& asked) {
  PageViewHooks hooks;
  hooks.openGuideManager = [&asked] { asked.push_back("guide manager"); };
  hooks.editGuide = [&asked](int index, float) { asked.push_back("guide settings " + std::to_string(index)); };
  hooks.openImageCrop = [&asked](const LayoutObject&) -> std::optional<ImageCrop> {
    asked.push_back("crop");
    return std::nullopt;
  };
  hooks.openTextDialog = [&asked](LayoutObject&) { asked.push_back("text dialog"); };
  hooks.selectColorway = [&asked](int index) { asked.push_back("colourway " + std::to_string(index)); };
  hooks.runObjectCommand = [&asked](int id) { asked.push_back("object command " + std::to_string(id)); };
  hooks.runCommand = [&asked](int id) { asked.push_back("command " + std::to_string(id)); };
  return hooks;
}

}  // namespace page_view_fakes
