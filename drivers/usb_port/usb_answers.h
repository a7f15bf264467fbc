#pragma once
// What a USB printer answers, read from the answer's bytes alone: the answer to the vendor
// status request, the IEEE 1284 device ID that usblp hands out, and the model that ID
// names. The channels and the sysfs search fetch the bytes; these only understand them.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "drivers/usb_port/usb_channels.h"

namespace usbport {

struct StatusAnswer {
  int code = 0;                  // the printer's status code, 0 to 255; 32 ready
  std::optional<int> headCount;  // for the flavours whose answer carries one
};
// The answer to the flavour's status request, of any length: read as the zero-filled
// 2056 bytes the request asks for.
StatusAnswer ReadStatusAnswer(std::span<const std::uint8_t> answer, UsbFlavour flavour);

// The text of usblp's device ID answer: a big-endian 16-bit length that counts itself,
// then the text, cut at the end of the answer; empty when the length counts no text.
std::string ReadDeviceIdAnswer(std::span<const std::uint8_t> answer);

// The model field ("MDL" or "MODEL", in any case) of an IEEE 1284 device ID
// ("MFG:…;MDL:…;CMD:…;"), without the spaces around it; empty without one.
std::string_view ModelOfDeviceId(std::string_view id);

}  // namespace usbport
