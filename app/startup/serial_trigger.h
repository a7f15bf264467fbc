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
#include <functional>
#include <memory>
#include <thread>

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

// The listener of the workstation: reads the COM port (9600 baud, 8N1; its device from
// the settings' Ports key, else /dev/ttyS<n-1>) with a short time-out between checks of
// the flag, and calls `print` for every "P" received. `print` runs on the listening
// thread: it posts the Print command to the user-interface thread. A port that cannot be
// opened or fails ends the listener with a line in the debug log.
SerialTrigger::Listener SerialPrintListener(std::function<void()> print);
