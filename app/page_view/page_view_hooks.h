#pragma once
// What the page view and its frame ask of the rest of the workstation: whether a
// calibration is selected, the display colours of its inks, the messages of a drop, and
// the commands whose windows or operations are not part of the workstation yet. An empty
// hook means millimetres, no calibration, no inks, a message box, a message box saying
// that the command is not available yet, images not supported yet and no image loader.

#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/result.h"

class LayoutObject;

struct PageViewHooks {
  // The operator's unit of lengths: 0 mm, 1 inches, 2 cm, 3 metres.
  std::function<int()> unit;
  std::function<bool()> calibrationSelected;
  // 0x00BBGGRR per ink channel of the selected calibration; empty without one.
  std::function<std::vector<std::uint32_t>()> inkColours;
  // A drop's message; warning: the exclamation icon.
  std::function<void(const QString& text, bool warning)> showMessage;
  // A command that the workstation cannot run yet, by its name.
  std::function<void(const QString& command)> reportMissing;
  // Imports an image file as a new object of the page (a drop on the page).
  std::function<platform::Result<LayoutObject*>(const std::string& path)> importImage;
  // One more object asks for its preview (LayoutObject::RequestReload).
  std::function<void()> wakeImageLoader;
};
