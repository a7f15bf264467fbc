#pragma once
// The data channel over a file descriptor: a usblp device node, or the file, FIFO or
// device a port name points at. The descriptor is non-blocking and every write waits
// with poll, so an attempt ends by its time limit however the device behaves.
//
// A write that fails for lack of room (no space, the file-size limit, a quota), or a
// regular file's write that fails at all, is Lasting: the file does not grow by waiting
// or by being opened again. A FIFO holds what was written until its reader takes it, so
// its channel drains until the reader has, and a reader that left, at a write or at the
// drain, is a Lasting failure too: the bytes it left unread are gone with it.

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
  // waiting at most `openTimeout`; a character device is opened as it is; anything else is
  // a regular file, created when missing. A fresh open is a job's: it empties the file and
  // takes back what a writer before left unread in the FIFO (a process killed mid-page); a
  // resumed one goes on after what the port holds (platform::ReadyOpenedPort).
  static platform::Result<std::unique_ptr<UsbDataChannel>> openFile(const std::string& path, UsbOpenMode mode,
                                                                     std::chrono::milliseconds openTimeout);

  ~FdDataChannel() override;
  FdDataChannel(const FdDataChannel&) = delete;
  FdDataChannel& operator=(const FdDataChannel&) = delete;

  // Vendor requests need the printers' own driver; usblp and files cannot take them.
  platform::Status control(std::uint32_t request, std::uint32_t input) override;

  // A reader that left a FIFO gives the error EPIPE, and a write past the file-size limit
  // EFBIG, never the signals that would end the process.
  UsbWriteOutcome write(const std::uint8_t* bytes, std::size_t count, std::chrono::milliseconds timeout) override;

  UsbWriteOutcome drain(std::chrono::milliseconds timeout) override;

  // A FIFO's unread bytes are read back out of it; a file keeps what was written, and a
  // device's driver has taken it, so neither can.
  platform::Result<std::size_t> takeBack() override;

 private:
  enum class Kind { Device, Fifo, RegularFile };
  FdDataChannel(int fd, Kind kind) : fd_(fd), kind_(kind) {}
  UsbWriteOutcome failed(std::size_t written, int error) const;

  int fd_;
  Kind kind_;
};

}  // namespace usbport
