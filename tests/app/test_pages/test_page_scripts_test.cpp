// The head order, linear and extra-black pages as PageScript: golden pages for the cases
// an operator meets, and the choice of the ink sets the extra-black samples show.

#include <gtest/gtest.h>

#include <sstream>

#include "app/test_pages/extra_black_pages.h"
#include "app/test_pages/head_and_linear_pages.h"
#include "tests/app/test_pages/test_page_fakes.h"

namespace {

using test_page_fakes::ExpectGolden;
using test_page_fakes::Lines;
using test_pages::ChannelSet;

// Four channels make four squares and four labels; the first square, at x 0, holds channel 4 and
// is labelled "4", the one at x 45 channel 1 with "1".
TEST(HeadOrderPage, SquaresRunFromTheLastChannelAndAreNumberedDownwards) {
  std::ostringstream page;
  test_pages::WriteHeadOrderPage(page, 4);
  const std::vector<std::string> lines = Lines(page.str());
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], "COLOR:0,0,14,14,SPOT,0,0,0,255,");
  EXPECT_EQ(lines[1], "TEXT:0,15,14,5,180,CENTER,4");
  EXPECT_EQ(lines[6], "COLOR:45,0,14,14,SPOT,255,0,0,0,");
  EXPECT_EQ(lines[7], "TEXT:45,15,14,5,180,CENTER,1");
  ExpectGolden(page.str(), "head_order_4_channels.txt");
}

// At 200 mm each ramp has 128 steps of 5 mm, so step 127 starts at 127 × 5 = 635.
TEST(LinearTestPage, NarrowPagesRampIn128StepsAndThePairRowsEndWithOneChannel) {
  std::ostringstream page;
  test_pages::WriteLinearTestPage(page, 6, 200);
  const std::vector<std::string> lines = Lines(page.str());
  // 6 single rows and 5 pair rows of 128 steps of 5 mm.
  ASSERT_EQ(lines.size(), 11u * 128);
  EXPECT_EQ(lines[127], "COLOR:635,0,5,14,SPOT,253,0,0,0,0,0,");
  EXPECT_EQ(lines[6 * 128 + 127], "COLOR:635,93,5,14,SPOT,0,253,253,0,0,0,");
  // The last pair row carries the sixth channel alone, at value 127 halfway along.
  EXPECT_EQ(lines[10 * 128 + 64], "COLOR:320,153,5,14,SPOT,0,0,0,0,0,127,");
  ExpectGolden(page.str(), "linear_6_channels_200mm.txt");

  // From 256 mm on the ramps have 256 steps.
  std::ostringstream wide;
  // At 256 mm a ramp has 256 steps; the last starts at 255 × 5 = 1275.
  test_pages::WriteLinearTestPage(wide, 2, 256);
  const std::vector<std::string> wideLines = Lines(wide.str());
  ASSERT_EQ(wideLines.size(), 3u * 256);
  EXPECT_EQ(wideLines[255], "COLOR:1275,0,5,14,SPOT,254,0,");
  EXPECT_EQ(wideLines[2 * 256 + 255], "COLOR:1275,33,5,14,SPOT,0,254,");
}

// A channel's target is its hue plus 180; a channel within 30 degrees of it pairs with it, and
// three channels a third of the circle apart form a triad.
TEST(ExtraBlackSets, ComplementaryInksFormTriadsThenPairs) {
  struct Case {
    std::string what;
    std::vector<int> hues;  // channel 0 first: the black
    std::vector<ChannelSet> sets;
  };
  const std::vector<Case> cases = {
      {"a triad found from each member is listed once, no pair is near 180", {-1, 0, 120, 240}, {{1, 2, 3}}},
      {"a pair across 0 degrees (358 and 2 are 4 apart)", {-1, 178, 2, 184}, {{1, 2}, {2, 3}}},
      {"channel 0 never takes part, whatever its hue", {180, 0, 100}, {}},
      {"channels without a colour are left out", {-1, 30, -1, 210}, {{1, 3}}},
      {"31 degrees from the target is too far", {-1, 10, 221}, {}},
      {"the nearest channel wins: 192 before 215 for the target 190", {-1, 10, 215, 192}, {{1, 3}, {1, 2}}},
  };
  // The nearest-wins case: 10 aims at 190, where 192 is 2 away and 215 is 25.
  for (const Case& c : cases)
    EXPECT_EQ(test_pages::ChooseExtraBlackSets(c.hues), c.sets) << c.what;

  // Twelve sets at most: inks every 15 degrees make 8 triads, and the pairs stop at 12.
  std::vector<int> many = {-1};
  // Twenty-four inks, one every 15 degrees, after the black at channel 0.
  for (int hue = 0; hue < 360; hue += 15) many.push_back(hue);
  const std::vector<ChannelSet> sets = test_pages::ChooseExtraBlackSets(many);
  ASSERT_EQ(sets.size(), 12u);
  // The eighth triad, channels 8, 16 and 24, at 105, 225 and 345 degrees; pairs follow, the first
  // being 0 and 180 in channels 1 and 13.
  EXPECT_EQ(sets[7], (ChannelSet{8, 16, 24}));
  EXPECT_EQ(sets[8], (ChannelSet{1, 13}));
}

TEST(ExtraBlackSamplesPage, ATriadGives216SamplesInRowsThatFitThePage) {
  test_pages::ExtraBlackSamplesPage samples;
  samples.calibrationName = "Silk";
  samples.channelNames = {"Black", "Cyan", "Magenta", "Yellow"};
  samples.channelTotal = 6;
  // Samples are 52 mm apart, so six fit in 320 mm: 6 × 52 = 312.
  samples.pageWidth = 320;  // six samples a row
  std::ostringstream page;
  test_pages::WriteExtraBlackSamplesPage(page, samples, {{1, 2, 3}});
  const std::vector<std::string> lines = Lines(page.str());
  // A triad of six levels each gives 6 × 6 × 6 = 216 samples, each one COLOR and one TEXT line
  // after the title.
  ASSERT_EQ(lines.size(), 1u + 2 * 216);
  EXPECT_EQ(lines[0], "TEXT:0,0,300,6,0,LEFT,ExtraBlack samples of Silk");
  EXPECT_EQ(lines[1], "COLOR:0,7,50,15,SPOT,255,0,0,0,0,0,");
  EXPECT_EQ(lines[2], "TEXT:0,25,50,3,0,LEFT,Cya=0 Mag=0 Yel=0");
  // The last member varies fastest; the seventh sample starts the second row.
  EXPECT_EQ(lines[3], "COLOR:52,7,50,15,SPOT,255,0,0,51,0,0,");
  EXPECT_EQ(lines[13], "COLOR:0,32,50,15,SPOT,255,0,51,0,0,0,");
  // 216 samples make 36 rows; the last starts at 7 + 35 × 25 = 882, at the sixth place, x 260.
  EXPECT_EQ(lines[431], "COLOR:260,882,50,15,SPOT,255,255,255,255,0,0,");
  ExpectGolden(page.str(), "extra_black_samples_triad.txt");
}

TEST(ExtraBlackTestPage, TitleNamesTheLevelsAndTheWedgeRunsThrough128Greys) {
  const std::vector<int> levels = {40, 30, 20};
  const std::vector<std::string> names = {"Black", "Cyan", "Magenta", "Y"};
  std::ostringstream page;
  test_pages::WriteExtraBlackTestPage(page, "Silk", 128, levels, names);
  const std::vector<std::string> lines = Lines(page.str());
  ASSERT_EQ(lines.size(), 1u + 2 * 128);
  // Each level is named by the first three letters of its channel's name, right-aligned, so "Y" is
  // padded with blanks.
  EXPECT_EQ(lines[0], "TEXT:0,0,300,6,0,LEFT,ExtraBlack test of Silk: levels 128 Cya=40 Mag=30   Y=20 ");
  EXPECT_EQ(lines[1], "COLOR:0,7,20,20,RGB,0,0,0");
  EXPECT_EQ(lines[2], "TEXT:0.500000,7.500000,0,3,0,LEFT,0 0 0");
  // The 128th grey is 254, in the last place at x 315.
  EXPECT_EQ(lines[255], "COLOR:315,154,20,20,RGB,254,254,254");
  ExpectGolden(page.str(), "extra_black_test.txt");
}

}  // namespace
