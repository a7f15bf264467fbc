#pragma once
// Serpentine Floyd-Steinberg error diffusion with random noise, 2 or 4 bits per pixel, in
// 16.16 fixed point. The state keeps what carries from line to line within a page: two
// error rows per channel, the noise row of the current line and the level tables rescaled
// to the fixed-point scale. The rescaled tables are the state's own: the caller's
// ColorSepData is never changed, so a second page of a job starts from the same tables.
//
// Per line: resetLine on one thread (it draws the noise from the process-wide RandomNext),
// then DiffuseLine2Bit or DiffuseLine4Bit once per channel, channels in parallel if wanted:
// a channel's rows are touched only by its own call, and the noise row is only read.
// Where several threads share a line, takeLineNoise stands for resetLine and leaves the
// noise row to be drawn in stretches side by side (drawNoiseStretch) while the channels are
// diffused: a channel waits at its gate (setNoiseGate) for each stretch as it reaches it.
// Each line so taken gets the other of two noise rows, so a line's channels may still be
// diffused (diffuseOnNoiseRow) while the next line is taken. Threads with nothing else to
// do may draw the next line's row ahead (lookAhead) into the other row; the next
// takeLineNoise keeps it when nothing has drawn from the process-wide generator in
// between, so the row is what it would have been.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "foundation/halftone/halftone_kernels.h"
#include "foundation/random/portable_random.h"
#include "foundation/records/color_sep_data.h"
#include "platform/result.h"

// One pixel's quantisation: the rounded level of a clamped fixed-point sum s (halves up)
// and the shares of its error r = s - level x 65536 (arithmetic shifts, towards minus
// infinity): 7r/16 to the next pixel, 3r/16 behind it, 5r/16 below it and r/16 ahead of
// it on the next row.
struct DiffusionStep {
  std::int32_t level;
  std::int32_t toNext;
  std::int32_t behind;
  std::int32_t below;
  std::int32_t ahead;
};

constexpr DiffusionStep QuantizeDiffusion(std::int32_t s) {
  // (s >> 16) + ((s >> 15) & 1) and s - level x 65536, each in one step.
  const std::int32_t level = (s + 0x8000) >> 16;
  const std::int32_t r = ((s + 0x8000) & 0xFFFF) - 0x8000;
  return {level, (7 * r) >> 4, (3 * r) >> 4, (5 * r) >> 4, r >> 4};
}

// What a channel's scan waits at before it reads a stretch of a line's noise that is drawn
// in stretches (takeLineNoise): awaitStretch returns once the stretch of noise row `row`
// has been drawn for the line that row belongs to (drawNoiseStretch, maybe before the line
// was taken) and its values are visible to the calling thread. Called from any thread that
// diffuses a channel, in the order the scan reaches the stretches; a channel whose
// stretches are all drawn when it starts does not wait.
class NoiseStretchGate {
 public:
  // True once the stretch is drawn and visible; does not wait.
  virtual bool stretchDrawn(int row, int stretch) = 0;
  virtual void awaitStretch(int row, int stretch) = 0;

 protected:
  ~NoiseStretchGate() = default;
};

class ErrorDiffusionState {
 public:
  // Prepares a page of `width` pixels and `channelCount` channels (1..16) with levels up to
  // highestLevel (1..255; each kernel holds it to what its depth can store); the level
  // table of each channel is scaled by highestLevel x 257 so that 255 becomes
  // highestLevel x 65535. A noise amplitude of 0 or less means no noise. `data` must stay
  // valid while the state is used. Allocates; the rows start at 0.
  platform::Status setUp(int highestLevel, int noiseAmplitude, int channelCount, int width, const ColorSepData& data);

  // Prepares line `lineIndex` (0 for a page's first line): on line 0 it first draws
  // width values per channel and discards them, as the established noise sequence of
  // every line after it depends on those draws; then it draws the line's noise,
  // (RandomNext mod amplitude) - amplitude / 2 per pixel. Allocates nothing.
  void resetLine(int lineIndex);

  // Prepares line `lineIndex` as resetLine does, but only takes the line's noise off the
  // process-wide generator, cut into at most `stretches` (1..RandomStretches::kMostStretches);
  // the row is then drawn by one drawNoiseStretch per stretch. The line's row is the one
  // that was not noiseRow(), so the previous line's channels may still read theirs. Where
  // the last lookAhead cut the same stretches and the generator still stands where it did
  // (keepsLookAhead), the row keeps what has been drawn and is being drawn of it, and true
  // is returned; on line 0 never. Otherwise the row is cut anew. A row is cut again (here
  // or by lookAhead) only once every draw into it has ended. Allocates nothing.
  bool takeLineNoise(int lineIndex, int stretches);

  // True when takeLineNoise(lineIndex, stretches) would keep the row looked ahead; on the
  // generator's thread.
  bool keepsLookAhead(int lineIndex, int stretches) const;

  // Cuts the noise the next line would take, if nothing else draws first, into at most
  // `stretches`, to be drawn ahead into the other row by drawNoiseStretch while the
  // current line is diffused; after takeLineNoise, on the generator's thread, once no
  // draw into the other row is running and no line reads it. Does nothing when there is
  // no noise. Allocates nothing.
  void lookAhead(int stretches);

  // The stretches the last lookAhead left to draw ahead: 0 when there are none.
  int lookAheadStretches() const { return lookedAhead_ ? noiseStretches_[noiseRow_ ^ 1].stretches() : 0; }

  // Which of the two noise rows is the current line's (0 or 1); a look ahead fills the
  // other.
  int noiseRow() const { return noiseRow_; }

  // The gate the channels of a line taken by takeLineNoise wait at for each stretch; null
  // (the default): every stretch is drawn before the line's first channel. Lines prepared
  // by resetLine never wait. The gate must outlive its use.
  void setNoiseGate(NoiseStretchGate* gate) { gate_ = gate; }

  // The stretches the last takeLineNoise left to draw: 0 when the line has no noise.
  int lineNoiseStretches() const { return noiseStretches(noiseRow_); }

  // Draws one stretch of noise row `row`: of the line that took it, or of the row looked
  // ahead. The row is named, not taken from noiseRow(), as the next takeLineNoise may swap
  // the rows while a draw still runs. Any thread, the stretches at once; without a gate
  // every stretch must be drawn before a channel of the line is diffused.
  void drawNoiseStretch(int row, int stretch);

  // Diffuses one channel as DiffuseLine2Bit (bits 2) or DiffuseLine4Bit (bits 4) does, but
  // with the noise of row `noiseRow`: the row of a line taken by takeLineNoise, whose
  // channels may still be diffused after the next line has been taken.
  int diffuseOnNoiseRow(int bits, int noiseRow, int lineIndex, std::span<const std::uint8_t> input,
                        std::span<std::uint8_t> output, int channel, LevelCounts& counts);

  int width() const { return width_; }
  int channelCount() const { return channelCount_; }

 private:
  friend int DiffuseLine2Bit(ErrorDiffusionState&, int, std::span<const std::uint8_t>, std::span<std::uint8_t>, int,
                             LevelCounts&);
  friend int DiffuseLine4Bit(ErrorDiffusionState&, int, std::span<const std::uint8_t>, std::span<std::uint8_t>, int,
                             LevelCounts&);

  // Line 0 first takes the draws that are only counted.
  void discardFirstLineDraws(int lineIndex);
  int noiseStretches(int row) const {
    return noiseAmplitude_ > 0 ? noiseStretches_[static_cast<std::size_t>(row)].stretches() : 0;
  }
  // Fills `row` with (value mod amplitude) - amplitude / 2 of the values draw(block)
  // gives, a block after the other.
  static constexpr std::size_t kNoiseBlock = 768;
  template <class Draw>
  void drawNoise(std::span<std::int32_t> row, Draw draw) const;

  template <int kBits>
  int diffuse(int noiseRow, int lineIndex, std::span<const std::uint8_t> input, std::span<std::uint8_t> output,
              int channel, LevelCounts& counts);
  template <int kBits, bool kRightward, bool kGated>
  int scan(int noiseRow, const std::uint8_t* pixel, std::size_t stride, const std::int32_t* table, std::int32_t* current,
           std::int32_t* next, std::uint8_t* output, LevelCounts& counts) const;

  // The error row of a channel: columns -1 .. width, so the shares that fall off either
  // end need no test; those two cells are never read.
  std::int32_t* row(int channel, int which) {
    return rows_.data() + (static_cast<std::size_t>(channel) * 2 + static_cast<std::size_t>(which)) * rowStride() + 1;
  }
  std::size_t rowStride() const { return static_cast<std::size_t>(width_) + 2; }

  const ColorSepData* data_ = nullptr;
  int width_ = 0;
  int channelCount_ = 0;
  std::int32_t clampMax_ = 0;
  std::int32_t noiseAmplitude_ = 0;
  // The current line's noise row and, where it is drawn in stretches, the previous line's
  // or the next line's looked ahead; noiseRow_ tells which is the current one.
  std::array<std::vector<std::int32_t>, 2> noise_;
  std::array<RandomStretches, 2> noiseStretches_;
  int noiseRow_ = 0;
  bool drawnInStretches_ = false;  // the current line's noise is drawn by drawNoiseStretch
  bool lookedAhead_ = false;       // the other row holds the cut of a lookAhead
  int lookAheadCut_ = 0;           // the stretches that lookAhead was asked for
  NoiseStretchGate* gate_ = nullptr;
  std::vector<std::int32_t> rows_;
  std::vector<int> currentRow_;  // per channel, which of its two rows is the current one
  std::vector<std::int32_t> scaledTables_;  // per channel kInkValues entries
};

// Diffuses one channel of the composed line `input` (ComposedLineBytes(width, data)
// bytes) into `output` (HalftoneLineBytes(width, bits) bytes): even lines left to right,
// odd lines right to left, each pixel x packed into byte x x bits / 8 whatever the
// direction. Pixels of ink value 0 get no noise. counts[0..15] receive the pixels of each
// level, level 0 included. Returns the OR of the bytes written (nonzero when the line has
// a dot). A channel outside the state's channels, or whose ink is not printed, gives a
// line without dots and leaves its rows alone. Allocates nothing.
int DiffuseLine2Bit(ErrorDiffusionState& state, int lineIndex, std::span<const std::uint8_t> input,
                    std::span<std::uint8_t> output, int channel, LevelCounts& counts);
int DiffuseLine4Bit(ErrorDiffusionState& state, int lineIndex, std::span<const std::uint8_t> input,
                    std::span<std::uint8_t> output, int channel, LevelCounts& counts);
