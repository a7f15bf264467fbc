/*
 * Converts one spot-colour chart definition between its fixed-length little-endian record and
 * SpotChartDef, and brings decoded values into drawable ranges. Decode and Encode share the offset
 * table below, so changing an offset moves the field in both directions. BoundSpotChartDef is
 * meant to run on a decoded definition before use, and AxisAmount then turns a bounded axis into
 * the ink amount of each step.
 */
#include "caltools/chart_manager/spot_chart_def.h"

#include <algorithm>
#include <cstring>

#include "platform/byte_order.h"

namespace chart_manager {
namespace {

// Offsets of the int32 fields after the 80-byte name, in record order.
constexpr std::size_t kXChannel = 80, kYChannel = 84, kPageChannel = 88;
constexpr std::size_t kXStart = 92, kYStart = 96, kPageStart = 100;
constexpr std::size_t kXEnd = 104, kYEnd = 108, kPageEnd = 112;
constexpr std::size_t kXSteps = 116, kYSteps = 120, kPageSteps = 124;
// The last field ends at byte 140; the rest of the record is never read and is written as zeros.
constexpr std::size_t kCodeMode = 128, kCodeStart = 132, kCodeStep = 136;

}  // namespace

SpotChartDef DecodeSpotChartDef(std::span<const std::uint8_t, kSpotChartEntryLength> bytes) {
  using platform::loadLE;
  SpotChartDef def;
  const auto* text = reinterpret_cast<const char*>(bytes.data());
  // strnlen stops at 80 bytes, so a name that fills the whole field without a NUL is read whole
  // instead of running into the channel fields.
  def.name.assign(text, strnlen(text, kNameBytes));
  def.xChannel = loadLE<std::int32_t>(bytes, kXChannel);
  def.yChannel = loadLE<std::int32_t>(bytes, kYChannel);
  def.pageChannel = loadLE<std::int32_t>(bytes, kPageChannel);
  def.xStart = loadLE<std::int32_t>(bytes, kXStart);
  def.yStart = loadLE<std::int32_t>(bytes, kYStart);
  def.pageStart = loadLE<std::int32_t>(bytes, kPageStart);
  def.xEnd = loadLE<std::int32_t>(bytes, kXEnd);
  def.yEnd = loadLE<std::int32_t>(bytes, kYEnd);
  def.pageEnd = loadLE<std::int32_t>(bytes, kPageEnd);
  def.xSteps = loadLE<std::int32_t>(bytes, kXSteps);
  def.ySteps = loadLE<std::int32_t>(bytes, kYSteps);
  def.pageSteps = loadLE<std::int32_t>(bytes, kPageSteps);
  def.codeMode = loadLE<std::int32_t>(bytes, kCodeMode);
  def.codeStart = loadLE<std::int32_t>(bytes, kCodeStart);
  def.codeStep = loadLE<std::int32_t>(bytes, kCodeStep);
  return def;
}

SpotChartBytes EncodeSpotChartDef(const SpotChartDef& def) {
  using platform::storeLE;
  // Value-initialised, so the name's terminator and the reserved tail are zero without separate
  // writes.
  SpotChartBytes bytes{};
  // Cutting to 79 bytes leaves at least one NUL after the name inside the 80-byte field.
  const std::string_view name = platform::cutAtCharBoundary(def.name, kNameBytes - 1);
  std::copy(name.begin(), name.end(), bytes.begin());
  storeLE(std::span<std::uint8_t>(bytes), kXChannel, def.xChannel);
  storeLE(std::span<std::uint8_t>(bytes), kYChannel, def.yChannel);
  storeLE(std::span<std::uint8_t>(bytes), kPageChannel, def.pageChannel);
  storeLE(std::span<std::uint8_t>(bytes), kXStart, def.xStart);
  storeLE(std::span<std::uint8_t>(bytes), kYStart, def.yStart);
  storeLE(std::span<std::uint8_t>(bytes), kPageStart, def.pageStart);
  storeLE(std::span<std::uint8_t>(bytes), kXEnd, def.xEnd);
  storeLE(std::span<std::uint8_t>(bytes), kYEnd, def.yEnd);
  storeLE(std::span<std::uint8_t>(bytes), kPageEnd, def.pageEnd);
  storeLE(std::span<std::uint8_t>(bytes), kXSteps, def.xSteps);
  storeLE(std::span<std::uint8_t>(bytes), kYSteps, def.ySteps);
  storeLE(std::span<std::uint8_t>(bytes), kPageSteps, def.pageSteps);
  storeLE(std::span<std::uint8_t>(bytes), kCodeMode, def.codeMode);
  storeLE(std::span<std::uint8_t>(bytes), kCodeStart, def.codeStart);
  storeLE(std::span<std::uint8_t>(bytes), kCodeStep, def.codeStep);
  return bytes;
}

SpotChartDef BoundSpotChartDef(SpotChartDef def, std::int32_t channelCount) {
  const auto inCalibration = [&](std::int32_t channel) { return channel >= 0 && channel < channelCount; };
  if (!inCalibration(def.xChannel)) def.xChannel = 0;
  // With a single channel Y falls back to 0, the same channel as X.
  if (!inCalibration(def.yChannel)) def.yChannel = channelCount > 1 ? 1 : 0;
  if (!inCalibration(def.pageChannel)) def.pageChannel = kNoPageChannel;
  const auto boundAxis = [](std::int32_t& start, std::int32_t& end) {
    start = std::clamp(start, 0, kMaxAmount);
    // The end is clamped against the already bounded start: start 300 and end 100 become 255 and
    // 255.
    end = std::clamp(end, start, kMaxAmount);
  };
  boundAxis(def.xStart, def.xEnd);
  boundAxis(def.yStart, def.yEnd);
  boundAxis(def.pageStart, def.pageEnd);
  def.xSteps = std::clamp(def.xSteps, 1, kMaxAxisSteps);
  def.ySteps = std::clamp(def.ySteps, 1, kMaxAxisSteps);
  def.pageSteps = std::clamp(def.pageSteps, kMinPageSteps, kMaxAxisSteps);
  // Any value outside the enum's range 0..2 becomes kNumerical.
  if (def.codeMode < 0 || def.codeMode > static_cast<std::int32_t>(CodeMode::kHeadDensity)) def.codeMode = 0;
  return def;
}

std::int32_t AxisAmount(std::int32_t start, std::int32_t end, std::int32_t steps, std::int32_t index) {
  if (steps < 2) return start;
  // The division comes first: start 0, end 255 and 10 steps give 255 / 9 = 28 per step, so index 9
  // is 252. With 16 steps it is 17 per step, and index 15 reaches 255.
  return (end - start) / (steps - 1) * index + start;
}

bool IsAcceptableChartName(const std::string& name) {
  // The unsigned char cast keeps bytes 0x80 and above, such as UTF-8 sequences, acceptable; only
  // C0 controls and DEL are refused.
  return !name.empty() &&
         std::none_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

}  // namespace chart_manager
