#pragma once
// What the print server's thread and the sender thread of one job tell each other: the
// abort flag (the output has ended; lines are refused from now on), whether it ended
// before the printer took all of it and the error text that goes with it, and the cancel
// request that makes a stalled sender give up.

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>


namespace tundra {

class JobSignals {
 public:
  bool aborted() const { return aborted_.load(std::memory_order_acquire); }
  void setAborted() { aborted_.store(true, std::memory_order_release); }

  // The output ends before the printer took all of it: by a failure, or cancelled at the
  // operator's request. Keeps the whole text (the host is given it made to fit) and sets
  // the abort flag.
  void fail(std::string_view text) {
    {
      std::lock_guard lock(mutex_);
      errorText_ = std::string(text);
      failed_ = true;
    }
    setAborted();
  }
  // The output ended before its last byte: the printer did not take the job whole.
  bool failed() const {
    std::lock_guard lock(mutex_);
    return failed_;
  }

  std::string errorText() const {
    std::lock_guard lock(mutex_);
    return errorText_;
  }

  bool cancelRequested() const { return cancel_->load(std::memory_order_acquire); }
  void requestCancel() { cancel_->store(true, std::memory_order_release); }
  // The cancel flag, for the port's writes, which may outlive these signals.
  std::shared_ptr<const std::atomic<bool>> cancelFlag() const { return cancel_; }

 private:
  std::atomic<bool> aborted_{false};
  std::shared_ptr<std::atomic<bool>> cancel_ = std::make_shared<std::atomic<bool>>(false);
  mutable std::mutex mutex_;
  std::string errorText_;
  bool failed_ = false;
};

}  // namespace tundra
