#pragma once
// Little-endian field access for the fixed-size records that reach a disk or a wire.
// Records are read and written field by field at their fixed offsets, never by copying
// structs. Callers check a record's length once; the accessors assert the bounds.

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace platform {

template <class T>
concept LittleEndianField = std::is_integral_v<T> || std::is_same_v<T, float> || std::is_same_v<T, double>;

template <LittleEndianField T>
T loadLE(std::span<const std::uint8_t> bytes, std::size_t offset) {
  assert(offset + sizeof(T) <= bytes.size());
  using Bits = std::conditional_t<sizeof(T) == 1, std::uint8_t,
               std::conditional_t<sizeof(T) == 2, std::uint16_t,
               std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>>;
  Bits bits = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) bits |= static_cast<Bits>(Bits{bytes[offset + i]} << (8 * i));
  return std::bit_cast<T>(bits);
}

template <LittleEndianField T>
void storeLE(std::span<std::uint8_t> bytes, std::size_t offset, T value) {
  assert(offset + sizeof(T) <= bytes.size());
  using Bits = std::conditional_t<sizeof(T) == 1, std::uint8_t,
               std::conditional_t<sizeof(T) == 2, std::uint16_t,
               std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>>;
  auto bits = std::bit_cast<Bits>(value);
  for (std::size_t i = 0; i < sizeof(T); ++i) bytes[offset + i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

// Big-endian counterparts, for the files and peers that speak that order.
template <LittleEndianField T>
T loadBE(std::span<const std::uint8_t> bytes, std::size_t offset) {
  assert(offset + sizeof(T) <= bytes.size());
  std::uint8_t reversed[sizeof(T)];
  for (std::size_t i = 0; i < sizeof(T); ++i) reversed[i] = bytes[offset + sizeof(T) - 1 - i];
  return loadLE<T>(std::span<const std::uint8_t>(reversed, sizeof(T)), 0);
}

template <LittleEndianField T>
void storeBE(std::span<std::uint8_t> bytes, std::size_t offset, T value) {
  assert(offset + sizeof(T) <= bytes.size());
  std::uint8_t little[sizeof(T)];
  storeLE<T>(std::span<std::uint8_t>(little, sizeof(T)), 0, value);
  for (std::size_t i = 0; i < sizeof(T); ++i) bytes[offset + i] = little[sizeof(T) - 1 - i];
}

// The longest prefix of `text` of at most `maxBytes` bytes that does not end inside a
// UTF-8 character.
std::string_view cutAtCharBoundary(std::string_view text, std::size_t maxBytes);

// A zero-terminated text field of `width` bytes: the text up to the first NUL, or the
// whole field when it holds none.
std::string loadFixedText(std::span<const std::uint8_t> bytes, std::size_t offset, std::size_t width);

// Writes `text` into a field of `width` bytes, cut at a character boundary so that at
// least one NUL follows it, and zero-fills the rest of the field.
void storeFixedText(std::span<std::uint8_t> bytes, std::size_t offset, std::size_t width, std::string_view text);

}  // namespace platform
