#include "foundation/halftone/halftoner_pool.h"

#include <algorithm>
#include <string>
#include <system_error>

namespace {

using platform::Error;
using platform::Status;

constexpr unsigned kMaxProcessorsUsed = 16;

bool validDepth(int bits) { return bits == 1 || bits == 2 || bits == 4 || bits == 8; }

}  // namespace

int HalftonerWorkerCount(unsigned processors) {
  const unsigned used = std::min(processors, kMaxProcessorsUsed);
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
  // Error-diffusion mode prepares its rows and draws its noise even where the depth screens
  // by matrix, so the random sequence of the process is the same for every depth.
  if (diffusion) {
    Status prepared = diffusionState_.setUp(highestLevel, noiseAmplitude, channelCount, width, data);
    if (!prepared) return prepared;
  }

  diffusion_ = diffusion;
  width_ = width;
  channelCount_ = channelCount;
  outputBytes_ = HalftoneLineBytes(width, bitsPerPixel);
  inputBytes_ = ComposedLineBytes(width, data);
  lineIndex_ = 0;
  data_ = &data;
  channelQueued_.fill(false);
  stopping_ = false;
  started_ = true;

  const int workers = HalftonerWorkerCount(processors);
  try {
    for (int i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
  } catch (const std::system_error& failure) {
    stop();
    return Error{std::string("cannot start the halftoner's workers: ") + failure.what()};
  }
  return Status::success();
}

void HalftonerState::reset(int lineIndex) {
  {
    std::unique_lock lock(mutex_);
    if (!started_) return;
    // The noise row and the line index are read by requests still running.
    requestsDone_.wait(lock, [this] { return unfinishedRequests_ == 0; });
    lineIndex_ = lineIndex;
    channelQueued_.fill(false);
  }
  if (diffusion_) diffusionState_.resetLine(lineIndex);
}

Status HalftonerState::queue(int channel, std::span<const std::uint8_t> input, std::span<std::uint8_t> output,
                             LevelCounts& counts, int& result) {
  {
    std::lock_guard lock(mutex_);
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
    requests_[(firstRequest_ + waitingRequests_) % requests_.size()] = {input, output, channel, &counts, &result};
    ++waitingRequests_;
    ++unfinishedRequests_;
  }
  workQueued_.notify_one();
  return Status::success();
}

void HalftonerState::wait() {
  std::unique_lock lock(mutex_);
  requestsDone_.wait(lock, [this] { return unfinishedRequests_ == 0; });
}

void HalftonerState::stop() {
  {
    std::lock_guard lock(mutex_);
    if (!started_) return;
    stopping_ = true;
  }
  workQueued_.notify_all();
  for (std::thread& worker : workers_) worker.join();
  workers_.clear();

  std::lock_guard lock(mutex_);
  started_ = false;
  stopping_ = false;
  data_ = nullptr;
  diffusionState_ = ErrorDiffusionState();
}

void HalftonerState::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    workQueued_.wait(lock, [this] { return stopping_ || waitingRequests_ > 0; });
    if (waitingRequests_ == 0) return;  // stopping, and nothing is left to do
    const HalftoneRequest request = requests_[firstRequest_];
    firstRequest_ = (firstRequest_ + 1) % requests_.size();
    --waitingRequests_;
    lock.unlock();

    *request.result = run(request);

    lock.lock();
    if (--unfinishedRequests_ == 0) requestsDone_.notify_all();
  }
}

int HalftonerState::run(const HalftoneRequest& request) {
  LevelCounts& counts = *request.counts;
  switch (routine_) {
    case Routine::Line1Bit:
      return HalftoneLine1Bit(lineIndex_, request.input, request.output, width_, *data_, request.channel, counts);
    case Routine::Line2Bit:
      return HalftoneLine2Bit(lineIndex_, request.input, request.output, width_, *data_, request.channel, counts);
    case Routine::Line4Bit:
      return HalftoneLine4Bit(lineIndex_, request.input, request.output, width_, *data_, request.channel, counts);
    case Routine::Line8Bit:
      return HalftoneLine8Bit(lineIndex_, request.input, request.output, width_, *data_, request.channel, counts);
    case Routine::Diffuse2Bit:
      return DiffuseLine2Bit(diffusionState_, lineIndex_, request.input, request.output, request.channel, counts);
    case Routine::Diffuse4Bit:
      return DiffuseLine4Bit(diffusionState_, lineIndex_, request.input, request.output, request.channel, counts);
  }
  return 0;
}

HalftonerState& ProcessHalftoner() {
  static HalftonerState halftoner;
  return halftoner;
}

Status StartHalftoner(int mode, int bitsPerPixel, int highestLevel, int noiseAmplitude, int channelCount, int width,
                      const ColorSepData& data) {
  return ProcessHalftoner().start(mode, bitsPerPixel, highestLevel, noiseAmplitude, channelCount, width, data,
                                  std::thread::hardware_concurrency());
}

void ResetHalftoner(int lineIndex) { ProcessHalftoner().reset(lineIndex); }

Status QueueHalftoneLine(int channel, std::span<const std::uint8_t> input, std::span<std::uint8_t> output,
                         LevelCounts& counts, int& result) {
  return ProcessHalftoner().queue(channel, input, output, counts, result);
}

void WaitHalftoner() { ProcessHalftoner().wait(); }

void StopHalftoner() { ProcessHalftoner().stop(); }
