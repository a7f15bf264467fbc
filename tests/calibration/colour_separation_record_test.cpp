// The colour-separation records of every calibration class, the screening matrices they
// point to, the generated growth order behind them, and the halftoner fed with a record.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <numeric>

#include "calibration/conversion/screening_matrices.h"
#include "calibration/factory/calibration_factory.h"
#include "calibration/folder/curve_records.h"
#include "calibration/object/klt_variants.h"
#include "foundation/halftone/halftone_kernels.h"
#include "platform/byte_order.h"
#include "platform/paths.h"
#include "tests/support/calibration/calibration_fixture.h"
#include "tests/support/scratch_folder.h"

namespace {

using calibration_test::SyntheticCalibration;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

constexpr std::size_t kMatrixBytes = 2 * kScreenCells;

// ---- The generated growth order ----------------------------------------------------------

std::uint64_t fnv1a(std::span<const std::uint8_t> bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (std::uint8_t byte : bytes) hash = (hash ^ byte) * 0x100000001b3ULL;
  return hash;
}

TEST(ScreeningMatrixFile, IsAPermutationOfTheTileAndTheSameOnEveryBuild) {
  platform::Result<std::vector<std::uint8_t>> order = ReadGrowthOrder(kScreeningMatrixFile);
  ASSERT_TRUE(order) << order.error();
  ASSERT_EQ(order->size(), 131072U);
  std::vector<int> seen(kScreenCells);
  for (int k = 0; k < kScreenCells; ++k)
    ++seen[static_cast<std::size_t>((*order)[static_cast<std::size_t>(k)] * 256 +
                                    (*order)[static_cast<std::size_t>(kScreenCells + k)])];
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), kScreenCells);
  EXPECT_EQ(fnv1a(*order), 0xf5187d52d342dd73ULL);
}

TEST(ScreeningMatrixFile, GrowsAsBlueNoise) {
  platform::Result<std::vector<std::uint8_t>> order = ReadGrowthOrder(kScreeningMatrixFile);
  ASSERT_TRUE(order) << order.error();
  auto row = [&](int k) { return static_cast<int>((*order)[static_cast<std::size_t>(k)]); };
  auto column = [&](int k) { return static_cast<int>((*order)[static_cast<std::size_t>(kScreenCells + k)]); };
  // At 1 % coverage (a spacing of 10 cells) no two dots come closer than 6 cells on the
  // tile's torus; white noise would put some side by side.
  int closest = 1 << 30;
  for (int i = 0; i < 655; ++i) {
    for (int j = i + 1; j < 655; ++j) {
      int dy = std::abs(row(i) - row(j));
      int dx = std::abs(column(i) - column(j));
      dy = std::min(dy, 256 - dy);
      dx = std::min(dx, 256 - dx);
      closest = std::min(closest, dx * dx + dy * dy);
    }
  }
  EXPECT_GE(closest, 36);
  // At 1/16 coverage every 16 x 16 block holds close to its 16 dots.
  std::array<int, 256> blocks{};
  for (int k = 0; k < kScreenCells / 16; ++k) ++blocks[static_cast<std::size_t>(row(k) / 16 * 16 + column(k) / 16)];
  EXPECT_GE(*std::min_element(blocks.begin(), blocks.end()), 10);
  EXPECT_LE(*std::max_element(blocks.begin(), blocks.end()), 22);
}

// ---- Matrices from the growth order -----------------------------------------------------------

class ScreeningMatrices : public ::testing::Test {
 protected:
  void TearDown() override { SetScreeningMatrixFolderForTesting(""); }

  // A matrices file of `size` bytes in a folder of its own, which the readers then use.
  void useFile(std::size_t size) {
    std::vector<char> bytes(size);
    std::ofstream(folder_.path() / std::string(kScreeningMatrixFile), std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    SetScreeningMatrixFolderForTesting(folder_.str());
  }

  test_support::ScratchFolder folder_;
};

TEST_F(ScreeningMatrices, ForwardAndReverseOrders) {
  platform::Result<std::vector<std::uint8_t>> order = ReadGrowthOrder(kScreeningMatrixFile);
  platform::Result<ScreeningMatrix> forward = ReadScreeningMatrix(kScreeningMatrixFile, kForwardOrder);
  platform::Result<ScreeningMatrix> reverse = ReadScreeningMatrix(kScreeningMatrixFile, kReverseOrder);
  ASSERT_TRUE(order && forward && reverse);
  auto cell = [&](int k) {
    return static_cast<std::size_t>((*order)[static_cast<std::size_t>(k)] * 256 +
                                    (*order)[static_cast<std::size_t>(kScreenCells + k)]);
  };
  EXPECT_EQ((*forward)[cell(0)], 0);
  EXPECT_EQ((*forward)[cell(65534)], 65534);
  EXPECT_EQ((*forward)[cell(65535)], 65535);
  // Reversed, the first dot's cell keeps 65535 and the last dot's cell comes first.
  EXPECT_EQ((*reverse)[cell(0)], 65535);
  EXPECT_EQ((*reverse)[cell(65535)], 0);
  for (std::size_t i = 0; i < forward->size(); ++i) ASSERT_EQ((*forward)[i] + (*reverse)[i], 65535) << i;
}

// The refusals are the queue texts the manual explains, with the file's path.
TEST_F(ScreeningMatrices, RefusesMissingAndWrongSizedFiles) {
  SetScreeningMatrixFolderForTesting(folder_.str());
  const std::string path = platform::joinPath(folder_.str(), kScreeningMatrixFile);
  platform::Result<ScreeningMatrix> missing = ReadScreeningMatrix(kScreeningMatrixFile, kForwardOrder);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Cannot read the screening matrices file " + path + ": No such file or directory");
  for (std::size_t size : {std::size_t{0}, kMatrixBytes - 1, kMatrixBytes + 1}) {
    useFile(size);
    platform::Result<ScreeningMatrix> wrong = ReadScreeningMatrix(kScreeningMatrixFile, kForwardOrder);
    ASSERT_FALSE(wrong) << size;
    EXPECT_EQ(wrong.error(),
              "The screening matrices file " + path + " holds " + std::to_string(size) + " bytes instead of 131072.");
    EXPECT_FALSE(BuildLevelMatrix(kScreeningMatrixFile, {}, {}, 0, kForwardOrder, false)) << size;
  }
}

// How many cells of a level matrix print from each output level on.
std::array<int, 256> levelCounts(const LevelMatrix& matrix) {
  std::array<int, 256> counts{};
  for (std::uint8_t value : matrix) ++counts[value];
  return counts;
}

TEST_F(ScreeningMatrices, LevelMatricesSpreadTheCellsOverTheLevels) {
  // Without measurements every level adds 257 cells, the last one 258.
  platform::Result<LevelMatrix> even = BuildLevelMatrix(kScreeningMatrixFile, {}, {}, 0, kForwardOrder, false);
  ASSERT_TRUE(even) << even.error();
  std::array<int, 256> counts = levelCounts(*even);
  EXPECT_EQ(counts[0], 257);
  EXPECT_EQ(counts[253], 257);
  EXPECT_EQ(counts[254], 258);
  EXPECT_EQ(counts[255], 0);

  // A table of the caller's: its cells only, taken from the end of the order when reversed.
  std::array<std::uint16_t, 256> table{};
  table[1] = 100;
  table[2] = 50;
  platform::Result<LevelMatrix> given = BuildLevelMatrix(kScreeningMatrixFile, table, {}, 0, kReverseOrder, false);
  platform::Result<ScreeningMatrix> reverse = ReadScreeningMatrix(kScreeningMatrixFile, kReverseOrder);
  ASSERT_TRUE(given && reverse);
  counts = levelCounts(*given);
  EXPECT_EQ(counts[0], 100);
  EXPECT_EQ(counts[1], 50);
  EXPECT_EQ(counts[255], kScreenCells - 150);
  for (std::size_t i = 0; i < given->size(); ++i) {
    if ((*reverse)[i] < 100) {
      ASSERT_EQ((*given)[i], 0) << i;
    }
  }

  // A printer that reads linearly gets close to the even spread in both forms.
  std::vector<double> sixteen(17), six(7);
  for (std::size_t j = 0; j < sixteen.size(); ++j) sixteen[j] = 100.0 - 6.25 * static_cast<double>(j);
  for (std::size_t j = 0; j < six.size(); ++j) six[j] = 90.0 - 15.0 * static_cast<double>(j);
  for (const platform::Result<LevelMatrix>& built :
       {BuildLevelMatrix(kScreeningMatrixFile, {}, sixteen, 0, kForwardOrder, false),
        BuildLevelMatrix(kScreeningMatrixFile, {}, sixteen, 0, kForwardOrder, true),
        BuildLevelMatrixN(kScreeningMatrixFile, {}, six, 0, kForwardOrder, 6)}) {
    ASSERT_TRUE(built) << built.error();
    counts = levelCounts(*built);
    EXPECT_GT(std::accumulate(counts.begin(), counts.begin() + 255, 0), kScreenCells - 300);
    for (int level = 0; level < 255; ++level) ASSERT_NEAR(counts[static_cast<std::size_t>(level)], 257, 60) << level;
  }
  // Readings that leave no range, or a range so small beside their spread that a step
  // lies at no percentage, or a wrong count of them, are refused.
  EXPECT_FALSE(BuildLevelMatrix(kScreeningMatrixFile, {}, std::vector<double>(17, 50.0), 0, kForwardOrder, false));
  std::vector<double> spread(sixteen);
  spread[0] = 2e-308;
  spread[16] = 1e-308;
  spread[1] = 1e300;
  spread[2] = -1e300;
  for (bool linear : {false, true})
    EXPECT_FALSE(BuildLevelMatrix(kScreeningMatrixFile, {}, spread, 0, kForwardOrder, linear)) << linear;
  EXPECT_FALSE(BuildLevelMatrixN(kScreeningMatrixFile, {}, six, 0, kForwardOrder, 12));
}

// ---- Records of the calibration classes ---------------------------------------------------

class SeparationRecord : public calibration_test::CalibrationFolderTest {
 protected:
  void TearDown() override {
    SetScreeningMatrixFolderForTesting("");
    CalibrationFolderTest::TearDown();
  }

  static SyntheticCalibration::Options options(std::vector<std::string> inks, std::int32_t version = 600,
                                               std::uint8_t dotSetting = 1) {
    SyntheticCalibration::Options o;
    o.name = "Separation";
    o.version = version;
    o.inks = std::move(inks);
    o.dotSetting = dotSetting;
    // The drop levels are checked through identity curves: an unmeasured density test
    // gives every ink its identity curve.
    o.state = 1;
    return o;
  }

  static std::unique_ptr<KLT_CLASS> open(const SyntheticCalibration::Options& o, int mode = 4) {
    SyntheticCalibration::Write(o);
    std::unique_ptr<KLT_CLASS> calibration = OpenCalibration(o.name, mode);
    EXPECT_NE(calibration, nullptr) << GetCalibrationError();
    return calibration;
  }

  static std::vector<int> inkChannels(const ColorSepData& record, int count) {
    return {record.inkChannels.begin(), record.inkChannels.begin() + count};
  }

  static const ScreeningMatrix& forwardMatrix() {
    static const ScreeningMatrix matrix = ReadScreeningMatrix(kScreeningMatrixFile, kForwardOrder).value();
    return matrix;
  }

  // The 16-bit matrix of device ink i.
  static std::span<const std::uint16_t> matrixOf(const ColorSepData& record, int ink) {
    return {static_cast<const std::uint16_t*>(record.matrices) + static_cast<std::size_t>(ink) * kScreenCells,
            static_cast<std::size_t>(kScreenCells)};
  }

  static ::testing::AssertionResult isForward(const ColorSepData& record, int ink) {
    std::span<const std::uint16_t> matrix = matrixOf(record, ink);
    if (std::equal(matrix.begin(), matrix.end(), forwardMatrix().begin())) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "ink " << ink << " does not screen in the growth order";
  }

  static const std::vector<std::string> kCyanPair;
};

const std::vector<std::string> SeparationRecord::kCyanPair = {"Black", "Cyan", "Magenta", "Yellow", "Light Cyan"};

// Threshold, upper and lower level.
std::array<int, 3> fields(const LevelItem& item) { return {item.threshold, item.upper, item.lower}; }

using LevelItems = std::array<std::array<LevelItem, kInkValues>, kColorSepInks>;
bool sameItems(const LevelItems& a, const LevelItems& b) { return std::memcmp(&a, &b, sizeof(LevelItems)) == 0; }

TEST_F(SeparationRecord, Version600SharesChannelsWithLightInksAndSplitsThemAtTheCrossover) {
  std::unique_ptr<KLT_CLASS> calibration = open(options(kCyanPair));
  ASSERT_NE(calibration, nullptr);
  const ColorSepData* record = calibration->GetColorSepData(0);
  ASSERT_NE(record, nullptr) << GetCalibrationError();
  EXPECT_EQ(record, &calibration->colourSepData);
  EXPECT_EQ(record->matrixKind, 16);
  EXPECT_EQ(record->channelCount, 4);
  // Channels K, Y, C, M; the light cyan prints the cyan channel; no ink beyond the fifth.
  EXPECT_THAT(inkChannels(*record, 16), ElementsAre(0, 2, 3, 1, 2, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1));
  ASSERT_EQ(calibration->colourSepMatrices.size(), 5 * kMatrixBytes);
  EXPECT_EQ(record->matrices, calibration->colourSepMatrices.data());
  EXPECT_TRUE(isForward(*record, 1));
  // The light ink screens in the reverse order, so its dots fill where the dark one's are not.
  std::span<const std::uint16_t> cyan = matrixOf(*record, 1), lightCyan = matrixOf(*record, 4);
  for (std::size_t i = 0; i < cyan.size(); ++i) ASSERT_EQ(cyan[i] + lightCyan[i], 65535) << i;

  // One drop size: full black prints every cell.
  EXPECT_THAT(fields(record->levelItems[0][255]), ElementsAre(65535, 1, 1));
  EXPECT_EQ(record->levelTable[0][255], 255);
  EXPECT_EQ(record->levelTable[0][0], 0);
  // Below the crossover (170) only the light cyan prints; at full cyan the light one has
  // faded out.
  EXPECT_THAT(fields(record->levelItems[1][100]), ElementsAre(0, 0, 0));
  EXPECT_EQ(record->levelItems[4][100].upper, 1);
  EXPECT_NEAR(record->levelItems[4][100].threshold, 100 * 257, 300);
  EXPECT_GT(record->levelItems[1][255].threshold, 65000);
  EXPECT_LT(record->levelItems[4][255].threshold, 100);
  EXPECT_GT(record->levelTable[4][100], 90);
  EXPECT_NEAR(record->levelTable[1][255], 255, 1);

  // The map lists each channel once, with the ink value where it is fullest.
  std::array<std::uint8_t, 8> map{};
  EXPECT_EQ(calibration->GetInkChannelMap(map), 4);
  EXPECT_THAT(map, ElementsAre(0, 255, 2, 255, 3, 255, 1, 255));
}

TEST_F(SeparationRecord, EachCallRebuildsTheSameRecordInPlace) {
  std::unique_ptr<KLT_CLASS> calibration = open(options(kCyanPair));
  ASSERT_NE(calibration, nullptr);
  const ColorSepData* first = calibration->GetColorSepData(0);
  ASSERT_NE(first, nullptr);
  const void* matrices = first->matrices;
  const auto items = first->levelItems;
  const ColorSepData* second = calibration->GetColorSepData(0);
  EXPECT_EQ(second, first);
  EXPECT_EQ(second->matrices, matrices);
  EXPECT_TRUE(sameItems(second->levelItems, items));
}

TEST_F(SeparationRecord, Version610TakesTheLightInkThroughEveryDropSize) {
  // Three drop sizes: the crossover lies at 170; just below it the light cyan prints its
  // middle size in version 600 and already the largest from version 610 on.
  for (auto [version, upper] : {std::pair{600, 2}, std::pair{610, 3}}) {
    SCOPED_TRACE(version);
    std::unique_ptr<KLT_CLASS> calibration = open(options(kCyanPair, version, 3));
    ASSERT_NE(calibration, nullptr);
    const ColorSepData* record = calibration->GetColorSepData(0);
    ASSERT_NE(record, nullptr) << GetCalibrationError();
    EXPECT_EQ(record->levelItems[4][169].upper, upper);
    EXPECT_THAT(fields(record->levelItems[1][169]), ElementsAre(0, 0, 0));
    EXPECT_EQ(record->levelItems[1][255].upper, 3);
    // Full ink is 3 x 65535, three items short of the table's end.
    EXPECT_THAT(fields(record->levelItems[0][255]), ElementsAre(65533, 3, 2));
    CloseCalibration(std::move(calibration));
    calibration_test::RemoveAllCalibrations();
  }
}

TEST_F(SeparationRecord, Version681CrossesOverAtItsLightCrossPoint) {
  std::unique_ptr<KLT_CLASS> calibration = open(options(kCyanPair, 681));
  ASSERT_NE(calibration, nullptr);
  calibration->parms.lightCrossPoint = 100;
  const ColorSepData* record = calibration->GetColorSepData(0);
  ASSERT_NE(record, nullptr) << GetCalibrationError();
  EXPECT_EQ(record->levelItems[1][130].upper, 1);
  EXPECT_GT(record->levelItems[1][130].threshold, 0);
  calibration->parms.lightCrossPoint = 170;
  record = calibration->GetColorSepData(0);
  ASSERT_NE(record, nullptr);
  EXPECT_THAT(fields(record->levelItems[1][130]), ElementsAre(0, 0, 0));
}

TEST_F(SeparationRecord, Version700SplitsByTheMixingParameters) {
  std::unique_ptr<KLT_CLASS> calibration = open(options(kCyanPair, 700));
  ASSERT_NE(calibration, nullptr);
  const ColorSepData* record = calibration->GetColorSepData(0);
  ASSERT_NE(record, nullptr) << GetCalibrationError();
  EXPECT_THAT(inkChannels(*record, 5), ElementsAre(0, 2, 3, 1, 2));
  // The default light ink rises to two thirds and falls back; the dark ink starts there.
  EXPECT_THAT(fields(record->levelItems[1][100]), ElementsAre(0, 0, 0));
  EXPECT_EQ(record->levelItems[4][100].upper, 1);
  EXPECT_NEAR(record->levelItems[4][100].threshold, 100 * 257, 300);
  EXPECT_GT(record->levelItems[1][255].threshold, 65000);
  EXPECT_LT(record->levelItems[4][255].threshold, 100);
  EXPECT_THAT(fields(record->levelItems[0][255]), ElementsAre(65535, 1, 1));
}

TEST_F(SeparationRecord, ChannelModeUsesTheFixedChannelOrder) {
  // Five channels: cyan, magenta, yellow, black and orange have bytes; blue has none.
  std::unique_ptr<KLT_CLASS> calibration =
      open(options({"Black", "Cyan", "Magenta", "Yellow", "Blue", "Light Cyan"}, 681), 6);
  ASSERT_NE(calibration, nullptr);
  ASSERT_NE(dynamic_cast<KLT_CLASS_V630_CHANNEL*>(calibration.get()), nullptr);
  const ColorSepData* record = calibration->GetColorSepData(0);
  ASSERT_NE(record, nullptr) << GetCalibrationError();
  EXPECT_EQ(record->channelCount, 5);
  EXPECT_THAT(inkChannels(*record, 7), ElementsAre(3, 0, 1, 2, -1, 0, -1));
  std::array<std::uint8_t, 12> map{};
  EXPECT_EQ(calibration->GetInkChannelMap(map), 5);
  EXPECT_THAT(map, ElementsAre(0, 255, 1, 255, 2, 255, 3, 255, 4, 255, 5, 255));
}

TEST_F(SeparationRecord, SpotCalibrationsScreenEachInkThroughItsCurve) {
  SyntheticCalibration::Options o = options({"Spot1", "Spot2", "Spot3"}, 681);
  o.mode = -1;
  std::unique_ptr<KLT_CLASS> calibration = open(o, -1);
  ASSERT_NE(calibration, nullptr);
  ASSERT_NE(dynamic_cast<KLT_CLASS_V600_SPOT*>(calibration.get()), nullptr);
  calibration->spotInkCurves[1].fill(50.0F);
  const ColorSepData* record = calibration->GetColorSepData(0);
  ASSERT_NE(record, nullptr) << GetCalibrationError();
  EXPECT_EQ(record->channelCount, 3);
  EXPECT_THAT(inkChannels(*record, 4), ElementsAre(0, 1, 2, -1));
  EXPECT_TRUE(isForward(*record, 2));
  EXPECT_THAT(fields(record->levelItems[0][255]), ElementsAre(65535, 1, 0));
  // The level table holds the ink amount 0..255 as in every other record.
  EXPECT_EQ(record->levelTable[0][0], 0);
  EXPECT_EQ(record->levelTable[0][255], 255);
  EXPECT_EQ(record->levelTable[1][7], 127);
  EXPECT_THAT(fields(record->levelItems[1][7]), ElementsAre(127 * 257, 1, 0));
  std::array<std::uint8_t, 6> map{};
  EXPECT_EQ(calibration->GetInkChannelMap(map), 3);
  EXPECT_THAT(map, ElementsAre(0, 255, 1, 255, 2, 255));
}

TEST_F(SeparationRecord, EngravingInksPrintLinearly) {
  std::unique_ptr<KLT_CLASS> calibration = open(options({"Black", "Engraving"}, 681, 2), 4);
  ASSERT_NE(calibration, nullptr);
  ASSERT_NE(dynamic_cast<KLT_CLASS_V600_ENGRAVE*>(calibration.get()), nullptr);
  const ColorSepData* record = calibration->GetColorSepData(0);
  ASSERT_NE(record, nullptr) << GetCalibrationError();
  EXPECT_EQ(record->channelCount, 1);
  EXPECT_THAT(inkChannels(*record, 3), ElementsAre(-1, 0, -1));
  // Two drop sizes: value 192 is 2 x 192 x 257 = 98688, half way into the second size.
  EXPECT_THAT(fields(record->levelItems[1][192]), ElementsAre(98688 - 65536, 2, 1));
  EXPECT_EQ(record->levelTable[1][192], 192);
  std::array<std::uint8_t, 4> map;
  map.fill(9);
  EXPECT_EQ(calibration->GetInkChannelMap(map), 2);
  EXPECT_THAT(map, ElementsAre(0, 0, 0, 0));
}

TEST_F(SeparationRecord, StoredCurvesWinAndAreHeldAt100Percent) {
  // `curves`: black stored at 104 % from level 1 on, cyan's record not flagged.
  std::vector<std::uint8_t> curves(2 * kCurveRecordLength);
  curves[0] = 1;
  for (std::size_t i = 1; i < 256; ++i) platform::storeLE(curves, kCurveRecordCurveOffset + 4 * i, 104.0F);
  SyntheticCalibration::Options o = options(kCyanPair);
  SyntheticCalibration::Write(o);
  calibration_test::WriteBytes(calibration_test::CalibrationFolder(o.name) / "curves", curves);
  std::unique_ptr<KLT_CLASS> calibration = OpenCalibration(o.name, 4);
  ASSERT_NE(calibration, nullptr) << GetCalibrationError();
  EXPECT_EQ(calibration->channels[0].curveState, 2);
  EXPECT_FLOAT_EQ(calibration->channels[0].curve[10], 100.0F);
  EXPECT_NE(calibration->channels[1].curveState, 2);
  EXPECT_NEAR(calibration->channels[1].curve[51], 20.0F, 0.01F);
  const ColorSepData* record = calibration->GetColorSepData(0);
  ASSERT_NE(record, nullptr) << GetCalibrationError();
  EXPECT_THAT(fields(record->levelItems[0][10]), ElementsAre(65535, 1, 1));
}

TEST_F(SeparationRecord, FailsCleanlyWithoutAWholeMatricesFile) {
  std::unique_ptr<KLT_CLASS> calibration = open(options(kCyanPair));
  ASSERT_NE(calibration, nullptr);
  const ColorSepData* built = calibration->GetColorSepData(0);
  ASSERT_NE(built, nullptr);
  const auto items = built->levelItems;

  test_support::ScratchFolder folder;
  SetScreeningMatrixFolderForTesting(folder.str());
  ClearCalibrationError();
  EXPECT_EQ(calibration->GetColorSepData(0), nullptr);
  EXPECT_THAT(GetCalibrationError(), HasSubstr("Tessaro.mtx"));
  // The record built before stays as it was.
  EXPECT_TRUE(sameItems(calibration->colourSepData.levelItems, items));

  folder.writeFile("Tessaro.mtx", std::string(65536, '\0'));
  EXPECT_EQ(calibration->GetColorSepData(0), nullptr);
  EXPECT_THAT(GetCalibrationError(), HasSubstr("65536 bytes"));
  std::array<std::uint8_t, 8> map{};
  EXPECT_EQ(calibration->GetInkChannelMap(map), 0);
  EXPECT_THAT(map, ElementsAre(255, 255, 255, 255, 255, 255, 255, 255));

  SyntheticCalibration::Options spot = options({"Spot1", "Spot2"}, 681);
  spot.name = "Spot";
  spot.mode = -1;
  std::unique_ptr<KLT_CLASS> spotCalibration = open(spot, -1);
  ASSERT_NE(spotCalibration, nullptr);
  EXPECT_EQ(spotCalibration->GetColorSepData(0), nullptr);
}

TEST_F(SeparationRecord, RefusesMoreDropSizesThanTheScreensPrint) {
  std::unique_ptr<KLT_CLASS> calibration = open(options(kCyanPair, 681, 16));
  ASSERT_NE(calibration, nullptr);
  EXPECT_EQ(calibration->GetColorSepData(0), nullptr);
  EXPECT_EQ(GetCalibrationError(), "The print mode's drop sizes (16) are more than the screens can print (15).");
}

// ---- The record in the halftoner ------------------------------------------------------------------

// Dots (1 bit) or summed drop levels (2 bits) of one device ink over a whole tile of
// pixels of one ink vector.
std::int64_t tileInk(const ColorSepData& record, std::span<const std::uint8_t> inks, int ink, int bits) {
  constexpr int kWidth = kScreenSide;
  std::vector<std::uint8_t> line(static_cast<std::size_t>(kWidth * record.channelCount));
  for (std::size_t x = 0; x < line.size(); ++x) line[x] = inks[x % static_cast<std::size_t>(record.channelCount)];
  std::vector<std::uint8_t> output(HalftoneLineBytes(kWidth, bits));
  std::int64_t total = 0;
  for (int y = 0; y < kScreenSide; ++y) {
    LevelCounts counts{};
    if (bits == 1)
      HalftoneLine1Bit(y, line, output, kWidth, record, ink, counts);
    else
      HalftoneLine2Bit(y, line, output, kWidth, record, ink, counts);
    for (int level = 1; level < kLevelCounters; ++level) total += static_cast<std::int64_t>(level) * counts[level];
  }
  return total;
}

TEST_F(SeparationRecord, AGreyRampHalftonesMonotonically) {
  for (auto [dotSetting, bits] : {std::pair{1, 1}, std::pair{3, 2}}) {
    SCOPED_TRACE(dotSetting);
    std::unique_ptr<KLT_CLASS> calibration = open(options(kCyanPair, 681, static_cast<std::uint8_t>(dotSetting)));
    ASSERT_NE(calibration, nullptr);
    const ColorSepData* record = calibration->GetColorSepData(0);
    ASSERT_NE(record, nullptr) << GetCalibrationError();
    std::int64_t previous = -1;
    for (int grey = 255; grey >= 0; grey -= 5) {
      std::array<std::uint8_t, 4> inks{};
      calibration->RgbToInks(grey, grey, grey, inks);
      const std::int64_t black = tileInk(*record, inks, 0, bits);
      ASSERT_GT(black, previous) << "grey " << grey;
      previous = black;
    }
    // Black prints every cell at the largest drop but for the last few of the order.
    EXPECT_GE(previous, static_cast<std::int64_t>(kScreenCells - 3) * dotSetting);
    CloseCalibration(std::move(calibration));
    calibration_test::RemoveAllCalibrations();
  }
}

}  // namespace
