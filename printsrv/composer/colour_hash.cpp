#include "printsrv/composer/colour_hash.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "foundation/log/debug_log.h"

namespace composer {
namespace {

// Odd primes that spread the bytes after the first; colours longer than the list take it
// again from its start.
constexpr std::array<std::uint32_t, 23> kBytePrimes = {2089, 2129, 2131, 2153, 2161, 2203, 2213, 2251,
                                                       2267, 2273, 2287, 2311, 2333, 2339, 2351, 2423,
                                                       2521, 2543, 2551, 2591, 2663, 2671, 2677};

// From this many blocks on, a growing store is worth a line in the log.
constexpr std::size_t kLoggedBlocks = 5;

}  // namespace

ColourHash::ColourHash(int bytesPerColour, std::uint32_t slots)
    : bytes_(std::clamp(bytesPerColour, 1, 64)), slots_(std::max<std::uint32_t>(slots, 1), 0) {
  // A small table never holds a whole block of colours.
  store_.resize(std::min<std::size_t>(kBlockColours, slots_.size()) * static_cast<std::size_t>(bytes_));
}

std::uint32_t ColourHash::SlotsFor(std::uint64_t pixels) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(kDefaultSlots, 2 * pixels + 1));
}

std::uint32_t ColourHash::Value(std::span<const std::uint8_t> colour, std::uint32_t slots) {
  if (colour.empty()) return 0;
  std::uint32_t h = colour[0] + 1u;
  for (std::size_t i = 1; i < colour.size(); ++i) h *= colour[i] ^ kBytePrimes[(i - 1) % kBytePrimes.size()];
  // Tables sized to their image take any modulus; mixing the product's bits keeps the
  // colours spread over it whatever its factors.
  h ^= h >> 16;
  h *= 0x85EBCA6Bu;
  h ^= h >> 13;
  h *= 0xC2B2AE35u;
  h ^= h >> 16;
  return h % slots;
}

std::optional<std::uint32_t> ColourHash::Add(const std::uint8_t* colour) {
  const auto b = static_cast<std::size_t>(bytes_);
  const auto slotCount = static_cast<std::uint32_t>(slots_.size());
  std::uint32_t at = Value({colour, b}, slotCount);
  // Linear probing; a full table has no free slot to end on, so the probe is bounded.
  for (std::uint32_t probes = 0; probes < slotCount; ++probes) {
    const std::uint32_t slot = slots_[at];
    if (slot == 0) {
      const std::uint32_t index = count_;
      if ((static_cast<std::size_t>(index) + 1) * b > store_.size()) {
        store_.resize(store_.size() + kBlockColours * b);
        const std::size_t capacity = store_.size() / b;
        if (capacity >= kLoggedBlocks * kBlockColours) LogPrintf("HASH realloc %d colors\r\n", static_cast<int>(capacity));
      }
      std::memcpy(store_.data() + static_cast<std::size_t>(index) * b, colour, b);
      slots_[at] = index + 1;
      ++count_;
      return index;
    }
    if (std::memcmp(store_.data() + static_cast<std::size_t>(slot - 1) * b, colour, b) == 0) return slot - 1;
    if (++at == slotCount) at = 0;
  }
  return std::nullopt;
}

}  // namespace composer
