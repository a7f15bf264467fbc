/*
 * Tests computing a gamut's Lab grid from its device samples, and looking up device RGB or channel
 * levels from that grid, both in memory and after a write and reread. They also cover cancelling a
 * computation through its progress callback, the hull and surroundings tests, the channel-pair
 * search index and the vectorised channel lookup. Each test starts and ends with emptied handle
 * tables and builds its gamuts from the test models. Progress is checked against whole expected
 * sequences built by the two helpers below, so both the order and the exact values reported are
 * pinned.
 */
#include "foundation/gamut/gamut_grid.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "foundation/gamut/calibration_progress.h"
#include "foundation/gamut/channel_grid_lanes.h"
#include "foundation/gamut/gamut_file.h"
#include "foundation/gamut/gamut_handles.h"
#include "tests/foundation/gamut_test_models.h"
#include "tests/support/scratch_folder.h"

namespace {

// The exact sequence ComputeGamut should report for a sample gamut: a 0, then one value per r from
// 0 to 255 scaled into 0..49, then one per L plane from 0 to 100 in steps of 5 mapped into
// 50..100. For example r = 255 gives 50 * 255 / 256 = 49 in integer division, and L = 100 gives
// 100.
std::vector<int> sampleGamutProgress() {
  std::vector<int> expected = {0};
  for (int r = 0; r < 256; ++r) expected.push_back(50 * r / 256);
  for (int L = 0; L <= 100; L += 5) expected.push_back(L / 2 + 50);
  return expected;
}

// The sequence expected for a channel gamut with `pairs` channel pairs: a 0, then pairs * 128 slab
// steps scaled into 1..10, then 21 plane steps rising from 10. With pairs = 2 the first slab gives
// 10 * 1 / 256 = 0, and plane 21 gives 10 + 56250 * 21 / 13125 = 10 + 90 = 100.
std::vector<int> channelGamutProgress(int pairs) {
  std::vector<int> expected = {0};
  for (int slab = 1; slab <= pairs * 128; ++slab) expected.push_back(10 * slab / (pairs * 128));
  for (int planes = 1; planes <= 21; ++planes) expected.push_back(10 + 56250 * planes / 13125);
  return expected;
}

// Records every value it is called with; answers 0 (stop) once it sees `stopAt`.
struct ProgressLog {
  std::vector<int> values;
  int stopAt = -1;
  // The lambda captures `this`, so the log must outlive every call of the returned callback; any
  // value other than stopAt is answered with 1 to go on.
  GamutProgress callback() {
    return [this](int percent) {
      values.push_back(percent);
      return percent == stopAt ? 0 : 1;
    };
  }
};

// Resetting the global tables before and after each test makes handle numbers start afresh and
// keeps records from leaking between tests; folder_ holds files the tests write and reread.
class GamutGridTest : public testing::Test {
 protected:
  void SetUp() override { gamut::resetGamutTablesForTesting(); }
  void TearDown() override { gamut::resetGamutTablesForTesting(); }
  test_support::ScratchFolder folder_;
};

TEST_F(GamutGridTest, ComputeGamutReportsProgressInOrderAndGivesTheSameGridOnAnyNumberOfThreads) {
  const int one = gamut_test::createRgbGamut(4, gamut_test::linearRgbLab);
  const int many = gamut_test::createRgbGamut(4, gamut_test::linearRgbLab);
  ProgressLog oneLog, manyLog;
  // The same model is computed on one thread and on four; both logs must equal the same sequence,
  // so reports stay ordered and unrepeated whatever the thread count.
  ASSERT_EQ(ComputeGamut(one, oneLog.callback(), 1), 1);
  ASSERT_EQ(ComputeGamut(many, manyLog.callback(), 4), 1);
  EXPECT_EQ(oneLog.values, sampleGamutProgress());
  EXPECT_EQ(manyLog.values, sampleGamutProgress());

  const GamutRecord& a = *gamut::gamutTables().record(one);
  const GamutRecord& b = *gamut::gamutTables().record(many);
  EXPECT_EQ(a.kind, kComputedGamut);
  // 13125 cells are 21 L planes by 25 a rows by 25 b columns, the layout indexed in the grid-point
  // test below.
  ASSERT_EQ(a.grid.size(), 13125u);
  ASSERT_EQ(b.grid.size(), 13125u);
  for (std::size_t c = 0; c < a.grid.size(); ++c) {
    // Streaming c names the first cell where the two grids differ.
    ASSERT_EQ((std::array{a.grid[c].R, a.grid[c].G, a.grid[c].B}), (std::array{b.grid[c].R, b.grid[c].G, b.grid[c].B}))
        << c;
    ASSERT_EQ(a.grid[c].L, b.grid[c].L);
  }
  // Once computed, the gamut reports ".dcc", where an uncomputed sample gamut reports ".gamut".
  EXPECT_STREQ(GetGamutExtension(one), ".dcc");
}

TEST_F(GamutGridTest, CancellingStopsAtOnceAndKeepsTheKind) {
  // 20 falls in the first phase of the progress (values 0..49) and 60 in the second (50..100), so
  // a stop is tried in each.
  for (int stopAt : {20, 60}) {
    SCOPED_TRACE(stopAt);
    const int handle = gamut_test::createRgbGamut(3, gamut_test::affineLab);
    ProgressLog log;
    log.stopAt = stopAt;
    EXPECT_EQ(ComputeGamut(handle, log.callback()), -1);
    ASSERT_FALSE(log.values.empty());
    EXPECT_EQ(log.values.back(), stopAt) << "nothing is reported after the stop";
    // The stop value appears exactly once, so no further report repeats it after the callback has
    // answered 0.
    EXPECT_EQ(std::count(log.values.begin(), log.values.end(), stopAt), 1);
    // A cancelled computation leaves the record a sample gamut, and conversion still works through
    // the samples: G at 0.5 of full scale comes back near 128.
    EXPECT_EQ(gamut::gamutTables().record(handle)->kind, kSampleGamut);
    int R, G, B;
    const GamutVector lab = gamut_test::affineLab({0.25, 0.5, 0.75});
    EXPECT_EQ(GamutLabToDevice(handle, static_cast<float>(lab[0]), static_cast<float>(lab[1]),
                               static_cast<float>(lab[2]), R, G, B),
              0);
    EXPECT_NEAR(G, 128, 1) << "still converts through its samples";
  }
  // Handle 0 and a profile handle have nothing to compute and give 0 rather than -1.
  EXPECT_EQ(ComputeGamut(0), 0);
  EXPECT_EQ(ComputeGamut(OpenProfileGamut("Generic sRGB")), 0);
}

TEST_F(GamutGridTest, TheCalibrationProgressRecordStopsAComputation) {
  ResetCalibrationProgress();
  const int handle = gamut_test::createRgbGamut(3, gamut_test::affineLab);
  GetCalibrationProgress().gamutHandle = handle;
  // With abortRequested set for this handle, GamutCalibrationProgress answers stop on the first
  // report, so ComputeGamut returns -1 and the stored percent stays 0.
  GetCalibrationProgress().abortRequested = 1;
  EXPECT_EQ(ComputeGamut(handle, GamutCalibrationProgress), -1);
  EXPECT_EQ(GetCalibrationProgress().percent.load(), 0);
  ResetCalibrationProgress();
  // After a reset the record only stores the percent and answers 1 to go on.
  EXPECT_EQ(GamutCalibrationProgress(42), 1);
  EXPECT_EQ(GetCalibrationProgress().percent.load(), 42);
  ResetCalibrationProgress();
}

TEST_F(GamutGridTest, AComputedGamutConvertsThroughItsGridInMemoryAndReadBack) {
  const int computed = gamut_test::createRgbGamut(5, gamut_test::affineLab);
  ASSERT_EQ(ComputeGamut(computed), 1);
  const std::string path = folder_.str() + "/gamut";
  ASSERT_EQ(WriteGamutFile(computed, path), 1);
  const int reread = OpenProfileGamut(path);
  ASSERT_NE(reread, 0);
  const GamutRecord& record = *gamut::gamutTables().record(reread);
  EXPECT_EQ(record.kind, kComputedGamut);
  // Reading a gamut file turns the hull check on, while the created handle keeps it off, as the
  // out-of-gamut lookups further down show.
  EXPECT_EQ(record.hullCheck, 1);

  // A grid point converts to its cell's RGB: L 50 is plane 10, a -20 row 10, b 30 column 15.
  const GamutSample& cell = record.grid[(10 * 25 + 10) * 25 + 15];
  ASSERT_EQ((GamutVector{cell.L, cell.a, cell.b}), (GamutVector{50, -20, 30}));
  for (int handle : {computed, reread}) {
    int R, G, B;
    GamutLabToDevice(handle, 50, -20, 30, R, G, B);
    EXPECT_EQ((std::array{R, G, B}), (std::array{cell.R, cell.G, cell.B}));
    // Beyond the grid the lookup clamps to its edge.
    int R1, G1, B1, R2, G2, B2;
    // L 120 clamps to 100 and a -200 to -120, so both lookups land on the same edge cell.
    GamutLabToDevice(handle, 120, -200, 30, R1, G1, B1);
    GamutLabToDevice(handle, 100, -120, 30, R2, G2, B2);
    EXPECT_EQ((std::array{R1, G1, B1}), (std::array{R2, G2, B2}));
  }
  // Inside the gamut the grid agrees with the model to within the grid's spacing.
  const GamutVector lab = gamut_test::affineLab({0.4, 0.5, 0.6});
  int R, G, B;
  EXPECT_EQ(GamutLabToDevice(reread, static_cast<float>(lab[0]), static_cast<float>(lab[1]),
                             static_cast<float>(lab[2]), R, G, B),
            0);
  // The model point is 0.4, 0.5 and 0.6 of full scale, i.e. 102, about 128 and 153; the tolerance
  // of 4 covers interpolation between grid points.
  EXPECT_NEAR(R, 102, 4);
  EXPECT_NEAR(G, 128, 4);
  EXPECT_NEAR(B, 153, 4);
  int outR, outG, outB;
  // (50, 100, -100) lies outside the samples: only the reread handle, whose hull check is on,
  // reports it with 1.
  EXPECT_EQ(GamutLabToDevice(reread, 50, 100, -100, outR, outG, outB), 1) << "the hull check of a read gamut";
  EXPECT_EQ(GamutLabToDevice(computed, 50, 100, -100, outR, outG, outB), 0) << "created gamuts check no hull";

  std::array<std::uint8_t, 8> levels;
  // Prefilling with 7 shows that an RGB gamut asked for channel levels writes zeros and returns 0.
  levels.fill(7);
  EXPECT_EQ(GamutLabToChannels(reread, 50, 0, 0, levels), 0);
  EXPECT_EQ(levels, (std::array<std::uint8_t, 8>{}));
}

TEST_F(GamutGridTest, HullTestAndSurroundings) {
  // Samples whose a values cluster at -50 and 50: a point with a = 0 lies in the bounding
  // box but has no sample within 6 of its a.
  std::vector<GamutMeasurement> m(8);
  // FillGamutSamples sets only the device values; the Lab values are then set by hand to the eight
  // corners of a box.
  FillGamutSamples(2, 0, m);
  for (std::size_t s = 0; s < 8; ++s) {
    m[s].L = (s & 4) ? 80.0f : 20.0f;
    m[s].a = (s & 2) ? 50.0f : -50.0f;
    m[s].b = (s & 1) ? 40.0f : -40.0f;
  }
  const int twoClusters = CreateGamut(2, 0, m);
  // (50, 0, 0) is inside the box yet has no sample near its a, so the hull test still calls it out
  // of gamut.
  EXPECT_EQ(IsOutOfGamut(twoClusters, 50, 0, 0), 1);
  // b 41 exceeds the largest sample b of 40.
  EXPECT_EQ(IsOutOfGamut(twoClusters, 50, 48, 41), 1) << "outside the bounding box";

  const int affine = gamut_test::createRgbGamut(9, gamut_test::affineLab);
  const GamutVector centre = gamut_test::affineLab({0.5, 0.5, 0.5});
  const auto f = [](double v) { return static_cast<float>(v); };
  EXPECT_EQ(IsOutOfGamut(affine, f(centre[0]), f(centre[1]), f(centre[2])), 0);
  // The model centre lies among samples on every side, while corner (0, 0, 0) is itself an edge
  // sample and is not surrounded.
  EXPECT_EQ(GamutSurroundsPoint(affine, f(centre[0]), f(centre[1]), f(centre[2])), 1);
  const GamutVector corner = gamut_test::affineLab({0, 0, 0});
  EXPECT_EQ(GamutSurroundsPoint(affine, f(corner[0]), f(corner[1]), f(corner[2])), 0);
  const int profile = OpenProfileGamut("Generic sRGB");
  // A profile handle gives 0 for both tests.
  EXPECT_EQ(IsOutOfGamut(profile, 50, 0, 0), 0);
  EXPECT_EQ(GamutSurroundsPoint(profile, 50, 0, 0), 0);
}

TEST_F(GamutGridTest, GetGamutCellListsTheEightSamplesAroundAColour) {
  const int handle = gamut_test::createRgbGamut(3, gamut_test::affineLab);
  GamutCell cell;
  // With three samples per side at levels 0, 127 and 255, 200 and 130 fall between 127 and 255 and
  // 10 between 0 and 127.
  ASSERT_EQ(GetGamutCell(handle, 200, 10, 130, cell), 1);
  // R 200 and B 130 lie in the upper cell (1), G 10 in the lower (0).
  const std::array<std::array<int, 3>, 8> order = {
      {{2, 0, 1}, {1, 0, 1}, {2, 1, 1}, {1, 1, 1}, {2, 0, 2}, {1, 0, 2}, {2, 1, 2}, {1, 1, 2}}};
  for (std::size_t i = 0; i < 8; ++i) {
    const auto [r, g, b] = order[i];
    const GamutVector lab = gamut_test::affineLab({r / 2.0, g / 2.0, b / 2.0});
    EXPECT_NEAR(cell.L[i], lab[0], 1e-4) << i;
    // Sample index 2 is level 255 and index 1 is level 127.
    EXPECT_EQ(cell.R[i], r == 2 ? 255 : 127) << i;
  }
  // A profile handle has no cells and gives 0.
  EXPECT_EQ(GetGamutCell(OpenProfileGamut("Generic sRGB"), 1, 2, 3, cell), 0);
}

TEST_F(GamutGridTest, ChannelLevelsToLab) {
  const int handle = CreateGamut(5, 4, gamut_test::channelMeasurements(5, 4));
  ASSERT_NE(handle, 0);
  const GamutRecord& record = *gamut::gamutTables().record(handle);
  // Builds a sample with the given levels and channel pair and interpolates its Lab directly, as a
  // reference for GamutChannelsToLab.
  const auto direct = [&](std::array<std::uint8_t, 8> levels, int a, int b) {
    GamutSample s;
    s.levels = levels;
    s.channelA = static_cast<std::uint8_t>(a);
    s.channelB = static_cast<std::uint8_t>(b);
    GamutVector lab;
    InterpolateChannelLab(record, s, lab);
    return lab;
  };
  float L = -1, a = -1, b = -1;
  const std::uint8_t alone[] = {200, 0, 0, 0};
  // A single nonzero level matches the pair (1, 2) with the second level at 0, and lies within 0.2
  // of the ink model.
  ASSERT_EQ(GamutChannelsToLab(handle, alone, L, a, b), 1);
  EXPECT_FLOAT_EQ(L, static_cast<float>(direct({200}, 1, 2)[0]));
  EXPECT_NEAR(L, gamut_test::inkLab({200}, 4)[0], 0.2);

  const std::uint8_t apart[] = {200, 30, 0, 40};
  ASSERT_EQ(GamutChannelsToLab(handle, apart, L, a, b), 1);
  EXPECT_FLOAT_EQ(a, static_cast<float>(direct({200, 30}, 1, 2)[1])) << "channel 3 does not take part";

  // This set of levels is accepted, and its L and b lie within 1.5 of the ink model.
  const std::uint8_t pair[] = {100, 0, 64, 128};
  ASSERT_EQ(GamutChannelsToLab(handle, pair, L, a, b), 1);
  const GamutVector model = gamut_test::inkLab({100, 0, 64, 128}, 4);
  EXPECT_NEAR(L, model[0], 1.5);
  EXPECT_NEAR(b, model[2], 1.5);

  const std::uint8_t three[] = {200, 30, 40, 50};
  L = -1;
  // Four nonzero levels are refused with 0.
  EXPECT_EQ(GamutChannelsToLab(handle, three, L, a, b), 0);
  EXPECT_EQ(L, -1) << "outputs untouched";
  // Fewer levels than the gamut has channels are refused, and so is an RGB gamut.
  EXPECT_EQ(GamutChannelsToLab(handle, std::span(three, 3), L, a, b), 0) << "too few levels";
  const int rgb = gamut_test::createRgbGamut(3, gamut_test::affineLab);
  EXPECT_EQ(GamutChannelsToLab(rgb, three, L, a, b), 0);

  GamutVector none;
  GamutSample badPair;
  badPair.channelA = 4;
  // A pair naming channel 4 yields (0, 0, 0).
  InterpolateChannelLab(record, badPair, none);
  EXPECT_EQ(none, (GamutVector{0, 0, 0}));
}

TEST_F(GamutGridTest, TheChannelScanIndexFindsWhatAFullScanFinds) {
  const int handle = CreateGamut(3, 4, gamut_test::channelMeasurements(3, 4));
  const GamutRecord& record = *gamut::gamutTables().record(handle);
  // Every slab must be scanned before index() builds the search structure that nearestEntry uses.
  gamut::ChannelScanTable table(record, 12);
  for (std::size_t slab = 0; slab < table.slabCount(); ++slab) table.scanSlab(slab);
  table.index();

  // The reference scan keeps squared distances below 10000 (a distance of 100) and stops at the
  // first entry closer than 1, so nearestEntry must return that same first near entry, or nothing
  // when no entry is within 100.
  const auto fullScan = [&](const GamutVector& p) {
    double best = 10000;
    std::optional<std::size_t> found;
    for (std::size_t e = 0; e < table.entryCount(); ++e) {
      const GamutVector lab = table.entryLab(e);
      const double d = (p[0] - lab[0]) * (p[0] - lab[0]) + (p[1] - lab[1]) * (p[1] - lab[1]) +
                       (p[2] - lab[2]) * (p[2] - lab[2]);
      if (d < best) {
        best = d;
        found = e;
      }
      if (d < 1) break;
    }
    return found;
  };
  std::mt19937 random(5);
  std::uniform_real_distribution<double> L(-20, 120), ab(-150, 150);
  int found = 0;
  for (int i = 0; i < 400; ++i) {
    // Even i divides a and b by 4, giving points near the neutral axis; odd i spreads them over
    // ±150, so some points have no entry in reach.
    const GamutVector p = {L(random), ab(random) / (i % 2 ? 1 : 4), ab(random) / (i % 2 ? 1 : 4)};
    const auto expected = fullScan(p);
    ASSERT_EQ(table.nearestEntry(p), expected) << p[0] << " " << p[1] << " " << p[2];
    found += expected.has_value();
  }
  // Exactly on entries (ties between equal entries go to the first).
  for (std::size_t e = 0; e < table.entryCount(); e += 97) {
    const GamutVector p = table.entryLab(e);
    ASSERT_EQ(table.nearestEntry(p), fullScan(p)) << e;
  }
  // The bounds make sure both outcomes, found and not found, were exercised.
  EXPECT_GT(found, 100);
  EXPECT_LT(found, 400);
}

// The lookup takes two channels at a time where the processor lacks AVX2 and four where it
// has it (what GridLabsToChannels runs here): both give the same levels, for five channels
// (a last group only part full at either width), runs of odd and even length, and colours
// across and beyond the grid.
TEST_F(GamutGridTest, EveryRegisterWidthGivesTheSameLevels) {
  const int handle = CreateGamut(3, 5, gamut_test::channelMeasurements(3, 5));
  ASSERT_EQ(ComputeChannelGamut(handle), 1);
  const GamutRecord& record = *gamut::gamutTables().record(handle);
  std::mt19937 random(5);
  std::uniform_real_distribution<float> L(-10.0F, 110.0F), ab(-140.0F, 140.0F);
  constexpr std::size_t kStride = 9;
  for (const std::size_t length : {1, 2, 7, 64}) {
    std::vector<std::array<float, 3>> run(length);
    for (auto& lab : run) lab = {L(random), ab(random), ab(random)};
    for (const std::size_t perColour : {3, 5, 8}) {
      // Both outputs start as 0xEE, and the stride of 9 leaves bytes past each colour's levels, so
      // the two paths must write and skip exactly the same bytes.
      std::vector<std::uint8_t> narrow(length * kStride, 0xEE), dispatched(length * kStride, 0xEE);
      gamut::GridLabsToChannelsLanes<2>(record, run, narrow.data(), kStride, perColour);
      GridLabsToChannels(record, run, dispatched.data(), kStride, perColour);
      ASSERT_EQ(narrow, dispatched) << length << " colours, " << perColour << " levels each";
    }
  }
}

TEST_F(GamutGridTest, ChannelGamutComputeWriteReadConvert) {
  const int handle = CreateGamut(3, 3, gamut_test::channelMeasurements(3, 3));
  ProgressLog log;
  ASSERT_EQ(ComputeChannelGamut(handle, log.callback()), 1);
  // The progress of three channels is expected to follow the sequence built for two pairs.
  EXPECT_EQ(log.values, channelGamutProgress(2));
  EXPECT_EQ(gamut::gamutTables().record(handle)->kind, kChannelGamut);

  const std::string path = folder_.str() + "/gamut";
  ASSERT_EQ(WriteGamutFile(handle, path), 1);
  const int reread = OpenProfileGamut(path);
  ASSERT_NE(reread, 0);
  // A grid point inside the samples mostly takes a combination that makes its colour to
  // within 1.0 (where the hull test is wrong there is none that near); the lookup of
  // that point gives the cell's levels.
  const GamutRecord& computed = *gamut::gamutTables().record(handle);
  int inside = 0, near = 0;
  for (std::size_t c = 0; c < computed.grid.size(); ++c) {
    const GamutSample& cell = computed.grid[c];
    // Grid points the hull test puts outside are skipped.
    if (IsOutOfGamut(handle, static_cast<float>(cell.L), static_cast<float>(cell.a), static_cast<float>(cell.b)))
      continue;
    ++inside;
    EXPECT_EQ(cell.axisChannel, 0);
    EXPECT_TRUE(cell.channelA == 1 || cell.channelA == 2) << c;
    GamutVector made;
    InterpolateChannelLab(computed, cell, made);
    // Counts the cells whose stored combination reproduces their Lab to within 1.0; at least three
    // quarters of the inside cells must.
    near += std::hypot(made[0] - cell.L, made[1] - cell.a, made[2] - cell.b) < 1.0;
    std::array<std::uint8_t, 8> levels;
    GamutLabToChannels(reread, static_cast<float>(cell.L), static_cast<float>(cell.a), static_cast<float>(cell.b),
                       levels);
    // A lookup exactly on a grid point of the reread gamut must give that cell's stored levels.
    EXPECT_EQ(levels, cell.levels) << c;
  }
  EXPECT_GT(inside, 100);
  EXPECT_GT(near, inside * 3 / 4);

  // Between grid points every channel's levels of the eight points around the colour are
  // interpolated along L, then a, then b, truncated after each axis (three channels: an
  // odd count, so channels are not only taken in pairs).
  const GamutRecord& read = *gamut::gamutTables().record(reread);
  const auto point = [&](int l, int a, int b) -> const GamutSample& {
    // The grid is laid out with L outermost, then a, then b.
    return read.grid[static_cast<std::size_t>((l * read.gridCountA + a) * read.gridCountB + b)];
  };
  // Interpolates and then truncates toward zero; for example levels 10 and 13 at t = 0.25 give
  // trunc(10.75) = 10.
  const auto between = [](double v0, double v1, double t) { return std::trunc((1.0 - t) * v0 + t * v1); };
  int compared = 0;
  // Strides of 3, 4 and 5 sample a spread of cells without visiting them all.
  for (int l = 0; l + 1 < read.gridCountL; l += 3)
    for (int a = 0; a + 1 < read.gridCountA; a += 4)
      for (int b = 0; b + 1 < read.gridCountB; b += 5) {
        // Quarters of a cell are exact in float, so the lookup finds these very fractions.
        const std::array<double, 3> t = {0.25 * (1 + (l + a) % 3), 0.25 * (1 + (a + b) % 3), 0.25 * (1 + b % 3)};
        // The float coordinate a fraction f of the way from axis[i] to axis[i + 1].
        const auto at = [&](const std::vector<double>& axis, int i, double f) {
          return static_cast<float>(axis[static_cast<std::size_t>(i)] +
                                    f * (axis[static_cast<std::size_t>(i) + 1] - axis[static_cast<std::size_t>(i)]));
        };
        std::array<std::uint8_t, 8> expected{};
        for (int c = 0; c < read.channelCount; ++c) {
          const auto level = [&](int i, int j, int k) {
            return static_cast<double>(point(l + i, a + j, b + k).levels[static_cast<std::size_t>(c)]);
          };
          double alongL[2][2];
          // The four a-b corners are first collapsed along L; truncating after each axis means
          // another axis order could give different bytes.
          for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 2; ++k) alongL[j][k] = between(level(0, j, k), level(1, j, k), t[0]);
          expected[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(
              between(between(alongL[0][0], alongL[1][0], t[1]), between(alongL[0][1], alongL[1][1], t[1]), t[2]));
        }
        std::array<std::uint8_t, 8> levels;
        levels.fill(7);
        GamutLabToChannels(reread, at(read.gridAxisL, l, t[0]), at(read.gridAxisA, a, t[1]),
                           at(read.gridAxisB, b, t[2]), levels);
        ASSERT_EQ(levels, expected) << l << " " << a << " " << b;
        ++compared;
      }
  EXPECT_GT(compared, 100);

  // A run of colours gives each colour what it gives alone, at the caller's stride; a
  // handle that names no channel gamut gives zeros, and nothing past each colour's levels
  // is written.
  std::vector<std::array<float, 3>> run;
  // Forty colours step L from 0 to 97.5, a from 60 down to -57 and b from -80 up to 76.
  for (int i = 0; i < 40; ++i) run.push_back({2.5F * i, 60.0F - 3.0F * i, 4.0F * i - 80.0F});
  constexpr std::size_t kStride = 5;
  for (const int runHandle : {reread, 0}) {
    std::vector<std::uint8_t> inks(run.size() * kStride, 0xEE);
    GamutLabsToChannels(runHandle, run, inks.data(), kStride, 3);
    for (std::size_t i = 0; i < run.size(); ++i) {
      std::array<std::uint8_t, 3> alone;
      GamutLabToChannels(runHandle, run[i][0], run[i][1], run[i][2], alone);
      EXPECT_EQ((std::array{inks[i * kStride], inks[i * kStride + 1], inks[i * kStride + 2]}), alone) << i;
      // With three levels per colour and a stride of 5, the fourth byte of each slot must keep its
      // 0xEE.
      EXPECT_EQ(inks[i * kStride + 3], 0xEE) << i;
    }
  }
  const GamutRecord& a = *gamut::gamutTables().record(handle);
  const GamutRecord& b = *gamut::gamutTables().record(reread);
  // Every seventh cell's levels survive the write and reread unchanged.
  for (std::size_t c = 0; c < a.grid.size(); c += 7) ASSERT_EQ(a.grid[c].levels, b.grid[c].levels) << c;

  ProgressLog stopped;
  stopped.stopAt = 5;
  // ComputeGamut on a channel gamut also reports progress and stops at the value the callback
  // refuses.
  EXPECT_EQ(ComputeGamut(handle, stopped.callback()), -1);
  EXPECT_EQ(stopped.values.back(), 5);
}

}  // namespace
