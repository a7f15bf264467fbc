#pragma once
// A simulated Mimaki printer behind the USB port layer's channels. The vendor status
// request and the printers' USB driver are a device secret, so this is what tests, and a
// port that prints to a file, get as the printer's status: by default it is connected,
// ready (status 32), reports 8 heads and takes every byte at once.
//
// A SimulatedUsbPrinter is a handle: copies, and every backend and channel made from it,
// share one printer, so a test keeps a copy to script it and to read what it received.
// All members may be called from any thread.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "drivers/usb_port/usb_channels.h"
#include "drivers/usb_port/usb_flavours.h"

namespace usbport {

// One scripted write attempt: it takes at most `accept` bytes, then ends with `result`
// (and, for Failed, the errno `systemError`).
struct SimulatedWrite {
  std::size_t accept = 0;
  UsbWriteResult result = UsbWriteResult::Done;
  int systemError = 0;
};

class SimulatedUsbPrinter {
 public:
  SimulatedUsbPrinter();

  // A backend that finds this printer (for either flavour) and opens its channels.
  std::unique_ptr<UsbPortBackend> backend() const;
  // The printer's status channel alone, as a file port uses it.
  std::unique_ptr<UsbStatusChannel> statusChannel() const;

  // ---- How the printer behaves ----

  // Not connected: no interface is found.
  void setConnected(bool connected);
  // Ports that do not open although the printer is found.
  void setDataPortOpens(bool opens);
  void setStatusPortOpens(bool opens);
  // The status code (0 to 255, the answer's byte 53) and the head count (byte 855).
  void setStatus(int code);
  void setHeadCount(int heads);
  // While set, every status request fails.
  void setStatusQueryFails(bool fails);
  // A printer reached without its vendor status request (the standard USB printer class):
  // status requests fail and the standard port status (kPort* bits) answers instead.
  void setVendorStatusAvailable(bool available);
  void setPortStatus(std::uint8_t bits);
  // The next write attempts, in order; once they are used up, attempts take every byte.
  void scriptWrites(std::vector<SimulatedWrite> attempts);
  // While stalled, an unscripted attempt takes nothing: it ends with Timeout when its time
  // is up, or takes everything when the stall is lifted before.
  void setStalled(bool stalled);

  // ---- What the printer saw ----

  std::vector<std::uint8_t> received() const;
  std::vector<UsbControlRequest> controls() const;
  std::vector<UsbFlavour> statusQueries() const;
  int dataPortOpens() const;  // successful opens of the data port

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace usbport
