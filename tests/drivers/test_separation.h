#pragma once
// A deterministic separation for the plug-ins' tests: 16-bit threshold matrices of
// scrambled but fixed cells, and ink values that rise through three drop levels.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/records/color_sep_data.h"

namespace driver_test {

// A separation whose ink i reads pixel byte inkBytes[i] (or kInkNotPrinted).
struct TestSeparation {
  std::unique_ptr<ColorSepData> data = std::make_unique<ColorSepData>();
  std::vector<std::uint16_t> cells;
};
TestSeparation MakeSeparation(const std::vector<std::int32_t>& inkBytes, int bytesPerPixel);
// Ink i in byte i for `inks` inks.
TestSeparation MakeSeparation(int inks);

}  // namespace driver_test
