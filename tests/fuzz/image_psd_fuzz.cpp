// The image layer's Photoshop reader: the input is a PSD file.

#include <string_view>

#include "tests/fuzz/image_reading.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static constexpr std::string_view kMagics[] = {"8BPS"};
  fuzz::readImage(std::span(data, size), kMagics);
  return 0;
}
