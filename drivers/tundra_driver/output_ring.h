#pragma once
// The output ring of a job: the command stream is collected in 4 MiB buffers, and a
// sender thread writes each full buffer to the printer's data port while the print
// server's thread fills the next, so halftoning and the USB transfer overlap.
//
// Eighteen buffers of 4 MiB plus 200 KiB: a buffer is handed to the sender as soon as it
// holds more than 4 MiB, and what lies beyond 4 MiB starts the next buffer; the headroom
// lets any one append of a line block fit before that check. At most 16 buffers wait for
// the sender, one is being sent and one filled, so the buffers never overlap; a writer
// that finds 16 waiting waits for the sender.
//
// A buffer belongs to the writer until its handover and to the sender from then until
// the sender has written it. The sender ends after an empty buffer (the end marker), once
// the port has passed every byte on (a FIFO's reader has read them), on a failed write or
// drain (the USB layer's error text becomes the job's error) or when the job is
// cancelled (with every buffer written, through the port's drain, which says whether the
// printer had taken them all); whenever it ends it closes the data port and sets the
// job's abort flag, after which appends take nothing. Every wait of the writer ends once
// the sender has ended.

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "drivers/tundra_driver/byte_sink.h"
#include "drivers/tundra_driver/job_signals.h"
#include "drivers/usb_port/usb_port.h"
#include "platform/result.h"

namespace tundra {

struct RingTimings {
  // How often a writer that finds the ring full looks again (it is also woken at once).
  std::chrono::milliseconds handoverPoll{100};
  // How often stop() asks whether the operator asked to suspend or delete the job while
  // it waits for the sender.
  std::chrono::milliseconds stopRequestPoll{1000};
};

class OutputRing final : public ByteSink {
 public:
  static constexpr std::size_t kBufferCount = 18;
  static constexpr std::size_t kHandoverSize = std::size_t{4} << 20;
  static constexpr std::size_t kBufferCapacity = kHandoverSize + 200 * 1024;
  static constexpr int kMaxWaiting = 16;

  // The port's data port must be open; the port and the signals outlive the ring.
  OutputRing(UsbPort& port, JobSignals& signals, RingTimings timings = {});
  // Stops the sender as stop() does, without asking about a request.
  ~OutputRing() override;
  OutputRing(const OutputRing&) = delete;
  OutputRing& operator=(const OutputRing&) = delete;

  // Allocates the buffers and starts the sender.
  platform::Status start();

  // Adds bytes to the current buffer, handing it over when it holds more than 4 MiB. 0,
  // taking nothing more, once the abort flag is set; else 1.
  int append(const std::uint8_t* bytes, std::size_t count) override;

  // Pads the current buffer with zero bytes to a multiple of 4 and hands it over.
  void flush();

  // Hands the sender the end marker (dropping bytes not flushed) and waits until it has
  // ended, then frees the buffers. While it waits, `stopRequested` (when given) is asked
  // every stopRequestPoll; once it answers true the sender is cancelled. Returns at once
  // when the sender has ended already.
  void stop(const std::function<bool()>& stopRequested = {});

  // Makes the sender give up at once: a write in progress ends, nothing more is sent.
  void cancel();

 private:
  // Hands the current buffer over with `keep` bytes and starts the next one with the
  // `overflow` bytes that follow them; false when the sender has ended.
  bool handOver(std::size_t keep, std::size_t overflow);
  void sendBuffers();
  // Ends the job's output after a write or the drain failed: cancelled, or failed with the
  // USB layer's error text.
  void sendingFailed();

  UsbPort& port_;
  JobSignals& signals_;
  RingTimings timings_;

  std::array<std::unique_ptr<std::uint8_t[]>, kBufferCount> buffers_;
  std::array<std::size_t, kBufferCount> sizes_{};
  std::size_t writeIndex_ = 0;  // the writer's
  std::size_t sendIndex_ = 0;   // the sender's

  std::mutex mutex_;
  std::condition_variable changed_;
  int waiting_ = 0;  // handed over and not yet taken by the sender
  bool senderRunning_ = false;
  std::thread sender_;
};

}  // namespace tundra
