// The per-pixel conversions take shortcuts for speed: the hue separation finds its hue
// position in integers, the version-700 path takes its cube roots from a table. These
// tests hold them to the plain computation: the separation bit for bit over every hue and
// a 6-bit grid of RGB, the version-700 path within one level over that grid.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "calibration/conversion/cube_root.h"
#include "calibration/object/gamut_link.h"
#include "calibration/object/klt_v600.h"
#include "foundation/colour/colour_space.h"
#include "tests/calibration/hsv_separation_reference.h"
#include "tests/support/calibration/lab_levels_gamut.h"

namespace {

constexpr int kFiveChannels = 5;

// A hue map that names another channel and other amounts at every position, so a colour
// put one position off shows in its inks.
void fillRevealingHueMaps(KLT_CLASS_V600& calibration) {
  const int hueChannels = calibration.processChannelCount - 1;
  for (std::size_t p = 0; p < kHueMapPositions; ++p) {
    calibration.HueChannelMap[p] = static_cast<std::uint8_t>(1 + p % static_cast<std::size_t>(hueChannels));
    calibration.HueRampTable[p] = {static_cast<std::uint8_t>(p % 251), static_cast<std::uint8_t>(p * 7 % 253)};
    calibration.secondHueChannelMap[p] = static_cast<std::uint8_t>(1 + (p / 3) % static_cast<std::size_t>(hueChannels));
    calibration.secondHueRampTable[p] = {static_cast<std::uint8_t>(p * 3 % 241), static_cast<std::uint8_t>(p % 256)};
  }
}

// Every setting the separation reads, switched on: the under-colour-removal curve, an
// ink limit that bites, extra black for dark greys.
std::unique_ptr<KLT_CLASS_V630> busyCalibration(int channels) {
  auto calibration = std::make_unique<KLT_CLASS_V630>();
  calibration->version = 681;
  calibration->channelCount = calibration->processChannelCount = channels;
  calibration->loaded = true;
  fillRevealingHueMaps(*calibration);
  calibration->parms.ucrChoice = 1;
  for (std::size_t i = 0; i < calibration->parms.UcrCurve.size(); ++i)
    calibration->parms.UcrCurve[i] = 1.0F - static_cast<float>(i) / 700.0F;
  calibration->parms.rgbInkLimit = 120;
  calibration->parms.extraBlackLevels = 60;
  for (std::size_t row = 0; row < calibration->ExtraBlackTable.size(); ++row)
    for (std::size_t c = 0; c < kChannelSlots; ++c)
      calibration->ExtraBlackTable[row][c] = static_cast<std::uint8_t>((row * 3 + c * 17) % 200);
  return calibration;
}

std::string colourName(int red, int green, int blue) {
  return std::to_string(red) + "," + std::to_string(green) + "," + std::to_string(blue);
}

// The 64 values of a 6-bit grid over 0..255.
std::vector<int> sixBitGrid() {
  std::vector<int> values;
  for (int v = 0; v < 64; ++v) values.push_back((v * 255 + 31) / 63);
  return values;
}

// Runs `check` on every colour of the grid; stops at the first that fails.
void forEachGridColour(const std::vector<int>& values, const std::function<bool(int, int, int)>& check) {
  for (int red : values)
    for (int green : values)
      for (int blue : values)
        if (!check(red, green, blue)) return;
}

// ---- The hue separation ------------------------------------------------------------------

// Every hue the separation can meet: each component in turn at 255 with every pair of
// the other two, which gives every sector, difference and spread of components. The hue
// positions half-way between two, where double's roundings decide, are among them.
TEST(SeparationShortcuts, EveryHueSeparatesAsThePlainComputation) {
  auto calibration = busyCalibration(kFiveChannels);
  std::array<std::uint8_t, kChannelSlots> inks{};
  std::array<std::uint8_t, kChannelSlots> expected{};
  for (std::size_t largest = 0; largest < 3; ++largest)
    for (int first = 0; first < 256; ++first)
      for (int second = 0; second < 256; ++second) {
        std::array<int, 3> rgb{};
        rgb[largest] = 255;
        rgb[(largest + 1) % 3] = first;
        rgb[(largest + 2) % 3] = second;
        calibration->SeparateRgb(0, rgb[0], rgb[1], rgb[2], inks, kSeparateAll);
        separation_reference::SeparateRgb(*calibration, 0, rgb[0], rgb[1], rgb[2], expected, kSeparateAll);
        if (inks != expected) FAIL() << colourName(rgb[0], rgb[1], rgb[2]);
      }
}

TEST(SeparationShortcuts, EverySettingSeparatesAsThePlainComputation) {
  struct SettingCase {
    const char* name;
    std::function<void(KLT_CLASS_V630&)> setUp;
    int map = 0;
    std::int32_t flags = kSeparateAll;
    std::size_t vector = kChannelSlots;
  };
  const std::vector<SettingCase> cases = {
      {"all settings", [](KLT_CLASS_V630&) {}},
      {"second hue map", [](KLT_CLASS_V630&) {}, 1},
      {"no options", [](KLT_CLASS_V630&) {}, 0, 0},
      {"extra black by hand", [](KLT_CLASS_V630& c) { c.manualExtraBlack = true; }},
      {"ink limit with extra black by hand",
       [](KLT_CLASS_V630& c) {
         c.manualExtraBlack = true;
         c.parms.extraBlackLevels = 256;
       }},
      {"no ink limit, no curve",
       [](KLT_CLASS_V630& c) {
         c.parms.rgbInkLimit = 0;
         c.parms.ucrChoice = 0;
       }},
      {"curve that is not a number",
       [](KLT_CLASS_V630& c) { c.parms.UcrCurve.fill(std::numeric_limits<float>::quiet_NaN()); }},
      {"curve beyond every amount", [](KLT_CLASS_V630& c) { c.parms.UcrCurve.fill(1e30F); }},
      {"a single hue channel",
       [](KLT_CLASS_V630& c) {
         c.processChannelCount = 2;
         fillRevealingHueMaps(c);
       }},
      {"hue map not built", [](KLT_CLASS_V630& c) { c.HueChannelMap.fill(0); }},
      {"vector shorter than the channels", [](KLT_CLASS_V630&) {}, 0, kSeparateAll, 3},
      {"sixteen channels",
       [](KLT_CLASS_V630& c) {
         c.channelCount = c.processChannelCount = 16;
         fillRevealingHueMaps(c);
       }},
  };
  for (const SettingCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto calibration = busyCalibration(kFiveChannels);
    c.setUp(*calibration);
    std::array<std::uint8_t, kChannelSlots> inks{};
    std::array<std::uint8_t, kChannelSlots> expected{};
    forEachGridColour(sixBitGrid(), [&](int red, int green, int blue) {
      inks.fill(0xEE);
      expected.fill(0xEE);
      calibration->SeparateRgb(c.map, red, green, blue, std::span(inks).first(c.vector), c.flags);
      separation_reference::SeparateRgb(*calibration, c.map, red, green, blue, std::span(expected).first(c.vector),
                                        c.flags);
      EXPECT_EQ(inks, expected) << colourName(red, green, blue);
      return inks == expected;
    });
  }
}

// Through the one-entry cache, on a line of small steps and flat runs, as the print
// server converts: the same inks as separating each pixel afresh, written only into the
// calibration's channels of the caller's vector.
TEST(SeparationShortcuts, CachedConversionGivesEachPixelItsOwnSeparation) {
  auto calibration = busyCalibration(kFiveChannels);
  std::vector<std::array<int, 3>> line;
  std::array<int, 3> colour = {200, 90, 30};
  for (int x = 0; x < 3000; ++x) {
    const int run = x % 7 == 0 ? 5 : 1;
    for (std::size_t c = 0; c < 3; ++c) colour[c] = (colour[c] + static_cast<int>(c) * 37 + x * 11) % 256;
    for (int i = 0; i < run; ++i) line.push_back(colour);
  }
  for (const std::size_t vector : {std::size_t{3}, std::size_t{5}, std::size_t{9}}) {
    for (const auto& [red, green, blue] : line) {
      std::array<std::uint8_t, kChannelSlots> inks{};
      inks.fill(0xEE);
      calibration->RgbToInks(red, green, blue, std::span(inks).first(vector));
      std::array<std::uint8_t, kChannelSlots> separated{};
      separation_reference::SeparateRgb(*calibration, 0, red, green, blue, separated, kSeparateAll);
      std::array<std::uint8_t, kChannelSlots> expected{};
      expected.fill(0xEE);
      std::copy_n(separated.begin(), std::min<std::size_t>(vector, kFiveChannels), expected.begin());
      ASSERT_EQ(inks, expected) << colourName(red, green, blue) << " into " << vector << " bytes";
    }
  }
}

// ---- The version-700 path ------------------------------------------------------------------

TEST(SegmentCubeRoot, WithinAFewPartsIn10To13OfTheRoot) {
  // Over the range Lab's companding takes it and beyond, across every segment boundary.
  for (double t = 0.008856; t < 9.0; t *= 1.0000113) {
    const double root = SegmentCubeRoot(t);
    ASSERT_NEAR(root / std::cbrt(t), 1.0, 1e-12) << t;
  }
  for (const double t : {1.0, 8.0, 0.125, 1e-30, 1e30}) EXPECT_NEAR(SegmentCubeRoot(t) / std::cbrt(t), 1.0, 1e-12) << t;
}

// The version-700 line takes its roots two or four at a time: each lane must be
// SegmentCubeRoot's double, to the bit, over Lab's range (every segment of every binade)
// and at its ends.
template <std::size_t kLanes>
void expectLanesAsOneByOne() {
  std::vector<double> values;
  for (double t = 0.008856; t < 9.0; t *= 1.0000313) values.push_back(t);
  for (const double t : {1.0, 2.0, 4.0, 8.0, 0.125, 1e-30, 1e30}) values.push_back(t);
  typename DoubleLanes<kLanes>::Doubles t{}, roots{};
  for (std::size_t i = 0; i + kLanes <= values.size(); ++i) {
    for (std::size_t lane = 0; lane < kLanes; ++lane) t[lane] = values[i + lane];
    SegmentCubeRootLanes<kLanes>(t, roots);
    for (std::size_t lane = 0; lane < kLanes; ++lane)
      ASSERT_EQ(std::bit_cast<std::uint64_t>(roots[lane]), std::bit_cast<std::uint64_t>(SegmentCubeRoot(t[lane])))
          << kLanes << " lanes, " << t[lane];
  }
}

TEST(SegmentCubeRoot, EachLaneGivesTheSameDouble) {
  expectLanesAsOneByOne<2>();
  expectLanesAsOneByOne<4>();
}

// The version-700 conversion as XYZToLab computes it, with pow.
std::array<std::uint8_t, 8> plainVersion700(const KLT_CLASS_V700& calibration, int red, int green, int blue) {
  auto linear = [](int v) { return std::pow(static_cast<double>(v) / 255.0, 2.2); };
  const double r = linear(red), g = linear(green), b = linear(blue);
  const double X = 0.4124 * r + 0.3576 * g + 0.1805 * b;
  const double Y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  const double Z = 0.0193 * r + 0.1192 * g + 0.9505 * b;
  float L = 0, labA = 0, labB = 0;
  XYZToLab(static_cast<float>(calibration.paperXYZ[0] * X / 0.9505),
           static_cast<float>(calibration.paperXYZ[1] * Y / 1.0),
           static_cast<float>(calibration.paperXYZ[2] * Z / 1.089), L, labA, labB);
  std::array<std::uint8_t, 8> levels{};
  GetGamutLink()->GamutLabToChannels(0, L, labA, labB, levels);
  return levels;
}

TEST(Version700Shortcuts, WithinOneLevelOfThePlainComputation) {
  LabLevels gamut;
  SetGamutLink(&gamut);
  // The reference white, and a paper whiter in blue than it.
  for (const std::array<float, 3> paper : {std::array<float, 3>{94.81F, 100.0F, 107.33F}, {96.0F, 100.0F, 118.5F}}) {
    KLT_CLASS_V700 calibration;
    calibration.version = 700;
    calibration.channelCount = calibration.processChannelCount = 4;
    calibration.parms.state = 4;
    calibration.paperXYZ = paper;
    int identical = 0;
    forEachGridColour(sixBitGrid(), [&](int red, int green, int blue) {
      std::array<std::uint8_t, 4> inks{};
      calibration.RgbToInks(red, green, blue, inks);
      const std::array<std::uint8_t, 8> expected = plainVersion700(calibration, red, green, blue);
      bool close = true;
      for (std::size_t c = 0; c < inks.size(); ++c) close = close && std::abs(inks[c] - expected[c]) <= 1;
      EXPECT_TRUE(close) << colourName(red, green, blue) << ": " << int{inks[0]} << " " << int{inks[1]} << " "
                         << int{inks[2]} << " against " << int{expected[0]} << " " << int{expected[1]} << " "
                         << int{expected[2]};
      identical += std::equal(inks.begin(), inks.end(), expected.begin()) ? 1 : 0;
      return close;
    });
    // One level is the bound; in practice the roundings almost never differ at all.
    EXPECT_GE(identical, 64 * 64 * 64 - 64);
  }
  SetGamutLink(nullptr);
}

}  // namespace
