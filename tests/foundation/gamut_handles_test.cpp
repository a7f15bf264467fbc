/*
 * Tests the handle tables: gamut records numbered from 1 up to kGamutHandleCount and profile slots
 * numbered from kFirstProfileHandle, each reusing the lowest free number, closed by number, by
 * owner or all at once. They also cover what CreateGamut refuses, the info, bounds and samples it
 * keeps, FillGamutSamples' layout, the options, and how OpenProfileGamut tells gamut text files
 * from profiles and failures. Each test starts and ends with emptied tables, so the handle numbers
 * asserted are exact.
 */
#include "foundation/gamut/gamut_handles.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "foundation/gamut/gamut_file.h"
#include "tests/foundation/gamut_test_models.h"
#include "tests/support/scratch_folder.h"

namespace {

class GamutHandlesTest : public testing::Test {
 protected:
  void SetUp() override { gamut::resetGamutTablesForTesting(); }
  void TearDown() override { gamut::resetGamutTablesForTesting(); }

  // A three-per-side RGB gamut from the affine model, optionally tagged with an owner pointer for
  // CloseGamutsOfOwner.
  static int sampleGamut(GamutOwner owner = nullptr) { return gamut_test::createRgbGamut(3, gamut_test::affineLab, owner); }
};

TEST_F(GamutHandlesTest, GamutHandlesRunFromOneToFiftyAndReuseTheLowestFree) {
  for (int expected = 1; expected <= kGamutHandleCount; ++expected) ASSERT_EQ(sampleGamut(), expected);
  EXPECT_EQ(sampleGamut(), 0) << "the 51st gamut";

  // Closing a gamut record reports 0, where closing a profile slot reports 1; once closed, its
  // extension is empty.
  EXPECT_EQ(CloseGamut(50), 0) << "closing a gamut record reports 0";
  EXPECT_EQ(GetGamutExtension(50), std::string());
  EXPECT_EQ(CloseGamut(7), 0);
  // The lowest free number comes back first, so 7 is reused before 50.
  EXPECT_EQ(sampleGamut(), 7);
  EXPECT_EQ(sampleGamut(), 50);
  EXPECT_EQ(sampleGamut(), 0);
}

TEST_F(GamutHandlesTest, ProfileSlotsRunFrom200AndTheTwentyFirstFails) {
  for (int slot = 0; slot < kProfileSlotCount; ++slot)
    ASSERT_EQ(OpenProfileGamut("Generic sRGB"), kFirstProfileHandle + slot);
  EXPECT_EQ(OpenProfileGamut("Generic sRGB"), 0) << "the 21st profile";
  // A second close of the same slot finds it free and gives 0.
  EXPECT_EQ(CloseGamut(205), 1);
  EXPECT_EQ(CloseGamut(205), 0) << "a free slot";
  EXPECT_EQ(OpenProfileGamut("Generic sRGB"), 205);
  EXPECT_EQ(CloseGamut(kCloseAllGamuts), 1);
  // kCloseAllGamuts frees every slot, so the next profile is 200 again; Lab (100, 0, 0) converts
  // to near white.
  EXPECT_EQ(OpenProfileGamut("Generic sRGB"), 200) << "a fresh Lab profile after closing everything";
  int R = 0, G = 0, B = 0;
  GamutLabToDevice(200, 100, 0, 0, R, G, B);
  EXPECT_GE(R, 250);
}

TEST_F(GamutHandlesTest, HandlesOutsideBothTablesNameNothing) {
  ASSERT_EQ(sampleGamut(), 1);
  // 51 and 199 lie between the two tables and 220 past the last profile slot; none of these
  // numbers names a record.
  for (int handle : {0, -2, 51, 199, 220, 100000}) {
    SCOPED_TRACE(handle);
    EXPECT_EQ(CloseGamut(handle), 0);
    EXPECT_EQ(GetGamutInfo(handle, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(SetGamutDescription(handle, "x"), 0);
    EXPECT_STREQ(GetGamutExtension(handle), "");
    std::vector<GamutMeasurement> out(27);
    EXPECT_EQ(GetGamutSamples(handle, out), 0);
  }
  EXPECT_STREQ(GetGamutExtension(1), ".gamut");
}

TEST_F(GamutHandlesTest, ClosingAnOwnersHandlesLeavesTheOthersOpen) {
  const int workstation = OpenProfileGamut("Generic sRGB");
  const int calibrationA = 1, calibrationB = 2;  // owner tokens: any distinct addresses
  const int gamutA = sampleGamut(&calibrationA);
  const int fallbackA = OpenProfileGamut("Generic sRGB", &calibrationA);
  const int gamutB = sampleGamut(&calibrationB);
  ASSERT_EQ(workstation, 200);
  ASSERT_EQ(fallbackA, 201);
  ASSERT_NE(gamutA, 0);
  ASSERT_NE(gamutB, 0);

  // Owner A's gamut and its profile slot both close, giving 2; the unowned workstation profile and
  // owner B's gamut stay.
  EXPECT_EQ(CloseGamutsOfOwner(&calibrationA), 2);
  EXPECT_STREQ(GetGamutExtension(gamutA), "");
  EXPECT_STREQ(GetGamutExtension(fallbackA), "");
  EXPECT_STREQ(GetGamutExtension(gamutB), ".gamut");
  EXPECT_STREQ(GetGamutExtension(workstation), ".icc");
  EXPECT_EQ(CloseGamutsOfOwner(&calibrationA), 0);
  // A null owner matches nothing, not the unowned handles.
  EXPECT_EQ(CloseGamutsOfOwner(nullptr), 0) << "handles without an owner close only by number";
  EXPECT_STREQ(GetGamutExtension(workstation), ".icc");

  // A reused number belongs to its new owner only.
  EXPECT_EQ(sampleGamut(), gamutA);
  EXPECT_EQ(CloseGamutsOfOwner(&calibrationB), 1);
  EXPECT_STREQ(GetGamutExtension(gamutA), ".gamut");
}

TEST_F(GamutHandlesTest, CreateGamutKeepsSamplesBoundsAndInfo) {
  const auto m = gamut_test::rgbMeasurements(3, gamut_test::affineLab);
  const std::int64_t before = std::time(nullptr);
  // The first created gamut in empty tables gets handle 1.
  const int handle = CreateGamut(3, 0, m);
  ASSERT_EQ(handle, 1);

  std::string description = "unchanged";
  std::int64_t time = 0;
  int side = 0, channels = 0, computed = -1;
  EXPECT_EQ(GetGamutInfo(handle, &description, &time, &side, &channels, &computed), 1);
  EXPECT_EQ(description, "");
  EXPECT_GE(time, before);
  EXPECT_EQ(side, 3);
  // An RGB gamut reports one channel and not computed.
  EXPECT_EQ(channels, 1);
  EXPECT_EQ(computed, 0);

  float minL = 0, maxL = 0, minA = 0, maxA = 0, minB = 0, maxB = 0;
  GetGamutBounds(handle, minL, maxL, minA, maxA, minB, maxB);
  // The bounds are the smallest and largest L, a and b over the samples.
  EXPECT_FLOAT_EQ(minL, 10.0f);
  EXPECT_FLOAT_EQ(maxL, 95.0f);
  EXPECT_FLOAT_EQ(minA, -55.0f);
  EXPECT_FLOAT_EQ(maxA, 65.0f);
  EXPECT_FLOAT_EQ(minB, -62.0f);
  EXPECT_FLOAT_EQ(maxB, 78.0f);

  std::vector<GamutMeasurement> out(27);
  out[4].channelA = 9;  // channel fields stay as they were
  ASSERT_EQ(GetGamutSamples(handle, out), 1);
  for (std::size_t s = 0; s < out.size(); ++s) {
    EXPECT_EQ(out[s].R, m[s].R);
    EXPECT_EQ(out[s].B, m[s].B);
    EXPECT_FLOAT_EQ(out[s].a, m[s].a);
  }
  EXPECT_EQ(out[4].channelA, 9);
  // 26 slots are fewer than the 27 samples of three per side.
  std::vector<GamutMeasurement> tooSmall(26);
  EXPECT_EQ(GetGamutSamples(handle, tooSmall), 0);

  // A 300-character description is kept cut to kMaxGamutDescription.
  EXPECT_EQ(SetGamutDescription(handle, std::string(300, 'x')), 1);
  ASSERT_EQ(GetGamutInfo(handle, &description, nullptr, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(description.size(), kMaxGamutDescription);
}

TEST_F(GamutHandlesTest, CreateGamutRefusesWhatItCannotHold) {
  const auto m = gamut_test::rgbMeasurements(3, gamut_test::affineLab);
  EXPECT_EQ(CreateGamut(1, 0, m), 0) << "one sample per side";
  EXPECT_EQ(CreateGamut(4, 0, m), 0) << "too few measurements";
  EXPECT_EQ(CreateGamut(3, 1, m), 0) << "a channel gamut of one channel has no pairs";
  EXPECT_EQ(CreateGamut(3, 9, std::vector<GamutMeasurement>(27 * 8)), 0) << "nine channels";
  EXPECT_EQ(CreateGamut(kMaxSamplesPerSide + 1, 0, m), 0);
  // NaN and infinity in any one measurement refuse the whole gamut.
  for (float unreadable : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    auto failedReading = m;
    failedReading[13].a = unreadable;
    EXPECT_EQ(CreateGamut(3, 0, failedReading), 0) << "a measurement that is not a number";
  }
  std::vector<GamutMeasurement> out(8);
  // Eight slots cannot hold the 27 samples of three per side.
  EXPECT_EQ(FillGamutSamples(3, 0, out), 0);
}

TEST_F(GamutHandlesTest, FillGamutSamplesWritesTheDeviceGridAndChannelBlocks) {
  std::vector<GamutMeasurement> rgb(9 * 9 * 9);
  ASSERT_EQ(FillGamutSamples(9, 0, rgb), 1);
  // Index r * 81 + g * 9 + b picks device steps 1, 4 and 8 of 8, so G is trunc(255 * 4 / 8) = 127
  // and B is 255.
  const GamutMeasurement& s = rgb[1 * 81 + 4 * 9 + 8];
  EXPECT_EQ(s.R, 31);  // trunc(255 / 8)
  EXPECT_EQ(s.G, 127);
  EXPECT_EQ(s.B, 255);

  std::vector<GamutMeasurement> pairs(3 * 3 * 3 * 3);
  // Three per side and four channels give three blocks of 27 samples each, one per pair listed
  // below.
  ASSERT_EQ(FillGamutSamples(3, 4, pairs), 1);
  // Blocks (1, 2), (2, 3), (3, 1); the channel numbers in each block's first record.
  EXPECT_EQ(pairs[0].channelA, 1);
  EXPECT_EQ(pairs[0].channelB, 2);
  EXPECT_EQ(pairs[27].channelA, 2);
  EXPECT_EQ(pairs[54].channelA, 3);
  EXPECT_EQ(pairs[54].channelB, 1);
  // Only the first record of each block carries the channel numbers.
  EXPECT_EQ(pairs[55].channelA, 0);
  const GamutMeasurement& last = pairs[54 + 2 * 9 + 1 * 3 + 2];
  EXPECT_EQ(last.levels[0], 255);
  EXPECT_EQ(last.levels[3], 127);
  EXPECT_EQ(last.levels[1], 255);
  EXPECT_EQ(last.levels[2], 0);

  std::vector<GamutMeasurement> untouched(27);
  // A single channel is accepted here and the last record's R stays 0.
  ASSERT_EQ(FillGamutSamples(3, 1, untouched), 1);
  EXPECT_EQ(untouched[26].R, 0);
}

TEST_F(GamutHandlesTest, ChannelGamutInfoAndExtension) {
  const auto m = gamut_test::channelMeasurements(3, 4);
  const int handle = CreateGamut(3, 4, m);
  ASSERT_EQ(handle, 1);
  int channels = 0, computed = -1;
  ASSERT_EQ(GetGamutInfo(handle, nullptr, nullptr, nullptr, &channels, &computed), 1);
  EXPECT_EQ(channels, 4);
  // A channel gamut counts as computed as soon as it is created, and takes the ".dcc" extension.
  EXPECT_EQ(computed, 1);
  EXPECT_STREQ(GetGamutExtension(handle), ".dcc");
  std::vector<GamutMeasurement> out(81);
  EXPECT_EQ(GetGamutSamples(handle, out), 1);
  EXPECT_FLOAT_EQ(out[80].L, m[80].L);
}

TEST_F(GamutHandlesTest, OptionsTouchOnlyGamutRecords) {
  const int gamut = sampleGamut();
  const int profile = OpenProfileGamut("Generic sRGB");
  SetGamutOption(gamut, 1);
  SetGamutHullCheck(gamut, 1);
  // The option and hull check set on a profile handle or handle 0 leave the gamut record's values
  // unaffected, while a description can be set on a profile.
  SetGamutOption(profile, 1);
  SetGamutHullCheck(0, 1);
  const GamutRecord* record = gamut::gamutTables().record(gamut);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->rayTracing, 1);
  EXPECT_EQ(record->hullCheck, 1);
  EXPECT_EQ(SetGamutDescription(profile, "screen"), 1);
  std::string description;
  GetGamutInfo(profile, &description, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(description, "screen");
}

TEST_F(GamutHandlesTest, OpenProfileGamutTellsGamutTextFromProfiles) {
  test_support::ScratchFolder folder;
  const int source = sampleGamut();
  const std::string gamutPath = folder.str() + "/gamut";
  ASSERT_EQ(WriteGamutFile(source, gamutPath), 1);
  // The written gamut text reopens into the gamut table as handle 2, since the source holds 1.
  EXPECT_EQ(OpenProfileGamut(gamutPath), 2);
  EXPECT_EQ(OpenProfileGamut(folder.str() + "/missing"), 0);
  // Neither gamut text nor an ICC profile: refused, and no slot stays taken.
  const auto junk = folder.writeFile("junk.icc", "this is not a profile");
  EXPECT_EQ(OpenProfileGamut(junk.string()), 0);
  // A path with a "." opens that file even when it names "Generic sRGB".
  EXPECT_EQ(OpenProfileGamut(folder.str() + "/Generic sRGB.icc"), 0);
  // The bare name still gets 200, showing that none of the failed opens left a slot taken.
  EXPECT_EQ(OpenProfileGamut("Generic sRGB"), 200);
}

}  // namespace
