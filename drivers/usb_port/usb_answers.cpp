/*
 * Reads only the bytes a channel fetched and keeps no state. The vendor status answer is
 * zero-filled to its full size before its code, and the head count for flavours that report one,
 * are picked out. The device ID answer is cut to its own length word and to the bytes present. The
 * model is found by walking the ID's semicolon-separated key:value fields.
 */
#include "drivers/usb_port/usb_answers.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "drivers/usb_port/usb_flavours.h"
#include "platform/byte_order.h"

namespace usbport {
namespace {

// The length word of the device ID answer counts itself.
constexpr std::size_t kDeviceIdLengthBytes = 2;

// Narrows the view from both ends, so an all-space text becomes empty; the unsigned char cast
// keeps isspace defined for bytes above 127.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

// Only `key` is upper-cased, so `upper` must already be upper case: keyIs("mdl", "MDL") is true,
// keyIs("MDL", "mdl") is false.
bool keyIs(std::string_view key, std::string_view upper) {
  return key.size() == upper.size() && std::equal(key.begin(), key.end(), upper.begin(), [](char a, char b) {
           return std::toupper(static_cast<unsigned char>(a)) == b;
         });
}

}  // namespace

StatusAnswer ReadStatusAnswer(std::span<const std::uint8_t> answer, UsbFlavour flavour) {
  // Zero-filling lets a short answer be read without going past its end: a 10-byte answer stops
  // before offset 53 and reads as code 0.
  std::vector<std::uint8_t> whole(kStatusAnswerSize, 0);
  std::copy_n(answer.begin(), std::min(answer.size(), whole.size()), whole.begin());
  StatusAnswer read;
  read.code = whole[kStatusCodeOffset];
  if (flavourInfo(flavour).reportsHeadCount) read.headCount = whole[kHeadCountOffset];
  return read;
}

std::string ReadDeviceIdAnswer(std::span<const std::uint8_t> answer) {
  if (answer.size() < kDeviceIdLengthBytes) return {};
  // The length is clamped to the bytes present: a length word of 300 on a 100-byte answer gives 98
  // bytes of text.
  const std::size_t length = std::min<std::size_t>(platform::loadBE<std::uint16_t>(answer, 0), answer.size());
  // A length of 0, 1 or 2 counts no text beyond the length word itself.
  if (length <= kDeviceIdLengthBytes) return {};
  return std::string(reinterpret_cast<const char*>(answer.data()) + kDeviceIdLengthBytes, length - kDeviceIdLengthBytes);
}

std::string_view ModelOfDeviceId(std::string_view id) {
  while (!id.empty()) {
    // find gives npos for a last field with no ';', and min turns that into the view's end.
    const std::size_t end = std::min(id.find(';'), id.size());
    const std::string_view field = id.substr(0, end);
    // end + 1 skips the ';'; for the last field min stops at the size, which empties id and ends
    // the loop after this field.
    id.remove_prefix(std::min(end + 1, id.size()));
    const std::size_t colon = field.find(':');
    // Fields without a colon, such as the empty one between ';;', are skipped.
    if (colon == std::string_view::npos) continue;
    const std::string_view key = trimmed(field.substr(0, colon));
    // The first model field met wins, and the result is a view into the text `id` views, valid
    // only as long as that text.
    if (keyIs(key, "MDL") || keyIs(key, "MODEL")) return trimmed(field.substr(colon + 1));
  }
  return {};
}

}  // namespace usbport
