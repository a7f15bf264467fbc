#include "printsrv/composer/look_ahead_ring.h"

#include <algorithm>
#include <cassert>

namespace composer {

LookAheadRing::LookAheadRing(std::size_t lineBytes, int lookAhead, ComposeLine compose)
    : lineBytes_(std::max<std::size_t>(lineBytes, 1)),
      lookAhead_(std::max(lookAhead, 1)),
      compose_(std::move(compose)),
      refillBatch_(std::max(lookAhead_ / 4, 1)),
      lines_(lineBytes_ * static_cast<std::size_t>(lookAhead_ + 1)) {}

std::int64_t LookAheadRing::FreeLines() const { return lookAhead_ + 1 - (next_ - held_); }

LookAheadRing::~LookAheadRing() { Stop(); }

std::span<std::uint8_t> LookAheadRing::Slot(std::int64_t row) {
  const std::int64_t slots = lookAhead_ + 1;
  const auto index = static_cast<std::size_t>(((row % slots) + slots) % slots);
  return std::span<std::uint8_t>(lines_).subspan(index * lineBytes_, lineBytes_);
}

void LookAheadRing::Start(std::int64_t row) {
  Stop();
  {
    std::lock_guard lock(mutex_);
    held_ = row - 1;
    next_ = row;
    stop_ = false;
  }
  worker_ = std::thread([this] { Run(); });
}

void LookAheadRing::Stop() {
  if (!worker_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  spaceFreed_.notify_all();
  worker_.join();
}

void LookAheadRing::Run() {
  std::int64_t wanted = 1;  // the free lines the worker waits for
  for (;;) {
    std::int64_t row = 0;
    {
      std::unique_lock lock(mutex_);
      if (FreeLines() <= 0) wanted = refillBatch_;
      spaceFreed_.wait(lock, [this, wanted] { return stop_ || FreeLines() >= wanted; });
      if (stop_) return;
      wanted = 1;
      row = next_;
    }
    // The consumer holds row held_ and never takes a row before next_, so this buffer is
    // nobody else's while it is written.
    compose_(row, Slot(row));
    {
      std::lock_guard lock(mutex_);
      next_ = row + 1;
    }
    lineReady_.notify_one();
  }
}

std::span<const std::uint8_t> LookAheadRing::Take(std::int64_t row) {
  {
    std::unique_lock lock(mutex_);
    assert(row == held_ + 1 && worker_.joinable());
    held_ = row;
    // A full ring's worker sleeps until a batch of lines is free (see Run).
    if (FreeLines() >= refillBatch_) spaceFreed_.notify_one();
    lineReady_.wait(lock, [this, row] { return next_ > row; });
  }
  return Slot(row);
}

std::int64_t LookAheadRing::composedAhead() const {
  std::lock_guard lock(mutex_);
  return next_ - 1 - held_;
}

}  // namespace composer
