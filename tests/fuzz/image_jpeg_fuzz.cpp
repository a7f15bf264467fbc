// The image layer's JPEG reader: the input is a JPEG file.

#include <string_view>

#include "tests/fuzz/image_reading.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static constexpr std::string_view kMagics[] = {"\xFF\xD8"};
  fuzz::readImage(std::span(data, size), kMagics);
  return 0;
}
