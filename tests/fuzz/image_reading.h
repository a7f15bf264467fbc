#pragma once
// The body the image targets share: the input, when it begins with the format's magic,
// is opened as an image file through the image layer and read as the composer and the
// workstation read images.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace fuzz {

// Reads every row of the image (of a huge one, the rows at its edges) in every form it
// offers (a row that cannot be read, once), top to bottom, then again in the other order,
// where each row must read as it did the first time. Inputs without the magic are left
// alone, so each target's fuzzing stays with its format.
void readImage(std::span<const std::uint8_t> input, std::span<const std::string_view> magics);

}  // namespace fuzz
