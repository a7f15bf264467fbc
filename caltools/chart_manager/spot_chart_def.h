#pragma once
// One spot-colour chart of a calibration: up to three ink channels varied over a grid of
// chips (X across, Y down, optionally one channel from page to page). The calibration
// keeps its charts as 384-byte little-endian records in `spot_chart_list`.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "calibration/folder/patch_tables.h"

namespace chart_manager {

inline constexpr std::size_t kNameBytes = 80;
inline constexpr std::int32_t kNoPageChannel = -1;
inline constexpr std::int32_t kMaxAxisSteps = 32;
inline constexpr std::int32_t kMinPageSteps = 2;
inline constexpr std::int32_t kMaxAmount = 255;

enum class CodeMode : std::int32_t { kNumerical = 0, kPageRowColumn = 1, kHeadDensity = 2 };

struct SpotChartDef {
  std::string name;  // at most 79 bytes on disk
  std::int32_t xChannel = 0;
  std::int32_t yChannel = 1;
  std::int32_t pageChannel = kNoPageChannel;
  std::int32_t xStart = 0;
  std::int32_t yStart = 0;
  std::int32_t pageStart = 0;
  std::int32_t xEnd = kMaxAmount;
  std::int32_t yEnd = kMaxAmount;
  std::int32_t pageEnd = kMaxAmount;
  std::int32_t xSteps = 16;
  std::int32_t ySteps = 16;
  std::int32_t pageSteps = 8;
  std::int32_t codeMode = 0;
  std::int32_t codeStart = 1;
  std::int32_t codeStep = 1;

  bool operator==(const SpotChartDef&) const = default;
};

using SpotChartBytes = std::array<std::uint8_t, kSpotChartEntryLength>;

// Field by field; the name stops at its first NUL. Values are taken as stored: use
// BoundSpotChartDef before drawing or printing one read from a file.
SpotChartDef DecodeSpotChartDef(std::span<const std::uint8_t, kSpotChartEntryLength> bytes);
// The name is cut to 79 bytes at a character boundary; the reserved tail is zero.
SpotChartBytes EncodeSpotChartDef(const SpotChartDef& def);

// Holds a definition read from a file to what a calibration of `channelCount` channels can
// draw: X and Y channels within the calibration (else 0 and 1, or 0 with a single channel),
// a page channel within it or none, amounts 0..255 with each end not below its start,
// X and Y steps 1..32, page steps 2..32, code mode 0..2.
SpotChartDef BoundSpotChartDef(SpotChartDef def, std::int32_t channelCount);

// The amount of step `index` on an axis: (end - start) div (steps - 1) * index + start in
// integers, so the last step may stay below the end. An axis of one step has only its
// start amount.
std::int32_t AxisAmount(std::int32_t start, std::int32_t end, std::int32_t steps, std::int32_t index);

// True when the chart name holds no control character (it becomes a line of a layout file
// and a chart file's name).
bool IsAcceptableChartName(const std::string& name);

}  // namespace chart_manager
