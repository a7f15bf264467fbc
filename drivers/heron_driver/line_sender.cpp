/*
 * Runs a single sender thread over a ring of line slots filled by the page's thread. The page's
 * thread takes the slot at writeIndex_ with NextSlot, fills it outside the lock and hands it over
 * with Commit; Run writes slots from readIndex_ in the same order and frees each one. Finish
 * queues an end marker slot, joins the thread and reports the outcome from failed_, lost_ and
 * waiting_. One mutex guards the states, indices and flags, and a single condition variable,
 * always notified to all, wakes both sides.
 */
#include "drivers/heron_driver/line_sender.h"

#include <algorithm>
#include <new>

#include "drivers/heron_driver/heron_queue_texts.h"

namespace heron {

// At least two slots, so the end marker always has a slot to wait for beside a line.
LineSender::LineSender(std::size_t slotCount) : slotCount_(std::max<std::size_t>(slotCount, 2)) {}

LineSender::~LineSender() {
  // Stop alone only makes Run break at its next wake-up; the join then waits for the write in
  // progress to return.
  Stop();
  if (thread_.joinable()) thread_.join();
}

platform::Status LineSender::Start(std::size_t slotBytes, WriteLine write) {
  // Refused while a thread is joinable; after Finish has joined it the sender can start again.
  if (thread_.joinable()) return platform::Error{"the sender runs already"};
  try {
    slots_.clear();
    for (std::size_t slot = 0; slot < slotCount_; ++slot)
      slots_.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(slotBytes));
    lengths_.assign(slotCount_, 0);
    states_.assign(slotCount_, kFree);
  } catch (const std::bad_alloc&) {
    slots_.clear();
    // The queue text tells how many slots of how many bytes were asked for.
    return platform::Error{FillQueueText(kNoLineBuffersText, {std::to_string(slotCount_), std::to_string(slotBytes)})};
  }
  slotBytes_ = slotBytes;
  write_ = std::move(write);
  writeIndex_ = readIndex_ = waiting_ = 0;
  stop_ = failed_ = lost_ = false;
  // Set before the thread exists, so a NextSlot right after Start does not see an ended sender.
  running_ = true;
  thread_ = std::thread([this] { Run(); });
  return platform::Status::success();
}

std::span<std::uint8_t> LineSender::NextSlot() {
  std::unique_lock lock(mutex_);
  // With every slot committed the ring is full and this waits for the sender to free the oldest
  // one.
  changed_.wait(lock, [this] { return !running_ || states_[writeIndex_] == kFree; });
  if (!running_) {
    lost_ = true;
    return {};
  }
  // Returned outside the lock: the page's thread owns this slot until Commit.
  return {slots_[writeIndex_].get(), slotBytes_};
}

void LineSender::Commit(std::size_t length) {
  {
    std::lock_guard lock(mutex_);
    if (!running_) {
      lost_ = true;
      return;
    }
    lengths_[writeIndex_] = length;
    states_[writeIndex_] = kLine;
    ++waiting_;
    // The ring wraps: with 5000 slots, index 4999 is followed by 0.
    writeIndex_ = (writeIndex_ + 1) % slotCount_;
  }
  changed_.notify_all();
}

LineSender::Outcome LineSender::Finish() {
  {
    std::unique_lock lock(mutex_);
    // Waits for a free slot for the end marker, or for the sender to have ended, in which case no
    // marker is queued.
    changed_.wait(lock, [this] { return !running_ || states_.empty() || states_[writeIndex_] == kFree; });
    if (running_) {
      states_[writeIndex_] = kEnd;
      // The marker is counted in waiting_ until Run reaches it, so a sender stopped first leaves
      // waiting_ above 0 and the page is reported cut.
      ++waiting_;
    }
  }
  changed_.notify_all();
  // Joined without the lock, which Run needs to end.
  if (thread_.joinable()) thread_.join();
  std::lock_guard lock(mutex_);
  slots_.clear();
  slots_.shrink_to_fit();
  // A failed write outranks lines cut or lost after it.
  if (failed_) return Outcome::kWriteFailed;
  return lost_ || waiting_ > 0 ? Outcome::kCut : Outcome::kAllWritten;
}

void LineSender::Stop() {
  {
    std::lock_guard lock(mutex_);
    // Run sees this only when it next waits, after the line it is writing.
    stop_ = true;
  }
  changed_.notify_all();
}

void LineSender::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stop_ || waiting_ > 0; });
    // Stopping wins over lines still queued; they stay counted in waiting_.
    if (stop_) break;
    const std::size_t slot = readIndex_;
    // The marker is reached only after every earlier line has been written.
    if (states_[slot] == kEnd) {
      states_[slot] = kFree;
      --waiting_;
      break;
    }
    // The slot is the sender's until it is marked free again; the page's thread does not
    // touch it meanwhile.
    lock.unlock();
    // Written without the lock so the page's thread can fill other slots meanwhile.
    const bool written = write_(std::span<const std::uint8_t>(slots_[slot].get(), lengths_[slot]));
    lock.lock();
    if (!written) {
      // The failed slot stays a line and stays counted in waiting_.
      failed_ = true;
      break;
    }
    states_[slot] = kFree;
    --waiting_;
    readIndex_ = (readIndex_ + 1) % slotCount_;
    // Wakes a NextSlot or Finish waiting for this slot.
    changed_.notify_all();
  }
  // With running_ false every wait of the page's thread returns, and later NextSlot and Commit
  // calls mark the line lost.
  running_ = false;
  lock.unlock();
  changed_.notify_all();
}

}  // namespace heron
