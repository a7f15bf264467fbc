// The image layer's TIFF reader: the input is a TIFF or BigTIFF file of either byte order.

#include <string_view>

#include "tests/fuzz/image_reading.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static constexpr std::string_view kMagics[] = {{"II*\0", 4}, {"MM\0*", 4}, {"II+\0", 4}, {"MM\0+", 4}};
  fuzz::readImage(std::span(data, size), kMagics);
  return 0;
}
