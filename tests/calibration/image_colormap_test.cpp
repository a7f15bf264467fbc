// Image colour maps: the entry colours of the RGB builder (palettes, colour groups,
// colourways of every kind, mixes of design channels), the spot and direct inks that
// override the separation, the choice of builder, the direct maps of spot and
// channel-mode calibrations, ExtractChannel, and descriptions that must be refused.
//
// The RGB builder is driven with a separation that writes the entry's R, G, B into the
// first three inks, so the rows show the colours the builder computed; the calibration's
// own conversions (InksToDevice, LabToDevice, the transparent-ink rule) are replaced by
// simple formulas.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <lcms2.h>

#include <array>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "calibration/colormaps/colormap_input.h"
#include "calibration/colormaps/rgb_colormap.h"
#include "calibration/factory/calibration_factory.h"
#include "calibration/object/klt_variants.h"
#include "calibration/store/calibration_store.h"
#include "tests/support/calibration/calibration_fixture.h"
#include "tests/support/colour_values.h"

namespace {

using colormaps::RgbVariant;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Rows = std::vector<std::vector<int>>;

// ---- Calibrations -------------------------------------------------------------------------

struct Ink {
  const char* name;
  InkKind kind;
};

// Black, Cyan, Magenta, Yellow, then the extra inks.
std::vector<Ink> processInksAnd(std::vector<Ink> extra) {
  // Black comes first and cyan, magenta, yellow fill inks 1 to 3, the slots FakeConversions reads.
  std::vector<Ink> inks = {
      {"Black", InkKind::Black}, {"Cyan", InkKind::Colour}, {"Magenta", InkKind::Colour}, {"Yellow", InkKind::Colour}};
  inks.insert(inks.end(), extra.begin(), extra.end());
  return inks;
}

// Sets the channel count to the plan's length and the process count separately, then gives each
// slot its name and kind.
void setInks(KLT_CLASS& calibration, const std::vector<Ink>& inks, int processCount) {
  calibration.channelCount = static_cast<int>(inks.size());
  calibration.processChannelCount = processCount;
  for (std::size_t i = 0; i < inks.size(); ++i) {
    calibration.channels[i].SetName(inks[i].name);
    calibration.channels[i].kind = inks[i].kind;
  }
}

// Device RGB of an ink vector: 255 less cyan, magenta, yellow. Of Lab: (2 L, a + 128,
// b + 128). The transparent-ink rule marks ink 4 with 99.
template <class Base>
class FakeConversions : public Base {
 public:
  // Installs the ink plan so each test builds a calibration in one step.
  FakeConversions(const std::vector<Ink>& inks, int processCount) { setInks(*this, inks, processCount); }

  // Records each ink vector it is given, so a test can check which inks reached the conversion.
  int InksToDevice(std::span<const std::uint8_t> inks, int& red, int& green, int& blue) override {
    inkInputs.emplace_back(inks.begin(), inks.end());
    red = 255 - inks[1];
    green = 255 - inks[2];
    // For inks (0, 40, 80, 120) this gives device RGB (215, 175, 135).
    blue = 255 - inks[3];
    return 0;
  }
  int LabToDevice(float L, float a, float b, int& red, int& green, int& blue) override {
    red = static_cast<int>(2 * L);
    green = static_cast<int>(a) + 128;
    // Lab (50, -28, 72) gives (100, 100, 200), the value expected wherever a Lab record appears
    // below.
    blue = static_cast<int>(b) + 128;
    return 0;
  }
  // Marks ink 4 unconditionally, so a 99 in a row shows that the rule ran.
  void ApplyTransparentRule(std::span<std::uint8_t> inks) override { inks[4] = 99; }

  std::vector<std::vector<int>> inkInputs;
};

using FakeV600 = FakeConversions<KLT_CLASS_V600>;
using FakeV640 = FakeConversions<KLT_CLASS_V640>;

// Six inks: the four process inks, then spot inks at 4 and 5.
const std::vector<Ink> kWithSpots = processInksAnd({{"Spot1", InkKind::Spot}, {"Spot2", InkKind::Spot}});
// Four inks, so there is no ink 4 or 5 for a spot channel to feed.
const std::vector<Ink> kProcessOnly = processInksAnd({});

// The row is cleared first, so any value past ink 2 was written by the builder itself.
void echoSeparation(int red, int green, int blue, std::span<std::uint8_t> row) {
  std::fill(row.begin(), row.end(), 0);
  row[0] = static_cast<std::uint8_t>(red);
  row[1] = static_cast<std::uint8_t>(green);
  row[2] = static_cast<std::uint8_t>(blue);
}

std::array<std::uint8_t, 256> invertingTone() {
  std::array<std::uint8_t, 256> tone{};
  // Inverts each level, so (10, 20, 30) becomes (245, 235, 225).
  for (int v = 0; v < 256; ++v) tone[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(255 - v);
  return tone;
}

// Splits the map into rows of the given width; a null map gives no rows, and a trailing partial
// row is dropped.
Rows rowsOf(const ColourMap& map, int width) {
  Rows rows;
  if (!map) return rows;
  for (std::size_t at = 0; at + static_cast<std::size_t>(width) <= map->size(); at += static_cast<std::size_t>(width))
    rows.emplace_back(map->begin() + static_cast<std::ptrdiff_t>(at),
                      map->begin() + static_cast<std::ptrdiff_t>(at) + width);
  return rows;
}

// ---- Image descriptions ---------------------------------------------------------------------

// A design channel whose tint and opacity rise evenly from 0 to 255 over its levels.
PxfChannel channel(std::string name, std::array<std::uint8_t, 3> rgb, int levels, std::vector<std::uint8_t> entryLevels,
                   int weight = 0) {
  PxfChannel c;
  c.name = std::move(name);
  c.red = rgb[0];
  c.green = rgb[1];
  c.blue = rgb[2];
  c.levelCount = static_cast<std::uint16_t>(levels);
  for (int l = 0; l < levels && l < 256; ++l) {
    // Three levels give 0, 127, 255; a single level gives 0.
    auto value = static_cast<std::uint8_t>(levels > 1 ? l * 255 / (levels - 1) : 0);
    // Tint and opacity get the same ramp; tests that need other values overwrite them afterwards.
    c.tint[static_cast<std::size_t>(l)] = value;
    c.opacity[static_cast<std::size_t>(l)] = value;
  }
  c.weight = static_cast<std::int8_t>(weight);
  // One level per image entry, which selects that entry's tint and opacity.
  c.entryLevels = std::move(entryLevels);
  return c;
}

ColorwayColor displayed(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  ColorwayColor colour;
  colour.red = r;
  colour.green = g;
  colour.blue = b;
  colour.kind = kColorKindRgb;
  return colour;
}
ColorwayColor ownRgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  // The displayed colour is set to (1, 1, 1), so a row showing the own colour proves the builder
  // read ownRgb.
  ColorwayColor colour = displayed(1, 1, 1);
  colour.kind = kColorKindOwnRgb;
  colour.ownRgb = {r, g, b};
  return colour;
}
ColorwayColor lab(float L, float a, float b) {
  // Lab and ink records also carry (1, 1, 1) for display, so rows reveal which value the builder
  // used.
  ColorwayColor colour = displayed(1, 1, 1);
  colour.kind = kColorKindLab;
  colour.lab = {L, a, b};
  return colour;
}
ColorwayColor inks(std::array<std::uint8_t, 12> values) {
  ColorwayColor colour = displayed(1, 1, 1);
  colour.kind = kColorKindInks;
  colour.inks = values;
  return colour;
}

PxfImageInfo withColorway(PxfImageInfo info, std::vector<ColorwayColor> colours) {
  // Appends a colourway, so the first call puts it at index 0, the index the tests pass.
  info.colorways.push_back(PxfColorway{"Colourway 1", std::move(colours)});
  return info;
}

PxfImageInfo indexed(std::vector<PxfPaletteEntry> palette) {
  PxfImageInfo info;
  info.imageType = kPxfTypeIndexed;
  // The entry count follows the palette's length.
  info.entryCount = static_cast<int>(palette.size());
  info.palette = std::move(palette);
  return info;
}

PxfImageInfo multiChannel(int entries, std::vector<PxfChannel> channels) {
  PxfImageInfo info;
  info.imageType = kPxfTypeMultiChannel;
  // The entry count is given separately, and the palette stays empty unless a test fills it.
  info.entryCount = entries;
  info.channels = std::move(channels);
  return info;
}

// A ground of (250, 240, 230), a blue channel, and two channels named like Spot1 apart
// from letter case (the first with tints 0, 100, 200).
PxfImageInfo spotNamedChannels() {
  // Its levels of entries 2 and 3 give tints 200 and 100; the rows show 200 and 255 in ink 4 for
  // those entries.
  PxfChannel first = channel("SPOT1", {0, 0, 0}, 3, {0, 0, 2, 1});
  first.tint = {0, 100, 200};
  return multiChannel(
      4, {channel("Paper", {250, 240, 230}, 2, {1, 1, 1, 1}), channel("Blue", {0, 0, 200}, 2, {0, 1, 0, 0}), first,
          channel("spot1", {0, 0, 0}, 2, {0, 0, 0, 1})});
}

// The same design with colourways (two channels at once, none) for the V600 and V640
// multiplies: the ground (200, 200, 200), a colour (130, 255, 0), a white one.
PxfImageInfo twoChannelColourway() {
  // Entry 0 multiplies (200, 200, 200) by (130, 255, 0): 200 * 130 / 255 ≈ 101.96 gives 101 when
  // truncated and 102 when rounded. Entry 1 has only the ground.
  return withColorway(multiChannel(2, {channel("Ground", {9, 9, 9}, 2, {1, 1}), channel("A", {9, 9, 9}, 2, {1, 0}),
                                       channel("B", {9, 9, 9}, 2, {1, 0})}),
                      {displayed(200, 200, 200), ownRgb(130, 255, 0), displayed(255, 255, 255)});
}

// Channel 1 (3 levels at full tint, weight +50, colour (0, 128, 255)) in entries 0 and 1, channel 2
// (weight -50, grey 100) in entry 2, over a grey-200 ground.
PxfImageInfo weightedChannels() {
  // Entries 0 and 1 hold the plus channel at levels 2 and 1, which the rows show as (0, 114, 227)
  // and (0, 107, 213).
  PxfChannel plus = channel("Plus", {0, 0, 0}, 3, {2, 1, 0}, 50);
  plus.tint = {0, 255, 255};
  return withColorway(multiChannel(3, {channel("Ground", {0, 0, 0}, 2, {1, 1, 1}), plus,
                                       channel("Minus", {0, 0, 0}, 2, {0, 0, 1}, -50)}),
                      {displayed(200, 200, 200), displayed(0, 128, 255), displayed(100, 100, 100)});
}

// Blend mode 1: channel 1 (weight 100, opacity 0, 51, 255) at its top level and below,
// channel 2 (weight 0: the multiply part alone).
PxfImageInfo opacityMix() {
  PxfChannel over = channel("Over", {0, 0, 0}, 3, {2, 1, 0}, 100);
  over.tint = {0, 255, 255};
  over.opacity = {0, 51, 255};
  // Entry 2 multiplies the ground by (255, 128, 0). 200 * 255 = 51000, which gives 199 when
  // shifted right by 8 bits and 200 when divided by 255.
  PxfImageInfo info = withColorway(
      multiChannel(3, {channel("Ground", {0, 0, 0}, 2, {1, 1, 1}), over, channel("Plain", {0, 0, 0}, 2, {0, 0, 1})}),
      {displayed(200, 200, 200), displayed(0, 100, 255), displayed(255, 128, 0)});
  // Blend mode 1 selects the opacity mix these rows expect.
  info.blendMode = 1;
  return info;
}

// Channels alone in an entry: a Lab colour lightened by its level, ink values scaled by
// theirs, and a channel named like Spot2; entry 3 mixes two channels.
PxfImageInfo singleChannelColours() {
  // Entry 3 multiplies the Lab colour (100, 100, 200) by the inks' device colour (215, 175, 135),
  // giving (84, 68, 105) and spot inks 200 and 100. Entry 4 has only SPOT2, which puts 255 into
  // ink 5.
  return withColorway(
      multiChannel(5,
                   {channel("Ground", {0, 0, 0}, 2, {1, 1, 1, 1, 1}), channel("Lab", {0, 0, 0}, 5, {4, 1, 0, 4, 0}),
                    channel("Inks", {0, 0, 0}, 5, {0, 0, 2, 4, 0}), channel("SPOT2", {0, 0, 0}, 2, {0, 0, 0, 0, 1})}),
      {displayed(255, 255, 255), lab(50, -28, 72), inks({0, 40, 80, 120, 200, 100}), displayed(10, 10, 10)});
}

// One builder run: the image, the ink plan, the builder variant and the rows expected, one per
// entry with one value per ink.
struct MapCase {
  const char* name;
  std::function<PxfImageInfo()> image;
  const std::vector<Ink>* calibrationInks;
  RgbVariant variant;
  Rows rows;
  // 0 names the first colourway and -1 the design's own colours.
  int colorway = 0;
  bool invertTone = false;
};

const MapCase kMapCases[] = {
    {"an indexed palette goes through the tone table",
     [] {
       // The last three values of an entry are red, green and blue. Through the inverting tone,
       // (0, 128, 255) becomes (255, 127, 0).
       return indexed({{255, 10, 20, 30}, {255, 255, 255, 255}, {255, 0, 128, 255}});
     },
     &kWithSpots, RgbVariant::kV600, Rows{{245, 235, 225, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {255, 127, 0, 0, 0, 0}}, 0,
     true},
    {"no entries give no rows", [] { return indexed({}); }, &kWithSpots, RgbVariant::kV600, Rows{}},
    {"channels named like spot inks feed them and leave the mix alone", spotNamedChannels, &kWithSpots,
     RgbVariant::kV600,
     Rows{{250, 240, 230, 0, 0, 0}, {0, 0, 179, 0, 0, 0}, {250, 240, 230, 0, 200, 0}, {250, 240, 230, 0, 255, 0}}},
    {"colourway -1 means the design's own colours", [] { return withColorway(spotNamedChannels(), {}); }, &kWithSpots,
     RgbVariant::kV600,
     Rows{{250, 240, 230, 0, 0, 0}, {0, 0, 179, 0, 0, 0}, {250, 240, 230, 0, 200, 0}, {250, 240, 230, 0, 255, 0}}, -1},
    {"without spot inks a channel image keeps its palette",
     [] {
       // The palette alone sets the rows, and with only four inks the spot-named channel has no
       // ink to feed.
       PxfImageInfo info =
           multiChannel(2, {channel("Ground", {0, 0, 0}, 2, {1, 1}), channel("Spot1", {0, 0, 0}, 2, {0, 1})});
       info.palette = {{255, 1, 2, 3}, {255, 4, 5, 6}};
       return info;
     },
     &kProcessOnly, RgbVariant::kV600, Rows{{1, 2, 3, 0}, {4, 5, 6, 0}}},
    {"colourway colours of kinds 0, 1, 2 and 5 per entry",
     [] {
       // Four entries with the palette cleared, so every row comes from the colourway record of
       // the same index.
       PxfImageInfo info = indexed({{}, {}, {}, {}});
       info.palette.clear();
       return withColorway(
           info, {displayed(10, 20, 30), ownRgb(40, 50, 60), lab(50, -28, 72), inks({9, 55, 155, 255, 77, 88})});
     },
     &kWithSpots, RgbVariant::kV600,
     Rows{{10, 20, 30, 0, 0, 0}, {40, 50, 60, 0, 0, 0}, {100, 100, 200, 0, 0, 0}, {9, 55, 155, 255, 77, 88}}},
    {"colour groups move their members and clamp",
     [] {
       // Each group's members move by the colourway colour less the group colour, then clamp.
       // Entry 0 moves by (+50, -180, 0) to (255, 0, 50), entry 1 by (-180, 0, +55) to (0, 100,
       // 155), and entry 2, in no group, stays.
       PxfImageInfo info = indexed({{255, 230, 100, 50}, {255, 100, 100, 100}, {255, 7, 7, 7}});
       info.groups = {{200, 200, 200, {0}}, {200, 200, 200, {1}}};
       return withColorway(info, {displayed(250, 20, 200), ownRgb(20, 200, 255)});
     },
     &kWithSpots, RgbVariant::kV600, Rows{{255, 0, 50, 0, 0, 0}, {0, 100, 155, 0, 0, 0}, {7, 7, 7, 0, 0, 0}}},
    {"multiply of colourway colours, version 600 truncates", twoChannelColourway, &kWithSpots, RgbVariant::kV600,
     Rows{{101, 200, 0, 0, 0, 0}, {200, 200, 200, 0, 0, 0}}},
    {"multiply of colourway colours, version 640 rounds", twoChannelColourway, &kWithSpots, RgbVariant::kV640,
     Rows{{102, 200, 0, 0, 0, 0}, {200, 200, 200, 0, 0, 0}}},
    {"weights lighten toward white by level", weightedChannels, &kWithSpots, RgbVariant::kV600,
     Rows{{0, 114, 227, 0, 0, 0}, {0, 107, 213, 0, 0, 0}, {139, 139, 139, 0, 0, 0}}},
    {"opacity mix, version 600 shifts", opacityMix, &kWithSpots, RgbVariant::kV600,
     Rows{{0, 100, 255, 0, 0, 0}, {160, 180, 211, 0, 0, 0}, {199, 100, 0, 0, 0, 0}}},
    {"opacity mix, version 640 divides", opacityMix, &kWithSpots, RgbVariant::kV640,
     Rows{{0, 100, 255, 0, 0, 0}, {160, 180, 211, 0, 0, 0}, {200, 100, 0, 0, 0, 0}}},
    {"a channel alone: Lab lightened, inks scaled, spot-named channel feeds its ink", singleChannelColours, &kWithSpots,
     RgbVariant::kV600,
     Rows{{100, 100, 200, 0, 0, 0},
          {216, 216, 241, 0, 0, 0},
          {0, 20, 40, 60, 100, 50},
          {84, 68, 105, 0, 200, 100},
          {255, 255, 255, 0, 0, 255}}},
    {"a channel of one level is never present",
     [] {
       // Both entries show only the ground colour, whatever level the one-level channel names.
       return withColorway(
           multiChannel(2, {channel("Ground", {0, 0, 0}, 2, {1, 1}), channel("Flat", {0, 0, 0}, 1, {0, 0})}),
           {displayed(90, 80, 70), lab(50, 0, 0)});
     },
     &kWithSpots, RgbVariant::kV600, Rows{{90, 80, 70, 0, 0, 0}, {90, 80, 70, 0, 0, 0}}},
};

TEST(ImageColormap, RgbBuilderRowsByImage) {
  for (const MapCase& c : kMapCases) {
    SCOPED_TRACE(c.name);
    const int processCount = 4;
    // Both fakes derive from KLT_CLASS_V600, so one pointer holds whichever the case asks for.
    std::unique_ptr<KLT_CLASS_V600> calibration;
    if (c.variant == RgbVariant::kV600)
      calibration = std::make_unique<FakeV600>(*c.calibrationInks, processCount);
    else
      calibration = std::make_unique<FakeV640>(*c.calibrationInks, processCount);
    PxfImageInfo info = c.image();
    const auto tone = c.invertTone ? invertingTone() : test_support::IdentityTone();
    // Mode 1 with no transform, so no proof step runs and only the tone table changes the colours.
    ColourMap map =
        colormaps::BuildRgbColormap(*calibration, info, c.colorway, tone, 1, nullptr, c.variant, echoSeparation);
    ASSERT_TRUE(map) << GetCalibrationError();
    // The map holds one byte per ink for each entry.
    EXPECT_EQ(map->size(), static_cast<std::size_t>(info.entryCount * calibration->channelCount));
    EXPECT_EQ(rowsOf(map, calibration->channelCount), c.rows);
  }
}

TEST(ImageColormap, RgbBuilderWritesEntryAndDeviceColoursBack) {
  FakeV600 calibration(kWithSpots, 4);
  PxfImageInfo info = singleChannelColours();
  // Placeholder colours that the builder must overwrite for all five entries.
  info.palette.assign(5, PxfPaletteEntry{255, 1, 2, 3});
  ColourMap map =
      colormaps::BuildRgbColormap(calibration, info, 0, test_support::IdentityTone(), 1, nullptr, RgbVariant::kV600, echoSeparation);
  ASSERT_TRUE(map);
  // The palette holds each entry's colour, the records their device RGB.
  EXPECT_EQ(info.palette[1].red, 216);
  EXPECT_EQ(info.palette[3].blue, 105);
  const std::vector<ColorwayColor>& colours = info.colorways[0].colors;
  EXPECT_THAT(std::vector<int>({colours[1].red, colours[1].green, colours[1].blue}), ElementsAre(100, 100, 200));
  // The ink record's device colour is (215, 175, 135), from the fake's inks-to-device formula.
  EXPECT_THAT(std::vector<int>({colours[2].red, colours[2].green, colours[2].blue}), ElementsAre(215, 175, 135));
  // Only the process inks of a colour given as inks reach InksToDevice.
  ASSERT_EQ(calibration.inkInputs.size(), 1U);
  // Only entry 3's mix converts inks, with spot inks 4 and 5 zeroed; entry 2 writes its inks
  // straight into the row.
  EXPECT_THAT(calibration.inkInputs[0], ElementsAre(0, 40, 80, 120, 0, 0));
}

TEST(ImageColormap, TransparentRuleOnlyInTheVersion640Form) {
  const std::vector<Ink> withTransparent = processInksAnd({{"Transparent", InkKind::Transparent}});
  for (RgbVariant variant : {RgbVariant::kV600, RgbVariant::kV640}) {
    for (const std::vector<Ink>* plan : {&withTransparent, &kProcessOnly}) {
      // The V640 fake is used for both variants, so only the variant argument decides whether the
      // rule runs.
      FakeV640 calibration(*plan, 4);
      PxfImageInfo info = indexed({{255, 10, 20, 30}, {255, 40, 50, 60}});
      ColourMap map =
          colormaps::BuildRgbColormap(calibration, info, 0, test_support::IdentityTone(), 1, nullptr, variant, echoSeparation);
      ASSERT_TRUE(map);
      const bool ruled = variant == RgbVariant::kV640 && plan == &withTransparent;
      // The build is still checked for success, but the four-ink plan has no ink 4 to inspect.
      if (calibration.channelCount < 5) continue;
      for (const auto& row : rowsOf(map, calibration.channelCount)) EXPECT_EQ(row[4], ruled ? 99 : 0);
    }
  }
}

// An RGB profile with sRGB primaries and a linear tone curve: mid-grey darkens.
cmsHTRANSFORM linearisingTransform() {
  cmsCIExyY white;
  // A white point from a 6504 K temperature, with sRGB primaries and gamma 1.0, so only the tone
  // curve differs from sRGB.
  cmsWhitePointFromTemp(&white, 6504);
  cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
  cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
  cmsToneCurve* curves[3] = {linear, linear, linear};
  cmsHPROFILE target = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHTRANSFORM transform = cmsCreateTransform(srgb, TYPE_RGB_8, target, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0);
  // LittleCMS lets profiles and curves be released once the transform is built.
  cmsCloseProfile(srgb);
  cmsCloseProfile(target);
  cmsFreeToneCurve(linear);
  return transform;
}

TEST(ImageColormap, ConversionModeTwoProofsUnlessTheProfileHasDeviceChannels) {
  // The deleter frees the transform whenever the test ends.
  std::unique_ptr<void, void (*)(void*)> transform(linearisingTransform(), [](void* t) { cmsDeleteTransform(t); });
  ASSERT_NE(transform, nullptr);
  std::array<std::uint8_t, 3> grey{128, 128, 128}, proofed{};
  cmsDoTransform(transform.get(), grey.data(), proofed.data(), 1);
  // Mid-grey must come out darker, so proofed and unproofed rows are told apart.
  ASSERT_LT(proofed[0], 100);

  struct Case {
    int mode;
    int deviceChannels;
    std::array<int, 3> rgb;
  };
  // Only mode 2 with no device channels proofs; four device channels or mode 1 keep the grey
  // unchanged.
  const Case cases[] = {{2, 0, {proofed[0], proofed[1], proofed[2]}}, {2, 4, {128, 128, 128}}, {1, 0, {128, 128, 128}}};
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + ", device channels " + std::to_string(c.deviceChannels));
    FakeV600 calibration(kProcessOnly, 4);
    calibration.profiles.deviceChannelCount = c.deviceChannels;
    PxfImageInfo info = indexed({{255, 128, 128, 128}});
    // The tone table applies after the proof.
    ColourMap map = colormaps::BuildRgbColormap(calibration, info, 0, invertingTone(), c.mode, transform.get(),
                                                RgbVariant::kV600, echoSeparation);
    ASSERT_TRUE(map);
    // The expected row is the inverse of the proofed or plain grey, since the tone table runs
    // after the proof.
    EXPECT_EQ(rowsOf(map, 4)[0], (std::vector<int>{255 - c.rgb[0], 255 - c.rgb[1], 255 - c.rgb[2], 0}));
  }
}

// ---- Descriptions that must be refused --------------------------------------------------------

struct HostileCase {
  const char* name;
  // Spoils one part of a sound description; the error text must contain the matching fragment.
  std::function<void(PxfImageInfo&)> spoil;
  const char* why;
};

// Three entries over a palette, a ground and a two-level channel, one colour group and a
// colourway of one record per group.
PxfImageInfo soundDescription() {
  // Three entries: the ground at level 1 in each, and a three-level channel at levels 0, 1, 2.
  PxfImageInfo info =
      multiChannel(3, {channel("Ground", {0, 0, 0}, 2, {1, 1, 1}), channel("Red", {255, 0, 0}, 3, {0, 1, 2})});
  info.palette.assign(3, PxfPaletteEntry{255, 50, 60, 70});
  // One group with members 0 and 2, so the one-record colourway below is complete until a case
  // adds a group.
  info.groups = {{200, 200, 200, {0, 2}}};
  return withColorway(info, {displayed(10, 20, 30)});
}

const HostileCase kHostileCases[] = {
    {"level count 0", [](PxfImageInfo& info) { info.channels[1].levelCount = 0; }, "0 levels"},
    {"level count 1 with a level above it", [](PxfImageInfo& info) { info.channels[1].levelCount = 1; },
     "beyond its 1 levels"},
    {"more than 256 levels", [](PxfImageInfo& info) { info.channels[1].levelCount = 300; }, "300 levels"},
    {"entry level out of range", [](PxfImageInfo& info) { info.channels[0].entryLevels[2] = 2; }, "level 2 in entry 2"},
    {"entry levels missing", [](PxfImageInfo& info) { info.channels[1].entryLevels.pop_back(); }, "levels for 2 of 3"},
    {"group member beyond the entries", [](PxfImageInfo& info) { info.groups[0].members.push_back(3); },
     "names entry 3"},
    {"negative group member", [](PxfImageInfo& info) { info.groups[0].members.push_back(-1); }, "names entry -1"},
    {"more entries than the limit",
     [](PxfImageInfo& info) {
       // Starts from an empty description so only the entry count can be at fault.
       info = PxfImageInfo{};
       info.entryCount = colormaps::kMaxColourMapEntries + 1;
     },
     "entries (at most"},
    {"negative entry count", [](PxfImageInfo& info) { info.entryCount = -1; }, "-1 entries"},
    {"palette shorter than the entries", [](PxfImageInfo& info) { info.palette.pop_back(); }, "palette holds 2 of 3"},
    {"more channels than the tables hold",
     [](PxfImageInfo& info) { info.channels.resize(colormaps::kMaxImageChannels + 1, info.channels[0]); },
     "65 channels"},
    {"colourway missing a record",
     [](PxfImageInfo& info) {
       // A second group needs a second colourway record, which the single record cannot supply.
       info.groups.push_back({0, 0, 0, {1}});
     },
     "holds 1 of 2 colours"},
};

TEST(ImageColormap, HostileDescriptionsAreRefusedByEveryMap) {
  const std::array<std::uint8_t, 256> tone = test_support::IdentityTone();
  struct Map {
    const char* name;
    // Builders that never read colourways skip the colourway cases.
    bool readsColourway;
    std::function<ColourMap(PxfImageInfo&)> make;
  };
  const Map maps[] = {
      {"CreateImageColormap", true,
       [&](PxfImageInfo& info) {
         FakeV600 calibration(kWithSpots, 4);
         // Render word 0x100 sends the dispatcher to the RGB builder with mode 0, as the dispatch
         // test shows.
         return calibration.CreateImageColormap(info, 0, tone, 0, 0x100, nullptr);
       }},
      {"CreateColormap_RGB", true,
       [&](PxfImageInfo& info) {
         FakeV640 calibration(kWithSpots, 4);
         return calibration.CreateColormap_RGB(info, 0, tone, 1, nullptr);
       }},
      {"ExtractChannel", false,
       [&](PxfImageInfo& info) {
         FakeV600 calibration(kWithSpots, 4);
         // Asks for ink kind 5 from channel 0.
         return calibration.ExtractChannel(info, 5, 0);
       }},
      {"direct map", false,
       [&](PxfImageInfo& info) {
         // A spot calibration builds a direct map, not an RGB one.
         KLT_CLASS_V600_SPOT spot;
         setInks(spot, kWithSpots, 4);
         return spot.CreateImageColormap(info, 0, tone, 0, 0, nullptr);
       }},
  };
  for (const HostileCase& c : kHostileCases) {
    for (const Map& map : maps) {
      if (std::string_view(c.name).find("colourway") != std::string_view::npos && !map.readsColourway) continue;
      SCOPED_TRACE(std::string(c.name) + " / " + map.name);
      PxfImageInfo info = soundDescription();
      c.spoil(info);
      // Clearing first ensures the message checked came from this call.
      ClearCalibrationError();
      EXPECT_FALSE(map.make(info));
      EXPECT_THAT(GetCalibrationError(), HasSubstr("Image description"));
      EXPECT_THAT(GetCalibrationError(), HasSubstr(c.why));
    }
  }
  // Leaves no error text for later tests.
  ClearCalibrationError();
}

TEST(ImageColormap, ColourwaysAreCheckedByIndex) {
  const std::array<std::uint8_t, 256> tone = test_support::IdentityTone();
  FakeV600 calibration(kWithSpots, 4);
  // With one colourway, index 1 is past the end and -2 is below -1, the only negative index
  // accepted.
  for (int colorway : {1, -2}) {
    PxfImageInfo info = soundDescription();
    ClearCalibrationError();
    EXPECT_FALSE(calibration.CreateImageColormap(info, colorway, tone, 0, 0x100, nullptr));
    EXPECT_THAT(GetCalibrationError(), HasSubstr("colourway " + std::to_string(colorway) + " of 1"));
  }
  PxfImageInfo sound = soundDescription();
  EXPECT_TRUE(calibration.CreateColormap_RGB(sound, 0, tone, 1, nullptr));
  // A calibration without channels cannot hold a map.
  FakeV600 empty({}, 0);
  EXPECT_FALSE(empty.CreateImageColormap(sound, 0, tone, 0, 0x100, nullptr));
  EXPECT_THAT(GetCalibrationError(), HasSubstr("no valid channels"));
  ClearCalibrationError();
}

// ---- Choice of builder --------------------------------------------------------------------------

// Records which RGB builder call the dispatcher made.
class DispatchProbe : public FakeV600 {
 public:
  DispatchProbe() : FakeV600(kWithSpots, 4) {}
  // Records the mode and colourway, copies the description, and returns a one-byte map {42} that
  // only this override makes.
  ColourMap CreateColormap_RGB(PxfImageInfo& info, int colorway, ToneTable, int mode, cmsHTRANSFORM) override {
    modes.push_back(mode);
    colorways.push_back(colorway);
    seen = info;
    return std::vector<std::uint8_t>{42};
  }
  std::vector<int> modes;
  std::vector<int> colorways;
  PxfImageInfo seen;
};

TEST(ImageColormap, CreateImageColormapChoosesTheBuilder) {
  struct Case {
    const char* name;
    bool channelsAndColourways;
    int layered;
    int renderWord;
    // -1 means the RGB builder must not be called at all.
    int mode;  // of the RGB builder; -1 none
    const char* why;
  };
  const Case cases[] = {
      {"kind 0 of an indexed image", false, 0, 0x070, 1, ""},
      {"kind 1 takes the mode bits", false, 0, 0x120, 2, ""},
      {"kind 1, mode 0", true, 0, 0x100, 0, ""},
      // The layered and spectral builders refuse these descriptions with texts of their own.
      {"kind 0 of channels with colourways", true, 0, 0x000, -1, "colours for 2 channels"},
      {"layered", false, 1, 0x100, -1, "Number of layers out of limit"},
      {"kind 2", false, 0, 0x210, -1, "Rendering kind 2"},
  };
  const std::array<std::uint8_t, 256> tone = test_support::IdentityTone();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DispatchProbe probe;
    // Channel cases use the sound description with its colourway; the rest use an indexed image of
    // one entry.
    PxfImageInfo info = c.channelsAndColourways ? soundDescription() : indexed({{255, 1, 2, 3}});
    ClearCalibrationError();
    ColourMap map = probe.CreateImageColormap(info, 0, tone, c.layered, c.renderWord, nullptr);
    // A refused case must fail before reaching the probe, with the other builder's text.
    if (c.mode < 0) {
      EXPECT_FALSE(map);
      EXPECT_TRUE(probe.modes.empty());
      EXPECT_THAT(GetCalibrationError(), HasSubstr(c.why));
    } else {
      ASSERT_TRUE(map);
      EXPECT_EQ(*map, std::vector<std::uint8_t>{42});
      EXPECT_THAT(probe.modes, ElementsAre(c.mode));
    }
  }
  ClearCalibrationError();
}

ColorPatchRecord labPatch(std::string_view name, float L, float a, float b) {
  ColorPatchRecord patch;
  patch.setName(name);
  patch.setKind(colour_chart::kLabValues);
  patch.setPresent(true);
  // The display colour (7, 8, 9) lets the test see that the patch's display colour replaced the
  // record's.
  patch.setDisplayColour(7, 8, 9);
  patch.setFloatValue(0, L);
  patch.setFloatValue(1, a);
  patch.setFloatValue(2, b);
  return patch;
}

TEST(ImageColormap, SpotNamesOfTheColourwayResolveBeforeTheBuilder) {
  DispatchProbe probe;
  // The spot chart holds a single Lab patch named Sand.
  probe.spotChart = ColorChartFile::fromParts({}, {labPatch("Sand", 70.5F, 3.25F, 24.0F)}).value();
  // Two channels: records 0 and 1 are the channels' colours, record 2 is not read.
  PxfImageInfo info =
      withColorway(multiChannel(1, {channel("Ground", {0, 0, 0}, 2, {1}), channel("A", {0, 0, 0}, 2, {1})}),
                   {displayed(1, 2, 3), ownRgb(4, 5, 6), displayed(7, 7, 7)});
  info.colorways[0].colors[1].name = "Sand";
  info.colorways[0].colors[2].name = "Sand";
  ASSERT_TRUE(probe.CreateImageColormap(info, 0, test_support::IdentityTone(), 0, 0x100, nullptr));
  const std::vector<ColorwayColor>& colours = probe.seen.colorways[0].colors;
  // Record 1 belongs to channel A and takes the patch's Lab and display colour.
  EXPECT_EQ(colours[1].kind, kColorKindLab);
  EXPECT_EQ(colours[1].lab, (std::array<float, 3>{70.5F, 3.25F, 24.0F}));
  EXPECT_THAT(std::vector<int>({colours[1].red, colours[1].green, colours[1].blue}), ElementsAre(7, 8, 9));
  EXPECT_EQ(colours[0].kind, kColorKindRgb);
  // Record 2 lies beyond the channels, so its Sand name is not looked up and it stays RGB.
  EXPECT_EQ(colours[2].kind, kColorKindRgb);
}

// ---- Direct maps and ExtractChannel -------------------------------------------------------------

TEST(ImageColormap, DirectMapsOfSpotAndChannelCalibrations) {
  // Channels 1 and 2 print with inks 0 and 1 at their opacity; the third ink stays 0.
  PxfChannel first = channel("One", {0, 0, 0}, 3, {0, 1, 2});
  // Level 0 still prints its opacity, so entry 0 shows 5 in ink 0, not 0.
  first.opacity = {5, 60, 250};
  PxfImageInfo withChannels =
      multiChannel(3, {channel("Ground", {0, 0, 0}, 2, {1, 1, 1}), first, channel("Two", {0, 0, 0}, 2, {1, 0, 1})});
  PxfImageInfo wide = withChannels;
  // Three more channels than the inks left; the rows show ink 2 at 255 in every entry.
  for (int i = 0; i < 3; ++i) wide.channels.push_back(channel("More", {0, 0, 0}, 2, {1, 1, 1}));
  // Without channels, entries 0 to 2 each get a single ink at 255 and the remaining entries none.
  PxfImageInfo plain = indexed({{}, {}, {}, {}, {}});
  const std::array<std::uint8_t, 256> tone = test_support::IdentityTone();
  const std::vector<Ink> three = {{"Spot1", InkKind::Spot}, {"Spot2", InkKind::Spot}, {"Spot3", InkKind::Spot}};

  std::vector<std::unique_ptr<KLT_CLASS>> calibrations;
  calibrations.push_back(std::make_unique<KLT_CLASS_V600_SPOT>());
  calibrations.push_back(std::make_unique<KLT_CLASS_V630_CHANNEL>());
  for (auto& calibration : calibrations) {
    // A process count of 0: every ink is a spot ink.
    setInks(*calibration, three, 0);
    EXPECT_EQ(rowsOf(calibration->CreateImageColormap(withChannels, 0, tone, 1, 0x300, nullptr), 3),
              (Rows{{5, 255, 0}, {60, 0, 0}, {250, 255, 0}}));
    EXPECT_EQ(rowsOf(calibration->CreateImageColormap(wide, 0, tone, 0, 0, nullptr), 3),
              (Rows{{5, 255, 255}, {60, 0, 255}, {250, 255, 255}}));
    EXPECT_EQ(rowsOf(calibration->CreateImageColormap(plain, 0, tone, 0, 0, nullptr), 3),
              (Rows{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 0, 0}, {0, 0, 0}}));
  }
}

TEST(ImageColormap, ExtractChannelSendsALayerToTheWhiteOrGlossyInk) {
  PxfChannel layer = channel("@white", {0, 0, 0}, 3, {2, 0, 1});
  // Entry levels 2, 0, 1 give the layer 200, 0 and 100 in entries 0 to 2.
  layer.tint = {0, 100, 200};
  PxfImageInfo info = multiChannel(3, {channel("Ground", {0, 0, 0}, 2, {1, 1, 1}), layer});
  const std::vector<Ink> plan = {{"Black", InkKind::Black},
                                 {"Cyan", InkKind::Colour},
                                 {"White", InkKind::White},
                                 {"Glossy", InkKind::Glossy},
                                 {"White", InkKind::White}};
  struct Case {
    int inkKind;
    Rows rows;
  };
  // Kind 4 picks the white ink at 2 but not the one at 4, kind 8 picks the glossy ink, and kind 5
  // finds no ink.
  const Case cases[] = {
      {4, {{0, 0, 200, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 100, 0, 0}}},  // the first white ink only
      {8, {{0, 0, 0, 200, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 100, 0}}},
      {5, {{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}}},  // no spot ink: nothing printed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inkKind);
    FakeV600 calibration(plan, 2);
    EXPECT_EQ(rowsOf(calibration.ExtractChannel(info, c.inkKind, 1), 5), c.rows);
    KLT_CLASS_V630_CHANNEL channelMode;
    setInks(channelMode, plan, 2);
    EXPECT_EQ(rowsOf(channelMode.ExtractChannel(info, c.inkKind, 1), 5), c.rows);
  }
  FakeV600 calibration(plan, 2);
  // The description has channels 0 and 1, so channel 2 is out of range.
  EXPECT_FALSE(calibration.ExtractChannel(info, 4, 2));
  EXPECT_THAT(GetCalibrationError(), HasSubstr("channel 2 of 2"));
  ClearCalibrationError();
  // Spot, engraving and base calibrations have no such map.
  KLT_CLASS_V600_SPOT spot;
  KLT_CLASS_V600_ENGRAVE engrave;
  KLT_CLASS base;
  // Each of these classes refuses ExtractChannel even with the same ink plan.
  for (KLT_CLASS* other : std::initializer_list<KLT_CLASS*>{&spot, &engrave, &base}) {
    setInks(*other, plan, 2);
    EXPECT_FALSE(other->ExtractChannel(info, 4, 1));
  }
  // An engraving calibration builds no image map either.
  EXPECT_FALSE(engrave.CreateImageColormap(info, 0, test_support::IdentityTone(), 0, 0x100, nullptr));
}

class LoadedColourMaps : public calibration_test::CalibrationFolderTest {};

TEST_F(LoadedColourMaps, ExtractChannelOnALoadedCalibrationWithWhiteAsThirdInk) {
  calibration_test::SyntheticCalibration::Options options;
  options.name = "WhiteInk";
  options.inks = {"Black", "Cyan", "White"};
  std::unique_ptr<KLT_CLASS> calibration = OpenCalibration(calibration_test::SyntheticCalibration::Write(options), 4);
  ASSERT_NE(calibration, nullptr) << GetCalibrationError();
  ASSERT_EQ(calibration->channelCount, 3);
  PxfImageInfo info =
      multiChannel(2, {channel("Ground", {0, 0, 0}, 2, {1, 1}), channel("@white", {0, 0, 0}, 2, {1, 0})});
  // The layer sits at level 1 of 2 (tint 255) in entry 0 only, and it goes to the White ink at 2.
  EXPECT_EQ(rowsOf(calibration->ExtractChannel(info, 4, 1), 3), (Rows{{0, 0, 255}, {0, 0, 0}}));
  CloseCalibration(std::move(calibration));
}

TEST_F(LoadedColourMaps, PaletteRowsAreTheCalibrationsOwnSeparation) {
  calibration_test::SyntheticCalibration::Options options;
  options.name = "Process";
  std::unique_ptr<KLT_CLASS> calibration = OpenCalibration(calibration_test::SyntheticCalibration::Write(options), 4);
  ASSERT_NE(calibration, nullptr) << GetCalibrationError();
  auto* family = dynamic_cast<KLT_CLASS_V600*>(calibration.get());
  ASSERT_NE(family, nullptr);
  const std::vector<PxfPaletteEntry> palette = {
      {255, 255, 255, 255}, {255, 0, 0, 0}, {255, 200, 30, 40}, {255, 90, 160, 210}};
  PxfImageInfo info = indexed(palette);
  const std::array<std::uint8_t, 256> tone = test_support::IdentityTone();
  // Render word 0x000 takes the RGB builder with the calibration's own separation.
  Rows rows = rowsOf(calibration->CreateImageColormap(info, 0, tone, 0, 0x000, nullptr), 4);
  ASSERT_EQ(rows.size(), palette.size()) << GetCalibrationError();
  for (std::size_t e = 0; e < palette.size(); ++e) {
    std::array<std::uint8_t, 4> expected{};
    // Map 0 with every separation flag set is what the builder is expected to use for each palette
    // entry.
    family->SeparateRgb(0, palette[e].red, palette[e].green, palette[e].blue, expected, kSeparateAll);
    EXPECT_EQ(rows[e], std::vector<int>(expected.begin(), expected.end())) << e;
  }
  // White has a darkness of 0 and no saturation, so no ink is printed.
  EXPECT_EQ(rows[0], (std::vector<int>{0, 0, 0, 0}));
  // Black gives a darkness of 255, which the separation always writes into ink 0.
  EXPECT_EQ(rows[1][0], 255);
  CloseCalibration(std::move(calibration));
}

}  // namespace
