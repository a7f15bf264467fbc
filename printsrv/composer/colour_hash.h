#pragma once
// The table of an image's distinct colours that a pre-rip builds: every colour of b bytes
// gets the index of its first appearance (0, 1, 2, ...), found again through an open-
// addressing hash, so one pass over the image gives both the index rows and the contiguous
// list of colours the calibration turns into a colour table.
//
// The table holds at most as many colours as it has slots (16,199,971 at most); a
// further colour is refused rather than probed for without end. A pre-rip sizes the table
// to its image (twice its pixels, so probes stay short), since setting up the largest
// table costs far more than hashing a small image. One table serves one pre-rip on one
// thread.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace composer {

class ColourHash {
 public:
  static constexpr std::uint32_t kDefaultSlots = 16'199'971;
  // The colour store grows by this many colours at a time.
  static constexpr std::size_t kBlockColours = 1'000'000;

  // The slots for an image of `pixels` pixels: room for every pixel's own colour with half
  // the table free, and never more than kDefaultSlots.
  static std::uint32_t SlotsFor(std::uint64_t pixels);

  // `bytesPerColour` from 1 to 64; `slots` at least 1.
  explicit ColourHash(int bytesPerColour, std::uint32_t slots = kDefaultSlots);

  // The colour's index, a new one when it was not seen before; nothing when the table is
  // full. `colour` holds bytesPerColour bytes.
  std::optional<std::uint32_t> Add(const std::uint8_t* colour);

  std::uint32_t Count() const { return count_; }
  int BytesPerColour() const { return bytes_; }
  // Count() colours of BytesPerColour() bytes, in index order.
  std::span<const std::uint8_t> Colours() const {
    return {store_.data(), static_cast<std::size_t>(count_) * static_cast<std::size_t>(bytes_)};
  }

  // Where the search for `colour` starts, below `slots`.
  static std::uint32_t Value(std::span<const std::uint8_t> colour, std::uint32_t slots);

 private:
  int bytes_;
  std::vector<std::uint32_t> slots_;  // 0 free, else colour index + 1
  std::vector<std::uint8_t> store_;
  std::uint32_t count_ = 0;
};

}  // namespace composer
