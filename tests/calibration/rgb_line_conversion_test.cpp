// The whole-line conversion must give every pixel what RgbToInks gives it, whichever
// class converts: a class that converts pixels its own way (the device-channel
// calibration derives the separation but only marks black) must not fall into the
// separation's line loop, and the transparent rule must still run on each new colour.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "calibration/object/klt_v600.h"
#include "calibration/object/klt_variants.h"
#include "tests/support/calibration/lab_levels_gamut.h"

namespace {

constexpr int kChannels = 5;
constexpr std::uint8_t kUntouched = 0xEE;

// Hue maps and settings that make neighbouring colours separate differently, and a
// transparent ink (the last channel) that fills what the others leave free.
void makeBusy(KLT_CLASS_V600& calibration, bool transparentInk) {
  calibration.version = 681;
  calibration.channelCount = calibration.processChannelCount = kChannels;
  calibration.loaded = true;
  for (std::size_t p = 0; p < kHueMapPositions; ++p) {
    calibration.HueChannelMap[p] = static_cast<std::uint8_t>(1 + p % (kChannels - 1));
    calibration.HueRampTable[p] = {static_cast<std::uint8_t>(p % 251), static_cast<std::uint8_t>(p * 7 % 253)};
  }
  calibration.parms.ucrChoice = 1;
  for (std::size_t i = 0; i < calibration.parms.UcrCurve.size(); ++i)
    calibration.parms.UcrCurve[i] = 1.0F - static_cast<float>(i) / 700.0F;
  calibration.parms.rgbInkLimit = 120;
  calibration.parms.extraBlackLevels = 60;
  for (std::size_t row = 0; row < calibration.ExtraBlackTable.size(); ++row)
    for (std::size_t c = 0; c < kChannelSlots; ++c)
      calibration.ExtraBlackTable[row][c] = static_cast<std::uint8_t>((row * 3 + c * 17) % 200);
  if (!transparentInk) return;
  calibration.processChannelCount = kChannels - 1;
  calibration.transparentChannelCount = 1;
  calibration.transparent.mixingMode = 4;
  calibration.transparent.transparentChannel = kChannels - 1;
  calibration.transparent.inkLimit = 300;
  for (auto& channel : calibration.channels)
    for (std::size_t v = 0; v < channel.curve.size(); ++v) channel.curve[v] = static_cast<float>(v) * 100.0F / 255.0F;
}

struct Case {
  const char* name;
  std::function<std::unique_ptr<KLT_CLASS>()> make;
};

std::vector<Case> cases() {
  return {
      {"hue separation",
       [] {
         auto calibration = std::make_unique<KLT_CLASS_V600>();
         makeBusy(*calibration, false);
         return std::unique_ptr<KLT_CLASS>(std::move(calibration));
       }},
      {"separation with the transparent ink",
       [] {
         auto calibration = std::make_unique<KLT_CLASS_V681>();
         makeBusy(*calibration, true);
         return std::unique_ptr<KLT_CLASS>(std::move(calibration));
       }},
      {"version 700",
       [] {
         auto calibration = std::make_unique<KLT_CLASS_V700>();
         calibration->version = 700;
         calibration->channelCount = calibration->processChannelCount = 4;
         calibration->parms.state = 4;
         calibration->paperXYZ = {94.81F, 100.0F, 107.33F};
         return std::unique_ptr<KLT_CLASS>(std::move(calibration));
       }},
      {"device channels",
       [] {
         auto calibration = std::make_unique<KLT_CLASS_V630_CHANNEL>();
         makeBusy(*calibration, false);
         return std::unique_ptr<KLT_CLASS>(std::move(calibration));
       }},
  };
}

// Small steps, flat runs, black, and a first pixel equal to the colour a fresh cache
// would hold if it started at zero.
std::vector<std::uint8_t> testLine() {
  std::vector<std::uint8_t> rgb = {0, 0, 0, 0, 0, 0};
  std::array<int, 3> colour = {200, 90, 30};
  for (int x = 0; x < 2000; ++x) {
    const int run = x % 7 == 0 ? 5 : 1;
    for (std::size_t c = 0; c < 3; ++c) colour[c] = (colour[c] + static_cast<int>(c) * 37 + x * 11) % 256;
    for (int i = 0; i < run; ++i)
      for (const int component : colour) rgb.push_back(static_cast<std::uint8_t>(component));
  }
  return rgb;
}

using PixelConversion = void (KLT_CLASS::*)(int, int, int, std::span<std::uint8_t>);
using LineConversion = void (KLT_CLASS::*)(std::span<const std::uint8_t>, std::span<std::uint8_t>, std::size_t);

// Each pixel through `convert` on a calibration of its own, so no cache is shared.
std::vector<std::uint8_t> pixelByPixel(const Case& c, PixelConversion convert, std::span<const std::uint8_t> rgb,
                                       std::size_t pixels, std::size_t stride, std::size_t size) {
  auto calibration = c.make();
  std::vector<std::uint8_t> inks(size, kUntouched);
  for (std::size_t x = 0; x < pixels; ++x)
    ((*calibration).*convert)(rgb[3 * x], rgb[3 * x + 1], rgb[3 * x + 2], std::span(inks).subspan(x * stride, stride));
  return inks;
}

std::vector<std::uint8_t> pixelByPixel(const Case& c, std::span<const std::uint8_t> rgb, std::size_t pixels,
                                       std::size_t stride, std::size_t size) {
  return pixelByPixel(c, &KLT_CLASS::RgbToInks, rgb, pixels, stride, size);
}

// Both caches: the line forms give what their pixel forms give.
TEST(RgbLineConversion, EveryPixelAsRgbToInksGivesIt) {
  LabLevels gamut;
  SetGamutLink(&gamut);
  const std::vector<std::uint8_t> rgb = testLine();
  const std::size_t pixels = rgb.size() / 3;
  struct Form {
    const char* name;
    LineConversion line;
    PixelConversion pixel;
  };
  const Form forms[] = {{"first cache", &KLT_CLASS::RgbLineToInks, &KLT_CLASS::RgbToInks},
                        {"second cache", &KLT_CLASS::RgbLineToInksB, &KLT_CLASS::RgbToInksB}};
  for (const Form& form : forms)
    for (const Case& c : cases()) {
      // Ink pixels of fewer bytes than the calibration's channels, as many, and more (the
      // bytes past the channels stay as they were).
      for (const std::size_t stride : {std::size_t{3}, std::size_t{kChannels}, std::size_t{9}}) {
        auto calibration = c.make();
        std::vector<std::uint8_t> inks(pixels * stride, kUntouched);
        ((*calibration).*form.line)(rgb, inks, stride);
        const std::vector<std::uint8_t> expected = pixelByPixel(c, form.pixel, rgb, pixels, stride, inks.size());
        ASSERT_EQ(inks, expected) << form.name << ", " << c.name << ", " << stride << " bytes a pixel";
      }
    }
  SetGamutLink(nullptr);
}

// The separation's line loop takes shortcuts of its own (a colour's inks put together from
// black and the hue pair, the ink limit in integers), so every setting that changes which
// channels get ink, and every size of ink pixel, must still give what RgbToInks gives.
TEST(RgbLineConversion, EverySeparationSettingAsRgbToInksGivesIt) {
  struct Setting {
    const char* name;
    std::function<void(KLT_CLASS_V600&)> setUp;
  };
  const std::vector<Setting> settings = {
      {"every option", [](KLT_CLASS_V600&) {}},
      {"no ink limit, no curve, no extra black",
       [](KLT_CLASS_V600& c) {
         c.parms.rgbInkLimit = 0;
         c.parms.ucrChoice = 0;
         c.parms.extraBlackLevels = 0;
       }},
      // Below zero the excess passes 200 percent, where all the pair's ink goes.
      {"an ink limit below zero", [](KLT_CLASS_V600& c) { c.parms.rgbInkLimit = -2000000000; }},
      {"extra black by hand", [](KLT_CLASS_V600& c) { c.manualExtraBlack = true; }},
      {"extra black for every colour", [](KLT_CLASS_V600& c) { c.parms.extraBlackLevels = 256; }},
      {"a single hue channel", [](KLT_CLASS_V600& c) { c.processChannelCount = 2; }},
      {"hue map not built", [](KLT_CLASS_V600& c) { c.HueChannelMap.fill(0); }},
      {"sixteen channels",
       [](KLT_CLASS_V600& c) {
         c.channelCount = c.processChannelCount = 16;
         for (std::size_t p = 0; p < kHueMapPositions; ++p) c.HueChannelMap[p] = static_cast<std::uint8_t>(1 + p % 15);
       }},
      {"white ink", [](KLT_CLASS_V600& c) {
         c.whiteMode = 2;
         c.whiteChannels = {3};
       }},
  };
  const std::vector<std::uint8_t> rgb = testLine();
  const std::size_t pixels = rgb.size() / 3;
  for (const Setting& setting : settings) {
    const Case c{setting.name, [&setting] {
                   auto calibration = std::make_unique<KLT_CLASS_V600>();
                   makeBusy(*calibration, false);
                   setting.setUp(*calibration);
                   return std::unique_ptr<KLT_CLASS>(std::move(calibration));
                 }};
    for (const std::size_t stride : {1, 2, 3, 4, 7, 8, 9, 16, 17}) {
      auto calibration = c.make();
      std::vector<std::uint8_t> inks(pixels * stride, kUntouched);
      calibration->RgbLineToInks(rgb, inks, stride);
      ASSERT_EQ(inks, pixelByPixel(c, rgb, pixels, stride, inks.size()))
          << c.name << ", " << stride << " bytes a pixel";
    }
  }
}

// A line of pixels narrower than the calibration's channels still leaves every channel of
// its last colour cached: a wider pixel of that colour next gets all of its inks.
TEST(RgbLineConversion, TheLinesLastColourStaysCachedWithEveryChannel) {
  const std::vector<std::uint8_t> rgb = testLine();
  const std::span<const std::uint8_t> last = std::span(rgb).last(3);
  auto calibration = std::make_unique<KLT_CLASS_V600>();
  makeBusy(*calibration, false);
  std::vector<std::uint8_t> narrow(rgb.size() / 3 * 2);
  calibration->RgbLineToInks(rgb, narrow, 2);
  std::array<std::uint8_t, kChannels> inks{};
  calibration->RgbToInks(last[0], last[1], last[2], inks);
  std::array<std::uint8_t, kChannels> separated{};
  calibration->SeparateRgb(0, last[0], last[1], last[2], separated, kSeparateAll);
  EXPECT_EQ(inks, separated);
}

// Keeps the Lab of every colour it is asked about.
class LabRecorder : public GamutLinkStandIn {
 public:
  int GamutLabToChannels(int, float L, float a, float b, std::span<std::uint8_t> levels) noexcept override {
    lab.push_back({L, a, b});
    std::fill(levels.begin(), levels.end(), std::uint8_t{0});
    return 0;
  }
  std::vector<std::array<float, 3>> lab;
};

// The version-700 line finds the Lab of two colours at a time: each must be the very Lab
// RgbToInks finds, to the last bit of the float, for every colour of a 6-bit grid and for
// colours between its values.
TEST(RgbLineConversion, Version700LineFindsEachPixelsOwnLab) {
  LabRecorder recorder;
  SetGamutLink(&recorder);
  KLT_CLASS_V700 calibration;
  calibration.version = 700;
  calibration.channelCount = calibration.processChannelCount = 4;
  calibration.parms.state = 4;
  calibration.paperXYZ = {96.0F, 100.0F, 118.5F};
  for (const int between : {0, 2}) {
    const auto value = [between](int v) {
      return static_cast<std::uint8_t>(std::min((v * 255 + 31) / 63 + between, 255));
    };
    std::vector<std::uint8_t> rgb;
    for (int red = 0; red < 64; ++red)
      for (int green = 0; green < 64; ++green)
        for (int blue = 0; blue < 64; ++blue)
          for (const int v : {red, green, blue}) rgb.push_back(value(v));
    std::vector<std::uint8_t> inks(rgb.size() / 3 * 4);
    recorder.lab.clear();
    recorder.lab.reserve(rgb.size() / 3);
    calibration.RgbLineToInks(rgb, inks, 4);
    const std::vector<std::array<float, 3>> line = std::move(recorder.lab);
    recorder.lab.clear();
    recorder.lab.reserve(rgb.size() / 3);
    for (std::size_t x = 0; x < rgb.size() / 3; ++x)
      calibration.RgbToInks(rgb[3 * x], rgb[3 * x + 1], rgb[3 * x + 2], std::span(inks).first(4));
    ASSERT_EQ(line.size(), recorder.lab.size());
    for (std::size_t x = 0; x < line.size(); ++x)
      ASSERT_EQ(std::memcmp(line[x].data(), recorder.lab[x].data(), sizeof line[x]), 0)
          << int{rgb[3 * x]} << "," << int{rgb[3 * x + 1]} << "," << int{rgb[3 * x + 2]};
  }
  SetGamutLink(nullptr);
}

TEST(RgbLineConversion, ConvertsOnlyThePixelsBothLinesHold) {
  LabLevels gamut;
  SetGamutLink(&gamut);
  const std::vector<std::uint8_t> rgb = testLine();
  for (const Case& c : cases()) {
    auto calibration = c.make();
    // Ten RGB pixels and a partial one, room for twenty ink pixels: ten are written.
    const std::span<const std::uint8_t> tenAndABit = std::span(rgb).first(3 * 10 + 2);
    std::vector<std::uint8_t> inks(20 * kChannels, kUntouched);
    calibration->RgbLineToInks(tenAndABit, inks, kChannels);
    EXPECT_EQ(inks, pixelByPixel(c, rgb, 10, kChannels, inks.size())) << c.name;
    // Room for seven ink pixels and a partial one: seven are written.
    std::vector<std::uint8_t> short_(7 * kChannels + 3, kUntouched);
    calibration = c.make();
    calibration->RgbLineToInks(rgb, short_, kChannels);
    EXPECT_EQ(short_, pixelByPixel(c, rgb, 7, kChannels, short_.size())) << c.name;
    // No bytes a pixel: nothing to write into.
    std::vector<std::uint8_t> none(8, kUntouched);
    calibration->RgbLineToInks(rgb, none, 0);
    EXPECT_EQ(none, std::vector<std::uint8_t>(8, kUntouched)) << c.name;
  }
  SetGamutLink(nullptr);
}

}  // namespace
