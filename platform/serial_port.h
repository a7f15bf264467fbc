#pragma once
// A termios serial port: 8 data bits, no parity, one stop bit, XON/XOFF flow control both
// ways and no hardware flow control, opened for this process alone (other opens fail until
// this one closes it). NUL bytes received are dropped, since the instruments and
// controllers on these ports pad with them. Every read and write has a time-out.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/result.h"
#include "platform/unique_fd.h"

namespace platform {

class SerialPort {
 public:
  // `baud` is 9600 or 38400.
  static Result<SerialPort> open(const std::string& device, int baud);

  SerialPort(SerialPort&&) noexcept = default;
  SerialPort& operator=(SerialPort&&) noexcept;
  ~SerialPort();

  int fd() const { return fd_.get(); }

  // The next byte other than NUL, or nothing when none came within `timeout`; an error
  // when the port failed or its other end has gone.
  Result<std::optional<std::uint8_t>> readByte(std::chrono::milliseconds timeout);

  // Reads bytes other than NUL into `into` until it is full, until `total` has passed, or
  // until no byte has come for `interval` after the first one (the way a serial device
  // ends a reply by falling silent); with `endByte`, also right after that byte, leaving
  // what follows it for the next read. The number of bytes stored, 0 when none came in
  // time; an error when the port failed or its other end has gone.
  Result<std::size_t> read(std::span<std::uint8_t> into, std::chrono::milliseconds total,
                           std::chrono::milliseconds interval, std::optional<std::uint8_t> endByte = std::nullopt);

  // True when every byte was written within `timeout`.
  bool write(std::span<const std::uint8_t> bytes, std::chrono::milliseconds timeout);

  // True when received bytes wait to be read.
  bool inputPending() const;

  // Drops every byte received and not read yet, also those the line still holds on
  // their way in.
  Status discardInput();

 private:
  explicit SerialPort(UniqueFd fd) : fd_(std::move(fd)) {}
  void releaseClaim();

  UniqueFd fd_;
};

}  // namespace platform
