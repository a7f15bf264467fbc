// Image colour maps of legacy calibrations. Spot calibrations' pixels carry device inks,
// so design channel j + 1 prints with ink j at the channel's opacity (not its tint), and
// an image without channels prints entry i with ink i alone. The normal class's RGB
// rendering separates palette colours, recoloured colours and RGB mixes of the design
// channels; its other renderings are refused with a reason.

#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>

#include "calibration/factory/calibration_factory.h"
#include "calibration/object/gamut_link.h"
#include "calibration/object/klt_variants.h"
#include "tests/support/calibration/calibration_fixture.h"
#include "tests/support/calibration/legacy_folder.h"

namespace {

using calibration_test::LegacyFolder;
using Rows = std::vector<std::vector<int>>;

Rows RowsOf(const ColourMap& map, int width) {
  Rows rows;
  for (std::size_t at = 0; map && at + std::size_t(width) <= map->size(); at += std::size_t(width))
    rows.emplace_back(map->begin() + std::ptrdiff_t(at), map->begin() + std::ptrdiff_t(at + width));
  return rows;
}

// A channel of three levels whose opacity and tint differ.
PxfChannel Channel(std::vector<std::uint8_t> entryLevels, std::uint8_t top) {
  PxfChannel c;
  c.levelCount = 3;
  c.opacity[1] = 100;
  c.opacity[2] = top;
  c.tint[1] = 7;
  c.tint[2] = 9;
  c.entryLevels = std::move(entryLevels);
  return c;
}

class LegacySpotColormap : public calibration_test::CalibrationFolderTest {};

TEST_F(LegacySpotColormap, DesignChannelsPrintTheirInksAtTheirOpacity) {
  LegacyFolder::Options o;
  LegacyFolder::Write(o);
  std::unique_ptr<KLT_CLASS> spot = OpenCalibration(o.name, -1);
  ASSERT_NE(spot, nullptr);
  ASSERT_EQ(spot->channelCount, 4);
  std::array<std::uint8_t, 256> tone{};
  std::iota(tone.begin(), tone.end(), 0);

  PxfImageInfo channels;
  channels.entryCount = 3;
  // Channel 0 is the ground; channels 1 and 2 feed inks 0 and 1.
  channels.channels = {Channel({0, 0, 0}, 0), Channel({0, 1, 2}, 250), Channel({2, 2, 0}, 200)};
  EXPECT_EQ(RowsOf(spot->CreateImageColormap(channels, -1, tone, 0, 0, nullptr), 4),
            (Rows{{0, 200, 0, 0}, {100, 200, 0, 0}, {250, 0, 0, 0}}));

  PxfImageInfo indexed;
  indexed.entryCount = 5;
  indexed.palette.resize(5);
  EXPECT_EQ(RowsOf(spot->CreateImageColormap(indexed, -1, tone, 0, 0, nullptr), 4),
            (Rows{{255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}, {0, 0, 0, 255}, {0, 0, 0, 0}}));
}

// ---- The normal class ---------------------------------------------------------------------

constexpr int kRgbRendering = 1 << 8;

PxfChannel Coloured(std::array<std::uint8_t, 3> rgb, int levels, std::vector<std::uint8_t> entryLevels, int weight = 0) {
  PxfChannel c;
  c.red = rgb[0];
  c.green = rgb[1];
  c.blue = rgb[2];
  c.levelCount = std::uint16_t(levels);
  for (int l = 0; l < levels; ++l) c.tint[l] = std::uint8_t(l * 255 / (levels - 1));
  c.weight = std::int8_t(weight);
  c.entryLevels = std::move(entryLevels);
  return c;
}

ColorwayColor Display(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  ColorwayColor colour;
  colour.red = r;
  colour.green = g;
  colour.blue = b;
  return colour;
}

class LegacyImageColormap : public calibration_test::CalibrationFolderTest {
 protected:
  void SetUp() override {
    CalibrationFolderTest::SetUp();
    LegacyFolder::Options o;
    LegacyFolder::Write(o);
    opened = OpenCalibration(o.name, 4);
    ASSERT_NE(opened, nullptr);
    std::iota(identity.begin(), identity.end(), 0);
    for (int v = 0; v < 256; ++v) inverting[v] = std::uint8_t(255 - v);
  }

  std::vector<int> Inks(int r, int g, int b, bool streamB = false) {
    std::array<std::uint8_t, 4> inks{};
    if (streamB)
      opened->RgbToInksB(r, g, b, inks);
    else
      opened->RgbToInks(r, g, b, inks);
    return {inks.begin(), inks.end()};
  }

  std::unique_ptr<KLT_CLASS> opened;
  std::array<std::uint8_t, 256> identity{}, inverting{};
};

TEST_F(LegacyImageColormap, PaletteEntriesSeparateThroughTheToneTableAndTheStreamOfTheMode) {
  PxfImageInfo indexed;
  indexed.entryCount = 2;
  indexed.palette = {{255, 200, 40, 40}, {255, 30, 160, 220}};
  struct Case {
    int mode;
    bool invert;
    Rows expected;
  };
  for (const Case& c : {Case{0, false, {Inks(200, 40, 40), Inks(30, 160, 220)}},
                        Case{0, true, {Inks(55, 215, 215), Inks(225, 95, 35)}},
                        Case{1, false, {Inks(200, 40, 40, true), Inks(30, 160, 220, true)}},
                        Case{2, false, {{0, 0, 0, 0}, {0, 0, 0, 0}}}}) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.invert ? " inverted" : ""));
    PxfImageInfo info = indexed;
    EXPECT_EQ(RowsOf(opened->CreateImageColormap(info, -1, c.invert ? inverting : identity, 0,
                                                 kRgbRendering | (c.mode << 4), nullptr),
                     4),
              c.expected);
  }
}

TEST_F(LegacyImageColormap, DesignChannelsMixAsRgbByTheirWeights) {
  // A cream ground, a red channel of weight 100 and a white one without weight, both of
  // two levels; entry 0 shows the ground, 1 the red, 2 red and white, 3 the white alone.
  PxfImageInfo info;
  info.entryCount = 4;
  info.channels = {Coloured({250, 240, 230}, 2, {1, 1, 1, 1}), Coloured({200, 40, 40}, 2, {0, 1, 1, 0}, 100),
                   Coloured({255, 255, 255}, 2, {0, 0, 1, 1})};
  info.colorways = {{"Own", {Display(250, 240, 230), Display(200, 40, 40), Display(255, 255, 255)}}};
  // Weight 100 at the top level gives the channel's own colour, not a multiply with the
  // ground; white changes nothing.
  EXPECT_EQ(RowsOf(opened->CreateImageColormap(info, 0, identity, 0, kRgbRendering, nullptr), 4),
            (Rows{Inks(250, 240, 230), Inks(200, 40, 40), Inks(200, 40, 40), Inks(250, 240, 230)}));
  // Without the weight the red multiplies the ground.
  PxfImageInfo multiplied = info;
  multiplied.channels[1].weight = 0;
  EXPECT_EQ(RowsOf(opened->CreateImageColormap(multiplied, 0, identity, 0, kRgbRendering, nullptr), 4)[1],
            Inks(250 * 200 / 255, 240 * 40 / 255, 230 * 40 / 255));

  // A channel alone given as inks prints them scaled by its level.
  PxfImageInfo inks = info;
  inks.channels[2] = Coloured({0, 0, 0}, 3, {0, 0, 1, 2});
  ColorwayColor given;
  given.kind = kColorKindInks;
  given.inks = {0, 200, 100, 0};
  inks.colorways[0].colors[2] = given;
  const Rows rows = RowsOf(opened->CreateImageColormap(inks, 0, identity, 0, kRgbRendering, nullptr), 4);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[3], (std::vector<int>{0, 200, 100, 0}));
  EXPECT_NE(rows[2], (std::vector<int>{0, 100, 50, 0})) << "two channels mix as RGB";
}

TEST_F(LegacyImageColormap, ColourwayColoursOfImagesWithoutChannelsPrintByTheirKind) {
  PxfImageInfo info;
  info.entryCount = 5;
  info.palette.resize(5);
  ColorwayColor own, lab, none, inks;
  own.kind = kColorKindOwnRgb;
  own.ownRgb = {30, 160, 220};
  lab.kind = kColorKindLab;
  lab.lab = {50, 0, 0};
  none.kind = kColorKindNone;
  inks.kind = kColorKindInks;
  inks.inks = {9, 8, 7, 6};
  info.colorways = {{"Own", {Display(200, 40, 40), own, lab, none, inks}}};
  std::array<std::uint8_t, 4> grey{};
  opened->LabToInks(50, 0, 0, grey);
  EXPECT_EQ(RowsOf(opened->CreateImageColormap(info, 0, inverting, 0, kRgbRendering, nullptr), 4),
            (Rows{Inks(55, 215, 215), Inks(30, 160, 220), {grey.begin(), grey.end()}, {0, 0, 0, 0}, {9, 8, 7, 6}}));
  // The records given as values now show the colour they print.
  EXPECT_EQ(info.colorways[0].colors[1].red, 30);
}

// A colourway of colour groups holds a colour a group, not one an entry: every rendering
// recolours the palette's group members by it, none reads a record an entry.
TEST_F(LegacyImageColormap, ColourGroupsRecolourThePaletteInEveryRendering) {
  PxfImageInfo info;
  info.entryCount = 3;
  info.palette = {{255, 200, 40, 40}, {255, 10, 20, 30}, {255, 30, 160, 220}};
  info.groups = {{100, 100, 100, {0, 2}}};
  info.colorways = {{"Warm", {Display(150, 80, 100)}}};
  const Rows moved{Inks(250, 20, 40), Inks(10, 20, 30), Inks(80, 140, 220)};
  constexpr int kInkMix = 0, kAddedInk = 2 << 8;
  for (const int renderWord : {kInkMix, kRgbRendering, kAddedInk}) {
    SCOPED_TRACE(renderWord);
    PxfImageInfo design = info;
    EXPECT_EQ(RowsOf(opened->CreateImageColormap(design, 0, identity, 0, renderWord, nullptr), 4), moved);
  }
}

// Answers Lab with a device colour of its own and remembers what was opened and closed.
class GamutStandIn : public GamutLink {
 public:
  int OpenProfileGamut(const std::string& path) override {
    opened.push_back(path);
    return handle;
  }
  void SetGamutOption(int, unsigned char) override {}
  void CloseGamut(int closedHandle) override { closed.push_back(closedHandle); }
  int GamutLabToDevice(int, float L, float, float, int& R, int& G, int& B) noexcept override {
    R = int(L);
    G = 100;
    B = 50;
    return 0;
  }

  int handle = 7;
  std::vector<std::string> opened;
  std::vector<int> closed;
};

TEST_F(LegacyImageColormap, OldVersionsTakeLabColoursThroughTheirGamut) {
  LegacyFolder::Options o;
  o.name = "Old";
  o.version = 351;
  LegacyFolder::Write(o);
  std::unique_ptr<KLT_CLASS> old = OpenCalibration(o.name, 4);
  ASSERT_NE(old, nullptr);
  auto inks = [&](int r, int g, int b) {
    std::array<std::uint8_t, 4> v{};
    old->RgbToInks(r, g, b, v);
    return std::vector<int>(v.begin(), v.end());
  };
  ColorwayColor lab, own;
  lab.kind = kColorKindLab;
  lab.lab = {60, 10, 10};
  own.kind = kColorKindOwnRgb;
  own.ownRgb = {255, 255, 255};
  PxfImageInfo design;
  design.entryCount = 2;
  design.channels = {Coloured({0, 0, 0}, 2, {1, 1}), Coloured({0, 0, 0}, 2, {0, 1}), Coloured({0, 0, 0}, 2, {0, 0})};
  design.colorways = {{"Own", {Display(250, 240, 230), lab, own}}};

  struct Case {
    int handle;  // 0: no gamut
    Rows rows;
    std::array<int, 3> labColour;
  };
  // The channels multiply by shifting 8 bits: 250 x 60 >> 8 = 58 and so on.
  for (const Case& c : {Case{7, {inks(250, 240, 230), inks(58, 93, 44)}, {60, 100, 50}},
                        Case{0, {inks(250, 240, 230), inks(0, 0, 0)}, {0, 0, 0}}}) {
    SCOPED_TRACE(c.handle);
    GamutStandIn gamuts;
    gamuts.handle = c.handle;
    SetGamutLink(&gamuts);
    PxfImageInfo info = design;
    EXPECT_EQ(RowsOf(old->CreateImageColormap(info, 0, identity, 0, kRgbRendering, nullptr), 4), c.rows);
    SetGamutLink(nullptr);
    ASSERT_EQ(gamuts.opened.size(), 1u);
    EXPECT_EQ(std::filesystem::path(gamuts.opened[0]).filename(), "gamut");
    EXPECT_EQ(gamuts.closed, c.handle ? std::vector<int>{c.handle} : std::vector<int>{});
    // Every colour handled is a display colour now, in the caller's colourway.
    const ColorwayColor& after = info.colorways[0].colors[1];
    EXPECT_EQ(after.kind, kColorKindRgb);
    EXPECT_EQ((std::array<int, 3>{after.red, after.green, after.blue}), c.labColour);
    EXPECT_EQ(info.colorways[0].colors[2].kind, kColorKindRgb);
  }
}

TEST_F(LegacyImageColormap, LayeredDesignsGetARowPerSetOfChannels) {
  // A white ground, a red and a blue channel: bit 1 of a row is the red, bit 0 the blue,
  // bit 2 no channel at all.
  PxfImageInfo info;
  info.entryCount = 0;
  info.channels = {Coloured({255, 255, 255}, 2, {}), Coloured({200, 40, 40}, 2, {}), Coloured({30, 60, 200}, 2, {})};
  const auto& legacy = dynamic_cast<KLT_CLASS_V100&>(*opened);
  // Together they multiply (shifting 8 bits) at their top levels: red 199, 39, 39, then
  // blue 23, 9, 30, separated through the colour records.
  std::array<std::uint8_t, 16> mixed{};
  legacy.RgbToInksColors(23, 9, 30, mixed);
  const std::vector<int> none(4, 0), blue = Inks(30, 60, 200), red = Inks(200, 40, 40),
                         both(mixed.begin(), mixed.begin() + 4);
  Rows expected = {none, blue, red, both, none, blue, red, both};
  expected.resize(16, none);
  EXPECT_EQ(RowsOf(opened->CreateImageColormap(info, -1, identity, 1, 0, nullptr), 4), expected);
}

ColorwayColor GivenInks(std::array<std::uint8_t, 4> inks) {
  ColorwayColor colour;
  colour.kind = kColorKindInks;
  std::copy(inks.begin(), inks.end(), colour.inks.begin());
  return colour;
}

TEST_F(LegacyImageColormap, AddedInkRenderingSumsTheChannelsAndSeparatesHeavyMixesAgain) {
  constexpr int kAddedInk = 2 << 8;
  struct Case {
    const char* name;
    std::array<std::uint8_t, 4> ground, channel;
    std::vector<int> alone, together;  // entry 0: the ground alone; entry 1: both
  };
  std::array<std::uint8_t, 4> full{255, 255, 255, 255};
  float L, a, b;
  opened->InksToLab(full, L, a, b);
  std::array<std::uint8_t, 4> again{};
  opened->LabToInks(L, a, b, again);
  const std::vector<Case> cases = {
      // Without weights the amounts add and are limited to 255.
      {"amounts add", {100, 0, 0, 0}, {200, 0, 0, 0}, {100, 0, 0, 0}, {255, 0, 0, 0}},
      {"exactly 600 in all is the row", {150, 150, 150, 150}, {0, 0, 0, 0}, {150, 150, 150, 150}, {150, 150, 150, 150}},
      {"more than 600 is separated through its colour", {100, 100, 100, 100}, {200, 200, 200, 200},
       {100, 100, 100, 100}, {again.begin(), again.end()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PxfImageInfo info;
    info.entryCount = 2;
    info.channels = {Coloured({0, 0, 0}, 2, {1, 1}), Coloured({0, 0, 0}, 2, {0, 1})};
    info.colorways = {{"Inks", {GivenInks(c.ground), GivenInks(c.channel)}}};
    EXPECT_EQ(RowsOf(opened->CreateImageColormap(info, 0, identity, 0, kAddedInk, nullptr), 4),
              (Rows{c.alone, c.together}));
  }

  // Measured channels mix spectrally; an entry without a channel from 1 on has no ink.
  ColorwayColor paper, cyan;
  paper.kind = cyan.kind = kColorKindSpectrum;
  paper.spectra = {std::array<float, 16>{}};
  paper.spectra[0].fill(90);
  cyan.spectra = {paper.spectra[0]};
  for (int i = 8; i < 16; ++i) cyan.spectra[0][i] = 20;
  PxfImageInfo measured;
  measured.entryCount = 2;
  measured.channels = {Coloured({0, 0, 0}, 2, {1, 1}), Coloured({0, 0, 0}, 2, {0, 1})};
  measured.colorways = {{"Measured", {paper, cyan}}};
  const Rows rows = RowsOf(opened->CreateImageColormap(measured, 0, identity, 0, kAddedInk, nullptr), 4);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (std::vector<int>{0, 0, 0, 0}));
  EXPECT_NE(rows[1], (std::vector<int>{0, 0, 0, 0}));
}

std::vector<std::pair<std::string, int>> progressSeen;
void RecordProgress(std::string_view text, int percent) { progressSeen.emplace_back(text, percent); }

TEST_F(LegacyImageColormap, SpectralRenderingsMixThePresentChannelsOrScaleOneAlone) {
  // Versions 330 and 345: a ground, a channel given as inks, a measured one. Entry 0 has
  // the inks channel at half, 1 the measured one alone, 2 both, 3 neither.
  ColorwayColor measured;
  measured.kind = kColorKindSpectrum;
  measured.spectra = {std::array<float, 16>{}};
  measured.spectra[0].fill(40);
  for (std::int32_t version : {330, 345}) {
    SCOPED_TRACE(version);
    LegacyFolder::Options o;
    o.name = "Mixed";
    o.version = version;
    LegacyFolder::Write(o);
    std::unique_ptr<KLT_CLASS> mixing = OpenCalibration(o.name, 4);
    ASSERT_NE(mixing, nullptr);
    PxfImageInfo info;
    info.entryCount = 4;
    info.channels = {Coloured({0, 0, 0}, 3, {0, 0, 0, 0}), Coloured({0, 0, 0}, 3, {1, 0, 2, 0}),
                     Coloured({0, 0, 0}, 3, {0, 2, 2, 0})};
    info.colorways = {{"Mixed", {Display(255, 255, 255), GivenInks({0, 200, 100, 0}), measured}}};
    progressSeen.clear();
    mixing->SetProgressCallback(RecordProgress);
    const Rows rows = RowsOf(mixing->CreateImageColormap(info, 0, identity, 0, 0, nullptr), 4);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (std::vector<int>{0, 200 * 127 / 255, 100 * 127 / 255, 0}));
    EXPECT_EQ(rows[1], (std::vector<int>{0, 0, 0, 0})) << "a measured channel alone has no ink vector";
    EXPECT_NE(rows[2], (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(rows[3], (std::vector<int>{0, 0, 0, 0}));
    // Only the later version reports its progress.
    using Progress = std::vector<std::pair<std::string, int>>;
    const Progress expected = version == 345 ? Progress{{"Compute colors...", 0}} : Progress{};
    EXPECT_EQ(progressSeen, expected);
  }
}

TEST_F(LegacyImageColormap, RenderingsNotAvailableAreRefusedWithAReason) {
  PxfImageInfo indexed;
  indexed.entryCount = 2;
  indexed.palette.resize(2);
  struct Case {
    int layered;
    int renderWord;
    const char* text;
  };
  for (const Case& c : {Case{0, 3 << 8, "Rendering kind 3 has no colour map."}}) {
    SCOPED_TRACE(c.renderWord);
    EXPECT_FALSE(opened->CreateImageColormap(indexed, -1, identity, c.layered, c.renderWord, nullptr));
    EXPECT_EQ(GetCalibrationError(), c.text);
  }
}

// ---- The layer-by-layer ink rendering of versions above 400 ---------------------------------

PxfChannel Named(std::string name, std::array<std::uint8_t, 3> rgb, std::vector<std::uint8_t> entryLevels,
                 int weight = 0) {
  PxfChannel c = Coloured(rgb, 3, std::move(entryLevels), weight);
  c.name = std::move(name);
  return c;
}

TEST_F(LegacyImageColormap, SpotNamedChannelsPrintTheirInkByTintInAnyLetterCase) {
  LegacyFolder::Options o;
  o.name = "Spot";
  o.inks = {"Black", "Cyan", "Magenta", "Yellow", "Spot1"};
  o.spots = 1;
  LegacyFolder::Write(o);
  std::unique_ptr<KLT_CLASS> spot = OpenCalibration(o.name, 4);
  ASSERT_NE(spot, nullptr) << GetCalibrationError();
  ASSERT_EQ(spot->spotChannelCount, 1);

  // With a colourway: the spot channel feeds its ink alone, whatever colour the
  // colourway gives it, and takes no part in the mix. Entries: spot at top alone; spot
  // at half with the process channel; nothing.
  for (const char* name : {"Spot1", "sPOT1"}) {
    SCOPED_TRACE(name);
    PxfImageInfo info;
    info.entryCount = 3;
    info.channels = {Named("", {255, 255, 255}, {0, 0, 0}), Named(name, {0, 0, 0}, {2, 1, 0}),
                     Named("Blue", {0, 0, 0}, {0, 2, 0})};
    info.colorways = {{"Inks", {Display(255, 255, 255), GivenInks({0, 200, 0, 0}), GivenInks({0, 0, 150, 0})}}};
    progressSeen.clear();
    spot->SetProgressCallback(RecordProgress);
    EXPECT_EQ(RowsOf(spot->CreateImageColormap(info, 0, identity, 0, 0, nullptr), 5),
              (Rows{{0, 0, 0, 0, 255}, {0, 0, 150, 0, 127}, {0, 0, 0, 0, 0}}));
    EXPECT_EQ(progressSeen, (std::vector<std::pair<std::string, int>>{{"Compute colors...", 0}}));
  }

  // Without a colourway the channels mix as RGB; a spot-named channel is white there and
  // adds its ink, another name mixes its colour. Entry 0 has both channels, 1 the blue
  // alone.
  struct Case {
    const char* name;
    bool feedsSpot;
  };
  for (const Case& c : {Case{"SPOT1", true}, Case{"Spot12", false}}) {
    SCOPED_TRACE(c.name);
    PxfImageInfo info;
    info.entryCount = 2;
    info.channels = {Named("", {255, 255, 255}, {0, 0}), Named(c.name, {200, 40, 40}, {2, 0}),
                     Named("Blue", {30, 60, 200}, {2, 2})};
    const Rows rows = RowsOf(spot->CreateImageColormap(info, -1, identity, 0, 0, nullptr), 5);
    ASSERT_EQ(rows.size(), 2u);
    const std::vector<int> both(rows[0].begin(), rows[0].begin() + 4), blue(rows[1].begin(), rows[1].begin() + 4);
    EXPECT_EQ(rows[1][4], 0);
    if (c.feedsSpot) {
      EXPECT_EQ(both, blue);
      EXPECT_EQ(rows[0][4], 255);
    } else {
      EXPECT_NE(both, blue);
      EXPECT_EQ(rows[0][4], 0);
    }
  }
}

TEST_F(LegacyImageColormap, ChannelsWithoutInkMixOnlyWithAPositiveWeightFromVersion561) {
  // A channel whose colour gives no ink, weighted 50, over a channel of cyan: up to 560 it
  // is empty and the cyan prints alone; later it covers the cyan in the mix.
  struct Case {
    std::int32_t version;
    bool mixed;
  };
  for (const Case& c : {Case{420, false}, Case{560, false}, Case{580, true}}) {
    SCOPED_TRACE(c.version);
    LegacyFolder::Options o;
    o.name = "Weighted";
    o.version = c.version;
    LegacyFolder::Write(o);
    std::unique_ptr<KLT_CLASS> mixing = OpenCalibration(o.name, 4);
    ASSERT_NE(mixing, nullptr);
    PxfImageInfo info;
    info.entryCount = 1;
    info.channels = {Coloured({0, 0, 0}, 3, {0}), Coloured({0, 0, 0}, 3, {2}, 50), Coloured({0, 0, 0}, 3, {2})};
    info.colorways = {{"Covered", {Display(255, 255, 255), GivenInks({0, 0, 0, 0}), GivenInks({0, 200, 0, 0})}}};
    const Rows rows = RowsOf(mixing->CreateImageColormap(info, 0, identity, 0, 0, nullptr), 4);
    ASSERT_EQ(rows.size(), 1u);
    if (c.mixed)
      EXPECT_NE(rows[0], (std::vector<int>{0, 200, 0, 0}));
    else
      EXPECT_EQ(rows[0], (std::vector<int>{0, 200, 0, 0}));
  }
}

TEST_F(LegacyImageColormap, LayerMixingRefusesMoreChannelsThanTheLayerLimit) {
  PxfImageInfo info;
  info.entryCount = 1;
  for (int ch = 0; ch < 26; ++ch) info.channels.push_back(Coloured({0, 0, 0}, 3, {1}));
  info.colorways = {{"Many", std::vector<ColorwayColor>(26, GivenInks({0, 100, 0, 0}))}};
  EXPECT_FALSE(opened->CreateImageColormap(info, 0, identity, 0, 0, nullptr));
  EXPECT_EQ(GetCalibrationError(), "Number of layers out of limit: 26 design channels (1 to 24 allowed).");
  // Without a colourway nothing is mixed by layers: the palette is separated.
  info.colorways.clear();
  info.palette.resize(1);
  EXPECT_TRUE(opened->CreateImageColormap(info, -1, identity, 0, 0, nullptr));
}

}  // namespace
