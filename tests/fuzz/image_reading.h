#pragma once
// The body the image targets share: the input, when it begins with the format's magic,
// is opened as an image file through the image layer and read as the composer and the
// workstation read images.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace fuzz {

// Reads every row of the image in every form it offers, top to bottom, then the last and
// the first row again (a decoder that cannot seek starts over for the first); of a huge
// image, the rows at its edges. Inputs
// without the magic are left alone, so each target's fuzzing stays with its format.
void readImage(std::span<const std::uint8_t> input, std::span<const std::string_view> magics);

}  // namespace fuzz
