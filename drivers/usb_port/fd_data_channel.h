#pragma once
// The data channel over a file descriptor: a usblp device node, or the file, FIFO or
// device a port name points at. The descriptor is non-blocking and every write waits
// with poll, so an attempt ends by its time limit however the device behaves.

#include <chrono>
#include <memory>
#include <string>

#include "drivers/usb_port/usb_channels.h"

namespace usbport {

class FdDataChannel final : public UsbDataChannel {
 public:
  // A printer's device node, opened for reading and writing; it must exist.
  static platform::Result<std::unique_ptr<UsbDataChannel>> openDevice(const std::string& path);

  // A port that prints to a file. A FIFO is opened for writing once a reader has it open,
  // waiting at most `openTimeout`; a character device is opened as it is; anything else
  // is a regular file, created when missing, emptied by a fresh open and appended to by a
  // resumed one.
  static platform::Result<std::unique_ptr<UsbDataChannel>> openFile(const std::string& path, UsbOpenMode mode,
                                                                     std::chrono::milliseconds openTimeout);

  ~FdDataChannel() override;
  FdDataChannel(const FdDataChannel&) = delete;
  FdDataChannel& operator=(const FdDataChannel&) = delete;

  // Vendor requests need the printers' own driver; usblp and files cannot take them.
  platform::Status control(std::uint32_t request, std::uint32_t input) override;

  // A reader that left a FIFO gives the error EPIPE, never the signal.
  UsbWriteOutcome write(const std::uint8_t* bytes, std::size_t count, std::chrono::milliseconds timeout) override;

 private:
  explicit FdDataChannel(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace usbport
