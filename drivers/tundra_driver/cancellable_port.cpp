#include "drivers/tundra_driver/cancellable_port.h"

#include <algorithm>

namespace tundra {
namespace {

using Clock = std::chrono::steady_clock;
using usbport::UsbWriteOutcome;
using usbport::UsbWriteResult;

class CancellableChannel final : public usbport::UsbDataChannel {
 public:
  CancellableChannel(std::unique_ptr<usbport::UsbDataChannel> inner, std::shared_ptr<const std::atomic<bool>> cancel,
                     std::chrono::milliseconds slice)
      : inner_(std::move(inner)), cancel_(std::move(cancel)), slice_(std::max(slice, std::chrono::milliseconds(1))) {}

  platform::Status control(std::uint32_t request, std::uint32_t input) override {
    return inner_->control(request, input);
  }

  UsbWriteOutcome write(const std::uint8_t* bytes, std::size_t count, std::chrono::milliseconds timeout) override {
    return inSlices(timeout, [&](std::size_t taken, std::chrono::milliseconds slice) {
      UsbWriteOutcome outcome = inner_->write(bytes + taken, count - taken, slice);
      outcome.written = std::min(outcome.written, count - taken);
      if (taken + outcome.written == count && outcome.result == UsbWriteResult::Timeout)
        outcome.result = UsbWriteResult::Done;
      return outcome;
    });
  }

  UsbWriteOutcome drain(std::chrono::milliseconds timeout) override {
    return inSlices(timeout, [&](std::size_t, std::chrono::milliseconds slice) { return inner_->drain(slice); });
  }

  platform::Result<std::size_t> takeBack() override { return inner_->takeBack(); }

 private:
  // The attempt's time is spent in slices of `attempt(taken so far, slice)`; between them
  // the cancel flag is read. What the slices took adds up, and the attempt ends as the
  // inner one would have, or, once the job is cancelled, as if the printer had cleared
  // the data.
  template <class Attempt>
  UsbWriteOutcome inSlices(std::chrono::milliseconds timeout, const Attempt& attempt) {
    const Clock::time_point deadline = Clock::now() + timeout;
    std::size_t taken = 0;
    for (;;) {
      if (cancel_->load(std::memory_order_acquire)) return {taken, UsbWriteResult::DataClear, 0, {}};
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      UsbWriteOutcome outcome = attempt(taken, std::clamp(left, std::chrono::milliseconds(1), slice_));
      taken += outcome.written;
      if (outcome.result != UsbWriteResult::Timeout) {
        outcome.written = taken;
        return outcome;
      }
      if (Clock::now() >= deadline) return {taken, UsbWriteResult::Timeout, 0, {}};
    }
  }

  std::unique_ptr<usbport::UsbDataChannel> inner_;
  std::shared_ptr<const std::atomic<bool>> cancel_;
  std::chrono::milliseconds slice_;
};

class CancellableBackend final : public usbport::UsbPortBackend {
 public:
  CancellableBackend(std::unique_ptr<usbport::UsbPortBackend> inner, std::shared_ptr<const std::atomic<bool>> cancel,
                     std::chrono::milliseconds slice)
      : inner_(std::move(inner)), cancel_(std::move(cancel)), slice_(slice) {}

  std::optional<std::string> findDataInterface(UsbFlavour flavour) override {
    return inner_->findDataInterface(flavour);
  }
  std::optional<std::string> findStatusInterface(UsbFlavour flavour) override {
    return inner_->findStatusInterface(flavour);
  }

  platform::Result<std::unique_ptr<usbport::UsbDataChannel>> openData(const std::string& path,
                                                                     usbport::UsbOpenMode mode) override {
    platform::Result<std::unique_ptr<usbport::UsbDataChannel>> opened = inner_->openData(path, mode);
    if (!opened) return opened;
    return std::unique_ptr<usbport::UsbDataChannel>(
        std::make_unique<CancellableChannel>(std::move(*opened), cancel_, slice_));
  }

  platform::Result<std::unique_ptr<usbport::UsbStatusChannel>> openStatus(const std::string& path) override {
    return inner_->openStatus(path);
  }

  bool awaitsReader(const std::string& path) const override { return inner_->awaitsReader(path); }

 private:
  std::unique_ptr<usbport::UsbPortBackend> inner_;
  std::shared_ptr<const std::atomic<bool>> cancel_;
  std::chrono::milliseconds slice_;
};

}  // namespace

std::unique_ptr<usbport::UsbPortBackend> MakeCancellableBackend(std::unique_ptr<usbport::UsbPortBackend> inner,
                                                               std::shared_ptr<const std::atomic<bool>> cancel,
                                                               std::chrono::milliseconds slice) {
  if (!inner) return nullptr;
  return std::make_unique<CancellableBackend>(std::move(inner), std::move(cancel), slice);
}

}  // namespace tundra
