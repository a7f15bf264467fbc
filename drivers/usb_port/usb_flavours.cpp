/*
 * Holds each flavour's fixed data in constant tables and answers lookups on them, changing nothing
 * at run time. flavourInfo picks a flavour's entry. statusText maps a status code to its queue
 * text by a linear search. modelBelongsToFlavour splits a model name into words and compares each
 * with the flavour's families. statusCodeOfPortStatus turns the standard port-status bits into one
 * of the printer status codes.
 */
#include "drivers/usb_port/usb_flavours.h"

#include <array>
#include <cctype>

#include "drivers/usb_port/usb_queue_texts.h"

namespace usbport {
namespace {

// What these requests do is the printers' driver's own business; the layer only sends them.
constexpr std::array<UsbControlRequest, 1> kControlsA{{{0x22200C, 30000}}};
constexpr std::array<UsbControlRequest, 2> kControlsC{{{0x1A8004, 0}, {0x1A8000, 1}}};

// The families of the plug-ins' model names ("Mimaki JV33-160.6C", "MS Flat33-160.4C"...).
constexpr std::array<std::string_view, 5> kFamiliesA{"JV5", "JV33", "FLAT33", "JP5", "JP5HS"};
constexpr std::array<std::string_view, 6> kFamiliesC{"TX2", "TX3", "CROMOS", "JV4", "JV3", "JV22"};

// flavourInfo picks entries by position, so A must stay first and C second.
constexpr std::array<UsbFlavourInfo, 2> kFlavours{{
    {UsbFlavour::A, kControlsA, 0x2220C0, true, kFamiliesA},
    {UsbFlavour::C, kControlsC, 0x1A8018, false, kFamiliesC},
}};

struct StatusTextEntry {
  int code;
  std::string_view text;
};

// Codes not listed, the ready code 32 among them, fall to the unknown-status text; the
// failed-query code has its own entry.
constexpr std::array<StatusTextEntry, 10> kStatusTexts{{
    {0, kNotReadyText},
    {1, kLeverUpText},
    {2, kNoFabricText},
    {4, kCoverUpText},
    {16, kLocalText},
    {17, kLocalBusyText},
    {33, kBusyText},
    {35, kCheckingNozzlesText},
    {36, kNozzleRecoveryText},
    {kStatusQueryFailed, kNoStatusText},
}};

bool isWordSeparator(char c) { return c == ' ' || c == '-' || c == '.' || c == '_' || c == '/'; }

// Only `word` is upper-cased, so `upper` must already be upper case.
bool equalsUpperCase(std::string_view word, std::string_view upper) {
  if (word.size() != upper.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(word[i])) != upper[i]) return false;
  return true;
}

}  // namespace

const UsbFlavourInfo& flavourInfo(UsbFlavour flavour) {
  // Any value other than A gets C's entry.
  return flavour == UsbFlavour::A ? kFlavours[0] : kFlavours[1];
}

std::string_view statusText(int code) {
  for (const StatusTextEntry& entry : kStatusTexts)
    if (entry.code == code) return entry.text;
  return kUnknownStatusText;
}

bool modelBelongsToFlavour(std::string_view model, UsbFlavour flavour) {
  std::span<const std::string_view> families = flavourInfo(flavour).modelFamilies;
  std::size_t start = 0;
  // The loop runs while start <= size so that the last word, which ends at the name's end, is
  // checked too; adjacent separators give empty words that match no family. Example: "MS
  // Flat33-160.4C" splits into MS, Flat33, 160 and 4C, and Flat33 matches FLAT33 of flavour A.
  while (start <= model.size()) {
    std::size_t end = start;
    while (end < model.size() && !isWordSeparator(model[end])) ++end;
    std::string_view word = model.substr(start, end - start);
    for (std::string_view family : families)
      if (equalsUpperCase(word, family)) return true;
    // After the last word end equals the size, so start becomes size + 1 and the loop stops.
    start = end + 1;
  }
  return false;
}

int statusCodeOfPortStatus(std::uint8_t bits) {
  constexpr int kFabricNotPresent = 2;
  constexpr int kPrinterLocal = 16;
  constexpr int kNotReady = 0;
  // The checks run in priority order: 0x30 gives 2 although selected, 0x10 gives 0, and 0x18 gives
  // 32.
  if ((bits & kPortPaperEmpty) != 0) return kFabricNotPresent;
  if ((bits & kPortSelected) == 0) return kPrinterLocal;
  if ((bits & kPortNoError) == 0) return kNotReady;
  return kStatusReady;
}

}  // namespace usbport
