#include "platform/byte_order.h"

#include <algorithm>
#include <cstring>

namespace platform {

std::string_view cutAtCharBoundary(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  std::size_t end = maxBytes;
  // Back off over continuation bytes (10xxxxxx) so the cut lands before a lead byte.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

std::string loadFixedText(std::span<const std::uint8_t> bytes, std::size_t offset, std::size_t width) {
  assert(offset + width <= bytes.size());
  const auto* begin = reinterpret_cast<const char*>(bytes.data() + offset);
  const void* nul = std::memchr(begin, 0, width);
  std::size_t length = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - begin) : width;
  return std::string(begin, length);
}

void storeFixedText(std::span<std::uint8_t> bytes, std::size_t offset, std::size_t width, std::string_view text) {
  assert(width > 0 && offset + width <= bytes.size());
  std::string_view kept = cutAtCharBoundary(text, width - 1);
  // A NUL inside the text would end the field early anyway; keep what a reader sees.
  kept = kept.substr(0, std::min(kept.size(), kept.find('\0')));
  if (!kept.empty()) std::memcpy(bytes.data() + offset, kept.data(), kept.size());
  std::memset(bytes.data() + offset + kept.size(), 0, width - kept.size());
}

}  // namespace platform
