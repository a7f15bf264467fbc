#include "app/startup/serial_trigger.h"

#include <utility>

#include "foundation/log/debug_log.h"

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
  // A thread asked to stop may still wait for its last read.
  if (thread_.joinable()) thread_.join();
  keepRunning_ = std::make_shared<std::atomic<bool>>(true);
  thread_ = std::thread([listener = listener_, port, flag = keepRunning_] {
    listener(port, *flag);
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
