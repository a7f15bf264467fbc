#include "foundation/halftone/halftoner_pool.h"

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <system_error>

#include "foundation/system/system_info.h"

namespace {

using platform::Error;
using platform::Status;

// Pieces a line is cut into per thread, so that threads that start late or run slower
// still finish together; and the narrowest band, so that taking a piece (an exchange on a
// cursor other threads share) stays small beside the pixels it screens. The cell rules
// are the page's, so a narrow band costs no more to set up than a wide one.
constexpr int kPiecesPerThread = 4;
constexpr int kNarrowestBand = 4 * kScreenSide;

// How long a thread that runs out of pieces keeps watching before it sleeps. Lines follow
// each other closely, and a sleeping thread takes tens of microseconds to wake, most of
// all on a virtual machine whose idle processors halt; waking the workers costs the caller
// as much again, before its own piece. The watch outlasts a whole channel of a wide line
// in error diffusion (a few hundred microseconds), so the threads that finish their
// channels first are still awake when the next line comes.
constexpr std::chrono::microseconds kWatchBeforeSleeping{1000};

// True once ready() is; false when it still is not after kWatchBeforeSleeping. The
// watcher gives way to any other thread waiting for its processor now and then, so on a
// busy machine it does not hold up the very thread whose piece it waits for.
template <class Ready>
bool watch(const Ready& ready) {
  const auto until = std::chrono::steady_clock::now() + kWatchBeforeSleeping;
  for (unsigned round = 1;; ++round) {
    if (ready()) return true;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
    if (round % 64 == 0) {
      if (std::chrono::steady_clock::now() >= until) return false;
      ::sched_yield();
    }
  }
}

bool validDepth(int bits) { return bits == 1 || bits == 2 || bits == 4 || bits == 8; }

int divideRoundingUp(int a, int b) { return (a + b - 1) / b; }

}  // namespace

int HalftonerWorkerCount(unsigned processors) {
  const unsigned used = std::min(processors, static_cast<unsigned>(kMaxProcessorsUsed));
  return used <= 1 ? 1 : static_cast<int>(used - 1);
}

Status HalftonerState::start(int mode, int bitsPerPixel, int highestLevel, int noiseAmplitude, int channelCount,
                             int width, const ColorSepData& data, unsigned processors) {
  stop();
  if (mode != kHalftoneMatrix && mode != kHalftoneDiffusion)
    return Error{"halftone mode " + std::to_string(mode) + " is neither 0 (matrix) nor 1 (error diffusion)"};
  if (!validDepth(bitsPerPixel))
    return Error{std::to_string(bitsPerPixel) + " bits per pixel: only 1, 2, 4 or 8 can be halftoned"};
  const int topLevel = (1 << bitsPerPixel) - 1;
  if (highestLevel < 1 || highestLevel > topLevel)
    return Error{"highest drop level " + std::to_string(highestLevel) + " does not fit " +
                 std::to_string(bitsPerPixel) + " bits per pixel (1.." + std::to_string(topLevel) + ")"};
  if (channelCount < 1 || channelCount > kColorSepInks)
    return Error{"channel count " + std::to_string(channelCount) + " is outside 1.." + std::to_string(kColorSepInks)};
  if (width < 1) return Error{"line width " + std::to_string(width) + " is not positive"};
  if (data.channelCount < 1 || data.channelCount > kColorSepInks)
    return Error{"the separation's " + std::to_string(data.channelCount) + " bytes per pixel are outside 1.." +
                 std::to_string(kColorSepInks)};

  const bool diffusion = mode == kHalftoneDiffusion;
  switch (bitsPerPixel) {
    case 1: routine_ = Routine::Line1Bit; break;
    case 2: routine_ = diffusion ? Routine::Diffuse2Bit : Routine::Line2Bit; break;
    case 4: routine_ = diffusion ? Routine::Diffuse4Bit : Routine::Line4Bit; break;
    default: routine_ = Routine::Line8Bit; break;
  }
  const bool screens = routine_ != Routine::Diffuse2Bit && routine_ != Routine::Diffuse4Bit;
  if (screens && data.matrices == nullptr) return Error{"the separation has no screening matrices"};
  // Each channel's cell rules are made once for the page and read by every piece, rather
  // than made again for each band of each line.
  screens_.clear();
  if (screens)
    for (int channel = 0; channel < channelCount; ++channel)
      screens_.push_back(MakeChannelScreen(data, channel, bitsPerPixel));
  // Error-diffusion mode prepares its rows and draws its noise even where the depth screens
  // by matrix, so the random sequence of the process is the same for every depth.
  if (diffusion) {
    Status prepared = diffusionState_.setUp(highestLevel, noiseAmplitude, channelCount, width, data);
    if (!prepared) return prepared;
  }

  const int workers = HalftonerWorkerCount(processors);
  threads_ = processors <= 1 ? 1 : workers + 1;
  splitsNoise_ = diffusion && threads_ > 1;
  noiseTaken_ = false;
  noisePieces_ = 0;
  if (screens) {
    // Bands start at whole screen periods, so each is the same kernel on a shorter line.
    const int wanted = divideRoundingUp(kPiecesPerThread * threads_, channelCount);
    bandWidth_ = std::max(divideRoundingUp(divideRoundingUp(width, wanted), kScreenSide) * kScreenSide, kNarrowestBand);
    bands_ = divideRoundingUp(width, bandWidth_);
  } else {
    bandWidth_ = width;
    bands_ = 1;
  }
  switch (routine_) {
    case Routine::Line1Bit: countedLevels_ = 2; break;
    case Routine::Line2Bit: countedLevels_ = 4; break;
    case Routine::Line8Bit: countedLevels_ = 0; break;
    default: countedLevels_ = kLevelCounters; break;
  }
  bandCounts_.assign(static_cast<std::size_t>(kColorSepInks * bands_), LevelCounts{});
  bandResults_.assign(static_cast<std::size_t>(kColorSepInks * bands_), 0);

  diffusion_ = diffusion;
  width_ = width;
  channelCount_ = channelCount;
  bitsPerPixel_ = bitsPerPixel;
  outputBytes_ = HalftoneLineBytes(width, bitsPerPixel);
  inputBytes_ = ComposedLineBytes(width, data);
  lineIndex_ = 0;
  data_ = &data;
  requestCount_ = 0;
  channelQueued_.fill(false);
  for (Block& block : blocks_) block.cursor.store(0, std::memory_order_relaxed);
  stopping_.store(false, std::memory_order_relaxed);
  started_ = true;

  try {
    for (int i = 0; i < workers; ++i) workers_.emplace_back([this, i] { work(i + 1); });
  } catch (const std::system_error& failure) {
    stop();
    return Error{std::string("cannot start the halftoner's workers: ") + failure.what()};
  }
  return Status::success();
}

void HalftonerState::reset(int lineIndex) {
  if (!started_) return;
  finishLine();
  lineIndex_ = lineIndex;
  channelQueued_.fill(false);
  if (splitsNoise_) {
    // The generator moves past the row now, as if it had been drawn, so whatever draws
    // next draws what it would have; the row itself is drawn with the line.
    diffusionState_.takeLineNoise(lineIndex, threads_);
    noiseTaken_ = true;
  } else if (diffusion_) {
    diffusionState_.resetLine(lineIndex);
  }
}

Status HalftonerState::queue(int channel, std::span<const std::uint8_t> input, std::span<std::uint8_t> output,
                             LevelCounts& counts, int& result) {
  if (!started_) return Error{"the halftoner is not started"};
  if (channel < 0 || channel >= channelCount_)
    return Error{"channel " + std::to_string(channel) + " is outside 0.." + std::to_string(channelCount_ - 1)};
  bool& queued = channelQueued_[static_cast<std::size_t>(channel)];
  if (queued) return Error{"channel " + std::to_string(channel) + " is already queued for this line"};
  if (input.empty()) {
    queued = true;
    return Status::success();
  }
  if (input.size() < inputBytes_)
    return Error{"the line holds " + std::to_string(input.size()) + " bytes, not " + std::to_string(inputBytes_)};
  if (output.size() < outputBytes_)
    return Error{"the output of channel " + std::to_string(channel) + " holds " + std::to_string(output.size()) +
                 " bytes, not " + std::to_string(outputBytes_)};
  queued = true;
  requests_[static_cast<std::size_t>(requestCount_++)] = {input, output, channel, &counts, &result};
  return Status::success();
}

void HalftonerState::wait() {
  if (started_) finishLine();
}

void HalftonerState::stop() {
  if (!started_) return;
  finishLine();
  stopping_.store(true, std::memory_order_relaxed);
  linesPublished_.fetch_add(1, std::memory_order_release);
  linesPublished_.notify_all();
  for (std::thread& worker : workers_) worker.join();
  workers_.clear();

  started_ = false;
  data_ = nullptr;
  diffusionState_ = ErrorDiffusionState();
  bandCounts_ = {};
  bandResults_ = {};
  screens_ = {};
}

void HalftonerState::deal(std::uint32_t first, std::uint32_t count) {
  // Each block's cursor, stored with release, hands the requests and the line's state to
  // whoever takes a piece from it.
  const auto threads = static_cast<std::uint32_t>(threads_);
  for (std::uint32_t thread = 0; thread < threads; ++thread) {
    const std::uint32_t begin = first + thread * count / threads;
    const std::uint32_t end = first + (thread + 1) * count / threads;
    blocks_[thread].cursor.store(end << kPieceBits | begin, std::memory_order_release);
  }
}

void HalftonerState::dealChannels() {
  deal(noisePieces_, static_cast<std::uint32_t>(requestCount_ * bands_));
  // Threads that found no piece are watching the count, the caller among them.
  linesPublished_.fetch_add(1, std::memory_order_release);
  linesPublished_.notify_all();
}

void HalftonerState::finishLine() {
  if (requestCount_ == 0) return;
  noisePieces_ = noiseTaken_ ? static_cast<std::uint32_t>(diffusionState_.lineNoiseStretches()) : 0;
  noiseTaken_ = false;
  const auto channelPieces = static_cast<std::uint32_t>(requestCount_ * bands_);
  unfinishedPieces_.store(noisePieces_ + channelPieces, std::memory_order_relaxed);
  // The noise's stretches go first; the last one drawn deals the channels' pieces.
  undrawnNoise_.store(noisePieces_, std::memory_order_relaxed);
  if (noisePieces_ != 0)
    deal(0, noisePieces_);
  else
    deal(0, channelPieces);
  std::uint32_t published = linesPublished_.load(std::memory_order_relaxed);
  if (threads_ > 1) {
    published = linesPublished_.fetch_add(1, std::memory_order_release) + 1;
    linesPublished_.notify_all();
  }
  // Every piece is out once the count has moved on past the channels' deal.
  const std::uint32_t allDealt = published + (noisePieces_ != 0 ? 1 : 0);
  for (;;) {
    const std::uint32_t seen = linesPublished_.load(std::memory_order_acquire);
    while (runNextPiece(0)) {
    }
    if (seen == allDealt) break;
    if (!watch([&] { return linesPublished_.load(std::memory_order_acquire) != seen; }))
      linesPublished_.wait(seen, std::memory_order_acquire);
  }
  const auto finished = [this] { return unfinishedPieces_.load(std::memory_order_acquire) == 0; };
  if (!watch(finished)) {
    for (std::uint32_t left = unfinishedPieces_.load(std::memory_order_acquire); left != 0;
         left = unfinishedPieces_.load(std::memory_order_acquire))
      unfinishedPieces_.wait(left, std::memory_order_acquire);
  }

  for (int r = 0; r < requestCount_; ++r) {
    const HalftoneRequest& request = requests_[static_cast<std::size_t>(r)];
    const auto first = static_cast<std::size_t>(r * bands_);
    int result = 0;
    LevelCounts sums{};
    for (std::size_t band = first; band < first + static_cast<std::size_t>(bands_); ++band) {
      result |= bandResults_[band];
      for (int level = 0; level < countedLevels_; ++level)
        sums[static_cast<std::size_t>(level)] += bandCounts_[band][static_cast<std::size_t>(level)];
    }
    std::copy_n(sums.begin(), countedLevels_, request.counts->begin());
    *request.result = result;
  }
  requestCount_ = 0;
}

bool HalftonerState::takePiece(Block& block) {
  std::uint32_t cursor = block.cursor.load(std::memory_order_acquire);
  for (;;) {
    const std::uint32_t next = cursor & ((1u << kPieceBits) - 1);
    if (next >= cursor >> kPieceBits) return false;
    // A piece taken is the current line's: the line cannot end before this piece does. A
    // cursor that reads the same as in an earlier line offers the same, untaken piece.
    if (block.cursor.compare_exchange_weak(cursor, cursor + 1, std::memory_order_acq_rel,
                                           std::memory_order_acquire)) {
      runPiece(next);
      if (unfinishedPieces_.fetch_sub(1, std::memory_order_acq_rel) == 1) unfinishedPieces_.notify_one();
      return true;
    }
  }
}

bool HalftonerState::runNextPiece(int thread) {
  for (int i = 0; i < threads_; ++i)
    if (takePiece(blocks_[static_cast<std::size_t>((thread + i) % threads_)])) return true;
  return false;
}

void HalftonerState::work(int thread) {
  // With one processor the caller takes every piece, and the worker only waits for the stop.
  const bool takesPieces = thread < threads_;
  std::uint32_t seen = linesPublished_.load(std::memory_order_acquire);
  for (;;) {
    // Read after `seen`: a stop not seen here moves the count past it.
    if (stopping_.load(std::memory_order_relaxed)) return;
    while (takesPieces && runNextPiece(thread)) {
    }
    // Asleep until a line is handed out after the one seen, or the stop.
    if (!takesPieces || !watch([&] { return linesPublished_.load(std::memory_order_relaxed) != seen; }))
      linesPublished_.wait(seen, std::memory_order_acquire);
    seen = linesPublished_.load(std::memory_order_acquire);
  }
}

void HalftonerState::runPiece(std::uint32_t piece) {
  if (piece < noisePieces_) {
    diffusionState_.drawLineNoise(static_cast<int>(piece));
    // The stretches drawn before are seen by whoever takes a channel's piece.
    if (undrawnNoise_.fetch_sub(1, std::memory_order_acq_rel) == 1) dealChannels();
    return;
  }
  piece -= noisePieces_;
  // Band-major, so that a block of pieces covers a stretch of the line in every channel,
  // and a thread reads only its part of the line.
  const auto requestIndex = static_cast<int>(piece % static_cast<std::uint32_t>(requestCount_));
  const auto band = static_cast<int>(piece / static_cast<std::uint32_t>(requestCount_));
  const HalftoneRequest& request = requests_[static_cast<std::size_t>(requestIndex)];
  const auto slot = static_cast<std::size_t>(requestIndex * bands_ + band);
  LevelCounts& counts = bandCounts_[slot];
  int& result = bandResults_[slot];

  const int firstPixel = band * bandWidth_;
  const int width = std::min(bandWidth_, width_ - firstPixel);
  const std::span<const std::uint8_t> input =
      request.input.subspan(static_cast<std::size_t>(firstPixel) * static_cast<std::size_t>(data_->channelCount));
  const std::span<std::uint8_t> output =
      request.output.subspan(static_cast<std::size_t>(firstPixel) * static_cast<std::size_t>(bitsPerPixel_) / 8);
  const int channel = request.channel;
  switch (routine_) {
    case Routine::Line1Bit:
    case Routine::Line2Bit:
    case Routine::Line4Bit:
    case Routine::Line8Bit:
      result = ScreenChannelLine(screens_[static_cast<std::size_t>(channel)], lineIndex_, input, output, width, counts);
      break;
    case Routine::Diffuse2Bit:
      result = DiffuseLine2Bit(diffusionState_, lineIndex_, input, output, channel, counts);
      break;
    case Routine::Diffuse4Bit:
      result = DiffuseLine4Bit(diffusionState_, lineIndex_, input, output, channel, counts);
      break;
  }
}

HalftonerState& ProcessHalftoner() {
  static HalftonerState halftoner;
  return halftoner;
}

Status StartHalftoner(int mode, int bitsPerPixel, int highestLevel, int noiseAmplitude, int channelCount, int width,
                      const ColorSepData& data) {
  return ProcessHalftoner().start(mode, bitsPerPixel, highestLevel, noiseAmplitude, channelCount, width, data,
                                  UsableProcessorCount());
}

void ResetHalftoner(int lineIndex) { ProcessHalftoner().reset(lineIndex); }

Status QueueHalftoneLine(int channel, std::span<const std::uint8_t> input, std::span<std::uint8_t> output,
                         LevelCounts& counts, int& result) {
  return ProcessHalftoner().queue(channel, input, output, counts, result);
}

void WaitHalftoner() { ProcessHalftoner().wait(); }

void StopHalftoner() { ProcessHalftoner().stop(); }
