#pragma once
// The buttons of the main window's toolbar in each edition, left to right: the commands
// by their ids (each button is the command's own action, shared with the menus and keys),
// the separators between the groups, and the place of the calibration chooser.

#include <vector>

// Stands between two groups of buttons.
inline constexpr int kToolbarSeparator = 0;
// Where the calibration chooser stands; it is a drop-down list, not a button.
inline constexpr int kCalibrationChooserPlace = 32910;

// The toolbar of the edition; an unknown edition gets edition 0's.
std::vector<int> ToolbarButtons(int edition);
