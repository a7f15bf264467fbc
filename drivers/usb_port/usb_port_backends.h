#pragma once
// The backends a port name chooses:
//   "USB" (any case) or empty    the printer's usblp node, found through sysfs;
//   "FILE:<absolute path>"       a file, FIFO or device the job is written to;
//   "<absolute path>"            the same.
// Any other name finds no printer.
//
// The printers' vendor status request cannot go through usblp (the protocol belongs to
// the printers' own driver), so a usblp port answers every status query with a failure.
// A file port answers with a simulated printer, ready by default.

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "drivers/usb_port/usb_channels.h"
#include "drivers/usb_port/usb_printer_simulator.h"
#include "drivers/usb_port/usblp_sysfs.h"

namespace usbport {

class UsblpPortBackend final : public UsbPortBackend {
 public:
  explicit UsblpPortBackend(UsbSysfsRoots roots = {}) : roots_(std::move(roots)) {}

  // Data and status share the printer's one usblp node.
  std::optional<std::string> findDataInterface(UsbFlavour flavour) override;
  std::optional<std::string> findStatusInterface(UsbFlavour flavour) override;
  platform::Result<std::unique_ptr<UsbDataChannel>> openData(const std::string& path, UsbOpenMode mode) override;
  // Checks that the node opens and reads the printer's IEEE 1284 device ID from it, then
  // lets the node go again: usblp admits one open at a time, and the data port needs it.
  platform::Result<std::unique_ptr<UsbStatusChannel>> openStatus(const std::string& path) override;

 private:
  UsbSysfsRoots roots_;
};

class FilePortBackend final : public UsbPortBackend {
 public:
  // A job's first open of a FIFO waits this long at most for its reader: while none comes
  // the job waits, and the print server shows why and asks again.
  static constexpr std::chrono::milliseconds kFirstFifoWait{2000};

  // `status` answers the status queries; `fifoTimeout` bounds the wait for a FIFO's reader
  // (of a job's first open, kFirstFifoWait of it at most).
  explicit FilePortBackend(std::string path, SimulatedUsbPrinter status = {},
                           std::chrono::milliseconds fifoTimeout = std::chrono::seconds(30))
      : path_(std::move(path)), status_(std::move(status)), fifoTimeout_(fifoTimeout) {}

  std::optional<std::string> findDataInterface(UsbFlavour) override { return path_; }
  std::optional<std::string> findStatusInterface(UsbFlavour) override { return path_; }
  platform::Result<std::unique_ptr<UsbDataChannel>> openData(const std::string& path, UsbOpenMode mode) override;
  platform::Result<std::unique_ptr<UsbStatusChannel>> openStatus(const std::string& path) override;
  // A FIFO the plug-in may write: only the want of a reader keeps it shut.
  bool awaitsReader(const std::string& path) const override;

 private:
  std::string path_;
  SimulatedUsbPrinter status_;
  std::chrono::milliseconds fifoTimeout_;
};

// The backend a port name chooses (see above); null for a name that names no printer.
std::unique_ptr<UsbPortBackend> usbPortBackendFor(std::string_view portName, const UsbSysfsRoots& roots = {});

// The backend of the port the settings name for the model (driver_shared::DataPortName);
// the reason, naming the settings file, where that file cannot be read.
platform::Result<std::unique_ptr<UsbPortBackend>> usbPortBackendOfModel(std::string_view model);

}  // namespace usbport
