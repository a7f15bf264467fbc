/*
 * Checks how a colourway entry becomes a band colour, which is a packed RGB value plus a spec
 * string led by its colour space and a label chosen by the options value and the entry's kind. It
 * also checks how ReadBandColorsFromImage takes its colours from a palette, from spot channels or
 * from colourways, or gives no list at all.
 */
#include "layout/image_band_colours.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout/layout_view.h"

namespace {

// Every kind gets the same fields, so each case shows which ones its kind reads: 10 20 30, the own
// 1 2 3, Lab 50 3 -4 or the inks 1 to 12.
ColorwayColor colourOf(std::uint8_t kind) {
  ColorwayColor entry;
  entry.kind = kind;
  entry.red = 10, entry.green = 20, entry.blue = 30;
  entry.ownRgb = {1, 2, 3};
  entry.lab = {50.0f, 3.0f, -4.0f};
  entry.inks = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  return entry;
}

TEST(ImageBandColours, ColourTextAndLabelOfEachKindOfColour) {
  struct Case {
    const char* name;
    std::uint8_t kind;
    int options, inkChannels;
    std::string spec, label;
  } cases[] = {
      {"display colour, hexadecimal label", kColorKindRgb, 0x800, 0, "RGB,10,20,30", "0A141E"},
      {"own colour, labelled by it", kColorKindOwnRgb, 0x100, 0, "RGB,1,2,3", "1 2 3"},
      {"Lab, Lab label", kColorKindLab, 0x80000, 0, "LAB,50.000000,3.000000,-4.000000", "50.00 3.00 -4.00"},
      {"Lab, LCh label", kColorKindLab, 0x100000, 0, "LAB,50.000000,3.000000,-4.000000", "50.00 5.00 306.87"},
      {"inks of the calibration's channels", kColorKindInks, 0x100, 3, "SPOT,1,2,3,", "10 20 30"},
      {"inks beyond the twelve of an entry are cut", kColorKindInks, 0x100, 16, "SPOT,1,2,3,4,5,6,7,8,9,10,11,12,",
       "10 20 30"},
      {"no colour: white", kColorKindNone, 0x100, 0, "RGB,255,255,255", "10 20 30"},
      {"the Lab label of a colour without Lab reads as the code", kColorKindRgb, 0x80000, 0, "RGB,10,20,30",
       LayoutView::FormatColour(10, 20, 30, 2)},
  };
  // In the LCh case, a of 3 and b of -4 give chroma sqrt(9 + 16) = 5 and hue atan2(-4, 3) = -53.13
  // degrees, plus 360 = 306.87, while L stays 50.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BandColour band = FormatColorSpec(colourOf(c.kind), {0, c.options, c.inkChannels});
    // Red sits in the low byte for every kind: 10 | 20 << 8 | 30 << 16 = 1971210. This holds even
    // for the no-colour case, whose spec is white.
    EXPECT_EQ(band.colour, 10u | 20u << 8 | 30u << 16);
    EXPECT_EQ(band.spec, c.spec);
    EXPECT_EQ(band.label, c.label);
  }
  ColorwayColor named = colourOf(kColorKindLab);
  named.name = "Pantone 300";
  EXPECT_EQ(FormatColorSpec(named, {0, 0x80000, 0}).label, "Pantone 300");
}

TEST(ImageBandColours, CountsAndSourcesOfTheColours) {
  PxfImageInfo palette;
  palette.palette.assign(100, PxfPaletteEntry{255, 100, 50, 0});
  // The palette specs below are the entry's last three fields, each raised by 10: 100, 50 and 0
  // become 110, 60 and 10.
  const ToneCurve brighter = BuildToneCurve(0, 0, 2);  // +10

  auto colours = ReadBandColorsFromImage(palette, brighter, {});
  ASSERT_TRUE(colours.has_value());
  EXPECT_EQ(colours->size(), 64u) << "at most 64";
  EXPECT_EQ(colours->front().spec, "RGB,110,60,10") << "palette colours go through the tone curve";

  palette.colorCount = 5;
  EXPECT_EQ(ReadBandColorsFromImage(palette, brighter, {})->size(), 5u);

  PxfImageInfo channels = palette;
  // With the count at zero the spot channels are used, one colour each; channel 2's red of 7 gives
  // 17, and its green and blue, left at zero, give 10.
  channels.colorCount = 0;
  channels.channels.resize(3);
  channels.channels[2].red = 7;
  colours = ReadBandColorsFromImage(channels, brighter, {});
  ASSERT_EQ(colours->size(), 3u) << "one per spot channel";
  EXPECT_EQ((*colours)[2].spec, "RGB,17,10,10");

  PxfImageInfo colourways = palette;
  colourways.colorways = {{"spring", {colourOf(kColorKindRgb)}}, {"autumn", {colourOf(kColorKindOwnRgb)}}};
  // The 9 asks for a colourway past the two given, so autumn is used, and its own colour 1,2,3 is
  // not raised by the tone curve.
  colours = ReadBandColorsFromImage(colourways, brighter, {9, 0, 0});
  ASSERT_EQ(colours->size(), 1u) << "no more colours than the colourway has";
  EXPECT_EQ(colours->front().spec, "RGB,1,2,3") << "a colourway past the last is the last, without the tone curve";

  PxfImageInfo layered;
  layered.formatName = "Photoshop Image";
  layered.channels.resize(2);
  layered.colorways = {{"", {colourOf(kColorKindLab), colourOf(kColorKindRgb), colourOf(kColorKindRgb)}}};
  colours = ReadBandColorsFromImage(layered, brighter, {});
  ASSERT_EQ(colours->size(), 2u);
  EXPECT_EQ(colours->front().spec, "LAB,50.000000,3.000000,-4.000000");

  layered.formatName = "TIFF";
  EXPECT_FALSE(ReadBandColorsFromImage(layered, brighter, {}).has_value()) << "only layered files without a palette";
}

}  // namespace
