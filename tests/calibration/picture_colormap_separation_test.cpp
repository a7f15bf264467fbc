// A picture prints in the same inks whether the print server pre-rips it through its colour
// map or reads it row by row and converts each line. A version-700 calibration's line goes
// through the channel gamut (RgbToInks) or, for the second cache, through RgbToInksB; the
// map's entries must follow the same choice. The earlier versions keep their hue separation.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "calibration/object/klt_v600.h"
#include "tests/support/calibration/lab_levels_gamut.h"

namespace {

constexpr std::size_t kMapChannels = 4;

// Hue maps that put ink into every hue channel.
void setHueMaps(KLT_CLASS_V600& calibration, int version) {
  calibration.version = version;
  calibration.channelCount = calibration.processChannelCount = static_cast<int>(kMapChannels);
  calibration.loaded = true;
  calibration.parms.state = 4;
  calibration.paperXYZ = {94.81F, 100.0F, 107.33F};
  for (std::size_t p = 0; p < kHueMapPositions; ++p) {
    calibration.HueChannelMap[p] = static_cast<std::uint8_t>(1 + p % (kMapChannels - 1));
    calibration.HueRampTable[p] = {static_cast<std::uint8_t>(p % 251), static_cast<std::uint8_t>(p * 7 % 253)};
  }
}

// Primaries, greys, muted and light colours.
std::vector<PxfPaletteEntry> pictureColours() {
  const std::vector<std::array<std::uint8_t, 3>> rgb = {{255, 255, 255}, {0, 0, 0},     {255, 0, 0},
                                                        {0, 255, 0},     {0, 0, 255},   {128, 128, 128},
                                                        {200, 90, 30},   {30, 160, 200}, {250, 240, 230}};
  std::vector<PxfPaletteEntry> palette;
  for (const auto& c : rgb) palette.push_back({255, c[0], c[1], c[2]});
  return palette;
}

PxfImageInfo indexedPicture() {
  PxfImageInfo info;
  info.imageType = kPxfTypeIndexed;
  info.palette = pictureColours();
  info.entryCount = static_cast<int>(info.palette.size());
  return info;
}

std::array<std::uint8_t, 256> identityTone() {
  std::array<std::uint8_t, 256> tone{};
  for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<std::uint8_t>(i);
  return tone;
}

using Rows = std::vector<std::vector<int>>;

Rows rowsOf(const ColourMap& map) {
  Rows rows;
  if (!map) return rows;
  for (std::size_t at = 0; at + kMapChannels <= map->size(); at += kMapChannels)
    rows.emplace_back(map->begin() + static_cast<std::ptrdiff_t>(at),
                      map->begin() + static_cast<std::ptrdiff_t>(at + kMapChannels));
  return rows;
}

// The picture's colours as one line read row by row, each pixel as the print server
// converts it: RgbToInksB for the second cache, the line conversion otherwise.
Rows lineInks(KLT_CLASS_V700& calibration, bool secondCache) {
  std::vector<std::uint8_t> rgb;
  for (const PxfPaletteEntry& e : pictureColours()) rgb.insert(rgb.end(), {e.red, e.green, e.blue});
  std::vector<std::uint8_t> inks(rgb.size() / 3 * kMapChannels);
  if (secondCache) {
    for (std::size_t x = 0; x < rgb.size() / 3; ++x)
      calibration.RgbToInksB(rgb[3 * x], rgb[3 * x + 1], rgb[3 * x + 2],
                             std::span(inks).subspan(x * kMapChannels, kMapChannels));
  } else {
    calibration.RgbLineToInks(rgb, inks, kMapChannels);
  }
  return rowsOf(ColourMap(std::move(inks)));
}

TEST(PictureColormapSeparation, Version700MapGivesEachEntryTheLinesInks) {
  LabLevels gamut;
  SetGamutLink(&gamut);
  struct Case {
    const char* form;
    int renderWord;
    bool secondCache;
  };
  const Case cases[] = {
      {"default rendering", 0x000, false},
      {"RGB rendering, first cache", 0x100, false},
      {"RGB rendering, second cache", 0x110, true},
      {"default rendering asking for the second cache", 0x010, true},
      {"RGB rendering through a proof without a transform", 0x120, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    KLT_CLASS_V700 calibration;
    setHueMaps(calibration, 700);
    PxfImageInfo info = indexedPicture();
    const Rows map = rowsOf(calibration.CreateImageColormap(info, -1, identityTone(), 0, c.renderWord, nullptr));
    ASSERT_EQ(map.size(), info.palette.size());
    EXPECT_EQ(map, lineInks(calibration, c.secondCache));
  }
  // The fixture must tell the two separations apart, or the table above proves nothing.
  KLT_CLASS_V700 calibration;
  setHueMaps(calibration, 700);
  EXPECT_NE(lineInks(calibration, false), lineInks(calibration, true));
  SetGamutLink(nullptr);
}

TEST(PictureColormapSeparation, EarlierVersionsKeepTheHueSeparation) {
  KLT_CLASS_V681 calibration;
  setHueMaps(calibration, 681);
  for (const int renderWord : {0x000, 0x100, 0x110}) {
    SCOPED_TRACE(renderWord);
    PxfImageInfo info = indexedPicture();
    const Rows map = rowsOf(calibration.CreateImageColormap(info, -1, identityTone(), 0, renderWord, nullptr));
    Rows hue;
    for (const PxfPaletteEntry& e : pictureColours()) {
      std::vector<std::uint8_t> inks(kMapChannels);
      calibration.SeparateRgb(0, e.red, e.green, e.blue, inks, kSeparateAll);
      hue.emplace_back(inks.begin(), inks.end());
    }
    EXPECT_EQ(map, hue);
  }
}

}  // namespace
