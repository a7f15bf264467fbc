#include "drivers/dune_driver/data_port.h"

#include <algorithm>
#include <cstring>

#include "drivers/dune_driver/dune_queue_texts.h"
#include "foundation/log/debug_log.h"

namespace dune {

bool DataPort::Open(const PrinterAddress& address, const DataPortTimings& timings, std::string& text) {
  const platform::Result<in_addr> host = ResolvePrinterHost(address.host);
  if (!host) {
    text = host.error();
    return false;
  }
  const std::string failed = FillQueueText(kCannotConnectText, {DottedAddress(*host)});
  std::string why;
  for (int attempt = 0;; ++attempt) {
    const ConnectOutcome outcome = socket_.connect(*host, address.dataPort, timings.socket.connect, why);
    if (outcome == ConnectOutcome::kConnected) break;
    LogPrintf("OpenDataPort: %s\n", why.c_str());
    if (outcome != ConnectOutcome::kRefused || attempt >= timings.refusedRetries) {
      text = failed;
      return false;
    }
    std::this_thread::sleep_for(timings.refusedPause);
  }
  socket_.setResetOnClose(true);
  if (const platform::Status read = socket_.receiveExact(greeting_, timings.socket.receive); !read) {
    LogPrintf("OpenDataPort: greeting: %s\n", read.error().c_str());
    socket_.close();
    text = failed;
    return false;
  }
  LogPrintf("OpenDataPort OK (%s)\n", DottedAddress(*host).c_str());
  return true;
}

bool DataPort::ClosePage(bool acknowledged) {
  if (!acknowledged && socket_.allAcknowledged()) {
    LogPrintf("ClosePage: the printer took the last bytes as the wait for them gave up\n");
    acknowledged = true;
  }
  if (acknowledged) socket_.setResetOnClose(false);
  socket_.close();
  return acknowledged;
}

BlockWriter::BlockWriter(PrinterSocket& socket, std::chrono::milliseconds sendIdle, std::size_t threshold,
                         std::size_t headroom)
    : socket_(socket), sendIdle_(sendIdle), threshold_(threshold) {
  for (std::vector<std::uint8_t>& block : blocks_) block.assign(threshold + std::max(headroom, kMinimumHeadroom), 0);
  sender_ = std::thread([this] { RunSender(); });
}

BlockWriter::~BlockWriter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  cancel_ = true;
  changed_.notify_all();
  sender_.join();
}

void BlockWriter::RunSender() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || (busy_ && !sending_.empty()); });
    if (stopping_) return;
    const std::span<const std::uint8_t> block = sending_;
    lock.unlock();
    const platform::Status sent = socket_.sendAll(block, sendIdle_, &cancel_);
    if (!sent) LogPrintf("WriteFile: %s\n", sent.error().c_str());
    else LogPrintf("Transfer status: written %zu of %zu\n", block.size(), block.size());
    lock.lock();
    sendFailed_ = sendFailed_ || !sent;
    sending_ = {};
    busy_ = false;
    changed_.notify_all();
  }
}

bool BlockWriter::WaitForSend() {
  std::unique_lock lock(mutex_);
  if (busy_) {
    LogPrintf("Wait & resend phase... (%zu)\n", sending_.size());
    changed_.wait(lock, [this] { return !busy_; });
  }
  if (sendFailed_) failed_ = true;
  return !failed_;
}

bool BlockWriter::SendCurrent() {
  if (!WaitForSend()) return false;
  {
    std::lock_guard lock(mutex_);
    sending_ = std::span<const std::uint8_t>(blocks_[current_].data(), fill_[current_]);
    busy_ = !sending_.empty();
  }
  changed_.notify_all();
  current_ = 1 - current_;
  fill_[current_] = 0;
  return true;
}

std::span<std::uint8_t> BlockWriter::fillRoom() {
  return std::span<std::uint8_t>(blocks_[current_]).subspan(fill_[current_]);
}

bool BlockWriter::Write(std::span<const std::uint8_t> bytes) {
  while (!failed_) {
    const std::size_t fits = std::min(bytes.size(), threshold_ - fill_[current_]);
    std::memcpy(blocks_[current_].data() + fill_[current_], bytes.data(), fits);
    fill_[current_] += fits;
    bytes = bytes.subspan(fits);
    if (fill_[current_] < threshold_) break;
    if (!SendCurrent()) break;
    if (bytes.empty()) break;
  }
  return !failed_;
}

bool BlockWriter::Commit(std::size_t count) {
  if (failed_) return false;
  fill_[current_] = std::min(fill_[current_] + count, blocks_[current_].size());
  if (fill_[current_] >= threshold_) SendCurrent();
  return !failed_;
}

bool BlockWriter::Flush() {
  if (failed_) return false;
  if (fill_[current_] > 0 && !SendCurrent()) return false;
  return WaitForSend();
}

}  // namespace dune
