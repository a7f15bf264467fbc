// Pattern files: the input is a pattern file of any version. A file that reads gives a
// tile of at least one pixel that holds all of its width x height pixels, and every
// lookup of it, near the origin and far out, gives a threshold of 0 to 255.

#include <string>

#include "printsrv/patterns/pattern_file.h"
#include "printsrv/patterns/prepared_pattern.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::writeFile("pattern.efx", std::span(data, size));
  platform::Result<PatternRecord> pattern = ReadPatternFile(path);
  if (!pattern) {
    fuzz::expect(!pattern.error().empty(), "a pattern file is refused without a reason");
    return 0;
  }
  fuzz::expect(pattern->width > 0 && pattern->height > 0, "a pattern has an empty tile");
  fuzz::expect(pattern->pixels.size() == std::size_t{pattern->width} * pattern->height,
               "a pattern's tile does not hold width x height pixels");
  fuzz::expect(pattern->levelCount <= 256, "a pattern has more than 256 levels");

  PreparedPattern prepared(*pattern);
  constexpr int kFar = 2147483647;
  const int positions[][2] = {{0, 0}, {1, 0}, {0, 1}, {7, 3}, {1000, 999}, {kFar, 0}, {0, kFar}, {kFar, kFar}};
  for (const auto& [x, y] : positions) {
    const int threshold = PatternValue(prepared, x, y);
    fuzz::expect(threshold >= 0 && threshold <= 255, "a pattern lookup is outside 0..255");
  }
  return 0;
}
