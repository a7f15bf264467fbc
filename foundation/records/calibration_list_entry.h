#pragma once
// One calibration found by the calibration store's listing: what the calibration choosers
// show and filter on. The store (library calibration) fills it; the ink-set helpers of the
// foundation read it, so it lives here, beside the other shared records.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr std::size_t kCalibrationHeadCount = 16;
// A head name keeps at most this many bytes of its line of the `heads` file.
inline constexpr std::size_t kHeadNameLength = 31;
// engravingFlag of a calibration one of whose heads is named "Engraving".
inline constexpr std::uint8_t kEngravingCalibration = 5;

struct CalibrationListEntry {
  std::int64_t cfgTime = 0;  // creation time of `cfg`, seconds since 1970
  // The highest calibration step completed (legacy calibrations: 1, 3, 4 or 5).
  std::int32_t state = 0;
  bool hasChart = false;  // the folder holds `chart.xcd`
  std::array<std::string, kCalibrationHeadCount> headNames;
  // The whole `cfg` record, the calibration's folder name stamped into its name field;
  // at least the 148-byte head.
  std::vector<std::uint8_t> settings;
  // The whole `cfg_initial` record, or the `cfg` record when there is none.
  std::vector<std::uint8_t> initialSettings;
  // The length of initialSettings, as the calibration dialogs compare records by it.
  std::int32_t settingsLength = 0;
  std::uint8_t engravingFlag = 0;  // kEngravingCalibration or 0
};
