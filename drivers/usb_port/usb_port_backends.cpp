/*
 * Implements the port backends that a port name selects. The usblp backend finds the printer's
 * node through sysfs and opens it for data. The file backend writes to a path and answers status
 * from a simulated printer. usbPortBackendFor reads the name, and usbPortBackendOfModel first
 * looks that name up in the model's settings. The usblp status channel keeps only the node path
 * and the device ID read at open. It reopens the node briefly for each port-status read, so the
 * node is free between queries.
 */
#include "drivers/usb_port/usb_port_backends.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "drivers/shared/port_names.h"
#include "drivers/usb_port/fd_data_channel.h"
#include "drivers/usb_port/usb_answers.h"
#include "drivers/usb_port/usb_flavours.h"

namespace usbport {
namespace {

// usblp's own request for the IEEE 1284 device ID (not in the kernel's exported headers).
constexpr unsigned kGetDeviceIdNumber = 1;
constexpr std::size_t kDeviceIdBufferSize = 1024;
// Builds a read ioctl number of type 'P' that carries the buffer length in its size field, so the
// driver learns how much it may copy; here the length is 1024.
constexpr unsigned long getDeviceIdRequest(std::size_t length) {
  return _IOC(_IOC_READ, 'P', kGetDeviceIdNumber, length);
}

std::string readDeviceId(int fd) {
  std::uint8_t buffer[kDeviceIdBufferSize] = {};
  // A failed ioctl gives an empty ID, not an error, so openStatus still succeeds and the later
  // status message then shows an empty device string.
  if (::ioctl(fd, getDeviceIdRequest(sizeof buffer), buffer) != 0) return {};
  // The buffer starts zeroed, so an answer shorter than the buffer leaves the rest zero for
  // ReadDeviceIdAnswer.
  return ReadDeviceIdAnswer(buffer);
}

class UsblpStatusChannel final : public UsbStatusChannel {
 public:
  UsblpStatusChannel(std::string path, std::string deviceId) : path_(std::move(path)), deviceId_(std::move(deviceId)) {}

  // Fails on every call. The message gives the flavour's status request in hex and the device ID,
  // and snprintf cuts it to 255 characters.
  platform::Result<std::vector<std::uint8_t>> queryStatus(UsbFlavour flavour) override {
    char text[256];
    std::snprintf(text, sizeof text, "the status request 0x%X needs the printers' own USB driver (device \"%s\")",
                  flavourInfo(flavour).statusRequest, deviceId_.c_str());
    return platform::Error{text};
  }

  std::optional<std::uint8_t> portStatus() override {
    // Opens the node anew on each call and closes it before returning, and O_NONBLOCK keeps the
    // open from blocking. A failed open or a failed ioctl gives nullopt, not an error.
    const int fd = ::open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    int status = 0;
    const int asked = ::ioctl(fd, LPGETSTATUS, &status);
    ::close(fd);
    if (asked != 0) return std::nullopt;
    // LPGETSTATUS fills an int, and only its low byte is kept as the port status bits.
    return static_cast<std::uint8_t>(status);
  }

 private:
  std::string path_;
  std::string deviceId_;
};

// Matches a prefix without regard to case, and a text shorter than the prefix never matches. Each
// char goes through unsigned char so that toupper gets a valid argument for bytes above 127.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
         });
}

}  // namespace

// Both finds make the same FindUsbInterface lookup, so the data and status paths of a flavour are
// equal.
std::optional<std::string> UsblpPortBackend::findDataInterface(UsbFlavour flavour) {
  return FindUsbInterface(roots_, flavour);
}

std::optional<std::string> UsblpPortBackend::findStatusInterface(UsbFlavour flavour) {
  return FindUsbInterface(roots_, flavour);
}

// The open mode is ignored for the usblp node.
platform::Result<std::unique_ptr<UsbDataChannel>> UsblpPortBackend::openData(const std::string& path, UsbOpenMode) {
  return FdDataChannel::openDevice(path);
}

platform::Result<std::unique_ptr<UsbStatusChannel>> UsblpPortBackend::openStatus(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  // The error names the path and the errno text, as in "cannot open /dev/usb/lp0: Permission
  // denied".
  if (fd < 0) return platform::Error{"cannot open " + path + ": " + std::strerror(errno)};
  std::string deviceId = readDeviceId(fd);
  ::close(fd);
  return std::unique_ptr<UsbStatusChannel>(new UsblpStatusChannel(path, std::move(deviceId)));
}

platform::Result<std::unique_ptr<UsbDataChannel>> FilePortBackend::openData(const std::string& path,
                                                                           UsbOpenMode mode) {
  // A Fresh open caps the FIFO wait at kFirstFifoWait. With the default 30 s timeout a fresh open
  // waits at most 2 s and any other mode the full 30 s. A timeout set below 2 s is used unchanged
  // in both cases.
  return FdDataChannel::openFile(path, mode, mode == UsbOpenMode::Fresh ? std::min(fifoTimeout_, kFirstFifoWait)
                                                                         : fifoTimeout_);
}

bool FilePortBackend::awaitsReader(const std::string& path) const {
  struct stat info {};
  // True only for an existing FIFO that this process may write; a regular file or a missing path
  // gives false.
  return ::stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode) && ::access(path.c_str(), W_OK) == 0;
}

platform::Result<std::unique_ptr<UsbStatusChannel>> FilePortBackend::openStatus(const std::string&) {
  // The path is ignored, and each channel comes from the one printer handle, so all status opens
  // share its state.
  return status_.statusChannel();
}

std::unique_ptr<UsbPortBackend> usbPortBackendFor(std::string_view portName, const UsbSysfsRoots& roots) {
  // An empty name, or exactly the three letters "USB" in any case, picks usblp. "USB1" falls
  // through to the path checks and gives null.
  if (portName.empty() || (portName.size() == 3 && startsWithNoCase(portName, "USB")))
    return std::make_unique<UsblpPortBackend>(roots);
  // "FILE:" in any case is stripped, so "file:/tmp/out" becomes "/tmp/out"; a bare "FILE:" leaves
  // an empty name and gives null.
  if (startsWithNoCase(portName, "FILE:")) portName.remove_prefix(5);
  // Relative paths would depend on the print server's working folder.
  if (!portName.empty() && portName.front() == '/') return std::make_unique<FilePortBackend>(std::string(portName));
  return nullptr;
}

platform::Result<std::unique_ptr<UsbPortBackend>> usbPortBackendOfModel(std::string_view model) {
  platform::Result<std::string> portName = driver_shared::DataPortName(model);
  // A failed settings lookup passes its message on. Otherwise the name goes to usbPortBackendFor
  // with the default sysfs roots, and a name that picks no backend comes back as a null pointer.
  if (!portName) return platform::Error{portName.error()};
  return usbPortBackendFor(*portName);
}

}  // namespace usbport
