#pragma once
// Saving and opening layouts and layout archives from the main window, and what the
// layout writer needs of the bound printer and its calibration. The file dialogs are the
// window's; these take the path chosen.

#include <string>
#include <string_view>

#include "layout/layout_archive.h"
#include "layout/layout_writer.h"
#include "platform/result.h"
#include "platform/settings_store.h"

class WorkstationApp;

// A layout file only when the name ends in ".ldf" exactly; anything else (".lsd",
// ".LDF") is opened as a layout archive.
bool IsLayoutFileName(std::string_view path);

// The writer's view of the current calibration and the bound driver.
LayoutWriteContext WorkstationLayoutContext(const WorkstationApp& app);

// Writes the page with full image paths.
platform::Status SaveLayout(WorkstationApp& app, const std::string& path);
// Writes the page as a layout archive, described by its own full path; images left out
// are told through `notice`.
platform::Status SaveLayoutArchive(WorkstationApp& app, const std::string& path, const ArchiveNotice& notice);

// The folder the archive dialog opens in, "ArchiveDir" under the workstation's key: the
// folder of the archive saved last (at most 500 bytes).
std::string ReadArchiveFolder(const platform::SettingsStore& store);
platform::Status WriteArchiveFolder(platform::SettingsStore& store, std::string_view folder);

// Replaces the page by the layout file or archive at path; the page is unchanged on error.
platform::Status OpenLayout(WorkstationApp& app, const std::string& path);
