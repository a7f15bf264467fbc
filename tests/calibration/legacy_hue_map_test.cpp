// The hue-sector map of legacy calibrations: how the stored ink and mix angles are snapped
// onto the primary and secondary hues by version, which ink prints each hue and with what
// weights, and the diagnostic listing the folder keeps.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "calibration/legacy/hue_sector_map.h"

namespace {

using legacy::BuildHueSectorTables;
using legacy::HueAngles;
using legacy::HueSectorTables;

// Copies the given angles into the fixed arrays; entries past the vectors keep their defaults.
HueAngles AnglesOf(std::vector<int> colours, std::vector<int> mixes) {
  HueAngles angles;
  for (std::size_t k = 0; k < colours.size(); ++k) angles.colours[k] = colours[k];
  for (std::size_t j = 0; j < mixes.size(); ++j) angles.mixes[j] = mixes[j];
  return angles;
}

std::vector<int> Colours(const HueAngles& angles, int m) { return {angles.colours.begin(), angles.colours.begin() + m}; }
// There is one mix fewer than the m records, since record 0 is black and mixes lie between the m -
// 1 inks.
std::vector<int> Mixes(const HueAngles& angles, int m) { return {angles.mixes.begin(), angles.mixes.begin() + m - 1}; }

struct SnapCase {
  const char* what;
  std::int32_t version;
  std::vector<int> colours;  // black first
  std::vector<int> mixes;
  std::vector<int> snappedColours;
  std::vector<int> snappedMixes;
};

class HueAngleSnapping : public ::testing::TestWithParam<SnapCase> {};

TEST_P(HueAngleSnapping, MovesAnglesOntoTheHuesByVersion) {
  const SnapCase& c = GetParam();
  const int m = int(c.colours.size());
  HueAngles angles = AnglesOf(c.colours, c.mixes);
  HueSectorTables tables;
  // The angles are snapped in place; a null listing means no diagnostic text is produced.
  BuildHueSectorTables(c.version, m, angles, tables, nullptr);
  EXPECT_EQ(Colours(angles, m), c.snappedColours);
  EXPECT_EQ(Mixes(angles, m), c.snappedMixes);
  // The record after the last ink repeats ink 1, so the last sector can read its next ink without
  // wrapping the index.
  EXPECT_EQ(angles.colours[m], angles.colours[1]) << "the record after the last ink is the first again";
}

INSTANTIATE_TEST_SUITE_P(
    Versions, HueAngleSnapping,
    ::testing::Values(
        SnapCase{"320 keeps every angle", 320, {0, 55, 175, 305}, {115, 240, 2}, {0, 55, 175, 305}, {115, 240, 2}},
        SnapCase{"330 snaps the nearest ink whatever the distance", 330, {0, 55, 175, 305}, {115, 240, 2},
                 {0, 60, 180, 300}, {115, 240, 2}},
        SnapCase{"340 snaps an ink 90 degrees away", 340, {0, 150, 195, 250}, {180, 230, 300}, {0, 60, 180, 300},
                 {180, 230, 300}},
        SnapCase{"345 snaps within 20 degrees only", 345, {0, 150, 195, 250}, {180, 230, 300}, {0, 150, 180, 250},
                 {180, 230, 300}},
        SnapCase{"345 leaves an ink 25 degrees away", 345, {0, 85, 180, 300}, {120, 240, 360}, {0, 85, 180, 300},
                 {120, 240, 360}},
        SnapCase{"345 snaps an ink 15 degrees away", 345, {0, 75, 180, 300}, {120, 240, 360}, {0, 60, 180, 300},
                 {120, 240, 360}},
        // 152 and 205 lie 28 and 25 away from 180: the ink below the target is chosen.
        SnapCase{"340 takes the ink below of two about equally far", 340, {0, 60, 152, 205, 300}, {100, 170, 250, 350},
                 {0, 60, 180, 205, 300}, {100, 170, 250, 350}},
        SnapCase{"345 chooses the ink below but it is too far to snap", 345, {0, 60, 152, 205, 300},
                 {100, 170, 250, 350}, {0, 60, 152, 205, 300}, {100, 170, 250, 350}},
        SnapCase{"a mix at 3 degrees counts as 360", 420, {0, 60, 180, 300}, {120, 240, 3}, {0, 60, 180, 300},
                 {120, 240, 360}},
        SnapCase{"an ink below 5 degrees becomes 0", 420, {0, 4, 120, 240}, {60, 180, 300}, {0, 0, 120, 240},
                 {60, 180, 300}},
        SnapCase{"555 snaps within 30 degrees", 555, {0, 88, 155, 330}, {95, 215, 340}, {0, 60, 180, 300},
                 {120, 240, 360}}));

TEST(HueSectorMap, PlainSectorsRunFromEachInkToTheNextWithFullWeightInTheMiddle) {
  HueAngles angles = AnglesOf({0, 55, 175, 305}, {115, 240, 2});
  HueSectorTables tables;
  ASSERT_EQ(BuildHueSectorTables(320, 4, angles, tables, nullptr), 1);
  struct Probe {
    int hue, record;
  };
  // The map is indexed in tenths of a degree, 0 to 3599: hue 55.0 is index 550, where ink 1
  // begins, and everything below it wraps back to ink 3.
  for (Probe p : {Probe{0, 3}, {549, 3}, {550, 1}, {1749, 1}, {1750, 2}, {3049, 2}, {3050, 3}, {3599, 3}})
    EXPECT_EQ(tables.map[p.hue], p.record) << "hue " << p.hue;
  // Middle of the sector of ink 1 (55 to 175 degrees) and of the wrapping one (305 to 55).
  EXPECT_DOUBLE_EQ(tables.weights[1150][0], 1.0);
  EXPECT_DOUBLE_EQ(tables.weights[1150][1], 1.0);
  EXPECT_DOUBLE_EQ(tables.weights[0][0], 1.0);
  EXPECT_DOUBLE_EQ(tables.weights[0][1], 1.0);
  // A quarter into the sector the next ink is at half weight.
  EXPECT_DOUBLE_EQ(tables.weights[850][0], 1.0);
  EXPECT_DOUBLE_EQ(tables.weights[850][1], 0.5);
}

TEST(HueSectorMap, InterleavedEdgesRampTheNextInkUpToTheMixAndTheFirstDownAfterIt) {
  HueAngles angles = AnglesOf({0, 60, 180, 300}, {120, 240, 360});
  HueSectorTables tables;
  for (std::int32_t version : {345, 420}) {
    SCOPED_TRACE(version);
    ASSERT_EQ(BuildHueSectorTables(version, 4, angles, tables, nullptr), 1);
    EXPECT_EQ(tables.map[0], 3);
    EXPECT_EQ(tables.map[600], 1);
    EXPECT_EQ(tables.map[1800], 2);
    EXPECT_EQ(tables.map[3000], 3);
    // Between ink 1 at 60 and the mix at 120, the next ink ramps up: at 90 it is halfway, 0.5.
    EXPECT_DOUBLE_EQ(tables.weights[900][0], 1.0);  // ink 1 to the mix at 120
    EXPECT_DOUBLE_EQ(tables.weights[900][1], 0.5);
    EXPECT_DOUBLE_EQ(tables.weights[1200][0], 1.0);  // the mix itself: both full
    EXPECT_DOUBLE_EQ(tables.weights[1200][1], 1.0);
    // After the mix the first ink ramps down and reaches 0 just before ink 2 at 180.
    EXPECT_DOUBLE_EQ(tables.weights[1799][0], 0.0);  // just before ink 2
    EXPECT_DOUBLE_EQ(tables.weights[1799][1], 1.0);
    // Past 360: the last mix to ink 1 wraps round to hue 0.
    EXPECT_DOUBLE_EQ(tables.weights[0][0], 1.0);
    EXPECT_DOUBLE_EQ(tables.weights[0][1], 1.0);
  }
}

TEST(HueSectorMap, InkBeyondTheNextWrapsRoundTheCircleFromVersion350) {
  // Ink 1 at 350 degrees lies above ink 2: hues below ink 2 belong to it.
  HueAngles angles = AnglesOf({0, 350, 100, 220}, {40, 160, 280});
  HueSectorTables tables;
  ASSERT_EQ(BuildHueSectorTables(420, 4, angles, tables, nullptr), 1);
  // Ink 1 at 350 lies above ink 2 at 100, so its sector wraps past 0 and runs up to index 999.
  EXPECT_EQ(tables.map[0], 1);
  EXPECT_EQ(tables.map[999], 1);
  EXPECT_EQ(tables.map[1000], 2);
  EXPECT_EQ(tables.map[2200], 3);
  EXPECT_EQ(tables.map[3500], 1);
}

struct EqualEdgeCase {
  std::vector<int> mixes;
  int result;
  const char* listed;
};

class EqualEdges : public ::testing::TestWithParam<EqualEdgeCase> {};

TEST_P(EqualEdges, ArePulledApartAndThreeInARowAreReported) {
  HueAngles angles = AnglesOf({0, 60, 180, 300}, GetParam().mixes);
  HueSectorTables tables;
  std::string listing;
  // Mixes at 300 and 300 next to ink 3 at 300 make three equal edges in a row, and the build
  // returns 0; a single mix on an ink is only moved 10 tenths down, to 2990.
  EXPECT_EQ(BuildHueSectorTables(420, 4, angles, tables, &listing), GetParam().result);
  EXPECT_NE(listing.find(GetParam().listed), std::string::npos) << listing.substr(0, 600);
}

INSTANTIATE_TEST_SUITE_P(
    Version420, EqualEdges,
    ::testing::Values(EqualEdgeCase{{120, 240, 360}, 1, "uguali: NESSUNO\r\nAngle[0]=600\nAngle[1]=1200\n"},
                      // A mix on the last ink: the mix's edge moves 10 tenths down.
                      EqualEdgeCase{{120, 300, 360}, 1, "NESSUNO\r\nAngle[0]=600\nAngle[1]=1200\nAngle[2]=1800\n"
                                                        "Angle[3]=2990\nAngle[4]=3000\n"},
                      EqualEdgeCase{{120, 300, 300}, 0, "uguali: PRESENTI\r\n"}));

TEST(HueSectorMap, ListingMatchesTheStoredExample) {
  HueAngles angles = AnglesOf({0, 55, 172, 305}, {118, 236, 2});
  HueSectorTables tables;
  std::string listing;
  ASSERT_EQ(BuildHueSectorTables(420, 4, angles, tables, &listing), 1);
  // CALIBRATION_UPDATE_GOLDEN=1 writes the file again after a deliberate change.
  const std::string path = std::string(CALIBRATION_GOLDEN_DIR) + "/legacy_hue_listing_420.txt";
  // Written in binary so the listing's \r\n endings reach the file unchanged; in such a run the
  // comparison below passes by construction.
  if (std::getenv("CALIBRATION_UPDATE_GOLDEN") != nullptr) std::ofstream(path, std::ios::binary) << listing;
  std::ifstream golden(path, std::ios::binary);
  // The golden file has to exist; it is never created implicitly without the environment variable.
  ASSERT_TRUE(golden) << "missing golden listing";
  std::stringstream expected;
  expected << golden.rdbuf();
  EXPECT_EQ(listing, expected.str());
}

TEST(HueSectorMap, ListingOfVersionsWithoutEdgesHasNoAngleLines) {
  // Versions below 340 have no edge angles: the listing has no Angle lines, no final-angles
  // section, and the mix and ink records follow one another directly.
  for (std::int32_t version : {310, 320, 330, 339}) {
    HueAngles angles = AnglesOf({0, 55, 175, 305}, {115, 240, 2});
    HueSectorTables tables;
    std::string listing;
    BuildHueSectorTables(version, 4, angles, tables, &listing);
    EXPECT_EQ(listing.find("Angle["), std::string::npos) << version;
    EXPECT_NE(listing.find("klt_mix[2].angle=2\r\n\r\n\r\nklt_col[0].angle=0\r\n"), std::string::npos)
        << version;
    EXPECT_EQ(listing.find("Angoli definitivi"), std::string::npos) << version;
  }
}

TEST(HueSectorMap, AnglesOutsideTheCircleAreRefusedBeforeBuilding) {
  // Every angle must lie between 0 and 360 inclusive: 360 passes, while 361 and -1 are refused.
  EXPECT_TRUE(legacy::AnglesInRange(AnglesOf({0, 60, 180, 360}, {120, 240, 0}), 4));
  EXPECT_FALSE(legacy::AnglesInRange(AnglesOf({0, 60, 180, 361}, {120, 240, 0}), 4));
  EXPECT_FALSE(legacy::AnglesInRange(AnglesOf({0, 60, 180, 300}, {120, -1, 0}), 4));
  // The cap on process inks drops from 12 to 11 at version 350.
  EXPECT_EQ(legacy::MaxProcessInks(349), 12);
  EXPECT_EQ(legacy::MaxProcessInks(350), 11);
}

}  // namespace
