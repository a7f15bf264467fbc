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
  store_.resize(kBlockColours * static_cast<std::size_t>(bytes_));
}

std::uint32_t ColourHash::Value(std::span<const std::uint8_t> colour, std::uint32_t slots) {
  if (colour.empty()) return 0;
  std::uint32_t h = colour[0] + 1u;
  for (std::size_t i = 1; i < colour.size(); ++i) h *= colour[i] ^ kBytePrimes[(i - 1) % kBytePrimes.size()];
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
        const std::size_t blocks = store_.size() / (kBlockColours * b);
        if (blocks >= kLoggedBlocks) LogPrintf("HASH realloc %d colors\r\n", static_cast<int>(blocks * kBlockColours));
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
