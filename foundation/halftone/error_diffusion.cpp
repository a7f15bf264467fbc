#include "foundation/halftone/error_diffusion.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <limits>
#include <string>

#include "foundation/maths/remainder.h"

namespace {

using platform::Error;
using platform::Status;

constexpr std::int32_t kUnit = 65536;     // one drop level in 16.16 fixed point
constexpr std::int32_t kLevelScale = 257;  // 255 x 257 = 65535, the top of one level
constexpr int kMaxHighestLevel = 255;

// The value's byte within a pixel, or -1 when the channel yields no dots.
int inkByte(const ColorSepData& data, int channel, int channelCount) {
  if (channel < 0 || channel >= channelCount) return -1;
  const std::int32_t byte = data.inkChannels[static_cast<std::size_t>(channel)];
  return byte >= 0 && byte < data.channelCount ? byte : -1;
}

}  // namespace

Status ErrorDiffusionState::setUp(int highestLevel, int noiseAmplitude, int channelCount, int width,
                                  const ColorSepData& data) {
  if (highestLevel < 1 || highestLevel > kMaxHighestLevel)
    return Error{"highest drop level " + std::to_string(highestLevel) + " is outside 1.." +
                 std::to_string(kMaxHighestLevel)};
  if (channelCount < 1 || channelCount > kColorSepInks)
    return Error{"channel count " + std::to_string(channelCount) + " is outside 1.." + std::to_string(kColorSepInks)};
  if (width < 1) return Error{"line width " + std::to_string(width) + " is not positive"};

  data_ = &data;
  width_ = width;
  channelCount_ = channelCount;
  clampMax_ = highestLevel * (kUnit - 1);
  noiseAmplitude_ = std::max(noiseAmplitude, 0);
  for (auto& row : noise_) row.assign(static_cast<std::size_t>(width), 0);
  noiseRow_ = 0;
  drawnInStretches_ = false;
  lookedAhead_ = false;
  rows_.assign(static_cast<std::size_t>(channelCount) * 2 * rowStride(), 0);
  currentRow_.assign(static_cast<std::size_t>(channelCount), 0);

  // Tables of calibrations that store amounts beyond 0..255 would overflow the scale, so
  // the product is held at the limits of the fixed-point sum instead.
  scaledTables_.resize(static_cast<std::size_t>(channelCount) * kInkValues);
  const std::int64_t factor = std::int64_t{highestLevel} * kLevelScale;
  for (int channel = 0; channel < channelCount; ++channel) {
    const auto& table = data.levelTable[static_cast<std::size_t>(channel)];
    for (int v = 0; v < kInkValues; ++v) {
      const std::int64_t scaled = std::clamp<std::int64_t>(table[static_cast<std::size_t>(v)] * factor,
                                                           std::numeric_limits<std::int32_t>::min(),
                                                           std::numeric_limits<std::int32_t>::max());
      scaledTables_[static_cast<std::size_t>(channel * kInkValues + v)] = static_cast<std::int32_t>(scaled);
    }
  }
  return Status::success();
}

void ErrorDiffusionState::discardFirstLineDraws(int lineIndex) {
  if (lineIndex != 0) return;
  // The row takes the draws that are only counted, and is cleared again where no noise follows.
  std::vector<std::int32_t>& row = noise_[static_cast<std::size_t>(noiseRow_)];
  for (int channel = 0; channel < channelCount_; ++channel) RandomFill(row);
  if (noiseAmplitude_ == 0) std::fill(row.begin(), row.end(), 0);
}

template <class Draw>
void ErrorDiffusionState::drawNoise(std::span<std::int32_t> row, Draw draw) const {
  // Drawn a block at a time into a buffer that stays in the processor's cache and reduced
  // from there, so the row is written once; reduced without a division per pixel.
  const Remainder remainder(static_cast<std::uint32_t>(noiseAmplitude_));
  const std::int32_t half = noiseAmplitude_ / 2;
  std::array<std::int32_t, kNoiseBlock> drawn;
  for (std::size_t done = 0; done < row.size(); done += drawn.size()) {
    const std::span<std::int32_t> block = std::span(drawn).first(std::min(drawn.size(), row.size() - done));
    draw(block);
    std::int32_t* out = row.data() + done;
    for (std::size_t i = 0; i < block.size(); ++i)
      out[i] = static_cast<std::int32_t>(remainder.of(static_cast<std::uint32_t>(block[i]))) - half;
  }
}

void ErrorDiffusionState::resetLine(int lineIndex) {
  drawnInStretches_ = false;
  lookedAhead_ = false;
  discardFirstLineDraws(lineIndex);
  if (noiseAmplitude_ > 0)
    drawNoise(noise_[static_cast<std::size_t>(noiseRow_)], [](std::span<std::int32_t> block) { RandomFill(block); });
}

bool ErrorDiffusionState::keepsLookAhead(int lineIndex, int stretches) const {
  // Line 0 draws its discarded values before its row, so its row never follows a look ahead.
  return lookedAhead_ && lineIndex != 0 && lookAheadCut_ == stretches &&
         noiseStretches_[static_cast<std::size_t>(noiseRow_ ^ 1)].standsAtProcessGenerator();
}

bool ErrorDiffusionState::takeLineNoise(int lineIndex, int stretches) {
  const bool keeps = keepsLookAhead(lineIndex, stretches);
  // Written only when it changes: the channels of a line still in flight read it.
  if (!drawnInStretches_) drawnInStretches_ = true;
  lookedAhead_ = false;
  noiseRow_ ^= 1;
  RandomStretches& cut = noiseStretches_[static_cast<std::size_t>(noiseRow_)];
  if (keeps) {
    cut.takePeeked();
    return true;
  }
  // The discarded draws of line 0 go through the row that is about to be cut.
  discardFirstLineDraws(lineIndex);
  if (noiseAmplitude_ > 0) cut.take(static_cast<std::size_t>(width_), stretches);
  return false;
}

void ErrorDiffusionState::lookAhead(int stretches) {
  if (noiseAmplitude_ <= 0) return;
  noiseStretches_[static_cast<std::size_t>(noiseRow_ ^ 1)].peek(static_cast<std::size_t>(width_), stretches);
  lookedAhead_ = true;
  lookAheadCut_ = stretches;
}

void ErrorDiffusionState::drawNoiseStretch(int row, int stretch) {
  const RandomStretches& stretches = noiseStretches_[static_cast<std::size_t>(row)];
  RandomStretches::Stretch drawn = stretches.stretch(stretch);
  const std::span<std::int32_t> values(noise_[static_cast<std::size_t>(row)]);
  drawNoise(values.subspan(stretches.begin(stretch), stretches.size(stretch)),
            [&drawn](std::span<std::int32_t> block) { drawn.fill(block); });
}

template <int kBits, bool kRightward, bool kGated>
int ErrorDiffusionState::scan(int noiseRow, const std::uint8_t* pixel, std::size_t stride, const std::int32_t* table,
                              std::int32_t* current, std::int32_t* next, std::uint8_t* output,
                              LevelCounts& counts) const {
  constexpr int kPerByte = 8 / kBits;
  constexpr int kStep = kRightward ? 1 : -1;
  // A state prepared with more levels than this depth holds is held at its top level, so
  // a level never spills into its neighbour's bits.
  const std::int32_t clampMax = std::min(clampMax_, ((1 << kBits) - 1) * (kUnit - 1));
  const int width = width_;
  const std::int32_t* noise = noise_[static_cast<std::size_t>(noiseRow)].data();
  std::uint32_t packed = 0;
  std::uint32_t written = 0;
  std::int32_t carry = 0;
  // The next row's cells around x are summed in registers and each stored once, when no
  // further share can reach it: the cell behind x is complete after x's own share.
  std::int32_t nextBehind = 0;  // the cell behind x: the shares of the two pixels before x
  std::int32_t nextBelow = 0;   // the cell below x: the share of the pixel before x

  // Where the noise is still being drawn, the scan waits only for the stretch it is about
  // to enter, so it starts before the whole row is drawn. `gateAt` is the scan position of
  // the next stretch's first pixel.
  const RandomStretches& cut = noiseStretches_[static_cast<std::size_t>(noiseRow)];
  [[maybe_unused]] const int stretches = kGated ? cut.stretches() : 0;
  [[maybe_unused]] int entered = 0;  // stretches the scan has waited for
  [[maybe_unused]] int gateAt = 0;
  for (int i = 0; i < width; ++i) {
    if constexpr (kGated) {
      if (i == gateAt) [[unlikely]] {
        const int stretch = kRightward ? entered : stretches - 1 - entered;
        gate_->awaitStretch(noiseRow, stretch);
        ++entered;
        gateAt += static_cast<int>(cut.size(stretch));
      }
    }
    const int x = kRightward ? i : width - 1 - i;
    const std::uint8_t value = pixel[static_cast<std::size_t>(x) * stride];
    // The carry from the previous pixel is the one term that has to wait: added last.
    std::int64_t sum = std::int64_t{current[x]} + table[value];
    if (value != 0) sum += noise[x];
    sum += carry;
    const DiffusionStep step =
        QuantizeDiffusion(static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, 0, clampMax)));
    carry = step.toNext;
    next[x - kStep] = nextBehind + step.behind;
    nextBehind = nextBelow + step.below;
    nextBelow = step.ahead;

    const int slot = x % kPerByte;
    packed |= static_cast<std::uint32_t>(step.level) << (8 - kBits * (slot + 1));
    // A byte is complete at its last pixel in scan order: moving left that is its first
    // pixel, moving right its last one or the line's last.
    if (kRightward ? (slot == kPerByte - 1 || x == width - 1) : slot == 0) {
      output[x / kPerByte] = static_cast<std::uint8_t>(packed);
      written |= packed;
      packed = 0;
    }
  }
  // The cell below the last pixel in scan order takes no share.
  next[kRightward ? width - 1 : 0] = 0;
  // Counted from the packed line, whose bytes no longer wait on the scan; diffuse() has
  // zeroed the counters beyond the depth's levels.
  CountPackedLevels(kBits, std::span<const std::uint8_t>(output, HalftoneLineBytes(width, kBits)), counts);
  counts[0] = width;
  for (std::size_t level = 1; level < counts.size(); ++level) counts[0] -= counts[level];
  return static_cast<int>(written);
}

template <int kBits>
int ErrorDiffusionState::diffuse(int noiseRow, int lineIndex, std::span<const std::uint8_t> input,
                                 std::span<std::uint8_t> output, int channel, LevelCounts& counts) {
  const std::size_t lineBytes = HalftoneLineBytes(width_, kBits);
  assert(output.size() >= lineBytes);
  counts.fill(0);
  const int byte = data_ != nullptr ? inkByte(*data_, channel, channelCount_) : -1;
  if (byte < 0) {
    std::fill_n(output.begin(), lineBytes, std::uint8_t{0});
    return 0;
  }
  assert(input.size() >= ComposedLineBytes(width_, *data_));

  int& currentRow = currentRow_[static_cast<std::size_t>(channel)];
  currentRow ^= 1;
  std::int32_t* current = row(channel, currentRow);
  // The scan writes every cell of the next row, so it needs no clearing.
  std::int32_t* next = row(channel, currentRow ^ 1);

  const std::uint8_t* pixel = input.data() + byte;
  const auto stride = static_cast<std::size_t>(data_->channelCount);
  const std::int32_t* table = scaledTables_.data() + static_cast<std::size_t>(channel) * kInkValues;
  // The scan that waits for the noise costs a test per pixel; it is taken only while a
  // stretch is still to be drawn.
  bool drawn = true;
  if (gate_ != nullptr && drawnInStretches_)
    for (int stretch = 0; stretch < noiseStretches(noiseRow) && drawn; ++stretch)
      drawn = gate_->stretchDrawn(noiseRow, stretch);
  std::uint8_t* out = output.data();
  if ((lineIndex & 1) == 0) {
    if (drawn) return scan<kBits, true, false>(noiseRow, pixel, stride, table, current, next, out, counts);
    return scan<kBits, true, true>(noiseRow, pixel, stride, table, current, next, out, counts);
  }
  if (drawn) return scan<kBits, false, false>(noiseRow, pixel, stride, table, current, next, out, counts);
  return scan<kBits, false, true>(noiseRow, pixel, stride, table, current, next, out, counts);
}

int ErrorDiffusionState::diffuseOnNoiseRow(int bits, int noiseRow, int lineIndex, std::span<const std::uint8_t> input,
                                           std::span<std::uint8_t> output, int channel, LevelCounts& counts) {
  return bits == 2 ? diffuse<2>(noiseRow, lineIndex, input, output, channel, counts)
                   : diffuse<4>(noiseRow, lineIndex, input, output, channel, counts);
}

int DiffuseLine2Bit(ErrorDiffusionState& state, int lineIndex, std::span<const std::uint8_t> input,
                    std::span<std::uint8_t> output, int channel, LevelCounts& counts) {
  return state.diffuse<2>(state.noiseRow_, lineIndex, input, output, channel, counts);
}

int DiffuseLine4Bit(ErrorDiffusionState& state, int lineIndex, std::span<const std::uint8_t> input,
                    std::span<std::uint8_t> output, int channel, LevelCounts& counts) {
  return state.diffuse<4>(state.noiseRow_, lineIndex, input, output, channel, counts);
}
