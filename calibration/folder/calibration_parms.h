#pragma once
// The calibration's settings and progress, the 1332-byte record of the folder's `parms`
// file. The calibration dialogs read and change the fields directly and save them with a
// calibration step; loading and saving go field by field, little-endian, at the fixed
// offsets of the file.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/result.h"

inline constexpr int kExtraBlackDensityCount = 16;
inline constexpr int kUcrCurveLength = 256;

struct CalibrationParms {
  static constexpr std::size_t kLength = 1332;
  static constexpr std::size_t kUcrCurveNameWidth = 64;
  static constexpr std::size_t kSimulationCurveNameWidth = 65;
  static constexpr std::size_t kReservedLength = 62;
  // A grid size of 0 in the file stands for this one.
  static constexpr std::int32_t kDefaultGridSize = 9;

  // The highest calibration step completed (1 to 5).
  std::int32_t state = 0;
  // RGB ink limit in percent of total ink (200 to 290), 0 = no limit.
  std::int32_t rgbInkLimit = 0;
  // The legacy separation's alternative black (0 or 1).
  std::int32_t alternativeBlack = 0;
  // 1 when the folder holds an ICC profile.
  std::int32_t iccProfile = 0;
  // Rendering intent of the ICC transforms: 0 perceptual, 1 relative colorimetric,
  // 2 saturation, 3 absolute colorimetric.
  std::int32_t renderingIntent = 0;
  // Extra-black levels N (0 to 255) and the densities (0 to 255) of channels 1, 2, ...:
  // entry k applies to channel k + 1.
  std::int32_t extraBlackLevels = 0;
  std::array<std::int32_t, kExtraBlackDensityCount> extraBlackDensities{};
  // Low byte: the chosen under-colour-removal curve in the curve list (0 = none).
  std::int32_t ucrChoice = 0;
  std::array<std::uint8_t, kUcrCurveNameWidth> ucrCurveName{};
  // Saturation factors indexed by 255 minus the largest of R, G, B.
  std::array<float, kUcrCurveLength> UcrCurve{};
  std::uint8_t defaultColourMode = 0;       // 0 "Spectrum", 1 "RGB"
  std::uint8_t defaultRenderingMethod = 0;  // 0 "Paint", 1 "Photo", 2 "ICC"
  std::uint8_t outOfGamutSearchMode = 0;    // 0 minimum distance, 1 ray tracing
  std::array<std::uint8_t, kSimulationCurveNameWidth> simulationCurveName{};
  std::int32_t gridSize = 0;    // colour-map grid (cube side)
  std::int32_t gammaStep = 0;   // -19 to 19
  std::int32_t contrast = 0;    // -10 to 10
  std::int32_t brightness = 0;  // -10 to 10
  std::int32_t reserved1264 = 0;
  std::uint8_t saturationCompression = 0;  // percent
  std::uint8_t lightCrossPoint = 0;        // 0 to 255
  std::array<std::uint8_t, kReservedLength> reserved{};

  // The record of a new calibration object: UCR factors 1.0, intent 0, saturation
  // compression 100 %, everything else 0.
  static CalibrationParms NewObjectDefaults();

  // The file form, and back. Every byte of the record is kept, the reserved ones and what
  // follows the names' terminators included, so a record read and written again is the
  // same file.
  std::array<std::uint8_t, kLength> Encode() const;
  static CalibrationParms Decode(std::span<const std::uint8_t, kLength> bytes);

  std::string UcrCurveNameText() const;
  void SetUcrCurveName(std::string_view name);
  std::string SimulationCurveNameText() const;
  void SetSimulationCurveName(std::string_view name);

  bool operator==(const CalibrationParms&) const = default;
};

// The extra black an operator prepared by hand in the folder's `manual_settings` text:
// 13 whole numbers separated by blanks, the levels N and the densities of channels 1
// to 12, each 0 to 255.
inline constexpr int kManualExtraBlackDensities = 12;
struct ManualExtraBlack {
  std::int32_t levels = 0;
  std::array<std::int32_t, kManualExtraBlackDensities> densities{};
};
platform::Result<ManualExtraBlack> ReadManualSettingsFile(std::span<const std::uint8_t> file);

// The record as a `parms` file holds it. A file shorter than the record is damaged (the
// record is written whole); bytes beyond it are not read.
platform::Result<CalibrationParms> ReadCalibrationParmsFile(std::span<const std::uint8_t> file);
