/*
 * Implements the simulated printer around one State object. Every handle copy, backend and channel
 * shares that State through shared_ptr. It holds both the behaviour a test sets and the record of
 * what the printer saw, and every access locks its mutex. The backend's finds and opens check the
 * connected and port-opens flags. The channels add to the received bytes, control requests and
 * status queries. A write first uses up the scripted attempts, then obeys the stall flag, waiting
 * on a condition variable that setStalled signals.
 */
#include "drivers/usb_port/usb_printer_simulator.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace usbport {

// The defaults describe a connected, ready printer whose vendor status works; portStatus is only
// offered once vendor status is turned off.
struct SimulatedUsbPrinter::State {
  mutable std::mutex mutex;
  std::condition_variable stallLifted;

  bool connected = true;
  bool dataPortOpens = true;
  bool statusPortOpens = true;
  int status = kStatusReady;
  int heads = 8;
  bool statusQueryFails = false;
  bool vendorStatusAvailable = true;
  std::uint8_t portStatus = kPortSelected | kPortNoError;
  std::deque<SimulatedWrite> script;
  // Read by unscripted writes under the mutex, and changed only by setStalled, which also wakes
  // the waiting writers.
  bool stalled = false;

  // The record of what the printer saw, which only grows. The readers return copies of it.
  std::vector<std::uint8_t> received;
  std::vector<UsbControlRequest> controls;
  std::vector<UsbFlavour> statusQueries;
  // Counts only opens that succeeded.
  int dataPortOpenCount = 0;
};

namespace {

using State = SimulatedUsbPrinter::State;

// The paths that the finds return; the opens ignore whatever path they are given.
constexpr char kDataPath[] = "simulated:data";
constexpr char kStatusPath[] = "simulated:status";

class SimulatedDataChannel final : public UsbDataChannel {
 public:
  explicit SimulatedDataChannel(std::shared_ptr<State> state) : state_(std::move(state)) {}

  // Each control request is recorded and succeeds.
  platform::Status control(std::uint32_t request, std::uint32_t input) override {
    std::lock_guard lock(state_->mutex);
    state_->controls.push_back({request, input});
    return platform::Status::success();
  }

  UsbWriteOutcome write(const std::uint8_t* bytes, std::size_t count, std::chrono::milliseconds timeout) override {
    std::unique_lock lock(state_->mutex);
    // A scripted attempt is used once, whatever its outcome, and ignores both the stall and the
    // timeout. It takes min(accept, count): an accept of 10 for a 4-byte write records 4 bytes and
    // reports 4, and the unused 6 do not carry over to the next attempt.
    if (!state_->script.empty()) {
      SimulatedWrite attempt = state_->script.front();
      state_->script.pop_front();
      std::size_t taken = std::min(attempt.accept, count);
      take(bytes, taken);
      UsbWriteOutcome outcome{taken, attempt.result, attempt.systemError, {}};
      // Only a nonzero systemError gets a strerror text.
      if (attempt.systemError != 0) outcome.systemMessage = std::strerror(attempt.systemError);
      return outcome;
    }
    // The wait releases the mutex, so setStalled can take it. With a predicate, wait_for returns
    // false only if the stall still holds when the timeout ends; a stall lifted in time lets the
    // whole write through, and an unstalled printer passes at once.
    if (!state_->stallLifted.wait_for(lock, timeout, [this] { return !state_->stalled; }))
      return {0, UsbWriteResult::Timeout, 0, {}};
    take(bytes, count);
    return {count, UsbWriteResult::Done, 0, {}};
  }

  // The simulated printer has every byte once its write returned.
  UsbWriteOutcome drain(std::chrono::milliseconds) override { return {}; }

 private:
  // Callers hold the mutex.
  void take(const std::uint8_t* bytes, std::size_t count) {
    state_->received.insert(state_->received.end(), bytes, bytes + count);
  }

  std::shared_ptr<State> state_;
};

class SimulatedStatusChannel final : public UsbStatusChannel {
 public:
  explicit SimulatedStatusChannel(std::shared_ptr<State> state) : state_(std::move(state)) {}

  // Each query is recorded, even a failing one. statusQueryFails is checked before the vendor
  // flag, so its message is given when both are set. The answer is kStatusAnswerSize zero bytes
  // with the status code and head count at their offsets, each cut to one byte, so a status of 300
  // reads as 44.
  platform::Result<std::vector<std::uint8_t>> queryStatus(UsbFlavour flavour) override {
    std::lock_guard lock(state_->mutex);
    state_->statusQueries.push_back(flavour);
    if (state_->statusQueryFails) return platform::Error{"the simulated printer did not answer"};
    if (!state_->vendorStatusAvailable) return platform::Error{"the vendor status request is not available"};
    std::vector<std::uint8_t> answer(kStatusAnswerSize, 0);
    answer[kStatusCodeOffset] = static_cast<std::uint8_t>(state_->status);
    answer[kHeadCountOffset] = static_cast<std::uint8_t>(state_->heads);
    return answer;
  }

  // The port status is offered only while the vendor request is unavailable; otherwise the answer
  // is nullopt.
  std::optional<std::uint8_t> portStatus() override {
    std::lock_guard lock(state_->mutex);
    if (state_->vendorStatusAvailable) return std::nullopt;
    return state_->portStatus;
  }

 private:
  std::shared_ptr<State> state_;
};

class SimulatedBackend final : public UsbPortBackend {
 public:
  explicit SimulatedBackend(std::shared_ptr<State> state) : state_(std::move(state)) {}

  std::optional<std::string> findDataInterface(UsbFlavour) override { return found(kDataPath); }
  std::optional<std::string> findStatusInterface(UsbFlavour) override { return found(kStatusPath); }

  platform::Result<std::unique_ptr<UsbDataChannel>> openData(const std::string&, UsbOpenMode) override {
    std::lock_guard lock(state_->mutex);
    // A disconnected printer or a data port set not to open makes the open fail, and only a
    // successful open is counted.
    if (!state_->connected || !state_->dataPortOpens) return platform::Error{"the simulated data port does not open"};
    ++state_->dataPortOpenCount;
    return std::unique_ptr<UsbDataChannel>(new SimulatedDataChannel(state_));
  }

  platform::Result<std::unique_ptr<UsbStatusChannel>> openStatus(const std::string&) override {
    std::lock_guard lock(state_->mutex);
    if (!state_->connected || !state_->statusPortOpens)
      return platform::Error{"the simulated status port does not open"};
    return std::unique_ptr<UsbStatusChannel>(new SimulatedStatusChannel(state_));
  }

 private:
  std::optional<std::string> found(const char* path) const {
    std::lock_guard lock(state_->mutex);
    // A disconnected printer has no interfaces of any flavour.
    if (!state_->connected) return std::nullopt;
    return std::string(path);
  }

  std::shared_ptr<State> state_;
};

}  // namespace

// Each handle made here starts a printer of its own; copies of the handle share it.
SimulatedUsbPrinter::SimulatedUsbPrinter() : state_(std::make_shared<State>()) {}

std::unique_ptr<UsbPortBackend> SimulatedUsbPrinter::backend() const {
  return std::make_unique<SimulatedBackend>(state_);
}

// A channel made here skips the connected and statusPortOpens checks that the backend's openStatus
// applies.
std::unique_ptr<UsbStatusChannel> SimulatedUsbPrinter::statusChannel() const {
  return std::make_unique<SimulatedStatusChannel>(state_);
}

void SimulatedUsbPrinter::setConnected(bool connected) {
  std::lock_guard lock(state_->mutex);
  state_->connected = connected;
}

void SimulatedUsbPrinter::setDataPortOpens(bool opens) {
  std::lock_guard lock(state_->mutex);
  state_->dataPortOpens = opens;
}

void SimulatedUsbPrinter::setStatusPortOpens(bool opens) {
  std::lock_guard lock(state_->mutex);
  state_->statusPortOpens = opens;
}

void SimulatedUsbPrinter::setStatus(int code) {
  std::lock_guard lock(state_->mutex);
  state_->status = code;
}

void SimulatedUsbPrinter::setHeadCount(int heads) {
  std::lock_guard lock(state_->mutex);
  state_->heads = heads;
}

void SimulatedUsbPrinter::setStatusQueryFails(bool fails) {
  std::lock_guard lock(state_->mutex);
  state_->statusQueryFails = fails;
}

void SimulatedUsbPrinter::setVendorStatusAvailable(bool available) {
  std::lock_guard lock(state_->mutex);
  state_->vendorStatusAvailable = available;
}

void SimulatedUsbPrinter::setPortStatus(std::uint8_t bits) {
  std::lock_guard lock(state_->mutex);
  state_->portStatus = bits;
}

void SimulatedUsbPrinter::scriptWrites(std::vector<SimulatedWrite> attempts) {
  std::lock_guard lock(state_->mutex);
  // Replaces any attempts still queued rather than adding to them.
  state_->script.assign(attempts.begin(), attempts.end());
}

void SimulatedUsbPrinter::setStalled(bool stalled) {
  {
    // The flag changes under the lock, and writers are woken only after the lock is released, so a
    // woken writer can take the mutex at once and see the new value.
    std::lock_guard lock(state_->mutex);
    state_->stalled = stalled;
  }
  state_->stallLifted.notify_all();
}

std::vector<std::uint8_t> SimulatedUsbPrinter::received() const {
  std::lock_guard lock(state_->mutex);
  // A copy made under the lock, so a test can read while writes go on.
  return state_->received;
}

std::vector<UsbControlRequest> SimulatedUsbPrinter::controls() const {
  std::lock_guard lock(state_->mutex);
  return state_->controls;
}

std::vector<UsbFlavour> SimulatedUsbPrinter::statusQueries() const {
  std::lock_guard lock(state_->mutex);
  return state_->statusQueries;
}

// Counts only opens made through the backend that succeeded.
int SimulatedUsbPrinter::dataPortOpens() const {
  std::lock_guard lock(state_->mutex);
  return state_->dataPortOpenCount;
}

}  // namespace usbport
