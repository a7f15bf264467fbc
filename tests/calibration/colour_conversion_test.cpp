// Colour into ink and back: the hue separation with its extra black, ink limit and cache,
// the hue map it reads, the transparent-ink rule, the Lab and version-700 paths through
// the gamut, the inverse separation and the profile conversions.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>

#include "calibration/factory/calibration_factory.h"
#include "calibration/object/gamut_link.h"
#include "calibration/object/klt_variants.h"
#include "tests/support/calibration/calibration_fixture.h"
#include "tests/support/calibration/gamut_link_stand_in.h"

namespace {

using ::testing::ElementsAreArray;

// A calibration of hand-set channels: black, then hue channels of these ink hues.
template <class Calibration = KLT_CLASS_V600>
std::unique_ptr<Calibration> hueCalibration(const std::vector<std::int32_t>& groups) {
  // The separation tests build calibrations by hand here. Every channel gets a hue group, the
  // calibration is marked loaded, and BuildHueMap runs last, after the groups and counts it
  // depends on are set; tests that change a count afterwards call it again.
  auto calibration = std::make_unique<Calibration>();
  calibration->version = 681;
  // Both counts start equal, so every channel counts as a process channel until a test narrows
  // processChannelCount, as the white-ink and transparent-ink setups do.
  calibration->channelCount = calibration->processChannelCount = static_cast<int>(groups.size());
  for (std::size_t c = 0; c < groups.size(); ++c) calibration->channels[c].group = groups[c];
  calibration->loaded = true;
  calibration->BuildHueMap();
  return calibration;
}

// Black, red, yellow, cyan, magenta.
const std::vector<std::int32_t> kFiveInks = {-1, 30, 90, 210, 330};

// The calibration type is a parameter so the version-specific classes (V630, V700 and so on) get
// the same five-ink layout.
template <class Calibration = KLT_CLASS_V600>
std::unique_ptr<Calibration> fiveInks() {
  return hueCalibration<Calibration>(kFiveInks);
}

// Extra black below max(R, G, B) = 40: the darkest row gives each channel its full
// density, the row of max 20 half of it.
std::unique_ptr<KLT_CLASS_V600> withExtraBlack(bool manual) {
  // The tests index the table as 255 minus max(R, G, B): black (max 0) reads row 255 and grey 20
  // reads row 235, which is also the black level 235 the grey cases expect.
  auto calibration = fiveInks();
  calibration->parms.extraBlackLevels = 40;
  calibration->ExtraBlackTable[255] = {50, 60, 70, 80};
  calibration->ExtraBlackTable[235] = {25, 30, 35, 40};
  // With the manual flag, extra black is added even when SeparateRgb gets flags 0, and to non-grey
  // colours such as dark red (20, 0, 0); without it, only greys get it.
  calibration->manualExtraBlack = manual;
  return calibration;
}

// The limit is stored as given. The cases use 100, which turns red 255 at (128, 0, 0) into 193.
// The cache test uses 0, which leaves red at 255.
std::unique_ptr<KLT_CLASS_V600> withInkLimit(int percent) {
  auto calibration = fiveInks();
  calibration->parms.rgbInkLimit = percent;
  return calibration;
}

// Copies the leading n bytes into ints so ElementsAreArray compares numbers rather than
// characters; n must not exceed the span's size.
std::vector<int> firstInks(std::span<const std::uint8_t> inks, std::size_t n) {
  return {inks.begin(), inks.begin() + static_cast<std::ptrdiff_t>(n)};
}

// A gamut engine for the Lab paths: Lab to a fixed device colour, and Lab to channel
// levels that show the Lab they came from (L, 128 + a, 128 + b).
class FakeGamutLink : public GamutLinkStandIn {
 public:
  // Ignores the Lab values and always answers with the configurable device colour, returning
  // `outside` so tests can choose what LabToInks and SpectrumToInks report.
  int GamutLabToDevice(int, float, float, float, int& R, int& G, int& B) noexcept override {
    R = device[0];
    G = device[1];
    B = device[2];
    return outside;
  }
  // Echoes R, G, B as L, a, b and always returns 1.
  int GamutDeviceToLab(int, int R, int G, int B, float& L, float& a, float& b) noexcept override {
    L = static_cast<float>(R);
    a = static_cast<float>(G);
    b = static_cast<float>(B);
    return 1;
  }
  // Writes every level it is given, the eighth 77 so that a vector of eight or more shows
  // where the gamut's levels end.
  int GamutLabToChannels(int, float L, float a, float b, std::span<std::uint8_t> levels) noexcept override {
    // Example: Lab (60, 10, -20) becomes levels 60, 138, 108, then four zeros and 77.
    const std::array<long, 8> found = {std::lround(L), 128 + std::lround(a), 128 + std::lround(b), 0, 0, 0, 0, 77};
    // Stops at the shorter of the caller's span and the eight levels, so no level is written past
    // the span.
    for (std::size_t c = 0; c < levels.size() && c < found.size(); ++c) levels[c] = static_cast<std::uint8_t>(found[c]);
    return 0;
  }
  int GamutChannelsToLab(int, std::span<const std::uint8_t> levels, float& L, float& a, float& b) noexcept override {
    // Returns 0 only when a fourth level exists and is nonzero; otherwise it returns 1 and always
    // gives Lab (50, 0, 0). The InksToLab test expects 0 for the first vector and 1 for the vector
    // with channel 3 set.
    if (levels.size() > 3 && levels[3] != 0) return 0;
    L = 50;
    a = b = 0;
    return 1;
  }

  // The default grey 20 separates to black 235, the level the Lab extra-black test expects. The
  // default `outside` of 1 is what LabToInks is expected to return there.
  std::array<int, 3> device = {20, 20, 20};
  int outside = 1;
};

class ColourConversion : public ::testing::Test {
 protected:
  // The fake is installed globally for each test and cleared afterwards, because link_ is
  // destroyed with the fixture and a later test must not reach it.
  void SetUp() override { SetGamutLink(&link_); }
  void TearDown() override { SetGamutLink(nullptr); }

  FakeGamutLink link_;
};

// Only the version field is switched to 700. The state decides the path: the cases expect all-zero
// inks at state 3, and output from the gamut at states 4 and 5.
template <class Calibration>
std::unique_ptr<KLT_CLASS_V600> version700(int state) {
  auto calibration = fiveInks<Calibration>();
  calibration->version = 700;
  calibration->parms.state = state;
  // With this paper XYZ, white (255, 255, 255) is expected to come back from the fake's channel
  // levels as 100, 128, 128: the paper's Lab L 100, a 0, b 0.
  calibration->paperXYZ = {94.81F, 100.0F, 107.33F};
  return calibration;
}

TEST_F(ColourConversion, RgbToInkVectors) {
  struct Case {
    const char* name;
    std::function<std::unique_ptr<KLT_CLASS_V600>()> setUp;
    std::array<int, 3> rgb;
    std::optional<std::int32_t> flags;  // SeparateRgb with these flags; none: RgbToInks
    std::vector<int> inks;              // K, R, Y, C, M
  };
  // Each case builds a fresh calibration, so the colour cache of one case never serves another.
  auto plain = [] { return fiveInks(); };
  auto extraBlack = [] { return withExtraBlack(false); };
  auto manualExtraBlack = [] { return withExtraBlack(true); };
  auto inkLimit = [] { return withInkLimit(100); };
  // The colour is cached before the limit is set. The case expects the unlimited red 255, so the
  // cache is keyed on the colour and not on later parameter changes.
  auto staleCache = [] {
    auto calibration = fiveInks();
    std::array<std::uint8_t, 5> inks{};
    calibration->RgbToInks(128, 0, 0, inks);
    calibration->parms.rgbInkLimit = 100;
    return calibration;
  };
  // Worked values from these cases: grey 20 gives black 255 - 20 = 235; orange (255, 128, 0)
  // splits into red 254 and yellow 255; the ink limit of 100 turns (128, 0, 0) into black 127 and
  // red 193.
  const Case cases[] = {
      {"black", plain, {0, 0, 0}, {}, {255, 0, 0, 0, 0}},
      {"black with extra black", extraBlack, {0, 0, 0}, {}, {255, 50, 60, 70, 80}},
      {"white", extraBlack, {255, 255, 255}, {}, {0, 0, 0, 0, 0}},
      {"grey", plain, {20, 20, 20}, {}, {235, 0, 0, 0, 0}},
      {"grey with extra black", extraBlack, {20, 20, 20}, {}, {235, 25, 30, 35, 40}},
      {"grey, extra black not asked for", extraBlack, {20, 20, 20}, 0, {235, 0, 0, 0, 0}},
      {"grey above the extra-black levels", extraBlack, {40, 40, 40}, {}, {215, 0, 0, 0, 0}},
      {"grey with manual extra black, no flags", manualExtraBlack, {20, 20, 20}, 0, {235, 25, 30, 35, 40}},
      {"dark red with manual extra black", manualExtraBlack, {20, 0, 0}, {}, {235, 255, 30, 35, 40}},
      {"dark red, extra black only for greys", extraBlack, {20, 0, 0}, {}, {235, 255, 0, 0, 0}},
      {"red on its own channel", plain, {255, 0, 0}, {}, {0, 255, 0, 0, 0}},
      {"yellow on its own channel", plain, {255, 255, 0}, {}, {0, 0, 255, 0, 0}},
      {"orange between red and yellow", plain, {255, 128, 0}, {}, {0, 254, 255, 0, 0}},
      {"ink limit", inkLimit, {128, 0, 0}, {}, {127, 193, 0, 0, 0}},
      {"ink limit not asked for", inkLimit, {128, 0, 0}, 0, {127, 255, 0, 0, 0}},
      {"ink limit changed after the colour was cached", staleCache, {128, 0, 0}, {}, {127, 255, 0, 0, 0}},
      {"version 700 below step 4", [] { return version700<KLT_CLASS_V700>(3); }, {10, 20, 30}, {}, {0, 0, 0, 0, 0}},
      {"version 700 white is the paper",
       [] { return version700<KLT_CLASS_V700>(4); },
       {255, 255, 255},
       {},
       {100, 128, 128, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<KLT_CLASS_V600> calibration = c.setUp();
    // The vector has eight bytes for a five-channel calibration, and the 0xEE fill shows any write
    // past the channels.
    std::array<std::uint8_t, 8> inks;
    inks.fill(0xEE);
    // SeparateRgb takes 0 as its first argument. The flags-0 cases expect no automatic extra black
    // and no ink limit; manual extra black still applies.
    if (c.flags)
      calibration->SeparateRgb(0, c.rgb[0], c.rgb[1], c.rgb[2], inks, *c.flags);
    else
      calibration->RgbToInks(c.rgb[0], c.rgb[1], c.rgb[2], inks);
    EXPECT_THAT(firstInks(inks, 5), ElementsAreArray(c.inks));
    // Nothing is written beyond the calibration's channels.
    EXPECT_THAT(firstInks(std::span(inks).subspan(5), 3), ElementsAreArray({0xEE, 0xEE, 0xEE}));
  }
}

// The limit of 0 leaves red at 255 in the first cache's entry for (128, 0, 0), before the limit is
// raised to 100.
TEST_F(ColourConversion, EachCacheKeepsItsOwnColour) {
  auto calibration = withInkLimit(0);
  std::array<std::uint8_t, 5> inks{};
  calibration->RgbToInks(128, 0, 0, inks);
  calibration->parms.rgbInkLimit = 100;
  // The second cache has not seen the colour; another colour refreshes the first.
  calibration->RgbToInksB(128, 0, 0, inks);
  // RgbToInksB keeps a separate cache, so it computes the colour afresh under the new limit.
  EXPECT_EQ(inks[1], 193);
  // Converting a different colour replaces the first cache's entry, so the repeated (128, 0, 0) is
  // computed again with the limit.
  calibration->RgbToInks(0, 0, 0, inks);
  calibration->RgbToInks(128, 0, 0, inks);
  EXPECT_EQ(inks[1], 193);
}

TEST_F(ColourConversion, TheWhiteInkRuleRunsOnEveryNewColour) {
  // Group 400 sits outside the hue circle. Narrowing processChannelCount to 2 leaves channel 2 out
  // of the separation, so the map is rebuilt before channel 2 is named the white channel.
  auto calibration = hueCalibration({-1, 210, 400});
  calibration->processChannelCount = 2;
  calibration->BuildHueMap();
  calibration->whiteChannels[0] = 2;
  calibration->whiteChannelCount = 1;
  calibration->whiteMode = 5;
  std::array<std::uint8_t, 3> inks{};
  calibration->RgbToInks(0, 255, 255, inks);
  EXPECT_THAT(inks, ElementsAreArray({0, 255, 255}));
  // A second, different colour must get a new white-ink value (100 here, after 255 for cyan)
  // rather than the one from the first call.
  calibration->RgbToInks(100, 100, 100, inks);
  EXPECT_THAT(inks, ElementsAreArray({155, 0, 100}));
}

// Calibrations with few or no hue channels or a hue map not built yet, and a caller's
// vector shorter than the calibration: the separation stays inside the vector.
TEST_F(ColourConversion, SeparationStaysInsideTheVector) {
  struct Case {
    const char* name;
    std::function<std::unique_ptr<KLT_CLASS_V600>()> setUp;
    std::array<int, 3> rgb;
    std::size_t vector;
    std::vector<int> inks;
  };
  // Fills every hue map position with one channel: 0, the black channel, as if the map were never
  // built, or 9, beyond the five channels. The expected inks show red is then printed nowhere and
  // only black 127 is written.
  auto fiveWithoutMap = [](std::uint8_t channel) {
    return [=] {
      auto calibration = fiveInks();
      calibration->HueChannelMap.fill(channel);
      calibration->parms.rgbInkLimit = 100;
      return calibration;
    };
  };
  // Worked values from these cases: with black only, pure red gives black 0 and nothing else; two
  // channels at 90 and 330 both print 255 for red; orange in a two-byte vector keeps black 0 and
  // red 254 and drops yellow's 255.
  const Case cases[] = {
      {"black only", [] { return hueCalibration({-1}); }, {255, 0, 0}, 1, {0}},
      // A single hue channel is both channels of the pair: it prints the larger amount.
      {"one hue channel at its own hue",
       [] {
         return hueCalibration({-1, 210});
       },
       {0, 255, 255},
       2,
       {0, 255}},
      {"one hue channel at another hue",
       [] {
         return hueCalibration({-1, 210});
       },
       {255, 0, 0},
       2,
       {0, 255}},
      {"two hue channels",
       [] {
         return hueCalibration({-1, 90, 330});
       },
       {255, 0, 0},
       3,
       {0, 255, 255}},
      {"hue map not built", fiveWithoutMap(0), {128, 0, 0}, 5, {127, 0, 0, 0, 0}},
      {"hue map naming channels the calibration lacks", fiveWithoutMap(9), {128, 0, 0}, 5, {127, 0, 0, 0, 0}},
      {"short vector", [] { return fiveInks(); }, {255, 128, 0}, 2, {0, 254}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto calibration = c.setUp();
    std::array<std::uint8_t, 8> inks;
    inks.fill(0xEE);
    // The calibration sees only the first c.vector bytes, and the byte right after them must keep
    // 0xEE. Every vector size is below eight, so inks[c.vector] is in range.
    calibration->RgbToInks(c.rgb[0], c.rgb[1], c.rgb[2], std::span(inks).first(c.vector));
    EXPECT_THAT(firstInks(inks, c.vector), ElementsAreArray(c.inks));
    EXPECT_EQ(inks[c.vector], 0xEE);
  }
}

// ---- The hue map ---------------------------------------------------------------------------

struct HueCase {
  const char* name;
  std::array<int, 3> rgb;
  std::vector<int> inks;
};

// Flags 0 keep extra black and the ink limit out. Only the leading bytes a case names are
// compared, so the 16-byte vector fits every calibration here.
void expectSeparations(KLT_CLASS_V600& calibration, std::span<const HueCase> cases) {
  for (const HueCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<std::uint8_t, 16> inks{};
    calibration.SeparateRgb(0, c.rgb[0], c.rgb[1], c.rgb[2], inks, 0);
    EXPECT_THAT(firstInks(inks, c.inks.size()), ElementsAreArray(c.inks));
  }
}

// Every position belongs to a hue channel and prints at full strength on one side.
void expectCompleteMap(const KLT_CLASS_V600& calibration, int hueChannels) {
  // ASSERT here returns from this helper at the first bad position, not from the calling test, so
  // the caller's own expectations still run.
  for (std::size_t p = 0; p < kHueMapPositions; ++p) {
    SCOPED_TRACE("position " + std::to_string(p));
    // Position values from 1 up to the hue count mean no position ever maps to the black channel
    // 0.
    ASSERT_GE(calibration.HueChannelMap[p], 1);
    ASSERT_LE(calibration.HueChannelMap[p], hueChannels);
    ASSERT_EQ(std::max(calibration.HueRampTable[p][0], calibration.HueRampTable[p][1]), 255);
  }
}

TEST(HueMap, ThreeHueChannels) {
  auto calibration = hueCalibration({-1, 90, 210, 330});  // K, Y, C, M
  expectCompleteMap(*calibration, 3);
  using Ramp = std::array<std::uint8_t, 2>;
  // Own hue alone; both at full strength at the midpoint; the falling half ends one step
  // short of the next own hue; magenta pairs with yellow across 0.
  EXPECT_EQ(calibration->HueChannelMap[900], 1);
  // The expected values show the layout: positions run ten per degree, and each position names the
  // channel whose own hue starts its segment. Ramp entry 0 is that channel's amount and entry 1
  // the next channel's, so positions 900 to 2099 belong to yellow paired with cyan.
  EXPECT_EQ(calibration->HueRampTable[900], (Ramp{255, 0}));
  EXPECT_EQ(calibration->HueRampTable[1499], (Ramp{255, 255}));
  EXPECT_EQ(calibration->HueRampTable[1500], (Ramp{255, 255}));
  EXPECT_EQ(calibration->HueRampTable[2099], (Ramp{0, 255}));
  EXPECT_EQ(calibration->HueChannelMap[2100], 2);
  // Positions 0 to 899 map to magenta, whose segment runs from 330 degrees through 0 up to yellow
  // at 90.
  EXPECT_EQ(calibration->HueChannelMap[0], 3);
  EXPECT_EQ(calibration->HueChannelMap[899], 3);

  // Red lies in magenta's segment towards yellow, so it prints both at 255. Half cyan (128, 255,
  // 255) prints cyan 255 - 128 = 127.
  const HueCase cases[] = {
      {"red", {255, 0, 0}, {0, 255, 0, 255}},         {"yellow", {255, 255, 0}, {0, 255, 0, 0}},
      {"green", {0, 255, 0}, {0, 255, 255, 0}},       {"cyan", {0, 255, 255}, {0, 0, 255, 0}},
      {"blue", {0, 0, 255}, {0, 0, 255, 255}},        {"magenta", {255, 0, 255}, {0, 0, 0, 255}},
      {"half cyan", {128, 255, 255}, {0, 0, 127, 0}},
  };
  expectSeparations(*calibration, cases);
}

TEST(HueMap, SixHueChannels) {
  auto calibration = hueCalibration({-1, 30, 90, 150, 210, 270, 330});  // K, R, Y, G, C, B, M
  expectCompleteMap(*calibration, 6);
  // With six hues, each primary lands on its own channel alone, and crimson (255, 0, 128) falls in
  // magenta's segment that crosses 0 to red.
  const HueCase cases[] = {
      {"red", {255, 0, 0}, {0, 255, 0, 0, 0, 0, 0}},
      {"yellow", {255, 255, 0}, {0, 0, 255, 0, 0, 0, 0}},
      {"green", {0, 255, 0}, {0, 0, 0, 255, 0, 0, 0}},
      {"cyan", {0, 255, 255}, {0, 0, 0, 0, 255, 0, 0}},
      {"blue", {0, 0, 255}, {0, 0, 0, 0, 0, 255, 0}},
      {"magenta", {255, 0, 255}, {0, 0, 0, 0, 0, 0, 255}},
      {"crimson, magenta with red across 0", {255, 0, 128}, {0, 255, 0, 0, 0, 0, 255}},
  };
  expectSeparations(*calibration, cases);
}

// ---- The transparent-ink rule ----------------------------------------------------------------

// Black, cyan and magenta with constant coverage (10.4 %, 40.4 % and 20.4 %: 26, 103 and
// 52 of 255, 181.56 before truncation), the transparent ink on channel 3 and one link
// from cyan.
template <class Calibration>
std::unique_ptr<KLT_CLASS_V600> transparentCalibration(int version, int mode, int limit) {
  // Group 700 sits outside the hue circle, and processChannelCount 3 keeps channel 3 out of the
  // separation, leaving it for the transparent ink.
  auto calibration = hueCalibration<Calibration>({-1, 210, 330, 700});
  calibration->version = version;
  calibration->processChannelCount = 3;
  calibration->BuildHueMap();
  calibration->transparentChannelCount = 1;
  const std::array<float, 3> coverage = {10.4F, 40.4F, 20.4F};
  for (std::size_t c = 0; c < 3; ++c) {
    calibration->channels[c].curve.fill(coverage[c]);
    // Level 0 keeps zero coverage while every other level has the constant one. Any nonzero level
    // therefore stands for the same coverage, for example 40.4 % of 255 = 103.02, truncated to 103
    // for cyan.
    calibration->channels[c].curve[0] = 0;
  }
  TransparentRule& rule = calibration->transparent;
  rule.mixingMode = static_cast<std::uint8_t>(mode);
  rule.transparentChannel = 3;
  rule.inkLimit = limit;
  // The second link names channel 12. The mode-0 result of 204 rather than 255 shows that this
  // link adds nothing.
  rule.linkCount = 2;
  rule.links[0].channel = 1;
  // 256 values (version 630) falling from 255 by half a step; above 630 eight points,
  // the rest never read.
  for (std::size_t i = 0; i < 256; ++i) rule.links[0].curve[i] = static_cast<std::uint8_t>(255 - i / 2);
  if (version > 630) {
    const std::array<std::uint8_t, 8> points = {0, 60, 120, 180, 240, 250, 255, 255};
    std::copy(points.begin(), points.end(), rule.links[0].curve.begin());
  }
  rule.links[1].channel = 12;  // a channel the calibration does not have
  rule.links[1].curve.fill(255);
  return calibration;
}

TEST(TransparentRule, ModesInBothForms) {
  struct Case {
    const char* name;
    std::function<std::unique_ptr<KLT_CLASS_V600>()> setUp;
    std::vector<int> inks;  // K 100, C 200, M 50, T 0 before
  };
  auto v630 = [](int mode, int limit = 400) {
    return [=] { return transparentCalibration<KLT_CLASS_V630>(630, mode, limit); };
  };
  auto v640 = [](int mode) { return [=] { return transparentCalibration<KLT_CLASS_V640>(640, mode, 400); }; };
  auto v650 = [](int mode) { return [=] { return transparentCalibration<KLT_CLASS_V650>(650, mode, 400); }; };
  // How the expected values follow from 181 (version 630) or 181.56 (650): mode 1 is 204 - (26 +
  // 52) = 126, and 170 - 78 = 92 at 650. Mode 2 is 255 - 181 = 74. Mode 3 is 204 - 181 = 23, and
  // at 650 170 - 181.56 falls below zero, giving 0. Mode 4 is 400 - 181 = 219, and 400 - 181.56 =
  // 218.44 gives 218.
  const Case cases[] = {
      // The link curve at cyan's coverage 103: 204 from 256 values, 170 between the eight
      // points of versions above 630.
      {"630, mode 0: the linked ink raises the transparent ink", v630(0), {100, 200, 50, 204}},
      {"630, mode 0 over the limit: scaled first", v630(0, 175), {50, 100, 25, 204}},
      {"630, mode 1: less the other inks' coverage", v630(1), {100, 200, 50, 126}},
      {"630, mode 2: capped at the paper left free", v630(2), {100, 200, 50, 74}},
      {"630, mode 3: linked above covered", v630(3), {100, 200, 50, 23}},
      {"630, mode 4: the limit left over", v630(4), {100, 200, 50, 219}},
      {"630, mode 5: nothing", v630(5), {100, 200, 50, 0}},
      {"640, mode 0: eight link points", v640(0), {100, 200, 50, 170}},
      {"650, mode 0", v650(0), {100, 200, 50, 170}},
      {"650, mode 1", v650(1), {100, 200, 50, 92}},
      {"650, mode 2", v650(2), {100, 200, 50, 74}},
      {"650, mode 3: linked below covered", v650(3), {100, 200, 50, 0}},
      {"650, mode 4: coverage summed before truncation", v650(4), {100, 200, 50, 218}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto calibration = c.setUp();
    // The levels only need to be nonzero, since every nonzero level has the same coverage.
    std::array<std::uint8_t, 4> inks = {100, 200, 50, 0};
    calibration->ApplyTransparentRule(inks);
    EXPECT_THAT(inks, ElementsAreArray(c.inks));
  }
}

TEST(TransparentRule, VersionsBefore630AndBadTransparentChannels) {
  // Version 620 is expected to leave the vector untouched even though the rule is fully set up.
  auto older = transparentCalibration<KLT_CLASS_V620>(620, 0, 400);
  std::array<std::uint8_t, 4> inks = {100, 200, 50, 0};
  older->ApplyTransparentRule(inks);
  EXPECT_THAT(inks, ElementsAreArray({100, 200, 50, 0}));

  auto outside = transparentCalibration<KLT_CLASS_V630>(630, 0, 400);
  // Channel 9 lies outside the four-channel vector and calibration, and the vector from the
  // previous call is expected to stay as it was.
  outside->transparent.transparentChannel = 9;
  outside->ApplyTransparentRule(inks);
  EXPECT_THAT(inks, ElementsAreArray({100, 200, 50, 0}));
}

TEST(TransparentRule, RgbToInksAppliesItFromVersion630) {
  auto calibration = transparentCalibration<KLT_CLASS_V630>(630, 4, 300);
  std::array<std::uint8_t, 4> inks{};
  // Mode 4 with limit 300 gives 300 - 103 = 197 on the transparent channel.
  calibration->RgbToInks(0, 255, 255, inks);  // cyan: coverage 103
  EXPECT_THAT(inks, ElementsAreArray({0, 255, 0, 300 - 103}));
  // The second entry point is expected to leave the transparent channel at 0.
  calibration->RgbToInksB(0, 255, 255, inks);
  EXPECT_THAT(inks, ElementsAreArray({0, 255, 0, 0}));
}

// ---- Lab, spectra and the way back -----------------------------------------------------------

TEST_F(ColourConversion, LabColoursGetExtraBlackOnlyWhenSetByHand) {
  std::array<std::uint8_t, 5> inks{};
  // LabToInks goes through the fake's device grey 20, so it returns the fake's `outside` value of
  // 1. Automatic extra black leaves the colour alone; only manual extra black adds row 235.
  EXPECT_EQ(withExtraBlack(false)->LabToInks(20, 0, 0, inks), 1);
  EXPECT_THAT(inks, ElementsAreArray({235, 0, 0, 0, 0}));
  EXPECT_EQ(withExtraBlack(true)->LabToInks(20, 0, 0, inks), 1);
  EXPECT_THAT(inks, ElementsAreArray({235, 25, 30, 35, 40}));

  Spectrum grey;
  grey.fill(50.0F);
  // With `outside` at 0, SpectrumToInks returns 0 and still reaches grey black 235.
  link_.outside = 0;
  EXPECT_EQ(withExtraBlack(false)->SpectrumToInks(grey, inks), 0);
  EXPECT_THAT(inks, ElementsAreArray({235, 0, 0, 0, 0}));
}

TEST_F(ColourConversion, Version650LabColoursGetTheTransparentRule) {
  // The fake's device colour is cyan, so the separation yields cyan 255 before the rule runs.
  auto calibration = transparentCalibration<KLT_CLASS_V650>(650, 4, 300);
  link_.device = {0, 255, 255};
  std::array<std::uint8_t, 4> inks{};
  calibration->LabToInks(50, -30, -30, inks);
  // Cyan's coverage 103.02 is not truncated before it is taken from the limit.
  EXPECT_THAT(inks, ElementsAreArray({0, 255, 0, 196}));
}

// At state 5 the Lab goes through the channel gamut: (60, 10, -20) becomes 60, 138, 108, and the
// remaining channels are 0.
TEST_F(ColourConversion, Version700GoesThroughTheChannelGamut) {
  auto calibration = version700<KLT_CLASS_V700>(5);
  std::array<std::uint8_t, 16> wide{};
  calibration->LabToInks(60, 10, -20, wide);
  EXPECT_THAT(firstInks(wide, 6), ElementsAreArray({60, 138, 108, 0, 0, 0}));
  float L = 0, a = 0, b = 0;
  // In both calls the fake's InksToLab always gives L 50. The fourth level of 30 decides the
  // return value.
  EXPECT_EQ(calibration->InksToLab(std::array<std::uint8_t, 5>{10, 20, 0, 0, 0}, L, a, b), 0);
  EXPECT_FLOAT_EQ(L, 50);
  EXPECT_EQ(calibration->InksToLab(std::array<std::uint8_t, 5>{10, 20, 0, 30, 0}, L, a, b), 1);
}

// The gamut writes its levels straight into the ink vector: the calibration's channels up
// to the eighth, channels beyond the gamut's eight empty, and nothing past the channels,
// whether the vector is shorter or longer than the calibration.
TEST_F(ColourConversion, Version700GamutLevelsLandOnlyInTheCalibrationsChannels) {
  struct Case {
    int channels;
    std::size_t vector;
    std::vector<int> expected;  // the whole vector; 0xEE left untouched
  };
  // In order: five channels fill five bytes; ten channels take all eight gamut levels (77 at index
  // 7) and zero channels 8 and 9; a four-byte vector gets four levels; nine bytes of a
  // sixteen-channel calibration get nine; two channels fill two of three bytes.
  const std::vector<Case> cases = {
      {5, 16, {60, 138, 108, 0, 0, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
      {10, 16, {60, 138, 108, 0, 0, 0, 0, 77, 0, 0, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
      {10, 4, {60, 138, 108, 0}},
      {16, 9, {60, 138, 108, 0, 0, 0, 0, 77, 0}},
      {2, 3, {60, 138, 0xEE}},
  };
  for (const Case& c : cases) {
    auto calibration = version700<KLT_CLASS_V700>(5);
    // The channel counts are changed after the version-700 setup, so the layout from fiveInks is
    // overridden for each case.
    calibration->channelCount = calibration->processChannelCount = c.channels;
    std::vector<std::uint8_t> inks(c.vector, 0xEE);
    calibration->LabToInks(60, 10, -20, inks);
    EXPECT_THAT(inks, ElementsAreArray(c.expected)) << c.channels << " channels, " << c.vector << " bytes";
  }
}

TEST_F(ColourConversion, ChannelAndSpotCalibrationsOnlyMarkBlack) {
  std::vector<std::unique_ptr<KLT_CLASS>> calibrations;
  // These classes are used without hueCalibration: only channelCount is set, the hue map is never
  // built, and the fourth byte lies beyond the three channels.
  calibrations.push_back(std::make_unique<KLT_CLASS_V630_CHANNEL>());
  calibrations.push_back(std::make_unique<KLT_CLASS_V600_SPOT>());
  for (auto& calibration : calibrations) {
    calibration->channelCount = 3;
    std::array<std::uint8_t, 4> inks;
    inks.fill(9);
    // The expected result puts 200 on the first two channels and 0 on the third for black. A
    // non-black colour from RgbToInksB, or any LabToInks call (returning 0), zeroes all three
    // channels.
    calibration->RgbToInks(0, 0, 0, inks);
    EXPECT_THAT(inks, ElementsAreArray({200, 200, 0, 9}));
    calibration->RgbToInksB(10, 0, 0, inks);
    EXPECT_THAT(inks, ElementsAreArray({0, 0, 0, 9}));
    inks.fill(9);
    EXPECT_EQ(calibration->LabToInks(0, 0, 0, inks), 0);
    EXPECT_THAT(inks, ElementsAreArray({0, 0, 0, 9}));
  }
}

// Each colour is separated without extra black or an ink limit and must come back within 3 of the
// original, with InksToDevice returning 0.
TEST(InksToDevice, InvertsTheHueSeparation) {
  auto calibration = hueCalibration({-1, 30, 90, 150, 210, 270, 330});
  const std::array<std::array<int, 3>, 6> colours = {
      {{255, 128, 0}, {40, 200, 90}, {255, 0, 128}, {0, 60, 255}, {180, 180, 180}, {90, 30, 60}}};
  for (const auto& rgb : colours) {
    SCOPED_TRACE(std::to_string(rgb[0]) + "," + std::to_string(rgb[1]) + "," + std::to_string(rgb[2]));
    std::array<std::uint8_t, 7> inks{};
    calibration->SeparateRgb(0, rgb[0], rgb[1], rgb[2], inks, 0);
    int R = 0, G = 0, B = 0;
    EXPECT_EQ(calibration->InksToDevice(inks, R, G, B), 0);
    EXPECT_NEAR(R, rgb[0], 3);
    EXPECT_NEAR(G, rgb[1], 3);
    EXPECT_NEAR(B, rgb[2], 3);
  }
}

TEST(InksToDevice, OtherVectorsMixTheDisplayColours) {
  auto calibration = hueCalibration({-1, 30, 90, 150, 210, 270, 330});
  // The display colours are set only on channels 1 and 4, the two inks mixed below.
  calibration->channels[1].displayColour = {255, 0, 0};
  calibration->channels[4].displayColour = {0, 255, 255};
  int R = 0, G = 0, B = 0;
  // Red and cyan are no neighbours: a multiplicative mix, reported as approximate.
  EXPECT_EQ(calibration->InksToDevice(std::array<std::uint8_t, 7>{0, 255, 0, 0, 255, 0, 0}, R, G, B), 6);
  EXPECT_EQ(R, 0);
  EXPECT_EQ(G, 0);
  EXPECT_EQ(B, 0);
  // Black alone at 55 is expected to give grey 255 - 55 = 200 with result 0.
  EXPECT_EQ(calibration->InksToDevice(std::array<std::uint8_t, 7>{55, 0, 0, 0, 0, 0, 0}, R, G, B), 0);
  EXPECT_EQ(R, 200);
  EXPECT_EQ(G, 200);
  EXPECT_EQ(B, 200);
}

TEST(InksToSpectrum, MixesTheLevelSpectraOverThePaper) {
  auto calibration = hueCalibration({-1, 210});
  calibration->paperSpectrum.fill(90.0F);
  // The spectra are indexed by channel and level, so each level of each channel can carry its own
  // spectrum.
  calibration->levelSpectra[0][100].fill(40.0F);
  calibration->levelSpectra[1][200].fill(60.0F);
  Spectrum spectrum{};
  // With no ink the result is the paper's 90. One ink alone gives its level spectrum, 40. Two inks
  // are expected to land between 20 and 40.
  calibration->InksToSpectrum(std::array<std::uint8_t, 2>{0, 0}, spectrum);
  EXPECT_FLOAT_EQ(spectrum[5], 90.0F);
  calibration->InksToSpectrum(std::array<std::uint8_t, 2>{100, 0}, spectrum);
  EXPECT_FLOAT_EQ(spectrum[5], 40.0F);
  calibration->InksToSpectrum(std::array<std::uint8_t, 2>{100, 200}, spectrum);
  EXPECT_LT(spectrum[5], 40.0F);
  EXPECT_GT(spectrum[5], 20.0F);
}

// ---- Through the calibration's ICC profile ---------------------------------------------------

class ProfileConversion : public calibration_test::CalibrationFolderTest {
 protected:
  // Writes a synthetic calibration folder with the chosen profile and opens it by name. EXPECT
  // rather than ASSERT is used because gtest's fatal assertions need a void function; callers
  // assert on the result.
  static std::unique_ptr<KLT_CLASS> open(calibration_test::ProfileKind profile) {
    calibration_test::SyntheticCalibration::Options options;
    options.name = "Profiled";
    options.profile = profile;
    calibration_test::SyntheticCalibration::Write(options);
    std::unique_ptr<KLT_CLASS> calibration = OpenCalibration(options.name, 4);
    EXPECT_NE(calibration, nullptr) << GetCalibrationError();
    return calibration;
  }
};

TEST_F(ProfileConversion, RgbProfileTransformsBeforeTheSeparation) {
  std::unique_ptr<KLT_CLASS> calibration = open(calibration_test::ProfileKind::kRgb);
  ASSERT_NE(calibration, nullptr);
  std::uint8_t R = 0, G = 0, B = 0;
  // The synthetic RGB profile is expected to be nearly neutral: preview and proof stay within 3 of
  // the input, and the profile path's black level matches the direct separation within 3.
  calibration->RgbToPreviewRgb(200, 100, 50, R, G, B);
  EXPECT_NEAR(R, 200, 3);
  EXPECT_NEAR(G, 100, 3);
  calibration->RgbToProofRgb(200, 100, 50, R, G, B);
  EXPECT_NEAR(B, 50, 3);
  std::array<std::uint8_t, 4> viaProfile{}, direct{};
  calibration->RgbToInksProfile(30, 30, 30, viaProfile);
  calibration->RgbToInks(30, 30, 30, direct);
  EXPECT_NEAR(viaProfile[0], direct[0], 3);

  // Without a device-channel profile there is nothing to write.
  std::array<std::uint8_t, 2> device = {7, 7};
  // The RGB-only profile is expected to leave the device vector at its 7s.
  calibration->ColorToInksProfile(0, 0, 0, device);
  EXPECT_THAT(device, ElementsAreArray({7, 7}));
}

TEST_F(ProfileConversion, DeviceProfileFillsOnlyWhatTheCallerHolds) {
  std::unique_ptr<KLT_CLASS> calibration = open(calibration_test::ProfileKind::kCmyk);
  ASSERT_NE(calibration, nullptr);
  std::array<std::uint8_t, 6> device;
  device.fill(7);
  // With a device-channel profile, black fills the first channels above 200, and the bytes past
  // the caller's span keep 7, for spans of four and of two bytes.
  calibration->ColorToInksProfile(0, 0, 0, std::span(device).first(4));
  EXPECT_GT(device[0], 200);
  EXPECT_EQ(device[4], 7);
  device.fill(7);
  calibration->ColorToInksProfile(0, 0, 0, std::span(device).first(2));
  EXPECT_GT(device[1], 200);
  EXPECT_EQ(device[2], 7);
  // No RGB transform: previews show the colour as it is, the profile's RGB path gives no ink.
  std::uint8_t R = 0, G = 0, B = 0;
  // Without an RGB transform the preview returns the input unchanged, and RgbToInksProfile zeroes
  // all four inks.
  calibration->RgbToPreviewRgb(200, 100, 50, R, G, B);
  EXPECT_EQ(R, 200);
  std::array<std::uint8_t, 4> inks;
  inks.fill(7);
  calibration->RgbToInksProfile(0, 0, 0, inks);
  EXPECT_THAT(inks, ElementsAreArray({0, 0, 0, 0}));
}

}  // namespace
