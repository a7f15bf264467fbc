#pragma once
// Finding a printer's usblp device node through sysfs. The kernel's usblp driver gives
// every USB printer interface a node /dev/usb/lp<n> and describes it under
// /sys/class/usbmisc/lp<n>: "device" leads to the USB interface, which holds the printer's
// IEEE 1284 device ID ("ieee1284_id"), and its parent to the USB device with its product
// name ("product"). Both roots can be moved, so tests describe printers in a folder.

#include <filesystem>
#include <optional>
#include <string>

#include "drivers/usb_port/usb_channels.h"

namespace usbport {

struct UsbSysfsRoots {
  std::filesystem::path sys = "/sys";
  std::filesystem::path dev = "/dev";
};

}  // namespace usbport

// The device node of the first usblp printer of the flavour, in increasing node number;
// nothing when none is present. A printer's model name is the "MDL" (or "MODEL") field of
// its IEEE 1284 device ID, else its USB product name; usbport::modelBelongsToFlavour
// decides.
std::optional<std::string> FindUsbInterface(const usbport::UsbSysfsRoots& roots, UsbFlavour flavour);
