#pragma once
// Saving and opening layouts from the main window, and what the layout writer needs of
// the bound printer and its calibration. The file dialogs are the window's; these take
// the path chosen.

#include <string>
#include <string_view>

#include "layout/layout_writer.h"
#include "platform/result.h"

class WorkstationApp;

// A layout file only when the name ends in ".ldf" exactly; anything else (".lsd",
// ".LDF") is opened as a layout archive.
bool IsLayoutFileName(std::string_view path);

// The writer's view of the current calibration and the bound driver.
LayoutWriteContext WorkstationLayoutContext(const WorkstationApp& app);

// Writes the page with full image paths.
platform::Status SaveLayout(WorkstationApp& app, const std::string& path);
// Replaces the page by the layout file or archive at path; the page is unchanged on error.
platform::Status OpenLayout(WorkstationApp& app, const std::string& path);
