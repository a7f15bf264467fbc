#pragma once
// The multi-threaded halftoner: the channels of a raster line are screened (or diffused)
// in parallel by a small pool of worker threads and the calling thread, one request per
// channel.
//
// Calling order for a page, all from one thread (the driver's line thread):
//   StartHalftoner; per line ResetHalftoner (0 for the page's first line, then counting
//   up), QueueHalftoneLine once per channel 0 .. count - 1, WaitHalftoner, then the dot
//   counts of each channel (AddDotCounts); StopHalftoner at the end.
// A driver that keeps two lines in flight calls HalftonerState::submit() in place of
// wait(): the line is handed out and the previous line's results are the caller's once
// submit() returns, so the workers move on to the next line while the caller sends the
// previous one, and a line no longer ends with its slowest processor. wait() then
// finishes the last line.
// Each channel needs its own output buffer, counts and result for the line; they are
// written while the line is in flight. The output of a line is identical to what the
// direct kernels (halftone_kernels.h, error_diffusion.h) give for the same lines, whatever
// the number of processors and however many lines are in flight. Nothing is allocated per
// line.
//
// A line is cut into pieces that the workers and the caller take in turn from shared
// cursors: error diffusion by channel, as a channel's error rows run from one pixel to the
// next; matrix screening also by bands of whole screen periods across the line, so that a
// few channels still keep every processor busy and a worker that comes late holds up
// only a small piece. Pieces of the older line in flight are taken first. In error
// diffusion a channel of a line starts only once the same channel of the line before is
// done, as it carries on from that line's error rows; the channels do not wait for each
// other. The line's noise row is drawn in stretches side by side, one per thread, each
// thread's stretch before its channels; a channel waits only for the stretch its scan is
// about to enter, and meanwhile draws any stretch nobody has taken. So no thread draws the
// whole row while the others wait for it, and no thread waits for the last stretch to be
// drawn before it starts. Where no other line is in flight, workers that run out of
// pieces draw the next line's row ahead, so that the next line, when nothing has drawn
// random numbers in between, finds its noise drawn and its channels start at once; with
// two lines in flight both noise rows are in use, and the next line's noise is drawn
// beside the previous line's channels instead.
//
// There is one halftoner per process (ProcessHalftoner); the free functions work on it.
// Its state is one object, so tests can run their own and stop it cleanly.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <thread>
#include <vector>

#include "foundation/halftone/error_diffusion.h"
#include "foundation/halftone/halftone_kernels.h"
#include "foundation/records/color_sep_data.h"
#include "platform/result.h"

// The most processors a halftoner uses: its workers and the caller.
inline constexpr int kMaxProcessorsUsed = 16;

// Modes of StartHalftoner.
inline constexpr int kHalftoneMatrix = 0;     // ordered screening by threshold matrices
inline constexpr int kHalftoneDiffusion = 1;  // error diffusion at 2 and 4 bits; 1 and 8 bits screen by matrix

// Workers on a machine with that many processors: min(processors, 16) - 1, at least 1;
// the caller's thread makes up the last processor, as it takes pieces of its own lines.
int HalftonerWorkerCount(unsigned processors);

// One channel of one line, as a worker takes it.
struct HalftoneRequest {
  std::span<const std::uint8_t> input;  // the whole composed line
  std::span<std::uint8_t> output;
  std::int32_t channel;
  LevelCounts* counts;
  int* result;
};

class HalftonerState : private NoiseStretchGate {
 public:
  HalftonerState() = default;
  ~HalftonerState() { stop(); }
  HalftonerState(const HalftonerState&) = delete;
  HalftonerState& operator=(const HalftonerState&) = delete;

  // Prepares a page and starts HalftonerWorkerCount(processors) workers; a halftoner that
  // runs is stopped first. With one processor the caller halftones its lines alone, as
  // handing them over would only add thread switches; its worker then stays asleep. mode kHalftoneMatrix or kHalftoneDiffusion; bitsPerPixel 1, 2,
  // 4 or 8; highestLevel 1 .. 2^bits - 1; noiseAmplitude for error diffusion (0 or less:
  // no noise); channelCount 1..16; width >= 1 pixels. `data` needs 1..16 bytes per pixel
  // and, for every kernel that screens by matrix, its matrices block; it must stay valid
  // until stop(), and is never changed: its levels are made into each channel's screen
  // here, once for the page. Refuses anything else and then stays stopped.
  platform::Status start(int mode, int bitsPerPixel, int highestLevel, int noiseAmplitude, int channelCount, int width,
                         const ColorSepData& data, unsigned processors);

  // Prepares line `lineIndex`. A line queued but neither submitted nor waited for is
  // finished first, with any line in flight; a submitted line stays in flight. In
  // error-diffusion mode takes the line's noise off the process's random numbers (with
  // several processors it is drawn with the line, but whatever draws after reset() gets
  // what follows it). Does nothing while stopped.
  void reset(int lineIndex);

  // Takes one channel of the current line, to be halftoned into `output`
  // (HalftoneLineBytes(width, bits) bytes at least), `counts` and `result` (the kernel's
  // result). An empty `input` only marks the channel done and touches none of them;
  // otherwise `input` holds ComposedLineBytes(width, data) bytes at least. The buffers,
  // input included, must stay valid and untouched by the caller until the line is the
  // caller's again: wait() or stop() has returned, or, for a submitted line, the submit()
  // of the line after it. Refused: while stopped, a channel outside 0 .. count - 1, a
  // channel queued twice in a line, short buffers.
  platform::Status queue(int channel, std::span<const std::uint8_t> input, std::span<std::uint8_t> output,
                         LevelCounts& counts, int& result);

  // Hands out every channel queued since reset() and returns once the line submitted
  // before it, if any, is done: its outputs, counts and results are then the caller's.
  // At most two lines are in flight; this thread takes pieces of either while it waits.
  // With one processor the line is halftoned here and is done on return.
  void submit();

  // Halftones every channel queued since reset(), on the workers and this thread, and
  // returns once every line in flight is done.
  void wait();

  // Finishes what is queued, ends the workers and releases the page's memory.
  void stop();

  bool started() const { return started_; }
  int workerCount() const { return static_cast<int>(workers_.size()); }

 private:
  enum class Routine { Line1Bit, Line2Bit, Line4Bit, Line8Bit, Diffuse2Bit, Diffuse4Bit };

  // The pieces of a line are dealt out in blocks, one per thread (the caller's is block 0),
  // so that a channel's error rows and a band of the line stay with the same processor
  // from line to line; a thread whose block is done takes pieces from the others'. A
  // cursor reads (end << 16) | next piece, and is done once next reaches end.
  static constexpr std::uint32_t kPieceBits = 16;
  static constexpr std::uint32_t kPieceMask = (1u << kPieceBits) - 1;
  struct alignas(64) Block {
    std::atomic<std::uint32_t> cursor{0};
  };

  // A line in flight, or being queued. Lines take the two slots in turn (by line number),
  // so the slot of the line queued is never that of the line in flight.
  static constexpr int kSlots = 2;
  struct Slot {
    std::array<Block, kMaxProcessorsUsed> blocks{};
    Block noise;  // the stretches of the line's noise still to be taken
    alignas(64) std::atomic<std::uint32_t> unfinished{0};
    // Written by the caller between lines and only read by pieces.
    alignas(64) std::array<HalftoneRequest, kColorSepInks> requests{};  // in the order queued
    // Per request, in error diffusion: the number of the last line before this one that
    // diffused the request's channel, which has to be done first.
    std::array<std::uint32_t, kColorSepInks> after{};
    int requestCount = 0;
    // Per request and band, what the kernel gave; summed into the request's own counts and
    // result once the line is done.
    std::vector<LevelCounts> bandCounts;
    std::vector<int> bandResults;
    int lineIndex = 0;
    std::uint32_t lineNumber = 0;
    int noiseRow = 0;
    std::uint32_t lineNoise = 0;  // the cursor of the line's stretches, set when the noise is taken
    bool inFlight = false;        // handed out and not yet given back to the caller
  };

  // Takes the next piece of `cursor`; true, with the cursor's value before the take in
  // `taken`, when one was left.
  static bool takeFromCursor(std::atomic<std::uint32_t>& cursor, std::uint32_t& taken);
  void work(int thread);
  bool runNextPiece(int thread);
  bool runPieceOfLine(Slot& slot, int thread);
  bool takePiece(Slot& slot, Block& block);
  bool drawNoiseStretch(Slot& slot);
  bool drawStretchAhead();
  void pieceDone(Slot& slot);
  void settleDrawsAhead(int row);
  bool stretchDrawn(int row, int stretch) override;
  void awaitStretch(int row, int stretch) override;
  void awaitChannel(int channel, std::uint32_t line);
  void runPiece(Slot& slot, std::uint32_t piece);
  void takeNoise(Slot& slot, int lineIndex, bool lookAhead);
  void handOut();
  void finishLine(Slot& slot);
  void finishAll();
  Slot& slotOf(std::uint32_t lineNumber) { return slots_[lineNumber % kSlots]; }

  std::vector<std::thread> workers_;
  int threads_ = 1;  // the workers that take pieces, and the caller
  // Moves on with every line handed out (or the stop); sleeping workers wait on it.
  alignas(64) std::atomic<std::uint32_t> linesPublished_{0};
  std::atomic<bool> stopping_{false};
  // The number of the newest line handed out: its slot's pieces are taken after the other's.
  std::atomic<std::uint32_t> newestLine_{0};
  std::array<Slot, kSlots> slots_;
  // Error diffusion: by channel, the number of the last line whose piece of it is done.
  alignas(64) std::array<std::atomic<std::uint32_t>, kColorSepInks> channelDone_{};
  // The stretches of the next line's row drawn ahead, from a cursor that also holds the
  // row (kAheadRowBit). By noise row, each stretch's entry holds the number of the last line
  // it was drawn for, and the row's owner the number of the line that reads it; the draws
  // ahead of each row taken and done, so that a row is not cut again while a draw into it
  // runs.
  static constexpr std::uint32_t kAheadRowBit = 1u << 31;
  Block ahead_;
  alignas(64) std::array<std::array<std::atomic<std::uint32_t>, RandomStretches::kMostStretches>, 2> stretchDrawn_{};
  std::array<std::uint32_t, 2> rowLine_{};
  std::array<std::atomic<std::uint32_t>, 2> drawsAheadDone_{};
  std::array<std::uint32_t, 2> drawsAheadTaken_{};  // by the caller, when the look ahead closes
  std::array<std::uint32_t, 2> aheadLineNumber_{};  // the number of the line a row is drawn ahead for

  // The caller's side of the line being queued.
  std::array<bool, kColorSepInks> channelQueued_{};
  std::array<std::uint32_t, kColorSepInks> channelLastQueued_{};  // the last line number that queued it
  bool handedOut_ = true;  // the current line has been submitted or waited for
  // Matrix screening: each channel's screen of the page, by channel.
  std::vector<ChannelScreen> screens_;

  bool started_ = false;
  Routine routine_ = Routine::Line1Bit;
  bool diffusion_ = false;
  int width_ = 0;
  int channelCount_ = 0;
  int bitsPerPixel_ = 1;
  int bands_ = 1;          // of each request
  bool splitsNoise_ = false;  // the noise row is drawn by the pieces, not by reset()
  std::uint32_t lookAhead_ = 0;   // the cursor of the stretches to draw ahead, handed out with the line
  std::uint32_t lineNumber_ = 0;  // counts the lines reset in a page, from 1
  int bandWidth_ = 0;      // pixels, a whole number of screen periods
  int countedLevels_ = 0;  // the counters each band's kernel sets
  std::size_t outputBytes_ = 0;
  std::size_t inputBytes_ = 0;
  const ColorSepData* data_ = nullptr;
  ErrorDiffusionState diffusionState_;
};

// The process's halftoner.
HalftonerState& ProcessHalftoner();

// The process's halftoner, with the processor count of this machine; see HalftonerState.
platform::Status StartHalftoner(int mode, int bitsPerPixel, int highestLevel, int noiseAmplitude, int channelCount,
                                int width, const ColorSepData& data);
void ResetHalftoner(int lineIndex);
platform::Status QueueHalftoneLine(int channel, std::span<const std::uint8_t> input, std::span<std::uint8_t> output,
                                   LevelCounts& counts, int& result);
void WaitHalftoner();
void StopHalftoner();
