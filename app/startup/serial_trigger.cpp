#include "app/startup/serial_trigger.h"

#include <chrono>
#include <utility>

#include "foundation/log/debug_log.h"
#include "platform/port_devices.h"
#include "platform/serial_port.h"

namespace {

constexpr int kTriggerBaud = 9600;
// How long a stop may wait for the listener to notice it.
constexpr std::chrono::milliseconds kTriggerReadTimeout{200};

}  // namespace

SerialTrigger::SerialTrigger(Listener listener) : listener_(std::move(listener)) {}

SerialTrigger::~SerialTrigger() {
  Stop();
  if (thread_.joinable()) thread_.join();
}

void SerialTrigger::Start(unsigned capabilityBits) {
  const int port = SerialTriggerPort(capabilityBits);
  if (port == 0 || running()) return;
  if (!listener_) {
    LogPrintf("the serial print trigger on COM%d is not available in this build\r\n", port);
    return;
  }
  // A listener asked to stop may still wait for its last read, or for a question the
  // user-interface thread (the caller here) has open. The new listener waits for it on its
  // own thread, so this thread never waits and two listeners never hold the port at once.
  keepRunning_ = std::make_shared<std::atomic<bool>>(true);
  thread_ = std::thread([listener = listener_, port, flag = keepRunning_, previous = std::move(thread_)]() mutable {
    if (previous.joinable()) previous.join();
    if (*flag) listener(port, *flag);
    *flag = false;
  });
}

void SerialTrigger::Stop() {
  if (!keepRunning_) return;
  *keepRunning_ = false;
  // A listener may block on the flag itself instead of polling it between reads.
  keepRunning_->notify_all();
}

bool SerialTrigger::running() const { return keepRunning_ && *keepRunning_; }

SerialTrigger::Listener SerialPrintListener(std::function<void()> print) {
  return [print = std::move(print)](int port, const std::atomic<bool>& keepRunning) {
    const std::string device = platform::SerialDevicePath(port);
    platform::Result<platform::SerialPort> opened = platform::SerialPort::open(device, kTriggerBaud);
    if (!opened) {
      LogPrintf("the serial print trigger cannot open COM%d (%s): %s\r\n", port, device.c_str(),
                opened.error().c_str());
      return;
    }
    platform::SerialPort& serial = *opened;
    while (keepRunning) {
      platform::Result<std::optional<std::uint8_t>> byte = serial.readByte(kTriggerReadTimeout);
      if (!byte) {
        LogPrintf("the serial print trigger on COM%d ended: %s\r\n", port, byte.error().c_str());
        return;
      }
      if (*byte == std::optional<std::uint8_t>('P') && keepRunning) print();
    }
  };
}
