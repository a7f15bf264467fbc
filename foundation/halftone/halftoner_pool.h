#pragma once
// The multi-threaded halftoner: the channels of a raster line are screened (or diffused)
// in parallel by a small pool of worker threads, one request per channel.
//
// Calling order for a page, all from one thread (the driver's line thread):
//   StartHalftoner; per line ResetHalftoner (0 for the page's first line, then counting
//   up), QueueHalftoneLine once per channel 0 .. count - 1, WaitHalftoner, then the dot
//   counts of each channel (AddDotCounts); StopHalftoner at the end.
// Each channel needs its own output buffer, counts and result for the line; they are
// written by a worker and are the caller's to read once WaitHalftoner has returned. The
// output of a line is identical to what the direct kernels (halftone_kernels.h,
// error_diffusion.h) give for the same lines. Nothing is allocated per line.
//
// There is one halftoner per process (ProcessHalftoner); the free functions work on it.
// Its state is one object, so tests can run their own and stop it cleanly.

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "foundation/halftone/error_diffusion.h"
#include "foundation/halftone/halftone_kernels.h"
#include "foundation/records/color_sep_data.h"
#include "platform/result.h"

// Modes of StartHalftoner.
inline constexpr int kHalftoneMatrix = 0;     // ordered screening by threshold matrices
inline constexpr int kHalftoneDiffusion = 1;  // error diffusion at 2 and 4 bits; 1 and 8 bits screen by matrix

// Workers on a machine with that many processors: min(processors, 16) - 1, at least 1,
// so one processor stays with the caller.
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
  // runs is stopped first. mode kHalftoneMatrix or kHalftoneDiffusion; bitsPerPixel 1, 2,
  // 4 or 8; highestLevel 1 .. 2^bits - 1; noiseAmplitude for error diffusion (0 or less:
  // no noise); channelCount 1..16; width >= 1 pixels. `data` needs 1..16 bytes per pixel
  // and, for every kernel that screens by matrix, its matrices block; it must stay valid
  // until stop(), and is never changed. Refuses anything else and then stays stopped.
  platform::Status start(int mode, int bitsPerPixel, int highestLevel, int noiseAmplitude, int channelCount, int width,
                         const ColorSepData& data, unsigned processors);

  // Prepares line `lineIndex` once the previous line's requests are done; in error-
  // diffusion mode draws the line's noise. Does nothing while stopped.
  void reset(int lineIndex);

  // Hands one channel of the current line to the first free worker, which writes `output`
  // (HalftoneLineBytes(width, bits) bytes at least), `counts` and `result` (the kernel's
  // result). An empty `input` only marks the channel done and touches none of them;
  // otherwise `input` holds ComposedLineBytes(width, data) bytes at least. Refused: while
  // stopped, a channel outside 0 .. count - 1, a channel queued twice in a line, short
  // buffers.
  platform::Status queue(int channel, std::span<const std::uint8_t> input, std::span<std::uint8_t> output,
                         LevelCounts& counts, int& result);

  // Returns once every channel queued since reset() is done.
  void wait();

  // Lets the workers finish what is queued, ends them and releases the page's memory.
  void stop();

  bool started() const { return started_; }
  int workerCount() const { return static_cast<int>(workers_.size()); }

 private:
  enum class Routine { Line1Bit, Line2Bit, Line4Bit, Line8Bit, Diffuse2Bit, Diffuse4Bit };

  void work();
  int run(const HalftoneRequest& request);

  std::mutex mutex_;
  std::condition_variable workQueued_;
  std::condition_variable requestsDone_;
  // A ring of requests: at most one per channel and line, so it never overflows.
  std::array<HalftoneRequest, kColorSepInks> requests_{};
  std::size_t firstRequest_ = 0;
  std::size_t waitingRequests_ = 0;
  int unfinishedRequests_ = 0;  // queued and not yet done
  std::array<bool, kColorSepInks> channelQueued_{};
  bool stopping_ = false;
  std::vector<std::thread> workers_;

  bool started_ = false;
  Routine routine_ = Routine::Line1Bit;
  bool diffusion_ = false;
  int width_ = 0;
  int channelCount_ = 0;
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
