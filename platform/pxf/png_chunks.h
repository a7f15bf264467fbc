#pragma once
// A PNG file read at the level of its chunks, beside libpng: whether every chunk lies in
// the file, and a row of image data decoded on its own.
//
// libpng, asked for a row, has zlib decode the code after the row's last byte before zlib
// finds the row full; when the data below the row is damaged, the row fails though all of
// it came out. Such a row is decoded here without libpng up to its unfiltered bytes, and
// given back to libpng as a file of that one row, so that it comes out as every other row
// does.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/result.h"

namespace platform::pxf {

// Walks the chunks of the PNG file `fd` from its signature to its end chunk by their
// heads alone: each chunk (length, type, data, check sum) must end within the file.
// A file that is no PNG file is left to libpng to refuse.
Status checkChunksWhole(int fd);

// The bytes of row `row` of the non-interlaced PNG file `fd`, unfiltered, when every
// byte of it decodes from image data chunks whose check sums hold; none otherwise.
std::optional<std::vector<std::uint8_t>> unfilteredPngRow(int fd, int row);

// A PNG file of one row, `unfiltered`, with the header, palette and transparency of the
// PNG file `fd`; empty when they cannot be read.
std::vector<std::uint8_t> oneRowPngFile(int fd, const std::vector<std::uint8_t>& unfiltered);

}  // namespace platform::pxf
