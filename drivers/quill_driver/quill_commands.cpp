/*
 * Turns a job's settings into the printer's command bytes: tables map the resolution, passes
 * index, dot size and head position to the codes the commands carry, and StartCommands and
 * BlockHeader lay the commands out byte by byte, 16-bit values low byte first.
 */
#include "drivers/quill_driver/quill_commands.h"

#include <algorithm>

#include "drivers/quill_driver/quill_models.h"

namespace quill {
namespace {

// Pass counts by resolution row (360, 540, 720) and passes index; the last two of each row
// are the high-speed entries.
constexpr int kPassCounts[3][kPassesChoices] = {{2, 4, 8, 4, 8}, {3, 6, 12, 6, 12}, {4, 8, 16, 8, 16}};
// Pass values by passes index, the same at every resolution.
constexpr int kPassValues[kPassesChoices] = {180, 90, 45, 90, 45};
constexpr int kHighSpeedFrom = 3;

constexpr std::uint8_t kDotCodes[2][kDotSizeCount] = {{0x20, 0x21, 0x22, 0x10, 0x01, 0x10},
                                                      {0x30, 0x31, 0x32, 0x11, 0x02, 0x10}};

constexpr int kLargeDrop[] = {21};
constexpr int kMediumDrop[] = {14};
constexpr int kSmallDrop[] = {7};
constexpr int kVariableDrops[] = {7, 14, 21};
constexpr int kHighDensityDrop[] = {28};

constexpr std::uint8_t kCodesFourOrSix[kHeadPositions] = {0x00, 0x02, 0x01, 0x04, 0x11, 0x12, 0xFD, 0xFF};
// Channel codes by head position; this table is used only when the channel count is exactly 8.
constexpr std::uint8_t kCodesEight[kHeadPositions] = {0xFF, 0x00, 0x02, 0x12, 0x01, 0x11, 0x04, 0x03};

void append(std::vector<std::uint8_t>& out, std::initializer_list<std::uint8_t> bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// Example: 720 is 0x02D0, so low 0xD0, high 0x02.
std::uint8_t low(int value) { return static_cast<std::uint8_t>(value & 0xFF); }
std::uint8_t high(int value) { return static_cast<std::uint8_t>((value >> 8) & 0xFF); }

}  // namespace

PassSetting PassFor(int verticalDpi, int passesIndex) {
  int row = -1;
  if (verticalDpi == 360) row = 0;
  else if (verticalDpi == 540) row = 1;
  else if (verticalDpi == 720) row = 2;
  // An unknown resolution or index gives the default, code 0xFF and value 0.
  if (row < 0 || passesIndex < 0 || passesIndex >= kPassesChoices) return {};
  const int passes = kPassCounts[row][passesIndex];
  // Example: 720 dpi, index 3: 8 passes plus 0x80 is 0x88, value 90.
  return {static_cast<std::uint8_t>(passes + (passesIndex >= kHighSpeedFrom ? 0x80 : 0)), kPassValues[passesIndex]};
}

std::uint8_t DotCodeFor(int horizontalDpi, int dotSize) {
  // A dot size out of range gives 0, like an unknown resolution.
  if (dotSize < 0 || dotSize >= kDotSizeCount) return 0;
  if (horizontalDpi == 360) return kDotCodes[0][dotSize];
  if (horizontalDpi == 720) return kDotCodes[1][dotSize];
  return 0;
}

std::span<const int> DropSizesOf(int dotSize) {
  switch (dotSize) {
    case kLarge: return kLargeDrop;
    case kMedium: return kMediumDrop;
    case kSmall: return kSmallDrop;
    case kVariable: return kVariableDrops;
    // High speed declares the large drop.
    case kHighSpeed: return kLargeDrop;
    case kHighDensity: return kHighDensityDrop;
    default: return {};
  }
}

std::uint8_t ChannelCode(int channelCount, int position) {
  // A position out of range takes the first or last code.
  const auto p = static_cast<std::size_t>(std::clamp(position, 0, kHeadPositions - 1));
  return channelCount == 8 ? kCodesEight[p] : kCodesFourOrSix[p];
}

std::vector<std::uint8_t> StartCommands(const StartParameters& p) {
  std::vector<std::uint8_t> out;
  append(out, {'M', 'D', low(p.verticalDpi), high(p.verticalDpi), low(p.horizontalDpi), high(p.horizontalDpi)});
  append(out, {'M', 'E', 0x00, p.extended, 0x00});
  // Pass code, direction flag, ink layers as one byte, then six zero bytes.
  append(out, {'M', 'P', p.passCode, static_cast<std::uint8_t>(p.unidirectional ? 1 : 0),
               static_cast<std::uint8_t>(p.inkLayers), 0, 0, 0, 0, 0, 0});
  append(out, {'M', 'C', p.dotCode});
  append(out, {'M', 'B', 0x01});
  // Only the Tx3 gets these three commands.
  if (p.tx3) append(out, {'A', 'A', 0xFF, 'A', 'D', 0xFF, 'B', 'A', 0xFF});
  return out;
}

std::array<std::uint8_t, kBlockHeaderSize> BlockHeader(std::uint8_t channelCode, int bitsPerPixel,
                                                       std::uint16_t lineBytes) {
  // Example: lineBytes 300 gives 0x2C, 0x01; the bits per pixel are cut to one byte.
  return {0x1B, '$', 0x00, 0x00, 0x1B, 'i', channelCode, 0x00, static_cast<std::uint8_t>(bitsPerPixel),
          low(lineBytes), high(lineBytes), 0x01, 0x00};
}

}  // namespace quill
