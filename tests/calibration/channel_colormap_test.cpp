// The colour maps that mix design channels as inks: the layered map (a row per set of
// present channels) and the spectral map (channel amounts mixed spectrally layer by
// layer), and the ink vector of each kind of colourway colour.
//
// The spectral map is checked against a Kubelka-Munk printing model: the calibration's
// spectra and its Lab separation come from the model, so a row is right when the model
// prints it in the colour of the design's channels printed together.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "calibration/colorimetry/reflectance_helpers.h"
#include "calibration/colormaps/channel_colormaps.h"
#include "calibration/store/calibration_store.h"
#include "caltools/simulation/printing_model.h"
#include "tests/support/calibration/synthetic_calibration.h"
#include "tests/support/colour_values.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using LabTriple = std::array<float, 3>;

// Black, cyan, magenta, yellow and one spot ink, printed by the model.
const std::vector<std::string> kInkNames = {"Black", "Cyan", "Magenta", "Yellow", "Spot1"};

LabTriple labOf(const Spectrum& spectrum) {
  LabTriple lab{};
  PatchSpectrumToLab(spectrum, lab[0], lab[1], lab[2]);
  return lab;
}
float deltaE(const LabTriple& x, const LabTriple& y) { return std::hypot(x[0] - y[0], x[1] - y[1], x[2] - y[2]); }

// A calibration whose inks print as the model says. Lab is separated by searching the
// cyan, magenta and yellow the model prints closest to it; RGB is written into the first
// three inks, so the layered map's RGB mixes show.
class ModelCalibration : public KLT_CLASS_V600 {
 public:
  ModelCalibration() : model_(calibration_test::InkIdsOf(kInkNames)) {
    version = 681;
    channelCount = static_cast<int>(kInkNames.size());
    processChannelCount = 4;
    spotChannelCount = 1;
    for (std::size_t c = 0; c < kInkNames.size(); ++c) channels[c].SetName(kInkNames[c]);
  }

  LabTriple Print(std::span<const std::uint8_t> inks) const { return labOf(model_.Print(inks)); }

  void InksToSpectrum(std::span<const std::uint8_t> inks, Spectrum& spectrum) override {
    spectrum = model_.Print(inks);
  }
  void RgbToInks(int red, int green, int blue, std::span<std::uint8_t> inks) override {
    std::fill(inks.begin(), inks.end(), std::uint8_t{0});
    inks[0] = static_cast<std::uint8_t>(red);
    inks[1] = static_cast<std::uint8_t>(green);
    inks[2] = static_cast<std::uint8_t>(blue);
  }
  int LabToInks(float L, float a, float b, std::span<std::uint8_t> inks) override {
    ++separations;
    const LabTriple target{L, a, b};
    std::array<std::uint8_t, 5> best{};
    float bestError = deltaE(Print(best), target);
    auto tryInks = [&](std::array<std::uint8_t, 5> candidate) {
      const float error = deltaE(Print(candidate), target);
      if (error < bestError) {
        bestError = error;
        best = candidate;
      }
    };
    for (int c = 0; c <= 255; c += 15)
      for (int m = 0; m <= 255; m += 15)
        for (int y = 0; y <= 255; y += 15)
          tryInks({0, static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(y), 0});
    for (int step = 8; step >= 1; step /= 2) {
      for (bool moved = true; moved;) {
        const auto start = best;
        for (std::size_t k = 1; k <= 3; ++k)
          for (int sign : {-1, 1}) {
            auto candidate = best;
            candidate[k] = static_cast<std::uint8_t>(std::clamp(candidate[k] + sign * step, 0, 255));
            tryInks(candidate);
          }
        moved = best != start;
      }
    }
    std::fill(inks.begin(), inks.end(), std::uint8_t{0});
    std::copy_n(best.begin(), std::min(inks.size(), best.size()), inks.begin());
    return 0;
  }

  int separations = 0;

 private:
  simulation::PrintingModel model_;
};

// A channel of 256 levels whose tint is its level.
PxfChannel channel(std::string name, std::vector<std::uint8_t> levels, int weight = 0) {
  PxfChannel c;
  c.name = std::move(name);
  c.levelCount = 256;
  std::iota(c.tint.begin(), c.tint.end(), 0);
  std::iota(c.opacity.begin(), c.opacity.end(), 0);
  c.weight = static_cast<std::int8_t>(weight);
  c.entryLevels = std::move(levels);
  return c;
}

ColorwayColor inkColour(std::array<std::uint8_t, 12> inks) {
  ColorwayColor colour;
  colour.kind = kColorKindInks;
  colour.inks = inks;
  return colour;
}
ColorwayColor kindOnly(std::uint8_t kind) {
  ColorwayColor colour;
  colour.kind = kind;
  return colour;
}

// A design of channels with one colourway colour each; entries give every channel's level.
PxfImageInfo design(std::vector<PxfChannel> channels, std::vector<ColorwayColor> colours) {
  PxfImageInfo info;
  info.imageType = kPxfTypeMultiChannel;
  info.entryCount = channels.empty() ? 0 : static_cast<int>(channels[0].entryLevels.size());
  info.channels = std::move(channels);
  info.colorways.push_back(PxfColorway{"Colourway", std::move(colours)});
  return info;
}

std::vector<int> rowOf(const ColourMap& map, std::size_t row, std::size_t width) {
  return {map->begin() + static_cast<std::ptrdiff_t>(row * width),
          map->begin() + static_cast<std::ptrdiff_t>((row + 1) * width)};
}

const ColorwayColor kPaper = inkColour({});
const ColorwayColor kTeal = inkColour({0, 180, 0, 0});
const ColorwayColor kSun = inkColour({0, 0, 0, 160});
const ColorwayColor kRose = inkColour({0, 0, 120, 0});

// ---- The spectral map against the printing model --------------------------------------------

TEST(SpectralColormap, MixesPrintAsTheChannelsTogetherWithinTwoDeltaE) {
  // Teal, sun and rose over the paper; each entry a combination of their levels.
  struct Entry {
    const char* name;
    std::uint8_t teal, sun, rose;
  };
  const Entry entries[] = {
      {"teal alone", 255, 0, 0},        {"teal and sun", 255, 255, 0},    {"teal and half the sun", 255, 128, 0},
      {"all three, unevenly", 100, 200, 150}, {"sun and rose, light", 60, 0, 0}, {"rose and sun", 0, 90, 230},
  };
  std::vector<std::uint8_t> ground, teal, sun, rose;
  for (const Entry& e : entries) {
    ground.push_back(1);
    teal.push_back(e.teal);
    sun.push_back(e.sun);
    rose.push_back(e.rose);
  }
  PxfImageInfo info = design({channel("Ground", ground), channel("Teal", teal), channel("Sun", sun), channel("Rose", rose)},
                             {kPaper, kTeal, kSun, kRose});
  ModelCalibration calibration;
  const ColourMap map = colormaps::BuildSpectralColormap(calibration, info, 0, test_support::IdentityTone());
  ASSERT_TRUE(map) << GetCalibrationError();
  ASSERT_EQ(map->size(), std::size(entries) * 5);

  for (std::size_t e = 0; e < std::size(entries); ++e) {
    SCOPED_TRACE(entries[e].name);
    // The design's channels printed together: each channel's inks at its amount.
    std::array<std::uint8_t, 5> together{};
    together[1] = static_cast<std::uint8_t>(180 * entries[e].teal / 255);
    together[2] = static_cast<std::uint8_t>(120 * entries[e].rose / 255);
    together[3] = static_cast<std::uint8_t>(160 * entries[e].sun / 255);
    std::array<std::uint8_t, 5> row{};
    std::copy_n(map->begin() + static_cast<std::ptrdiff_t>(e * 5), 5, row.begin());
    EXPECT_LT(deltaE(calibration.Print(row), calibration.Print(together)), 2.0F)
        << "row " << int(row[1]) << " " << int(row[2]) << " " << int(row[3]);
    EXPECT_EQ(row[4], 0) << "no channel feeds the spot ink";
  }
  // One separation per set of channels mixed, and the memo is gone with the map; the
  // spectra stay for later conversions of the image.
  EXPECT_LE(calibration.separations, 4);
  EXPECT_FALSE(calibration.spectrumCache.maskMemo);
  EXPECT_EQ(calibration.spectrumCache.Count(), 4);
}

// ---- Spot inks, empty channels and colour kinds ---------------------------------------------

TEST(SpectralColormap, SpotNamedChannelsFeedOnlyTheirInkByTint) {
  // Teal, a channel named like the spot ink apart from case (no weight: empty for the mix),
  // a second one, and a channel whose colour carries spot ink among its inks.
  PxfImageInfo info = design({channel("Ground", {1, 1, 1, 1, 1}), channel("Teal", {255, 255, 0, 0, 0}),
                              channel("SPOT1", {100, 0, 100, 200, 0}), channel("spot1", {0, 0, 0, 100, 0}),
                              channel("Tinted", {0, 0, 0, 0, 102})},
                             {kPaper, kTeal, kRose, kRose, inkColour({0, 0, 0, 50, 90})});
  ModelCalibration calibration;
  const ColourMap map = colormaps::BuildSpectralColormap(calibration, info, 0, test_support::IdentityTone());
  ASSERT_TRUE(map) << GetCalibrationError();
  EXPECT_THAT(rowOf(map, 0, 5), ElementsAre(0, 180, 0, 0, 100)) << "teal alone; the spot at its tint";
  EXPECT_THAT(rowOf(map, 1, 5), ElementsAre(0, 180, 0, 0, 0));
  EXPECT_THAT(rowOf(map, 2, 5), ElementsAre(0, 0, 0, 0, 100)) << "the spot channel mixes no process ink";
  EXPECT_THAT(rowOf(map, 3, 5), ElementsAre(0, 0, 0, 0, 255)) << "200 + 100 stops at 255";
  // 102 of 255: its yellow at 20, its spot share 90 x 102 / 255.
  EXPECT_THAT(rowOf(map, 4, 5), ElementsAre(0, 0, 0, 20, 36));
  EXPECT_EQ(calibration.separations, 0) << "no entry mixes two channels";
}

TEST(SpectralColormap, ColoursWithoutInkStayOutAndMeasuredColoursPrint) {
  ColorwayColor measured = kindOnly(kColorKindSpectrum);
  ModelCalibration reference;
  Spectrum sun{};
  reference.InksToSpectrum(std::vector<std::uint8_t>{0, 0, 0, 160, 0}, sun);
  measured.spectra = {std::array<float, 16>{}, sun};  // the last reading counts
  PxfImageInfo info =
      design({channel("Ground", {1, 1, 1}), channel("Teal", {255, 255, 0}), channel("None", {255, 0, 0}),
              channel("Measured", {0, 255, 255})},
             {kPaper, kTeal, kindOnly(kColorKindNone), measured});
  ModelCalibration calibration;
  const ColourMap map = colormaps::BuildSpectralColormap(calibration, info, 0, test_support::IdentityTone());
  ASSERT_TRUE(map) << GetCalibrationError();
  EXPECT_THAT(rowOf(map, 0, 5), ElementsAre(0, 180, 0, 0, 0)) << "a colour of no kind adds nothing";
  const std::vector<int> alone = rowOf(map, 2, 5);
  EXPECT_NEAR(alone[3], 160, 3) << "a measured colour alone prints its separation";
  const std::vector<int> both = rowOf(map, 1, 5);
  EXPECT_LT(deltaE(calibration.Print(std::vector<std::uint8_t>(both.begin(), both.end())),
                   calibration.Print(std::vector<std::uint8_t>{0, 180, 0, 160, 0})),
            2.0F);
}

TEST(SpectralColormap, ReportsProgressEveryThousandEntries) {
  static std::vector<std::pair<std::string, int>> reports;
  reports.clear();
  std::vector<std::uint8_t> levels(2500, 255);
  PxfImageInfo info = design({channel("Ground", std::vector<std::uint8_t>(2500, 1)), channel("Teal", levels)},
                             {kPaper, kTeal});
  ModelCalibration calibration;
  calibration.SetProgressCallback(
      [](std::string_view text, int percent) { reports.emplace_back(std::string(text), percent); });
  ASSERT_TRUE(colormaps::BuildSpectralColormap(calibration, info, 0, test_support::IdentityTone()));
  EXPECT_THAT(reports, ElementsAre(std::pair<std::string, int>{"Compute colors...", 0},
                                   std::pair<std::string, int>{"Compute colors...", 40},
                                   std::pair<std::string, int>{"Compute colors...", 80}));
}

TEST(ChannelColormaps, DesignsTheBuildersCannotMixAreRefused) {
  struct Case {
    const char* name;
    int channels;
    int colours;
    bool group;
    const char* why;
  };
  const Case cases[] = {
      {"more channels than the limit", colormaps::kMaxMixedChannels + 1, colormaps::kMaxMixedChannels + 1, false,
       "Number of layers out of limit: 25 design channels"},
      {"no channels", 0, 1, false, "Number of layers out of limit: 0 design channels"},
      {"a colour per group, not per channel", 3, 1, true, "holds 1 colours for 3 channels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<PxfChannel> channels(static_cast<std::size_t>(c.channels), channel("C", {1}));
    PxfImageInfo info = design(channels, std::vector<ColorwayColor>(static_cast<std::size_t>(c.colours), kTeal));
    info.entryCount = 1;
    if (c.group) info.groups = {{200, 200, 200, {0}}};
    ModelCalibration calibration;
    ClearCalibrationError();
    EXPECT_FALSE(colormaps::BuildSpectralColormap(calibration, info, 0, test_support::IdentityTone()));
    EXPECT_THAT(GetCalibrationError(), HasSubstr(c.why));
    ClearCalibrationError();
    EXPECT_FALSE(colormaps::BuildLayerColormap(calibration, info, 0, test_support::IdentityTone()));
    EXPECT_THAT(GetCalibrationError(), HasSubstr(c.why));
  }
  ClearCalibrationError();
}

// ---- The layered map --------------------------------------------------------------------------

TEST(LayerColormap, ARowPerSetOfPresentChannels) {
  // Four channels: the ground, two coloured layers and a measured one.
  PxfImageInfo info = design({channel("Ground", {}), channel("One", {}), channel("Two", {}), channel("Three", {})},
                             {inkColour({}), inkColour({0, 200, 0, 0}), inkColour({0, 0, 0, 100}), kTeal});
  info.entryCount = 0;
  for (PxfChannel& c : info.channels) c.levelCount = 2;
  info.channels[0].tint[1] = info.channels[1].tint[1] = info.channels[2].tint[1] = info.channels[3].tint[1] = 255;
  // The RGB of the records: a light ground, a grey and a yellow layer.
  auto& colours = info.colorways[0].colors;
  colours[0].red = 250, colours[0].green = 250, colours[0].blue = 250;
  colours[1].red = 128, colours[1].green = 128, colours[1].blue = 128;
  colours[2].red = 255, colours[2].green = 255, colours[2].blue = 0;
  colours[3].red = 0, colours[3].green = 200, colours[3].blue = 200;

  ModelCalibration calibration;
  const ColourMap map = colormaps::BuildLayerColormap(calibration, info, 0, test_support::IdentityTone());
  ASSERT_TRUE(map) << GetCalibrationError();
  ASSERT_EQ(map->size(), 8U * 5U);
  EXPECT_THAT(rowOf(map, 0, 5), ElementsAre(0, 0, 0, 0, 0));
  EXPECT_THAT(rowOf(map, 4, 5), ElementsAre(0, 200, 0, 0, 0)) << "binary 100: channel 1 alone, its own inks";
  EXPECT_THAT(rowOf(map, 2, 5), ElementsAre(0, 0, 0, 100, 0)) << "binary 010: channel 2";
  EXPECT_THAT(rowOf(map, 1, 5), ElementsAre(0, 180, 0, 0, 0)) << "binary 001: channel 3";
  // Channels 1 and 2: 250 x 128 >> 8 = 125, then x 255 >> 8 = 124 and x 0.
  EXPECT_THAT(rowOf(map, 6, 5), ElementsAre(124, 124, 0, 0, 0));
  // All three: 125 x 200 >> 8 = 97 ... through each layer's colour.
  EXPECT_THAT(rowOf(map, 7, 5), ElementsAre(0, 96, 0, 0, 0));
  // The spectra stay in the cache: channel 1's is the model's print of its inks.
  ASSERT_EQ(calibration.spectrumCache.Count(), 4);
  Spectrum one{};
  calibration.InksToSpectrum(std::vector<std::uint8_t>{0, 200, 0, 0, 0}, one);
  for (std::size_t i = 0; i < one.size(); ++i)
    EXPECT_NEAR(calibration.spectrumCache.tables.Level(1, 255)[i], one[i], 1e-3F);
}

TEST(LayerColormap, WithoutAColourwayTheChannelsOwnColours) {
  PxfImageInfo info = design({channel("Ground", {}), channel("Red", {})}, {});
  info.colorways.clear();
  info.channels[1].red = 200;
  info.channels[1].green = 10;
  info.channels[1].blue = 20;
  info.channels[1].tint[255] = 255;
  ModelCalibration calibration;
  const ColourMap map = colormaps::BuildLayerColormap(calibration, info, -1, test_support::IdentityTone());
  ASSERT_TRUE(map) << GetCalibrationError();
  // Channel 1 alone: its own RGB through the (echoing) separation.
  EXPECT_THAT(rowOf(map, 1, 5), ElementsAre(200, 10, 20, 0, 0));
}

// ---- Colourway colours to inks ------------------------------------------------------------------

TEST(ChannelColormaps, ColorwayColourToInksByKind) {
  std::array<std::uint8_t, 256> darker{};
  for (int v = 0; v < 256; ++v) darker[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(v / 2);
  ColorwayColor display = kindOnly(kColorKindRgb);
  display.red = 100, display.green = 50, display.blue = 10;
  ColorwayColor own = kindOnly(kColorKindOwnRgb);
  own.red = 1;
  own.ownRgb = {100, 50, 10};
  ModelCalibration calibration;
  Spectrum teal{};
  calibration.InksToSpectrum(std::vector<std::uint8_t>{0, 180, 0, 0, 0}, teal);
  ColorwayColor measured = kindOnly(kColorKindSpectrum);
  measured.spectra = {teal, Spectrum{}};  // the first reading counts here
  ColorwayColor lab = kindOnly(kColorKindLab);
  const LabTriple sunLab = calibration.Print(std::vector<std::uint8_t>{0, 0, 0, 160, 0});
  lab.lab = {sunLab[0], sunLab[1], sunLab[2]};

  struct Case {
    const char* name;
    ColorwayColor colour;
    std::vector<int> inks;
    int tolerance;
  };
  const Case cases[] = {
      {"display RGB through the tone table", display, {50, 25, 5, 0, 0}, 0},
      {"its own RGB without it", own, {100, 50, 10, 0, 0}, 0},
      {"Lab", lab, {0, 0, 0, 160, 0}, 3},
      {"the first measured spectrum", measured, {0, 180, 0, 0, 0}, 3},
      {"ink values", inkColour({1, 2, 3, 4, 5, 6}), {1, 2, 3, 4, 5}, 0},
      {"no colour", kindOnly(kColorKindNone), {0, 0, 0, 0, 0}, 0},
      {"a spectrum kind without spectra", kindOnly(kColorKindSpectrum), {0, 0, 0, 0, 0}, 0},
      {"an unknown kind", kindOnly(9), {0, 0, 0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<std::uint8_t, 6> inks = {7, 7, 7, 7, 7, 7};
    colormaps::ColorwayColorToInks(calibration, c.colour, darker, inks);
    for (std::size_t k = 0; k < c.inks.size(); ++k) EXPECT_NEAR(inks[k], c.inks[k], c.tolerance) << "ink " << k;
    EXPECT_EQ(inks[5], 7) << "beyond the calibration's channels nothing is written";
  }
}

}  // namespace
