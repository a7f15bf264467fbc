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

// One round of a wait that spins. The spinner gives way to any other thread waiting for
// its processor now and then, so on a busy machine it does not hold up the very thread it
// waits for. True on the rounds it gave way.
bool spin(unsigned round) {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
  if (round % 64 != 0) return false;
  ::sched_yield();
  return true;
}

// True once ready() is; false when it still is not after kWatchBeforeSleeping.
template <class Ready>
bool watch(const Ready& ready) {
  const auto until = std::chrono::steady_clock::now() + kWatchBeforeSleeping;
  for (unsigned round = 1;; ++round) {
    if (ready()) return true;
    if (spin(round) && std::chrono::steady_clock::now() >= until) return false;
  }
}

bool validDepth(int bits) { return bits == 1 || bits == 2 || bits == 4 || bits == 8; }

int divideRoundingUp(int a, int b) { return (a + b - 1) / b; }

// The direct matrix kernels, which make the channel's screen for each call.
int screenDirectly(int bits, int lineIndex, std::span<const std::uint8_t> input, std::span<std::uint8_t> output,
                   int width, const ColorSepData& data, int channel, LevelCounts& counts) {
  switch (bits) {
    case 1: return HalftoneLine1Bit(lineIndex, input, output, width, data, channel, counts);
    case 2: return HalftoneLine2Bit(lineIndex, input, output, width, data, channel, counts);
    case 4: return HalftoneLine4Bit(lineIndex, input, output, width, data, channel, counts);
    default: return HalftoneLine8Bit(lineIndex, input, output, width, data, channel, counts);
  }
}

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
  // than made again for each band of each line; one processor screens with the direct
  // kernels instead (runPiece).
  screens_.clear();
  if (screens && processors > 1)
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
  lookAhead_ = 0;
  lineNumber_ = 0;
  for (auto& row : stretchDrawn_)
    for (auto& drawn : row) drawn.store(0, std::memory_order_relaxed);
  for (auto& done : drawsAheadDone_) done.store(0, std::memory_order_relaxed);
  drawsAheadTaken_ = {};
  aheadLineNumber_ = {};
  rowLine_ = {};
  for (auto& done : channelDone_) done.store(0, std::memory_order_relaxed);
  channelLastQueued_ = {};
  diffusionState_.setNoiseGate(splitsNoise_ ? this : nullptr);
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
  for (Slot& slot : slots_) {
    for (Block& block : slot.blocks) block.cursor.store(0, std::memory_order_relaxed);
    slot.noise.cursor.store(0, std::memory_order_relaxed);
    slot.unfinished.store(0, std::memory_order_relaxed);
    slot.bandCounts.assign(static_cast<std::size_t>(kColorSepInks * bands_), LevelCounts{});
    slot.bandResults.assign(static_cast<std::size_t>(kColorSepInks * bands_), 0);
    slot.requestCount = 0;
    slot.lineNoise = 0;
    slot.inFlight = false;
  }

  diffusion_ = diffusion;
  width_ = width;
  channelCount_ = channelCount;
  bitsPerPixel_ = bitsPerPixel;
  outputBytes_ = HalftoneLineBytes(width, bitsPerPixel);
  inputBytes_ = ComposedLineBytes(width, data);
  data_ = &data;
  channelQueued_.fill(false);
  handedOut_ = true;
  newestLine_.store(0, std::memory_order_relaxed);
  ahead_.cursor.store(0, std::memory_order_relaxed);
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
  if (!handedOut_) finishAll();
  ++lineNumber_;
  Slot& slot = slotOf(lineNumber_);
  // The line two back gave its slot back when the line after it was submitted.
  finishLine(slot);
  slot.lineIndex = lineIndex;
  slot.lineNumber = lineNumber_;
  slot.requestCount = 0;
  slot.lineNoise = 0;
  channelQueued_.fill(false);
  handedOut_ = false;
  if (splitsNoise_) {
    takeNoise(slot, lineIndex, !slotOf(lineNumber_ - 1).inFlight);
  } else if (diffusion_) {
    diffusionState_.resetLine(lineIndex);
  }
  slot.noiseRow = diffusionState_.noiseRow();
}

void HalftonerState::takeNoise(Slot& slot, int lineIndex, bool lookAhead) {
  // No more stretches are drawn ahead; those taken are drawn to the end.
  const std::uint32_t closed = ahead_.cursor.exchange(0, std::memory_order_acq_rel);
  if (closed != 0) drawsAheadTaken_[(closed & kAheadRowBit) != 0 ? 1 : 0] = closed & kPieceMask;
  // The generator moves past the row now, as if it had been drawn, so whatever draws next
  // draws what it would have; the row itself is drawn with the line. It is the row the
  // previous line does not read. A row drawn ahead is kept, with the stretches taken of
  // it; otherwise it is cut anew once no draw ahead into it runs.
  const int row = diffusionState_.noiseRow() ^ 1;
  if (!diffusionState_.keepsLookAhead(lineIndex, threads_)) {
    // What was drawn ahead into it carries this line's number but not its values.
    settleDrawsAhead(row);
    for (auto& drawn : stretchDrawn_[static_cast<std::size_t>(row)]) drawn.store(0, std::memory_order_relaxed);
  }
  const bool kept = diffusionState_.takeLineNoise(lineIndex, threads_);
  const auto taken = static_cast<std::size_t>(row);  // the line's row now
  rowLine_[taken] = lineNumber_;
  const auto stretches = static_cast<std::uint32_t>(diffusionState_.lineNoiseStretches());
  slot.lineNoise = stretches << kPieceBits | (kept ? drawsAheadTaken_[taken] : 0);

  // The next line's row is drawn ahead in the other row only while no line reads it, and
  // once no draw ahead of an earlier line into it runs (where no channel waited for it).
  lookAhead_ = 0;
  if (!lookAhead) return;
  const auto nextRow = taken ^ 1;
  settleDrawsAhead(static_cast<int>(nextRow));
  diffusionState_.lookAhead(threads_);
  aheadLineNumber_[nextRow] = lineNumber_ + 1;
  drawsAheadDone_[nextRow].store(0, std::memory_order_relaxed);
  drawsAheadTaken_[nextRow] = 0;
  lookAhead_ = static_cast<std::uint32_t>(diffusionState_.lookAheadStretches()) << kPieceBits |
               (nextRow != 0 ? kAheadRowBit : 0);
}

Status HalftonerState::queue(int channel, std::span<const std::uint8_t> input, std::span<std::uint8_t> output,
                             LevelCounts& counts, int& result) {
  if (!started_) return Error{"the halftoner is not started"};
  if (handedOut_) return Error{"the line has been handed out; the next line starts with a reset"};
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
  Slot& slot = slotOf(lineNumber_);
  const auto request = static_cast<std::size_t>(slot.requestCount++);
  slot.requests[request] = {input, output, channel, &counts, &result};
  std::uint32_t& last = channelLastQueued_[static_cast<std::size_t>(channel)];
  slot.after[request] = last;
  last = lineNumber_;
  return Status::success();
}

void HalftonerState::submit() {
  if (!started_ || handedOut_) return;
  handOut();
  // With one processor the line is halftoned here, as nobody else would take it.
  finishLine(slotOf(threads_ == 1 ? lineNumber_ : lineNumber_ - 1));
}

void HalftonerState::wait() {
  if (started_) finishAll();
}

void HalftonerState::stop() {
  if (!started_) return;
  finishAll();
  stopping_.store(true, std::memory_order_relaxed);
  linesPublished_.fetch_add(1, std::memory_order_release);
  linesPublished_.notify_all();
  for (std::thread& worker : workers_) worker.join();
  workers_.clear();

  started_ = false;
  data_ = nullptr;
  diffusionState_ = ErrorDiffusionState();
  for (Slot& slot : slots_) {
    slot.bandCounts = {};
    slot.bandResults = {};
  }
  screens_ = {};
}

void HalftonerState::handOut() {
  handedOut_ = true;
  Slot& slot = slotOf(lineNumber_);
  if (slot.requestCount == 0) return;
  const std::uint32_t stretches = (slot.lineNoise >> kPieceBits) - (slot.lineNoise & kPieceMask);
  const auto pieces = static_cast<std::uint32_t>(slot.requestCount * bands_);
  slot.unfinished.store(stretches + pieces, std::memory_order_relaxed);
  slot.inFlight = true;
  // Each cursor, stored with release, hands the requests and the line's state to whoever
  // takes a piece from it. Stretches count as drawn for the line whose number they hold.
  slot.noise.cursor.store(slot.lineNoise, std::memory_order_release);
  ahead_.cursor.store(lookAhead_, std::memory_order_release);
  lookAhead_ = 0;
  const auto threads = static_cast<std::uint32_t>(threads_);
  for (std::uint32_t thread = 0; thread < threads; ++thread) {
    const std::uint32_t begin = thread * pieces / threads;
    const std::uint32_t end = (thread + 1) * pieces / threads;
    slot.blocks[thread].cursor.store(end << kPieceBits | begin, std::memory_order_release);
  }
  newestLine_.store(lineNumber_, std::memory_order_release);
  if (threads_ > 1) {
    linesPublished_.fetch_add(1, std::memory_order_release);
    linesPublished_.notify_all();
  }
}

void HalftonerState::finishLine(Slot& slot) {
  if (!slot.inFlight) return;
  const auto finished = [&slot] { return slot.unfinished.load(std::memory_order_acquire) == 0; };
  while (!finished() && runNextPiece(0)) {
  }
  // Every piece left is taken by a thread that finishes it without this one.
  if (!watch(finished)) {
    for (std::uint32_t left = slot.unfinished.load(std::memory_order_acquire); left != 0;
         left = slot.unfinished.load(std::memory_order_acquire))
      slot.unfinished.wait(left, std::memory_order_acquire);
  }

  for (int r = 0; r < slot.requestCount; ++r) {
    const HalftoneRequest& request = slot.requests[static_cast<std::size_t>(r)];
    const auto first = static_cast<std::size_t>(r * bands_);
    int result = 0;
    LevelCounts sums{};
    for (std::size_t band = first; band < first + static_cast<std::size_t>(bands_); ++band) {
      result |= slot.bandResults[band];
      for (int level = 0; level < countedLevels_; ++level)
        sums[static_cast<std::size_t>(level)] += slot.bandCounts[band][static_cast<std::size_t>(level)];
    }
    std::copy_n(sums.begin(), countedLevels_, request.counts->begin());
    *request.result = result;
  }
  slot.requestCount = 0;
  slot.inFlight = false;
}

void HalftonerState::finishAll() {
  if (!handedOut_) handOut();
  finishLine(slotOf(lineNumber_ - 1));
  finishLine(slotOf(lineNumber_));
}

bool HalftonerState::takeFromCursor(std::atomic<std::uint32_t>& cursor, std::uint32_t& taken) {
  taken = cursor.load(std::memory_order_acquire);
  for (;;) {
    if ((taken & kPieceMask) >= (taken & ~kAheadRowBit) >> kPieceBits) return false;
    // A cursor that reads the same as in an earlier line offers the same, untaken piece of
    // the line now in its place; whatever the piece needs is read after the exchange.
    if (cursor.compare_exchange_weak(taken, taken + 1, std::memory_order_acq_rel, std::memory_order_acquire))
      return true;
  }
}

void HalftonerState::pieceDone(Slot& slot) {
  if (slot.unfinished.fetch_sub(1, std::memory_order_acq_rel) == 1) slot.unfinished.notify_one();
}

bool HalftonerState::drawNoiseStretch(Slot& slot) {
  std::uint32_t taken = 0;
  if (!takeFromCursor(slot.noise.cursor, taken)) return false;
  const std::uint32_t stretch = taken & kPieceMask;
  diffusionState_.drawNoiseStretch(slot.noiseRow, static_cast<int>(stretch));
  // The stretch's values are seen by whoever reads its line number.
  stretchDrawn_[static_cast<std::size_t>(slot.noiseRow)][stretch].store(slot.lineNumber, std::memory_order_release);
  pieceDone(slot);
  return true;
}

bool HalftonerState::drawStretchAhead() {
  std::uint32_t taken = 0;
  if (!takeFromCursor(ahead_.cursor, taken)) return false;
  // The row is the cursor's own: the caller may make it the current line's meanwhile.
  const std::size_t row = (taken & kAheadRowBit) != 0 ? 1 : 0;
  const std::uint32_t stretch = taken & kPieceMask;
  diffusionState_.drawNoiseStretch(static_cast<int>(row), static_cast<int>(stretch));
  stretchDrawn_[row][stretch].store(aheadLineNumber_[row], std::memory_order_release);
  drawsAheadDone_[row].fetch_add(1, std::memory_order_acq_rel);
  return true;
}

void HalftonerState::settleDrawsAhead(int row) {
  // Only the stretches taken before the look ahead closed can still be drawing, and each
  // is drawn to its end without waiting for anything.
  const auto r = static_cast<std::size_t>(row);
  for (unsigned round = 1; drawsAheadDone_[r].load(std::memory_order_acquire) != drawsAheadTaken_[r]; ++round)
    spin(round);
}

bool HalftonerState::stretchDrawn(int row, int stretch) {
  const auto r = static_cast<std::size_t>(row);
  return stretchDrawn_[r][static_cast<std::size_t>(stretch)].load(std::memory_order_acquire) == rowLine_[r];
}

void HalftonerState::awaitStretch(int row, int stretch) {
  // The stretch is being drawn, or is there to be drawn by this thread: every stretch is
  // taken by a thread that draws it without waiting for anything.
  Slot& line = slotOf(rowLine_[static_cast<std::size_t>(row)]);
  for (unsigned round = 1; !stretchDrawn(row, stretch); ++round)
    if (!drawNoiseStretch(line)) spin(round);
}

void HalftonerState::awaitChannel(int channel, std::uint32_t line) {
  // The channel's piece of the line before is running on another thread, and waits for no
  // line itself. It is not untaken for long: the caller, which hands the lines out, takes
  // the older line's pieces first. Taking pieces of the older slot meanwhile could take a
  // piece of the line after this one, once the slot is handed out again, which would wait
  // for this very piece.
  const std::atomic<std::uint32_t>& done = channelDone_[static_cast<std::size_t>(channel)];
  for (unsigned round = 1; done.load(std::memory_order_acquire) < line; ++round) spin(round);
}

bool HalftonerState::takePiece(Slot& slot, Block& block) {
  std::uint32_t taken = 0;
  if (!takeFromCursor(block.cursor, taken)) return false;
  // A piece taken is its line's: the line cannot end before this piece does.
  runPiece(slot, taken & kPieceMask);
  pieceDone(slot);
  return true;
}

bool HalftonerState::runPieceOfLine(Slot& slot, int thread) {
  // The noise first: the channels wait for it.
  if (drawNoiseStretch(slot)) return true;
  for (int i = 0; i < threads_; ++i)
    if (takePiece(slot, slot.blocks[static_cast<std::size_t>((thread + i) % threads_)])) return true;
  return false;
}

bool HalftonerState::runNextPiece(int thread) {
  // The older line first, so that it ends before the newer one.
  const std::uint32_t newest = newestLine_.load(std::memory_order_acquire);
  if (runPieceOfLine(slotOf(newest - 1), thread) || runPieceOfLine(slotOf(newest), thread)) return true;
  // The next line's noise, by the workers only: the caller returns as soon as its line is
  // done.
  return thread != 0 && drawStretchAhead();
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

void HalftonerState::runPiece(Slot& slot, std::uint32_t piece) {
  // Band-major, so that a block of pieces covers a stretch of the line in every channel,
  // and a thread reads only its part of the line.
  const auto requestIndex = static_cast<std::size_t>(piece % static_cast<std::uint32_t>(slot.requestCount));
  const auto band = static_cast<int>(piece / static_cast<std::uint32_t>(slot.requestCount));
  const HalftoneRequest& request = slot.requests[requestIndex];
  const auto at = requestIndex * static_cast<std::size_t>(bands_) + static_cast<std::size_t>(band);
  LevelCounts& counts = slot.bandCounts[at];
  int& result = slot.bandResults[at];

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
      // With one processor the line is screened as one thread screens it: a screen made per
      // call lives on the stack, where the kernel reads its rules with one instruction less
      // per pixel than through the page's screens, which pay only where pieces are shared.
      result = threads_ == 1 ? screenDirectly(bitsPerPixel_, slot.lineIndex, input, output, width, *data_, channel,
                                              counts)
                             : ScreenChannelLine(screens_[static_cast<std::size_t>(channel)], slot.lineIndex, input,
                                                 output, width, counts);
      break;
    case Routine::Diffuse2Bit:
    case Routine::Diffuse4Bit:
      // A channel carries on from its own error rows of the line before.
      awaitChannel(channel, slot.after[requestIndex]);
      result = diffusionState_.diffuseOnNoiseRow(bitsPerPixel_, slot.noiseRow, slot.lineIndex, input, output,
                                                 channel, counts);
      channelDone_[static_cast<std::size_t>(channel)].store(slot.lineNumber, std::memory_order_release);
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
