#pragma once
// The calibration list holds a calibration's name in a field of 40 bytes with its
// terminator. A calibration folder renamed by hand to a longer name cannot be listed under
// its own name, so the workstation warns about it once at start-up.

#include <string>
#include <string_view>

inline constexpr std::string_view kCalibrationNamesTooLongText =
    "Some calibration names are too long,\nplease rename them.";
// The longest folder name the calibration list holds.
inline constexpr std::size_t kMaxListedCalibrationName = 39;

// True when a sub-folder of the calibration root has a name longer than the list holds;
// false also when the root does not exist.
bool HasOverlongCalibrationNames(const std::string& calibrationRoot);
