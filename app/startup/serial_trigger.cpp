#include "app/startup/serial_trigger.h"

#include <chrono>
#include <future>
#include <optional>
#include <utility>

#include "foundation/log/debug_log.h"
#include "platform/port_devices.h"
#include "platform/serial_port.h"

namespace {

constexpr int kTriggerBaud = 9600;
// How long a stop may wait for the listener to notice it.
constexpr std::chrono::milliseconds kTriggerReadTimeout{200};
constexpr std::chrono::milliseconds kAnswerCheck{100};

// Runs `work` on the user-interface thread and waits for its answer while the listener is
// to run: nothing when it was asked to stop first, or the work was dropped unrun. A stop
// is seen within kAnswerCheck, so the user-interface thread never waits on a listener
// that waits on it.
std::optional<bool> AskUserInterface(const std::function<void(std::function<void()>)>& post,
                                     std::function<bool()> work, const std::atomic<bool>& keepRunning) {
  auto answer = std::make_shared<std::promise<bool>>();
  std::future<bool> answered = answer->get_future();
  post([answer, work = std::move(work)] { answer->set_value(work()); });
  while (answered.wait_for(kAnswerCheck) != std::future_status::ready)
    if (!keepRunning) return std::nullopt;
  try {
    return answered.get();
  } catch (const std::future_error&) {
    return std::nullopt;
  }
}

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

SerialTrigger::Listener SerialPrintListener(SerialPrintActions actions, std::shared_ptr<platform::TonePlayer> tones) {
  return [actions = std::move(actions), tones = std::move(tones)](int port, const std::atomic<bool>& keepRunning) {
    const std::string device = platform::SerialDevicePath(port);
    platform::Result<platform::SerialPort> opened = platform::SerialPort::open(device, kTriggerBaud);
    if (!opened) {
      LogPrintf("the serial print trigger cannot open COM%d (%s): %s\r\n", port, device.c_str(),
                opened.error().c_str());
      return;
    }
    platform::SerialPort& serial = *opened;
    // A "P" that came while the trigger rested (jobs queued, a plug-in being bound) asked
    // for a page that has printed since: answered now, it would print that page again.
    if (platform::Status emptied = serial.discardInput(); !emptied) {
      LogPrintf("the serial print trigger on COM%d ended: %s\r\n", port, emptied.error().c_str());
      return;
    }
    while (keepRunning) {
      platform::Result<std::optional<std::uint8_t>> byte = serial.readByte(kTriggerReadTimeout);
      if (!byte) {
        LogPrintf("the serial print trigger on COM%d ended: %s\r\n", port, byte.error().c_str());
        return;
      }
      if (*byte != std::optional<std::uint8_t>('P')) continue;
      const std::optional<bool> ready = AskUserInterface(actions.post, actions.readyToPrint, keepRunning);
      if (!ready) return;
      if (!*ready) {
        tones->play(kNotReadyToneHertz, kTriggerToneLength);
        continue;
      }
      tones->play(kPrintToneHertz, kTriggerToneLength);
      // The listener ends only once the print has run: the queue poll, which starts a new
      // one while the queue is empty, then finds the job queued and lets the trigger rest.
      const auto printed = [print = actions.print] {
        print();
        return true;
      };
      if (keepRunning) (void)AskUserInterface(actions.post, printed, keepRunning);
      return;
    }
  };
}
