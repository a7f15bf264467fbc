#pragma once
// The operator's workstation with its window: the toolkit, the rest of the start-up (the
// printer selection until a printer binds), the main window, its run, and the exit.
// Tessaro passes these to TessaroMain (app/startup/workstation_startup.h), which calls
// them after the command line; a start without a display says so and ends with
// kExitNoDisplay, and "-add" never gets here.

#include <string>
#include <string_view>
#include <vector>

#include "app/startup/workstation_startup.h"

inline constexpr std::string_view kNoDisplayText =
    "The workstation's window needs a display (DISPLAY or WAYLAND_DISPLAY, or QT_QPA_PLATFORM=offscreen); "
    "to queue a layout without one: Tessaro -add <calibration> <layout file>";

// Runs the workstation's window to its end; the process's exit code: 0 after the window
// closed or the operator cancelled the printer selection, kExitNoDisplay without a
// display. SIGTERM, SIGINT and SIGHUP close the window as the operator would, so the
// settings are written back.
int RunWorkstationWindow(const WindowStart& start);

// A message box over the desktop that the workstation runs already. Nothing happens
// without a desktop an operator looks at (no display, or an offscreen one).
void ShowAlreadyRunning(const std::vector<std::string>& arguments);
