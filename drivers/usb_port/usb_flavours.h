#pragma once
// The two interface flavours as data: what each sends when its data port opens, which
// status request it asks, where the answer holds the status code and the head count, how
// a usblp printer of the flavour is recognised, and the texts of the status codes.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "drivers/usb_port/usb_channels.h"

namespace usbport {

struct UsbControlRequest {
  std::uint32_t request;
  std::uint32_t input;
};

struct UsbFlavourInfo {
  UsbFlavour flavour;
  std::span<const UsbControlRequest> openControls;  // sent in order when the data port opens
  std::uint32_t statusRequest;
  bool reportsHeadCount;
  // Model families of the flavour's printers, upper case. A usblp printer belongs to the
  // flavour when one word of its model name (IEEE 1284 "MDL", else the USB product name),
  // split at spaces, "-", ".", "_" and "/", is one of them without regard to case.
  std::span<const std::string_view> modelFamilies;
};

const UsbFlavourInfo& flavourInfo(UsbFlavour flavour);

// The status answer: its size and the offsets of the unsigned status code and head count.
inline constexpr std::size_t kStatusAnswerSize = 2056;
inline constexpr std::size_t kStatusCodeOffset = 53;
inline constexpr std::size_t kHeadCountOffset = 855;

inline constexpr int kStatusReady = 32;
inline constexpr int kStatusQueryFailed = -1;

// The text of a printer status code; "Unknown status reported" for codes without one,
// ready (32) included.
std::string_view statusText(int code);

// The status code the standard port status stands for: fabric not present when the paper
// is out, printer local when it is not selected, not ready on an error, else ready.
int statusCodeOfPortStatus(std::uint8_t bits);

// True when the model name names a printer of the flavour (see modelFamilies).
bool modelBelongsToFlavour(std::string_view model, UsbFlavour flavour);

}  // namespace usbport
