#pragma once
// The multi-threaded halftoner: the channels of a raster line are screened (or diffused)
// in parallel by a small pool of worker threads and the calling thread, one request per
// channel.
//
// Calling order for a page, all from one thread (the driver's line thread):
//   StartHalftoner; per line ResetHalftoner (0 for the page's first line, then counting
//   up), QueueHalftoneLine once per channel 0 .. count - 1, WaitHalftoner, then the dot
//   counts of each channel (AddDotCounts); StopHalftoner at the end.
// Each channel needs its own output buffer, counts and result for the line; they are
// written while WaitHalftoner runs and are the caller's to read once it has returned. The
// output of a line is identical to what the direct kernels (halftone_kernels.h,
// error_diffusion.h) give for the same lines, whatever the number of processors. Nothing
// is allocated per line.
//
// A line is cut into pieces that the workers and the caller take in turn from one shared
// cursor: error diffusion by channel, as a channel's error rows run from one pixel to the
// next; matrix screening also by bands of whole screen periods across the line, so that a
// few channels still keep every processor busy and a worker that comes late holds up
// only a small piece. In error diffusion the line's noise row comes first, drawn in
// stretches side by side, one per thread; the channels' pieces are dealt once all are
// drawn, so no thread draws the whole row while the others wait for it.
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

class HalftonerState {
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

  // Prepares line `lineIndex`, first finishing the previous line when it was not waited
  // for; in error-diffusion mode takes the line's noise off the process's random numbers
  // (with several processors it is drawn with the line, but whatever draws after reset()
  // gets what follows it). Does nothing while stopped.
  void reset(int lineIndex);

  // Takes one channel of the current line, to be halftoned into `output`
  // (HalftoneLineBytes(width, bits) bytes at least), `counts` and `result` (the kernel's
  // result) when the line is waited for. An empty `input` only marks the channel done and
  // touches none of them; otherwise `input` holds ComposedLineBytes(width, data) bytes at
  // least. The buffers must stay valid until wait() returns. Refused: while stopped, a
  // channel outside 0 .. count - 1, a channel queued twice in a line, short buffers.
  platform::Status queue(int channel, std::span<const std::uint8_t> input, std::span<std::uint8_t> output,
                         LevelCounts& counts, int& result);

  // Halftones every channel queued since reset(), on the workers and this thread, and
  // returns once all are done.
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
  // block's cursor reads (end << 16) | next piece, and is done once next reaches end.
  static constexpr std::uint32_t kPieceBits = 16;
  struct alignas(64) Block {
    std::atomic<std::uint32_t> cursor{0};
  };

  void work(int thread);
  bool runNextPiece(int thread);
  bool takePiece(Block& block);
  void runPiece(std::uint32_t piece);
  void deal(std::uint32_t first, std::uint32_t count);
  void dealChannels();
  void finishLine();

  std::vector<std::thread> workers_;
  int threads_ = 1;  // the workers that take pieces, and the caller
  std::array<Block, kMaxProcessorsUsed> blocks_{};
  // Moves on with every line handed out (or the stop); sleeping workers wait on it.
  alignas(64) std::atomic<std::uint32_t> linesPublished_{0};
  std::atomic<bool> stopping_{false};
  alignas(64) std::atomic<std::uint32_t> unfinishedPieces_{0};
  std::atomic<std::uint32_t> undrawnNoise_{0};  // stretches of the line's noise not yet drawn

  // The current line, written by the caller between lines and only read by pieces.
  alignas(64) std::array<HalftoneRequest, kColorSepInks> requests_{};  // in the order queued
  int requestCount_ = 0;
  std::array<bool, kColorSepInks> channelQueued_{};
  // Per request and band, what the kernel gave; summed into the request's own counts and
  // result once the line is done.
  std::vector<LevelCounts> bandCounts_;
  std::vector<int> bandResults_;
  // Matrix screening: each channel's screen of the page, by channel.
  std::vector<ChannelScreen> screens_;

  bool started_ = false;
  Routine routine_ = Routine::Line1Bit;
  bool diffusion_ = false;
  int width_ = 0;
  int channelCount_ = 0;
  int bitsPerPixel_ = 1;
  int bands_ = 1;          // of each request
  bool splitsNoise_ = false;       // the noise row is drawn by the pieces, not by reset()
  bool noiseTaken_ = false;        // the current line's noise waits for its pieces
  std::uint32_t noisePieces_ = 0;  // the line's first pieces, each a stretch of its noise
  int bandWidth_ = 0;      // pixels, a whole number of screen periods
  int countedLevels_ = 0;  // the counters each band's kernel sets
  std::size_t outputBytes_ = 0;
  std::size_t inputBytes_ = 0;
  int lineIndex_ = 0;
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
