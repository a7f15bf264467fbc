#pragma once
// The belt controller of the MS Flat33, on a serial port: between copies of a job it
// tells whether the belt is at its home position ('2') or not ('3'), and "AAAAA" sends
// the belt home.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/result.h"
#include "platform/unique_fd.h"

namespace tundra {

// A serial port at 9600 baud, 8 data bits, no parity, one stop bit, XON/XOFF flow control
// both ways and no hardware flow control, opened for this process alone.
class SerialPort {
 public:
  static platform::Result<SerialPort> open(const std::string& device);

  int fd() const { return fd_.get(); }

  // The next byte other than NUL, or nothing when none came within `timeout`; an error
  // when the port failed or its other end has gone.
  platform::Result<std::optional<std::uint8_t>> readByte(std::chrono::milliseconds timeout);
  // True when every byte was written within `timeout`.
  bool write(std::span<const std::uint8_t> bytes, std::chrono::milliseconds timeout);

 private:
  explicit SerialPort(platform::UniqueFd fd) : fd_(std::move(fd)) {}
  platform::UniqueFd fd_;
};

struct BeltTimings {
  std::chrono::milliseconds readTimeout{2000};  // one read of the controller's answer
  std::chrono::milliseconds writeTimeout{500};
  // The whole wait for the controller's state, and then for the belt to reach its home
  // position after "AAAAA".
  std::chrono::milliseconds homeTimeout{std::chrono::minutes(3)};
};

enum class BeltOutcome {
  NotNeeded,   // no copies, or the last copy of the job
  NoPort,      // no belt port stored for the model, or it does not open
  NoAnswer,    // the controller said nothing
  AtHome,      // the belt was at its home position
  SentHome,    // the belt was sent home and reached it
  HomeTimeout, // the belt was sent home and did not report it in time
};

// Brings the belt back to its home position after a copy that is not the job's last.
// `copies` and `copyIndex` are the queue record's copy count and this job's index.
BeltOutcome MoveBeltToHomePosition(std::string_view model, int copies, int copyIndex, const BeltTimings& timings);

}  // namespace tundra
