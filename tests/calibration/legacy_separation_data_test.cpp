// The separation data of legacy calibrations: the even screen without measured curves,
// the measured screens of one to three drop sizes as the halftoner reads them, the
// channels of the normal and the spot class, the channel map of the calibration dialogs,
// the linearisation tables, and the print modes and matrices files it refuses.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "calibration/conversion/screening_matrices.h"
#include "calibration/factory/calibration_factory.h"
#include "calibration/object/klt_variants.h"
#include "foundation/halftone/halftone_kernels.h"
#include "foundation/records/driver_devmode.h"
#include "platform/byte_order.h"
#include "tests/support/calibration/calibration_fixture.h"
#include "tests/support/calibration/legacy_calibration.h"
#include "tests/support/scratch_folder.h"

namespace {

using calibration_test::LegacyFolder;
using ::testing::HasSubstr;

constexpr int kInks = 4;

// One `linear` record: the curve offset and the S + 1 values, stored full ink first.
struct CurveRecord {
  std::int32_t offset;
  std::vector<double> values;
};

// A measured curve that rises with a bend, from 0.05 at the paper: stored reversed.
CurveRecord BentCurve(int S, std::int32_t offset, double strength = 1.5) {
  CurveRecord record{offset, {}};
  for (int j = S; j >= 0; --j) record.values.push_back(0.05 + strength * std::pow(double(j) / S, 0.7));
  return record;
}

class LegacySeparationData : public calibration_test::CalibrationFolderTest {
 protected:
  void TearDown() override {
    SetScreeningMatrixFolderForTesting("");
    CalibrationFolderTest::TearDown();
  }

  std::filesystem::path Folder() const { return calibration_test::CalibrationFolder("Legacy"); }

  // A version-420 folder opened in `mode` (4 normal, -1 spot) with D drop sizes.
  std::unique_ptr<KLT_CLASS> Open(int D, int mode = 4) {
    LegacyFolder::Options o;
    LegacyFolder::Write(o);
    for (const auto& [name, bytes] : files_) calibration_test::WriteBytes(Folder() / name, bytes);
    std::unique_ptr<KLT_CLASS> opened = OpenCalibration(o.name, mode);
    if (opened) DevmodeView(opened->settingsHead).setDotSetting(std::uint8_t(D));
    return opened;
  }

  void Linear(const std::vector<CurveRecord>& records) {
    std::vector<std::uint8_t> bytes;
    for (const CurveRecord& record : records) {
      bytes.resize(bytes.size() + 4);
      platform::storeLE<std::int32_t>(bytes, bytes.size() - 4, record.offset);
      for (double value : record.values) {
        bytes.resize(bytes.size() + 8);
        platform::storeLE<double>(bytes, bytes.size() - 8, value);
      }
    }
    files_["linear"] = bytes;
  }

  // Density records: each ink in use or not, with its level map and dot order.
  void Density(std::int32_t count, const std::vector<bool>& inUse,
               const std::function<int(int ink, int level)>& levelMap = [](int, int v) { return v; }) {
    std::vector<std::uint8_t> bytes(4 + 16 * 262);
    platform::storeLE<std::int32_t>(bytes, 0, count);
    for (std::size_t i = 0; i < inUse.size(); ++i) {
      std::uint8_t* record = &bytes[4 + i * 262];
      record[0] = inUse[i] ? 1 : 0;
      for (int v = 0; v < 256; ++v) record[1 + v] = std::uint8_t(levelMap(int(i), v));
      record[257] = 255;
    }
    files_["density"] = bytes;
  }

  void InkColours(const std::vector<std::int32_t>& channels) {
    std::vector<std::uint8_t> bytes(16 * 4);
    for (std::size_t i = 0; i < channels.size(); ++i) platform::storeLE<std::int32_t>(bytes, 4 * i, channels[i]);
    files_["itab"] = bytes;
  }

  // Per ink and measured level m: level m at drop size 1 + m x D / 256.
  void DropLevels(int D) {
    std::vector<std::uint8_t> bytes(16 * 512);
    for (int i = 0; i < 16; ++i)
      for (int m = 0; m < 256; ++m) {
        bytes[std::size_t(i) * 512 + 2 * m] = std::uint8_t(m);
        bytes[std::size_t(i) * 512 + 2 * m + 1] = std::uint8_t(1 + m * D / 256);
      }
    files_["V_density"] = bytes;
  }

  std::map<std::string, std::vector<std::uint8_t>> files_;
};

// The levels the halftoner gives one line of ink value v on ink `ink`, at 1 bit for one
// drop size and 2 bits for more.
std::vector<int> HalftonedLevels(const ColorSepData& record, int ink, int line, int value, int width, int D) {
  std::vector<std::uint8_t> pixels(std::size_t(width) * record.channelCount, 0);
  for (int x = 0; x < width; ++x) pixels[std::size_t(x) * record.channelCount + record.inkChannels[ink]] = value;
  const int bits = D == 1 ? 1 : 2;
  std::vector<std::uint8_t> out(HalftoneLineBytes(width, bits));
  LevelCounts counts{};
  if (bits == 1)
    HalftoneLine1Bit(line, pixels, out, width, record, ink, counts);
  else
    HalftoneLine2Bit(line, pixels, out, width, record, ink, counts);
  std::vector<int> levels;
  for (int x = 0; x < width; ++x) levels.push_back((out[x * bits / 8] >> (8 - bits - x * bits % 8)) & ((1 << bits) - 1));
  return levels;
}

TEST_F(LegacySeparationData, DefaultDataIsTheEvenScreenWithStraightLevelsEvenWithCurves) {
  Linear({BentCurve(16, 5), BentCurve(16, 5), BentCurve(16, 5), BentCurve(16, 5)});
  const auto even = BuildLevelMatrix(kScreeningMatrixFile, {}, {}, 0, kForwardOrder, false);
  ASSERT_TRUE(even);
  struct Case {
    int D;
    std::vector<std::pair<int, LevelItem>> items;  // value, expected item
  };
  const std::vector<Case> cases = {
      {1, {{0, {0, 0, 0}}, {1, {1, 0, 0}}, {200, {200, 0, 0}}, {255, {255, 0, 0}}}},
      // 255 / 2 = 127.5 has a fraction: runs of 128 values, levels 2, 4, ... capped at 255.
      {2, {{0, {0, 1, 0}}, {1, {2, 1, 0}}, {128, {255, 1, 0}}, {129, {2, 2, 0}}, {255, {254, 2, 0}}}},
      {3, {{0, {0, 1, 0}}, {1, {3, 1, 0}}, {85, {255, 1, 0}}, {86, {3, 2, 0}}, {171, {3, 3, 0}}, {255, {255, 3, 0}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.D);
    auto calibration = Open(c.D);
    ASSERT_NE(calibration, nullptr) << GetCalibrationError();
    const ColorSepData* record = calibration->GetColorSepData(2);
    ASSERT_NE(record, nullptr) << GetCalibrationError();
    EXPECT_EQ(record->matrixKind, kByteMatrices);
    EXPECT_EQ(record->channelCount, kInks);
    for (int q = 0; q < kInks; ++q) {
      EXPECT_EQ(record->inkChannels[q], q);
      for (const auto& [v, item] : c.items) {
        const LevelItem& got = record->levelItems[q][v];
        EXPECT_EQ(got.threshold, item.threshold) << "value " << v;
        EXPECT_EQ(got.upper, item.upper) << "value " << v;
      }
      for (int v : {0, 77, 255}) EXPECT_EQ(record->levelTable[q][v], v);
    }
    EXPECT_EQ(record->inkChannels[kInks], kInkNotPrinted);
    // Every drop size screens with the even matrix: the halftoner prints value 255 of
    // drop size u where the even matrix's cell is below the item's level.
    for (int v : {1, 100, 200}) {
      const LevelItem& item = record->levelItems[2][v];
      const auto levels = HalftonedLevels(*record, 2, 9, v, 256, c.D);
      for (int x = 0; x < 256; ++x) {
        const bool dot = item.threshold > (*even)[9 * 256 + x];
        const int expected = c.D == 1 ? dot : (dot ? item.upper : item.upper - 1);
        ASSERT_EQ(levels[x], expected) << "value " << v << " pixel " << x;
      }
    }
  }
}

TEST_F(LegacySeparationData, MeasuredScreensOfEachDropSizeReachTheHalftoner) {
  // Offset 7: with three drop sizes only the middle one (curve 12..18) is short of
  // measured steps (1); the small one takes 18..24, the large one 0..12 in 12 steps.
  struct DropCase {
    int drop;     // u
    int from;     // first curve value
    int steps;
    int subOffset;
  };
  struct Case {
    int D;
    std::vector<DropCase> drops;
  };
  const std::vector<Case> cases = {
      {1, {{1, 0, 16, 7}}},
      {2, {{1, 18, 6, 0}, {2, 6, 12, 1}}},
      {3, {{1, 18, 6, 0}, {2, 12, 6, 1}, {3, 0, 12, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.D);
    const int S = c.D == 1 ? 16 : 24;
    files_.clear();
    Density(kInks, {true, true, true, true});
    DropLevels(c.D);
    Linear({BentCurve(S, 7), BentCurve(S, 7), BentCurve(S, 7), BentCurve(S, 7)});
    auto calibration = Open(c.D);
    ASSERT_NE(calibration, nullptr) << GetCalibrationError();
    const ColorSepData* record = calibration->GetColorSepData(0);
    ASSERT_NE(record, nullptr) << GetCalibrationError();

    const CurveRecord stored = BentCurve(S, 7);
    const std::vector<double> curve(stored.values.rbegin(), stored.values.rend());
    std::map<int, LevelMatrix> matrices;
    for (const DropCase& d : c.drops) {
      std::vector<double> readings(curve.begin() + d.from, curve.begin() + d.from + d.steps + 1);
      auto matrix = c.D == 1 ? BuildLevelMatrix(kScreeningMatrixFile, {}, readings, d.subOffset, kForwardOrder, true)
                             : BuildLevelMatrixN(kScreeningMatrixFile, {}, readings, d.subOffset, kForwardOrder, d.steps);
      ASSERT_TRUE(matrix) << matrix.error();
      matrices[d.drop] = *matrix;
    }
    for (int v : {30, 120, 250}) {
      const LevelItem& item = record->levelItems[1][v];
      if (c.D > 1) {
        EXPECT_EQ(item.upper, 1 + v * c.D / 256) << v;
      }
      for (int line : {0, 131}) {
        const auto levels = HalftonedLevels(*record, 1, line, v, 256, c.D);
        const LevelMatrix& m = matrices[c.D == 1 ? 1 : item.upper];
        for (int x = 0; x < 256; ++x) {
          const bool dot = item.threshold > m[std::size_t(line) * 256 + x];
          const int expected = c.D == 1 ? dot : (dot ? item.upper : item.upper - 1);
          ASSERT_EQ(levels[x], expected) << "value " << v << " line " << line << " pixel " << x;
        }
      }
    }
  }
}

TEST_F(LegacySeparationData, UnusableCurveRecordsKeepThePreviousInksCurve) {
  Density(kInks, {true, true, true, true});
  CurveRecord zero = BentCurve(16, 9);
  zero.values[0] = 0;
  // Ink 0 has no usable record yet; ink 2's record begins with 0 and ink 1's stays.
  Linear({zero, BentCurve(16, 5), zero, BentCurve(16, 2, 0.7)});
  auto calibration = Open(1);
  ASSERT_NE(calibration, nullptr) << GetCalibrationError();
  const ColorSepData* record = calibration->GetColorSepData(0);
  ASSERT_NE(record, nullptr) << GetCalibrationError();
  const auto block = std::span(static_cast<const std::uint8_t*>(record->matrices), std::size_t(kInks) * kScreenCells);
  auto matrixOf = [&](int ink) {
    return std::vector<std::uint8_t>(block.begin() + ink * kScreenCells, block.begin() + (ink + 1) * kScreenCells);
  };
  const auto even = BuildLevelMatrix(kScreeningMatrixFile, {}, {}, 0, kForwardOrder, false);
  EXPECT_EQ(matrixOf(0), *even);
  EXPECT_NE(matrixOf(1), *even);
  EXPECT_EQ(matrixOf(2), matrixOf(1));
  EXPECT_NE(matrixOf(3), matrixOf(1));
  EXPECT_EQ(record->levelItems[0][77].threshold, 77);
}

TEST_F(LegacySeparationData, ChannelsOfTheNormalAndTheSpotClass) {
  // Ink 2 is not in use; itab sends the inks elsewhere, ink 3 to a channel that does not
  // exist.
  Density(3, {true, true, false, true});
  InkColours({2, 0, 1, 20});
  Linear({BentCurve(16, 5), BentCurve(16, 5), BentCurve(16, 5), BentCurve(16, 5)});
  struct Case {
    int mode;
    int channelCount;
    std::vector<std::int32_t> channels;
  };
  for (const Case& c : {Case{4, 3, {2, 0, 1, -1}}, Case{-1, 3, {0, 1, -1, 3}}}) {
    SCOPED_TRACE(c.mode);
    auto calibration = Open(1, c.mode);
    ASSERT_NE(calibration, nullptr) << GetCalibrationError();
    const ColorSepData* record = calibration->GetColorSepData(0);
    ASSERT_NE(record, nullptr) << GetCalibrationError();
    EXPECT_EQ(record->channelCount, c.channelCount);
    EXPECT_EQ(std::vector<std::int32_t>(record->inkChannels.begin(), record->inkChannels.begin() + kInks),
              c.channels);
  }
}

TEST_F(LegacySeparationData, WithoutDropLevelsOrInkColoursTheEvenItemsAndChannelsStand) {
  // Measured curves and densities, but no V_density and no itab.
  Density(kInks, {true, true, true, true});
  Linear({BentCurve(24, 5), BentCurve(24, 5), BentCurve(24, 5), BentCurve(24, 5)});
  auto calibration = Open(2);
  ASSERT_NE(calibration, nullptr) << GetCalibrationError();
  const ColorSepData* record = calibration->GetColorSepData(0);
  ASSERT_NE(record, nullptr) << GetCalibrationError();
  for (int q = 0; q < kInks; ++q) {
    EXPECT_EQ(record->inkChannels[q], q);
    // Items 1 to 128 drop size 1, from 129 drop size 2, at levels 2, 4, ...
    EXPECT_EQ(record->levelItems[q][1].upper, 1);
    EXPECT_EQ(record->levelItems[q][128].upper, 1);
    EXPECT_EQ(record->levelItems[q][129].upper, 2);
    EXPECT_EQ(record->levelItems[q][129].threshold, 2);
  }
}

TEST_F(LegacySeparationData, ChannelMapGivesEachInksChannelAndTheLevelOfItsHighestDensity) {
  {
    auto calibration = Open(1);
    ASSERT_NE(calibration, nullptr);
    std::array<std::uint8_t, 10> map;
    map.fill(7);
    EXPECT_EQ(calibration->GetInkChannelMap(map), kInks);
    EXPECT_THAT(map, ::testing::ElementsAre(1, 255, 1, 255, 1, 255, 1, 255, 7, 7)) << "without density";
  }
  // Ink 0 rises to 250 at level 200 and stays; ink 1 peaks at 180 and falls; ink 2 is
  // not in use; ink 3 prints nothing.
  Density(kInks, {true, true, false, true}, [](int ink, int v) {
    switch (ink) {
      case 0: return std::min(v * 250 / 200, 250);
      case 1: return v <= 180 ? v : 360 - v;
      case 3: return 0;
      default: return v;
    }
  });
  InkColours({3, 2, 1, 0});
  for (int mode : {4, -1}) {
    auto calibration = Open(1, mode);
    ASSERT_NE(calibration, nullptr);
    std::array<std::uint8_t, 8> map{};
    EXPECT_EQ(calibration->GetInkChannelMap(map), kInks);
    EXPECT_THAT(map, ::testing::ElementsAre(3, 200, 2, 180, 255, 0, 0, 0)) << mode;
  }
}

TEST_F(LegacySeparationData, LinearisationFollowsTheMeasuredCurveBetweenItsKnots) {
  // A straight measured line gives a straight table; a bent one the curve's shape through
  // the level map; an offset beyond the knots, or a curve without range, the identity.
  CurveRecord straight{3, {}};
  for (int j = 16; j >= 0; --j) straight.values.push_back(0.05 + j * 0.1);
  CurveRecord flat{3, std::vector<double>(17, 0.5)};
  Density(kInks, {true, true, true, true}, [](int ink, int v) { return ink == 1 ? v / 2 : v; });
  Linear({straight, straight, CurveRecord{40, straight.values}, flat});
  auto calibration = Open(1);
  ASSERT_NE(calibration, nullptr);
  const ColorSepData* record = calibration->GetColorSepData(0);
  ASSERT_NE(record, nullptr) << GetCalibrationError();
  // Offset 3 lowers to 2 on the first ink: 14 knots 18 levels apart, at each of which a
  // straight curve has covered its share of the range.
  const auto& first = record->levelTable[0];
  EXPECT_EQ(first[0], 0);
  EXPECT_EQ(first[255], 255);
  for (int j = 1; j < 14; ++j) EXPECT_NEAR(first[18 * j], 255.0 * j / 14, 1.0) << j;
  // Ink 1 reads the same ramp through its halved level map.
  EXPECT_EQ(record->levelTable[1][200], first[100]);
  for (int ink : {2, 3})
    for (int v : {0, 64, 200, 255}) EXPECT_EQ(record->levelTable[ink][v], v) << ink;
}

TEST_F(LegacySeparationData, CurveOffsetsOutsideTheKnotsLeaveTheLevelsStraight) {
  // Each ink in use lowers the offset by one first: 17 becomes 16, one past the knots;
  // below 0 the file may hold down to the least int32.
  CurveRecord straight{0, {}};
  for (int j = 16; j >= 0; --j) straight.values.push_back(0.05 + j * 0.1);
  std::vector<CurveRecord> records;
  for (std::int32_t offset : {40, 17, -1, std::numeric_limits<std::int32_t>::min()})
    records.push_back({offset, straight.values});
  Density(kInks, {true, true, true, true});
  Linear(records);
  auto calibration = Open(1);
  ASSERT_NE(calibration, nullptr);
  const ColorSepData* record = calibration->GetColorSepData(0);
  ASSERT_NE(record, nullptr) << GetCalibrationError();
  for (int ink = 0; ink < kInks; ++ink)
    for (int v : {0, 64, 200, 255}) EXPECT_EQ(record->levelTable[ink][v], v) << records[std::size_t(ink)].offset;
}

TEST_F(LegacySeparationData, ReadingsFarBeyondTheCurvesRangeHoldTheTableAtItsEnds) {
  // One reading of the `linear` file far past the curve's end: the levels its knots cover
  // print full, as with a reading just past the end, and the levels before it follow the
  // straight curve.
  CurveRecord spiked{3, {}};
  for (int j = 16; j >= 0; --j) spiked.values.push_back(0.05 + j * 0.1);
  spiked.values[7] = -1e30;
  Density(kInks, {true, true, true, true});
  Linear({spiked});
  auto calibration = Open(1);
  ASSERT_NE(calibration, nullptr);
  const ColorSepData* record = calibration->GetColorSepData(0);
  ASSERT_NE(record, nullptr) << GetCalibrationError();
  const auto& first = record->levelTable[0];
  for (int j = 1; j < 6; ++j) EXPECT_NEAR(first[18 * j], 255.0 * j / 14, 1.0) << j;
  for (int v : {110, 126, 140}) EXPECT_EQ(first[v], 255) << v;
}

TEST_F(LegacySeparationData, PrintModesAndMatricesItCannotServeAreRefused) {
  auto calibration = Open(4);
  ASSERT_NE(calibration, nullptr);
  EXPECT_EQ(calibration->GetColorSepData(0), nullptr);
  EXPECT_THAT(GetCalibrationError(), HasSubstr("drop sizes (4)"));

  test_support::ScratchFolder empty;
  SetScreeningMatrixFolderForTesting(empty.str());
  DevmodeView(calibration->settingsHead).setDotSetting(1);
  EXPECT_EQ(calibration->GetColorSepData(0), nullptr);
  EXPECT_THAT(GetCalibrationError(), HasSubstr("Tessaro.mtx"));
}

}  // namespace
