#include "drivers/tundra_driver/output_ring.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <system_error>

#include "drivers/tundra_driver/tundra_queue_texts.h"
#include "foundation/log/debug_log.h"

namespace tundra {
namespace {

using Clock = std::chrono::steady_clock;

int logged(std::size_t value) { return static_cast<int>(value); }

}  // namespace

OutputRing::OutputRing(UsbPort& port, JobSignals& signals, RingTimings timings)
    : port_(port), signals_(signals), timings_(timings) {}

OutputRing::~OutputRing() { stop(); }

platform::Status OutputRing::start() {
  try {
    for (auto& buffer : buffers_) buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kBufferCapacity);
  } catch (const std::bad_alloc&) {
    for (auto& buffer : buffers_) buffer.reset();
    return platform::Error{std::string(kNoBuffersText)};
  }
  sizes_.fill(0);
  writeIndex_ = 0;
  sendIndex_ = 0;
  waiting_ = 0;
  senderRunning_ = true;
  try {
    sender_ = std::thread([this] { sendBuffers(); });
  } catch (const std::system_error& failure) {
    senderRunning_ = false;
    for (auto& buffer : buffers_) buffer.reset();
    return platform::Error{FillQueueText(kNoSenderText, {failure.what()})};
  }
  return platform::Status::success();
}

int OutputRing::append(const std::uint8_t* bytes, std::size_t count) {
  if (signals_.aborted() || !buffers_[writeIndex_]) return 0;
  while (count > 0) {
    std::size_t& size = sizes_[writeIndex_];
    const std::size_t part = std::min(count, kBufferCapacity - size);
    std::memcpy(buffers_[writeIndex_].get() + size, bytes, part);
    size += part;
    bytes += part;
    count -= part;
    if (size > kHandoverSize && !handOver(kHandoverSize, size - kHandoverSize)) return 0;
  }
  return signals_.aborted() ? 0 : 1;
}

void OutputRing::flush() {
  if (signals_.aborted() || !buffers_[writeIndex_]) return;
  std::size_t& size = sizes_[writeIndex_];
  if (size == 0) return;  // an empty buffer would read as the end marker
  const std::size_t padding = (4 - size % 4) % 4;
  std::memset(buffers_[writeIndex_].get() + size, 0, padding);
  size += padding;
  handOver(size, 0);
}

bool OutputRing::handOver(std::size_t keep, std::size_t overflow) {
  const std::size_t current = writeIndex_;
  sizes_[current] = keep;
  LogPrintf("Buffer ready: %d (%d)\r\n", logged(current), logged(keep));
  {
    std::unique_lock lock(mutex_);
    while (waiting_ >= kMaxWaiting) {
      if (!senderRunning_) return false;
      changed_.wait_for(lock, timings_.handoverPoll);
    }
    if (!senderRunning_) return false;
    ++waiting_;
  }
  changed_.notify_all();

  // The next buffer is free: the sender holds at most 16 waiting buffers and one it sends.
  const std::size_t next = (current + 1) % kBufferCount;
  if (overflow > 0) std::memcpy(buffers_[next].get(), buffers_[current].get() + keep, overflow);
  LogPrintf("Filled buffer: %d  Buffer to send %d\r\n", logged(current), logged(next));
  writeIndex_ = next;
  sizes_[next] = overflow;
  return true;
}

void OutputRing::cancel() {
  {
    std::lock_guard lock(mutex_);
    signals_.requestCancel();
  }
  changed_.notify_all();
}

void OutputRing::stop(const std::function<bool()>& stopRequested) {
  if (!sender_.joinable()) return;
  Clock::time_point nextRequestCheck = Clock::now() + timings_.stopRequestPoll;
  auto askAboutRequest = [&](std::unique_lock<std::mutex>& lock) {
    if (!stopRequested || Clock::now() < nextRequestCheck) return;
    nextRequestCheck = Clock::now() + timings_.stopRequestPoll;
    lock.unlock();  // the question may take a while (the server writes its queue file)
    const bool requested = stopRequested();
    if (requested) {
      LogPrintf("_SendDataBuffersThread: the job was suspended or deleted, the sender stops\r\n");
      cancel();
    }
    lock.lock();
  };

  {
    std::unique_lock lock(mutex_);
    // The end marker: an empty buffer in the writer's place.
    sizes_[writeIndex_] = 0;
    while (senderRunning_ && waiting_ >= kMaxWaiting) {
      changed_.wait_for(lock, timings_.handoverPoll);
      askAboutRequest(lock);
    }
    if (senderRunning_) ++waiting_;
    changed_.notify_all();
    while (senderRunning_) {
      changed_.wait_for(lock, std::min(timings_.handoverPoll, timings_.stopRequestPoll));
      askAboutRequest(lock);
    }
  }
  sender_.join();
  for (auto& buffer : buffers_) buffer.reset();
}

void OutputRing::sendingFailed() {
  if (signals_.cancelRequested()) {
    signals_.fail(kCancelledText);
    return;
  }
  std::string text;
  port_.GetUsbError(text);
  signals_.fail(text);
}

void OutputRing::sendBuffers() {
  for (;;) {
    std::size_t size = 0;
    {
      std::unique_lock lock(mutex_);
      LogPrintf("_SendDataBuffersThread: WaitForSingleObject (%d DataReady)\r\n", waiting_);
      changed_.wait(lock, [this] { return waiting_ > 0 || signals_.cancelRequested(); });
      // With every buffer written, only the drain can tell whether the printer had taken
      // the whole stream when the cancel came: the cancelled port's drain says so.
      const bool endMarkerNext = waiting_ > 0 && sizes_[sendIndex_] == 0;
      if (signals_.cancelRequested() && !endMarkerNext) {
        signals_.fail(kCancelledText);
        break;
      }
      --waiting_;
      size = sizes_[sendIndex_];
    }
    changed_.notify_all();
    if (size == 0) {
      // The end marker: the job is sent once the port holds none of it back (a FIFO's
      // reader has read it all).
      if (!port_.DrainData()) sendingFailed();
      break;
    }

    LogPrintf("Sending buffer: %d (%d)\r\n", logged(sendIndex_), logged(size));
    if (!port_.WriteData(buffers_[sendIndex_].get(), size) || !port_.CompleteWrite()) {
      sendingFailed();
      break;
    }
    LogPrintf("Buffer sent: %d (%d)\r\n", logged(sendIndex_), logged(size));
    sendIndex_ = (sendIndex_ + 1) % kBufferCount;
  }
  // The port is released here, so a job the server abandons after a failed line (it
  // calls nothing more) leaves no port open.
  port_.CloseDataPort();
  signals_.setAborted();
  {
    std::lock_guard lock(mutex_);
    senderRunning_ = false;
  }
  changed_.notify_all();
}

}  // namespace tundra
