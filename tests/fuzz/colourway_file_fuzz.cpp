// Colourway files: the first input byte chooses the design's channels (1 to 8, the last
// of them unnamed when the byte is odd), the rest is the file's text. What is accepted
// gives every channel one colour of a known kind within its range, under a named
// colourway, and no more colourways than the limit.

#include <string>
#include <vector>

#include "platform/pxf/colourway_file.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t count = std::size_t{data[0]} % 8 + 1;
  std::vector<PxfChannel> channels(count);
  const char* names[] = {"Ground", "Leaf", "Petal", "Stem", "Navy", "PANTONE 185 C", "@white", "Gold"};
  for (std::size_t i = 0; i < count; ++i) channels[i].name = names[i];
  if (data[0] % 2 == 1) channels.back().name.clear();

  const platform::Result<std::vector<PxfColorway>> read =
      platform::pxf::parseColourways(fuzz::asText(data + 1, size - 1), channels, "design.colorways");
  if (!read) {
    fuzz::expect(read.error().starts_with("design.colorways"), "a refusal does not name the file");
    return 0;
  }
  fuzz::expect(read->size() <= platform::pxf::kMaxColourways, "more colourways than the limit were accepted");
  for (const PxfColorway& colourway : *read) {
    fuzz::expect(!colourway.name.empty() && colourway.name.size() <= 255, "a colourway name is empty or too long");
    fuzz::expect(colourway.colors.size() == count, "a colourway does not give one colour a channel");
    for (const ColorwayColor& colour : colourway.colors) {
      if (colour.kind == kColorKindOwnRgb) {
        fuzz::expect(colour.ownRgb == std::array{colour.red, colour.green, colour.blue}, "an RGB colour shows otherwise");
      } else {
        fuzz::expect(colour.kind == kColorKindLab, "a colour of an unknown kind was accepted");
        fuzz::expect(colour.lab[0] >= 0 && colour.lab[0] <= 100 && colour.lab[1] >= -128 && colour.lab[1] <= 127 &&
                         colour.lab[2] >= -128 && colour.lab[2] <= 127,
                     "a Lab colour outside its range was accepted");
      }
    }
  }
  return 0;
}
