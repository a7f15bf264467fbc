// Image colour maps of legacy calibrations. Spot calibrations' pixels carry device inks,
// so design channel j + 1 prints with ink j at the channel's opacity (not its tint), and
// an image without channels prints entry i with ink i alone; the normal class has no
// builders yet and says so.

#include <gtest/gtest.h>

#include <numeric>

#include "calibration/factory/calibration_factory.h"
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

TEST_F(LegacySpotColormap, NormalCalibrationsRefuseImageMapsWithAReason) {
  LegacyFolder::Options o;
  LegacyFolder::Write(o);
  std::unique_ptr<KLT_CLASS> normal = OpenCalibration(o.name, 4);
  ASSERT_NE(normal, nullptr);
  std::array<std::uint8_t, 256> tone{};
  PxfImageInfo indexed;
  indexed.entryCount = 2;
  indexed.palette.resize(2);
  EXPECT_FALSE(normal->CreateImageColormap(indexed, -1, tone, 0, 0, nullptr));
  EXPECT_EQ(GetCalibrationError(), "Image colour maps of calibrations below version 600 are not available.");
}

}  // namespace
