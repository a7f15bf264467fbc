#pragma once
// What the USB port layer talks to. A printer is reached through two channels: the data
// channel that takes the command stream, and the status channel that answers the
// printer's vendor status request. A backend finds the printer and opens both; the port
// name chosen by the plug-in picks the backend (usb_port_backends.h), and tests put the
// simulated printer of usb_printer_simulator.h in its place.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/result.h"

// The two interface flavours of the Mimaki printers' USB driver: A for tundra_driver,
// C for quill_driver. Their requests and rules are in usb_flavours.h.
enum class UsbFlavour { A, C };

namespace usbport {

// How one write attempt ended. The conditions are those the printers' driver reports;
// they decide whether the layer goes on (busy, time-out, bus reset), ends the transfer
// (data clear, a lasting failure) or reopens the port (any other failure).
enum class UsbWriteResult {
  Done,        // every byte was taken
  TargetBusy,  // PWG_WRN_TARGET_BUSY
  Timeout,     // PWG_ERR_TIMEOUT: the attempt's time limit passed
  BusReset,    // PWG_ERR_BUSRESET_OCCUR
  DataClear,   // PWG_ERR_DATA_CLEAR: the operator cleared the job at the printer
  // An error that neither waiting nor reopening mends: a file that cannot grow (no space,
  // a size limit, a quota), a file's medium that failed, a reader that left bytes unread.
  // With the system's code and message.
  Lasting,
  Failed,  // any other error, with the system's code and message
};

struct UsbWriteOutcome {
  std::size_t written = 0;  // bytes taken before the attempt ended, whatever its result
  UsbWriteResult result = UsbWriteResult::Done;
  int systemError = 0;        // Lasting, Failed: the errno
  std::string systemMessage;  // Lasting, Failed: its text
};

// The stream side of an open printer.
class UsbDataChannel {
 public:
  virtual ~UsbDataChannel() = default;

  // One device control request with a 32-bit input (the requests a flavour sends when its
  // data port opens). Channels that cannot send it say why.
  virtual platform::Status control(std::uint32_t request, std::uint32_t input) = 0;

  // Writes bytes[0..count), returning when all are taken, on an error, or once `timeout`
  // has passed (result Timeout with the bytes taken so far). Must return within about
  // `timeout`: the layer's bounded waits rest on it. Runs on a thread of the layer's while
  // the plug-in goes on; the bytes stay valid until it returns.
  virtual UsbWriteOutcome write(const std::uint8_t* bytes, std::size_t count, std::chrono::milliseconds timeout) = 0;

  // Waits until the bytes written so far have left the channel's own buffer for the
  // printer, or until none left it for `timeout` (Timeout). `written` counts the bytes
  // that left during the wait. A channel that buffers nothing is done at once.
  virtual UsbWriteOutcome drain(std::chrono::milliseconds timeout) = 0;

  // For a page given up: takes the bytes written that have not left the channel's own
  // buffer for the printer back out of it, so that they never reach the printer, and says
  // how many. An error where the channel cannot; what it holds may then still reach the
  // printer.
  virtual platform::Result<std::size_t> takeBack() { return platform::Error{"the port cannot take bytes back"}; }
};

// The status side of an open printer.
class UsbStatusChannel {
 public:
  virtual ~UsbStatusChannel() = default;

  // Sends the flavour's status request (input: the 32-bit values 0 and 1) and returns the
  // printer's answer, at most 2056 bytes; an error when the request failed.
  virtual platform::Result<std::vector<std::uint8_t>> queryStatus(UsbFlavour flavour) = 0;

  // The USB printer class's standard port status (usblp's LPGETSTATUS byte, the kPort*
  // bits), for a printer whose vendor request cannot be sent; nothing where the channel has
  // none either.
  virtual std::optional<std::uint8_t> portStatus() { return std::nullopt; }
};

// Bits of the standard port status.
inline constexpr std::uint8_t kPortPaperEmpty = 0x20;
inline constexpr std::uint8_t kPortSelected = 0x10;
inline constexpr std::uint8_t kPortNoError = 0x08;

// A fresh open starts a new job; a resumed one continues the job after the layer closed
// the port on an I/O error, so a file target keeps what it already holds.
enum class UsbOpenMode { Fresh, Resume };

// Where a port's printer is, and how its channels open.
class UsbPortBackend {
 public:
  virtual ~UsbPortBackend() = default;

  // The device path of the flavour's data or status interface; nothing when no printer of
  // the flavour is present.
  virtual std::optional<std::string> findDataInterface(UsbFlavour flavour) = 0;
  virtual std::optional<std::string> findStatusInterface(UsbFlavour flavour) = 0;

  virtual platform::Result<std::unique_ptr<UsbDataChannel>> openData(const std::string& path, UsbOpenMode mode) = 0;
  virtual platform::Result<std::unique_ptr<UsbStatusChannel>> openStatus(const std::string& path) = 0;

  // Whether the data port at `path`, which did not open, is a FIFO that waits for a
  // program to read it: it opens once one does, so the job waits for that program.
  virtual bool awaitsReader(const std::string& path) const {
    (void)path;
    return false;
  }
};

}  // namespace usbport
