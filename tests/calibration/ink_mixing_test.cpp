// Spectral ink mixing of the calibration classes: Kubelka-Munk mixing with weights, the
// spectrum cache, the mixed Lab of an ink vector, the separation of a channel mask, ink
// vectors split into layers and mixed back, and the version-700 mixing chart.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "calibration/colorimetry/reflectance_helpers.h"
#include "calibration/object/klt_v600.h"
#include "calibration/store/calibration_store.h"
#include "foundation/colour/kubelka_munk.h"
#include "tests/support/colour_values.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Spectra with a band of absorption each, over a light paper.
Spectrum band(int from, int to, float inside) {
  // From and to are inclusive sample indices; every sample outside the band keeps the flat value
  // 85.
  Spectrum s = test_support::FlatSpectrum(85);
  for (int i = from; i <= to; ++i) s[static_cast<std::size_t>(i)] = inside;
  return s;
}
// The paper is flat at 88, a little lighter than the 85 that each ink band sits on, so an ink
// differs from the paper even outside its band.
const Spectrum kPaperSpectrum = test_support::FlatSpectrum(88);
// The bands overlap: yellow covers samples 0 to 5 and magenta 5 to 10, sharing sample 5, while
// cyan covers 9 to 15 and shares 9 and 10 with magenta.
const Spectrum kCyan = band(9, 15, 12);
const Spectrum kYellow = band(0, 5, 9);
const Spectrum kMagenta = band(5, 10, 15);

// A calibration whose Lab separation shows the Lab it was given: L, 128 + a, 128 + b in
// the first three inks, and counts its calls.
class LabProbe : public KLT_CLASS_V600 {
 public:
  // Version 681 is past the 420 at which MixInks starts taking a lone channel from the table, and
  // all four channels count as process inks.
  LabProbe() {
    version = 681;
    channelCount = processChannelCount = 4;
  }
  // Every ink is zeroed first, so ink 3 and any later ink stay 0, which the separated MixInks
  // cases expect in their fourth ink.
  int LabToInks(float L, float a, float b, std::span<std::uint8_t> inks) override {
    ++separations;
    std::fill(inks.begin(), inks.end(), std::uint8_t{0});
    inks[0] = byteOf(L);
    inks[1] = byteOf(128 + a);
    inks[2] = byteOf(128 + b);
    return 0;
  }
  // Rounds to the nearest integer and then clamps, so 255.6 gives 255 (256 clamped), -3 gives 0
  // and 40.5 gives 41.
  static std::uint8_t byteOf(float v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

  // Channel 0 the paper, then the given spectra at weight 0.
  void load(const std::vector<Spectrum>& inks) {
    // One slot more than the inks, because slot 0 holds the paper, the ground that the mask and
    // ink tests never see mixed in.
    AllocSpectrumCache(static_cast<int>(inks.size()) + 1, 0);
    SetChannelSpectrum(0, 0, kPaperSpectrum);
    for (std::size_t c = 0; c < inks.size(); ++c) SetChannelSpectrum(static_cast<int>(c) + 1, 0, inks[c]);
  }

  // Counts LabToInks calls so tests can tell when a mix was separated and when a memo or a refusal
  // skipped the separation.
  int separations = 0;
};

// Gives the first three inks that LabProbe writes for this spectrum's Lab: the expected result
// whenever the calibration separates a mixed spectrum.
std::array<std::uint8_t, 3> probeInksOf(const Spectrum& s) {
  float L, a, b;
  PatchSpectrumToLab(s, L, a, b);
  return {LabProbe::byteOf(L), LabProbe::byteOf(128 + a), LabProbe::byteOf(128 + b)};
}

// The reference mix from the foundation routine with explicit weights, 1 and 1 by default; the
// calibration's own mixes are checked against it.
Spectrum kmSum(const Spectrum& a, const Spectrum& b, double wa = 1, double wb = 1) {
  Spectrum out{};
  kubelka_munk::MixSpectra(a, b, wa, wb, out);
  return out;
}

// Compares sample by sample and names the failing sample, so one wrong band shows where it is.
void expectSpectraNear(const Spectrum& actual, const Spectrum& expected, float tolerance) {
  for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "sample " << i;
}

// ---- Kubelka-Munk mixing with weights ---------------------------------------------------------

TEST(InkMixing, WeightsKeepOneSpectrumOrBoth) {
  LabProbe calibration;
  struct Case {
    const char* name;
    Spectrum first, second;
    std::int32_t weight;
    Spectrum expected;
  };
  // Weight 0 mixes both at weight 1. A positive w keeps only the second, scaled by w/100, so 40
  // gives 0.4 and 100 gives the second unchanged. A negative w keeps only the first, scaled by
  // -w/100, so -250 gives 2.5.
  const Case cases[] = {
      {"a spectrum with itself: twice its K/S", kCyan, kCyan, 0, kmSum(kCyan, kCyan)},
      {"weight 100 keeps the second", kCyan, kYellow, 100, kYellow},
      {"weight -100 keeps the first", kCyan, kYellow, -100, kCyan},
      {"weight 40: the second's K/S scaled", kCyan, kYellow, 40, kmSum(kCyan, kYellow, 0, 0.4)},
      {"weight -250: the first's K/S scaled", kCyan, kYellow, -250, kmSum(kCyan, kYellow, 2.5, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Spectrum out{};
    calibration.MixSpectraKubelkaMunk(c.first, c.second, out, c.weight);
    expectSpectraNear(out, c.expected, 1e-3F);
  }
  // Mixing an ink with itself darkens it everywhere it is not white.
  Spectrum darker{};
  // Doubling K/S lowers the reflectance, and every cyan sample is at most 85, so each sample must
  // come out strictly darker.
  calibration.MixSpectraKubelkaMunk(kCyan, kCyan, darker, 0);
  for (std::size_t i = 0; i < darker.size(); ++i) EXPECT_LT(darker[i], kCyan[i]);
  // The output may be the first input.
  Spectrum inPlace = kCyan;
  // The output aliases the first input, so the mix must read the first spectrum before it
  // overwrites any sample.
  calibration.MixSpectraKubelkaMunk(inPlace, kYellow, inPlace, 0);
  expectSpectraNear(inPlace, kmSum(kCyan, kYellow), 1e-4F);
}

// ---- The spectrum cache and the mixed Lab -------------------------------------------------------

TEST(InkMixing, ChannelTablesBlendFromTheReferenceAndSkipItsCopies) {
  LabProbe calibration;
  // Four slots: the paper, cyan, a plain copy of the paper and a copy of the paper with weight 30.
  calibration.AllocSpectrumCache(4, 0);
  calibration.SetChannelSpectrum(0, 0, kPaperSpectrum);
  calibration.SetChannelSpectrum(1, 0, kCyan);
  calibration.SetChannelSpectrum(2, 0, kPaperSpectrum);   // the paper again, no weight: skipped
  calibration.SetChannelSpectrum(3, 30, kPaperSpectrum);  // the paper with a weight still mixes
  const SpectrumCache& cache = calibration.spectrumCache;
  ASSERT_EQ(cache.Count(), 4);
  // Level(channel, amount) blends from the reference in slot 0 at amount 0 up to the channel's own
  // spectrum at 255.
  expectSpectraNear(cache.tables.Level(1, 255), kCyan, 1e-4F);
  expectSpectraNear(cache.tables.Level(1, 0), kPaperSpectrum, 1e-4F);
  // A channel whose spectrum equals the paper and whose weight is 0 is marked to skip; any weight
  // keeps it in the mix.
  EXPECT_TRUE(cache.channels[2].skip);
  EXPECT_FALSE(cache.channels[3].skip);
  EXPECT_EQ(cache.channels[3].weight, 30);

  // The -1 sentinels show whether a call that returns 0 wrote any output.
  float L = -1, a = -1, b = -1;
  EXPECT_EQ(calibration.InksToSpectralLab(std::vector<std::uint8_t>{255, 0, 255, 0}, L, a, b), 0)
      << "neither the ground nor a skipped channel contributes";
  EXPECT_EQ(L, -1);
  // Cyan at 255 and the weighted channel 3 at 200 give a real mix, so the call returns 1.
  ASSERT_EQ(calibration.InksToSpectralLab(std::vector<std::uint8_t>{0, 255, 0, 200}, L, a, b), 1);
  float eL, ea, eb;
  // Channel 3's weight 30 is applied like the weight-40 case above: kmSum with weights 0 and 0.3
  // over cyan and channel 3's level at 200. Only L and b are compared.
  PatchSpectrumToLab(kmSum(kCyan, cache.tables.Level(3, 200), 0, 0.3), eL, ea, eb);
  EXPECT_NEAR(L, eL, 1e-3);
  EXPECT_NEAR(b, eb, 1e-3);
}

TEST(InkMixing, TheCacheFollowsTheDesignChannels) {
  LabProbe calibration;
  // More design channels than the calibration has inks.
  std::vector<Spectrum> inks(23, kMagenta);
  inks[22] = kYellow;
  calibration.load(inks);
  ASSERT_EQ(calibration.spectrumCache.Count(), 24);
  std::vector<std::uint8_t> vector(24, 0);
  // Only slot 23, the yellow, is inked, and yellow raises the probe's b.
  vector[23] = 255;
  float L, a, b;
  ASSERT_EQ(calibration.InksToSpectralLab(vector, L, a, b), 1);
  EXPECT_GT(b, 30) << "channel 23 is the yellow";

  // An empty cache gives InksToSpectralLab nothing to mix, so it returns 0.
  calibration.AllocSpectrumCache(0, 0);
  EXPECT_EQ(calibration.spectrumCache.Count(), 0);
  EXPECT_EQ(calibration.InksToSpectralLab(vector, L, a, b), 0);
  // A count beyond kMaxSpectrumChannels empties the cache instead of truncating it.
  calibration.AllocSpectrumCache(kMaxSpectrumChannels + 1, 0);
  EXPECT_EQ(calibration.spectrumCache.Count(), 0) << "a count beyond the limit leaves the cache empty";
  // With the cache empty this call must be a harmless no-op; only the absence of a crash is
  // tested.
  calibration.SetChannelSpectrum(3, 0, kCyan);  // nothing to fill: ignored
}

TEST(InkMixing, MaskToInksSeparatesTheMixOfItsChannels) {
  LabProbe calibration;
  calibration.load({kCyan, kYellow, kMagenta});
  struct Case {
    const char* name;
    std::int32_t mask;
    Spectrum mixed;
  };
  // Bit c selects cache slot c: 0b0010 is cyan, 0b0110 is cyan with yellow, 0b1000 is magenta in
  // slot 3, and bit 16 lies past the four slots and is dropped.
  const Case cases[] = {
      {"one channel at full", 0b0010, kCyan},
      {"two channels", 0b0110, kmSum(kCyan, kYellow)},
      {"bits beyond the cache are not channels", 0b1000 | 0x10000, kMagenta},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<std::uint8_t, 4> inks{};
    ASSERT_EQ(calibration.MaskToInks(c.mask, inks), 1);
    const auto expected = probeInksOf(c.mixed);
    // Only the first three inks are compared, because the probe writes L, 128 + a and 128 + b
    // there.
    EXPECT_THAT(std::vector<int>(inks.begin(), inks.begin() + 3), ElementsAre(expected[0], expected[1], expected[2]));
  }
  std::array<std::uint8_t, 4> untouched = {9, 9, 9, 9};
  const int before = calibration.separations;
  // An empty mask, the ground alone, or only bits beyond the cache each return 0, leave the inks
  // untouched and call no separation.
  EXPECT_EQ(calibration.MaskToInks(0, untouched), 0);
  EXPECT_EQ(calibration.MaskToInks(0b0001, untouched), 0) << "the ground is never mixed";
  EXPECT_EQ(calibration.MaskToInks(0x100000, untouched), 0);
  EXPECT_EQ(untouched, (std::array<std::uint8_t, 4>{9, 9, 9, 9}));
  EXPECT_EQ(calibration.separations, before);
}

// ---- Layers -----------------------------------------------------------------------------------

TEST(InkMixing, SingleBitIndex) {
  LabProbe calibration;
  // The index is returned only when exactly one bit is set; zero or several bits give -1.
  // INT32_MIN has only bit 31 set.
  const std::pair<std::int32_t, int> cases[] = {{0, -1},       {1, 0},        {0b100, 2},  {0b110, -1},
                                                 {1 << 20, 20}, {1 << 23, 23}, {INT32_MIN, 31}};
  for (auto [mask, index] : cases) EXPECT_EQ(calibration.SingleBitIndex(mask), index) << mask;
}

TEST(InkMixing, SplitInkLayersPeelsTheSmallestAmount) {
  LabProbe calibration;
  struct Case {
    const char* name;
    std::vector<std::uint8_t> inks;
    std::size_t room;
    std::vector<std::pair<std::int32_t, int>> layers;
  };
  // Each layer takes every channel with ink left at the smallest remaining amount and subtracts
  // it. For {0, 100, 60}: channels 1 and 2 at 60, leaving {0, 40, 0}, then channel 1 at 40. No ink
  // gives one empty layer, and `room` caps the number of layers returned.
  const Case cases[] = {
      {"two channels", {0, 100, 60}, 8, {{0b110, 60}, {0b010, 40}}},
      {"equal amounts are one layer", {255, 0, 255}, 8, {{0b101, 255}}},
      {"a staircase", {10, 20, 30}, 8, {{0b111, 10}, {0b110, 10}, {0b100, 10}}},
      {"no ink: one empty layer", {0, 0, 0}, 8, {{0, 0}}},
      {"no more layers than room", {10, 20, 30}, 2, {{0b111, 10}, {0b110, 10}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<InkLayer> layers(c.room);
    const int count = calibration.SplitInkLayers(static_cast<int>(c.inks.size()), c.inks, layers);
    std::vector<std::pair<std::int32_t, int>> got;
    for (int i = 0; i < count; ++i) got.emplace_back(layers[static_cast<std::size_t>(i)].mask, layers[static_cast<std::size_t>(i)].amount);
    EXPECT_EQ(got, c.layers);
  }
}

// A single-channel table: row c holds rows[c] in every ink.
std::vector<std::uint8_t> channelTable(const std::vector<std::uint8_t>& rows) {
  // Each channel row is kChannelInkRowBytes long; only its first kChannelSlots bytes take the
  // row's value, and the rest stay 0.
  std::vector<std::uint8_t> table(rows.size() * kChannelInkRowBytes, 0);
  for (std::size_t c = 0; c < rows.size(); ++c)
    std::fill_n(table.begin() + static_cast<std::ptrdiff_t>(c * kChannelInkRowBytes), kChannelSlots, rows[c]);
  return table;
}

TEST(InkMixing, MixInksAddsTheLayersAndSaturates) {
  struct Case {
    const char* name;
    bool memo;
    std::int32_t version;
    std::vector<InkLayer> layers;
    std::vector<int> expected;  // inks 0..3
  };
  const auto lab = probeInksOf(kmSum(kCyan, kYellow));
  const auto cyanAlone = probeInksOf(kCyan);
  // A lone channel at 255 copies its table row, 200, into all four inks, but only with the memo
  // and from version 420; otherwise it is separated and ink 3 stays 0. At 51, a fifth of 255, it
  // gives 40. Layers near 157 and 196 add past 255 and stop there. The empty layer shows the inks
  // are cleared from 7 first.
  const Case cases[] = {
      {"a channel alone takes its row of the table", true, 681, {{0b010, 255}}, {200, 200, 200, 200}},
      {"before version 420 it is separated", true, 410, {{0b010, 255}}, {cyanAlone[0], cyanAlone[1], cyanAlone[2], 0}},
      {"without the memo it is separated", false, 681, {{0b010, 255}}, {cyanAlone[0], cyanAlone[1], cyanAlone[2], 0}},
      {"a mix of two is separated", true, 681, {{0b110, 255}}, {lab[0], lab[1], lab[2], 0}},
      {"a layer at 51 adds a fifth", true, 681, {{0b010, 51}}, {40, 40, 40, 40}},
      {"sums stop at 255 with the memo", true, 681, {{0b010, 200}, {0b100, 200}}, {255, 255, 255, 255}},
      {"and without it", false, 681, std::vector<InkLayer>(6, {0b110, 255}), {255, 255, 255, 0}},
      {"an empty layer adds nothing", true, 681, {{0, 232}}, {0, 0, 0, 0}},
  };
  // Row 0 belongs to the paper slot, row 1 to cyan at 200 and row 2 to yellow at 250.
  const std::vector<std::uint8_t> table = channelTable({0, 200, 250});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LabProbe calibration;
    calibration.version = c.version;
    calibration.load({kCyan, kYellow});
    // Emplacing the optional turns the mask memo on; left empty, every mix of channels is
    // separated again.
    if (c.memo) calibration.spectrumCache.maskMemo.emplace();
    std::array<std::uint8_t, 4> inks = {7, 7, 7, 7};
    calibration.MixInks(static_cast<int>(c.layers.size()), c.layers, inks, table);
    EXPECT_EQ(std::vector<int>(inks.begin(), inks.end()), c.expected);
  }
}

TEST(InkMixing, TheMemoSeparatesEachChannelSetOnce) {
  LabProbe calibration;
  calibration.load({kCyan, kYellow, kMagenta});
  calibration.spectrumCache.maskMemo.emplace();
  const std::vector<std::uint8_t> table = channelTable({1, 2, 3, 4});
  std::array<std::uint8_t, 4> inks{};
  // Masks 0b0110 and 0b1110 are the only two channel sets, and 0b0110 appears twice, so a memo
  // keyed by mask should separate exactly twice.
  const std::vector<InkLayer> layers = {{0b0110, 100}, {0b1110, 50}, {0b0110, 20}};
  calibration.MixInks(3, layers, inks, table);
  const std::array<std::uint8_t, 4> first = inks;
  EXPECT_EQ(calibration.separations, 2);
  // The second pass finds both sets in the memo: no new separation and the same inks.
  calibration.MixInks(3, layers, inks, table);
  EXPECT_EQ(calibration.separations, 2);
  EXPECT_EQ(inks, first);
  EXPECT_EQ(calibration.spectrumCache.maskMemo->size(), 2U);
}

// ---- The version-700 mixing chart --------------------------------------------------------------

class MixingChart : public ::testing::Test {
 protected:
  // The calibration error is global, so it is cleared so that no later test sees a message left by
  // this one.
  void TearDown() override { ClearCalibrationError(); }

  // A page of `perRow` patches a row with a header row before every ten patch rows.
  static void layOut(KLT_CLASS_V700& calibration, int gridSize, int perRow) {
    calibration.parms.gridSize = gridSize;
    // Each neighbour pair of inks gets a grid-cubed block of patches, one block for each of
    // channelCount - 1 pairs.
    const int patches = gridSize * gridSize * gridSize * (calibration.channelCount - 1);
    const int patchRows = (patches + perRow - 1) / perRow;
    calibration.calibrationPage.header.columns = perRow + 1;
    // A header row sits above every ten patch rows. With grid 9, 4 channels and 20 patches a row:
    // 2187 patches, 110 patch rows, 11 headers, 121 rows, and columns are 21 with the label
    // column.
    calibration.calibrationPage.header.rows = patchRows + (patchRows - 1) / 10 + 1;
  }
};

std::vector<int> inkValues(const PatchRecord& patch, int n) {
  std::vector<int> values;
  for (int c = 0; c < n; ++c) values.push_back(patch.inkValue(static_cast<std::size_t>(c)));
  return values;
}

TEST_F(MixingChart, EveryNeighbourPairGetsACubeWithBlack) {
  KLT_CLASS_V700 calibration;
  calibration.version = 700;
  calibration.channelCount = 4;
  layOut(calibration, 9, 20);
  ASSERT_EQ(calibration.BuildMixTable(), 1);
  const CalibrationPage& page = calibration.calibrationPage;
  // The page must hold exactly one record for every cell, headers and labels included.
  ASSERT_EQ(page.records.size(), static_cast<std::size_t>(page.header.columns * page.header.rows));

  std::vector<const PatchRecord*> patches;
  for (int y = 0; y < page.header.rows; ++y) {
    // With ten patch rows under each header, rows 0, 11, 22 and so on are headers.
    const bool header = y % 11 == 0;
    EXPECT_EQ(page.record(y, 0)->kind(), kPatchLabel);
    if (header) {
      EXPECT_EQ(page.record(y, 0)->label(), "--");
      // Header cells are labelled with their column number, so column 7 reads "7".
      EXPECT_EQ(page.record(y, 7)->label(), "7");
      continue;
    }
    for (int x = 1; x < page.header.columns; ++x)
      if (page.record(y, x)->kind() == kPatchColour) patches.push_back(page.record(y, x));
  }
  // Three neighbour pairs times 9^3 = 729 patches each.
  ASSERT_EQ(patches.size(), 3U * 729U);
  EXPECT_EQ(page.record(1, 0)->label(), "A");
  // Row labels count patch rows A to Z and then go on with AA, so header rows take no letter.
  EXPECT_EQ(page.record(27, 0)->label(), "Y");   // the 25th patch row, after headers 0, 11, 22
  EXPECT_EQ(page.record(29, 0)->label(), "AA");  // the 27th
  EXPECT_EQ(patches[0]->bytes()[2], 1);
  // m fastest, then l, then black; the last pair wraps to channel 1.
  EXPECT_THAT(inkValues(*patches[1], 4), ElementsAre(0, 0, 31, 0));
  EXPECT_THAT(inkValues(*patches[9], 4), ElementsAre(0, 31, 0, 0));
  EXPECT_THAT(inkValues(*patches[81], 4), ElementsAre(31, 0, 0, 0));
  EXPECT_THAT(inkValues(*patches[728], 4), ElementsAre(255, 255, 255, 0));
  EXPECT_THAT(inkValues(*patches[729 + 728], 4), ElementsAre(255, 0, 255, 255));
  EXPECT_THAT(inkValues(*patches[2 * 729 + 1], 4), ElementsAre(0, 31, 0, 0));
  EXPECT_THAT(inkValues(*patches[2 * 729 + 9], 4), ElementsAre(0, 0, 0, 31));
}

TEST_F(MixingChart, RowLabelsGoOnPastTwoLetters) {
  KLT_CLASS_V700 calibration;
  calibration.channelCount = 3;
  // Three channels give two pairs, 1458 patches, and at two a row 729 patch rows.
  layOut(calibration, 9, 2);  // 729 patch rows
  ASSERT_EQ(calibration.BuildMixTable(), 1);
  const CalibrationPage& page = calibration.calibrationPage;
  const int last = page.header.rows - 1;
  // Labels are bijective base 26: ZZ is the 702nd label (index 701), and ABA is 676 + 52 + 1 =
  // 729, the last patch row.
  EXPECT_EQ(page.record(last, 0)->label(), "ABA");  // patch row 728; ZZ is 701
  EXPECT_EQ(page.record(last, 1)->kind(), kPatchColour);
}

TEST_F(MixingChart, GridsAndPagesThatCannotHoldTheChartAreRefused) {
  struct Case {
    const char* name;
    int grid, columns, rows;
    const char* why;
  };
  // A grid below 2 has no second level to step to, and a page that is empty or beyond the file's
  // limit cannot hold the chart; each is refused with its own message.
  const Case cases[] = {
      {"a grid of 1 has no second level", 1, 2, 2, "at least 2 levels"},
      {"no grid", 0, 2, 2, "at least 2 levels"},
      {"no page laid out", 5, 0, 0, "cannot hold"},
      {"a page beyond the file's limit", 5, 1000, 1000, "cannot hold"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KLT_CLASS_V700 calibration;
    calibration.channelCount = 4;
    calibration.parms.gridSize = c.grid;
    calibration.calibrationPage.header.columns = c.columns;
    calibration.calibrationPage.header.rows = c.rows;
    // A copy of the page taken before the call proves a refused build leaves the page unchanged.
    const CalibrationPage before = calibration.calibrationPage;
    // Cleared just before the call, so HasSubstr checks the message from this build and no older
    // one.
    ClearCalibrationError();
    EXPECT_EQ(calibration.BuildMixTable(), 0);
    EXPECT_THAT(GetCalibrationError(), HasSubstr(c.why));
    EXPECT_EQ(calibration.calibrationPage, before);
  }
}

}  // namespace
