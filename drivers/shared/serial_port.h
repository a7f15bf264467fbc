#pragma once
// A serial port of a printer's accessory (a belt controller, a feed sensor): 8 data bits,
// no parity, one stop bit, XON/XOFF flow control both ways and no hardware flow control,
// opened for this process alone. Every read and write has a time-out.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/result.h"
#include "platform/unique_fd.h"

namespace driver_shared {

class SerialPort {
 public:
  // `baud` is 9600 or 38400.
  static platform::Result<SerialPort> open(const std::string& device, int baud);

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

}  // namespace driver_shared
