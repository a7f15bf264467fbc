#pragma once
// The serial print trigger: a thread that listens on the COM port the bound driver names
// (bits 0xF0000000 of its capabilities hold the port number, 0 for none) and prints the
// page when the printer's controller sends "P". It rests while jobs are queued and while a
// plug-in is being bound; this class starts and stops it.
//
// Each start gets a flag of its own that the thread watches between two reads, so a
// thread asked to stop (it notices within its read time-out) can never stop or outlive a
// later one: the new thread first waits for the previous one to end, and the caller of
// Start never waits. Only the destructor waits for the listener: a listener must not wait
// for the user-interface thread once it is asked to stop.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "platform/tone_player.h"

// The capability bits that hold the trigger's COM port number (1..15).
inline constexpr unsigned kSerialTriggerPortMask = 0xF0000000u;
inline constexpr int kSerialTriggerPortShift = 28;

// The port of a driver's capability bits, 0 for none.
inline int SerialTriggerPort(unsigned capabilityBits) {
  return static_cast<int>((capabilityBits & kSerialTriggerPortMask) >> kSerialTriggerPortShift);
}

class SerialTrigger {
 public:
  // The thread's work on a port: listen while `keepRunning` holds, return when done.
  using Listener = std::function<void(int port, const std::atomic<bool>& keepRunning)>;

  // Without a listener the trigger cannot run: Start reports that to the debug log.
  explicit SerialTrigger(Listener listener);
  ~SerialTrigger();
  SerialTrigger(const SerialTrigger&) = delete;
  SerialTrigger& operator=(const SerialTrigger&) = delete;

  // Starts listening on the port the capability bits name; nothing when they name none
  // or the trigger runs already.
  void Start(unsigned capabilityBits);
  // Asks the thread to stop; it ends at its next read time-out.
  void Stop();
  // Between a start and the thread's end or a stop.
  bool running() const;

 private:
  Listener listener_;
  std::shared_ptr<std::atomic<bool>> keepRunning_;
  std::thread thread_;
};

// What a "P" on the port asks of the workstation. `readyToPrint` and `print` run on the
// user-interface thread, which `post` reaches (the only thread that may touch the page);
// the listener waits for their answers, but never once it is asked to stop.
struct SerialPrintActions {
  // Queues `work` for the user-interface thread. Work that never runs (the window gone)
  // only ends the listener.
  std::function<void(std::function<void()> work)> post;
  // Whether Print would print the page now.
  std::function<bool()> readyToPrint;
  // Runs the Print command.
  std::function<void()> print;
};

// The tones the operator at the printer hears: the high one before the page prints, the
// low one when a "P" finds the page not ready to print.
inline constexpr int kPrintToneHertz = 1200;
inline constexpr int kNotReadyToneHertz = 200;
inline constexpr std::chrono::milliseconds kTriggerToneLength{250};

// The listener of the workstation: reads the COM port (9600 baud, 8N1; its device from
// the settings' Ports key, else /dev/ttyS<n-1>) with a short time-out between checks of
// the flag. What waited in the port before it started is dropped: a "P" sent while the
// trigger rested would print a page again. At a "P" it asks whether the page is ready:
// when it is, the print tone sounds, the page prints and the listener ends, so a trigger
// that bounces prints once (the trigger listens again once the queue is empty); when it
// is not, the low tone sounds and it listens on. Other bytes do nothing. A port that
// cannot be opened or fails ends the listener with a line in the debug log.
SerialTrigger::Listener SerialPrintListener(SerialPrintActions actions, std::shared_ptr<platform::TonePlayer> tones);
