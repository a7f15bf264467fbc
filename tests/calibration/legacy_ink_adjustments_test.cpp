// The ink adjustments of legacy separations: the ink limit word, the extra black of deep
// shadows, black replaced by colour inks from the alternative-black table, white inks.

#include <gtest/gtest.h>

#include <cfloat>

#include "calibration/legacy/ink_adjustments.h"
#include "platform/byte_order.h"

namespace {

using legacy::AltBlackTable;

TEST(LegacyInkLimit, WordGivesTheLimitOrNone) {
  struct Case {
    std::string_view file;
    std::int32_t limit;
  };
  // Leading spaces and CR/LF are skipped, and a trailing percent sign still yields the number.
  // Either case of disable, an unknown word, an empty file and a number beyond the 32-bit range
  // all give 0.
  for (Case c : {Case{"280", 280}, {" \r\n 250\r\n", 250}, {"Disable", 0}, {"disable", 0}, {"270%", 270},
                 {"none", 0}, {"", 0}, {"99999999999", 0}})
    EXPECT_EQ(legacy::InkLimitFromWord(legacy::FirstWord(c.file)), c.limit) << c.file;
  // FirstWord cuts a 100-digit word to its first 31 characters.
  EXPECT_EQ(legacy::FirstWord(std::string(100, '7')).size(), 31u) << "a hostile word is read to a bound";
}

TEST(LegacyExtraBlack, DarkestRowsGetTheDensitiesFallingOffLinearly) {
  legacy::ExtraBlackRows rows;
  const std::array<std::int32_t, 3> densities{100, 40, 255};
  // With a count of 4, the top four rows hold density × (rows left) / 4. For channel 0 that is 100
  // × 4 / 4 = 100 at row 255, 100 × 3 / 4 = 75 at row 254, down to 25 at row 252, and row 251 gets
  // 0.
  legacy::BuildExtraBlackRows(4, densities, 3, rows);
  EXPECT_EQ((std::array<int, 4>{rows[255][0], rows[254][0], rows[253][0], rows[252][0]}),
            (std::array<int, 4>{100, 75, 50, 25}));
  EXPECT_EQ(rows[255][1], 40);
  EXPECT_EQ(rows[255][2], 255);
  EXPECT_EQ(rows[251][0], 0);
  EXPECT_EQ(rows[255][3], 0) << "channels beyond the count stay empty";

  // A count of 0 rebuilds the same table to all zeros, so a rebuild clears what the previous call
  // wrote.
  legacy::BuildExtraBlackRows(0, densities, 3, rows);
  for (const auto& row : rows)
    for (std::uint8_t value : row) ASSERT_EQ(value, 0);

  // A count beyond the table's rows is held to 256.
  legacy::BuildExtraBlackRows(300, densities, 3, rows);
  // With the count held at 256, row r holds density × (r + 1) / 256, truncated. Channel 2 gives
  // 255 at row 255 and 255 × 2 / 256 = 1 at row 1.
  EXPECT_EQ(rows[255][2], 255);
  EXPECT_EQ(rows[1][2], 1);
}

class LegacyBlackSubstitution : public ::testing::Test {
 protected:
  // Ends every row at once: no candidates anywhere.
  void SetUp() override {
    for (std::size_t row = 0; row < legacy::kAltBlackRows; ++row) MarkEnd(int(row), 0);
  }
  // The float FLT_MAX, stored little-endian at byte 24 of a candidate record, ends the row's
  // candidate list at that record.
  void MarkEnd(int row, int candidate) { platform::storeLE<float>(Candidate(row, candidate), 24, FLT_MAX); }
  // Candidate `candidate` of `row` adds `amounts` (channel 0 first); the row ends after it.
  void SetCandidate(int row, int candidate, std::vector<std::uint8_t> amounts) {
    auto bytes = Candidate(row, candidate);
    // Zeroing first also clears byte 24, so a record that held an end mark becomes a live
    // candidate; channels not named in amounts add nothing.
    std::fill(bytes.begin(), bytes.end(), 0);
    std::copy(amounts.begin(), amounts.end(), bytes.begin());
    // The last candidate slot of a row gets no end mark after it.
    if (candidate + 1 < int(legacy::kAltBlackCandidates)) MarkEnd(row, candidate + 1);
  }
  std::span<std::uint8_t> Candidate(int row, int candidate) {
    // Records lie row after row, kAltBlackCandidates records per row, so row r candidate c starts
    // at (r × kAltBlackCandidates + c) × kAltBlackCandidateLength.
    return std::span(table).subspan(
        (std::size_t(row) * legacy::kAltBlackCandidates + candidate) * legacy::kAltBlackCandidateLength,
        legacy::kAltBlackCandidateLength);
  }
  std::array<std::uint8_t, 4> Substituted(std::array<std::uint8_t, 4> inks) {
    // The vector is taken by value, so each call starts from the inks the test passes.
    legacy::SubstituteBlack(table, 4, 0, inks);
    return inks;
  }
  AltBlackTable table{};
};

TEST_F(LegacyBlackSubstitution, LightBlackIsReplacedByTheFirstCandidateThatFits) {
  // Row 30 serves a black of 30, which is replaced entirely: the results' black is 0.
  SetCandidate(30, 0, {0, 10, 0, 0});
  SetCandidate(30, 1, {0, 0, 10, 5});
  // Channel 1 has no room for the first candidate: the second replaces the black.
  EXPECT_EQ(Substituted({30, 250, 0, 0}), (std::array<std::uint8_t, 4>{0, 250, 10, 5}));
  EXPECT_EQ(Substituted({30, 0, 0, 0}), (std::array<std::uint8_t, 4>{0, 10, 0, 0}));
  // Neither fits: the vector stays.
  EXPECT_EQ(Substituted({30, 250, 250, 0}), (std::array<std::uint8_t, 4>{30, 250, 250, 0}));
}

TEST_F(LegacyBlackSubstitution, MiddleBlackKeepsTheLeastPartThatLetsTheRestBeReplaced) {
  // Black 60 keeps 25 at first, so row 35 is tried first; then 26 (row 34), and so on.
  SetCandidate(35, 0, {3, 20, 0, 0});
  // The black kept is 25 plus the candidate's own black of 3, giving 28.
  EXPECT_EQ(Substituted({60, 0, 0, 0}), (std::array<std::uint8_t, 4>{28, 20, 0, 0}));
  // Calling SetUp again puts an end mark at candidate 0 of every row, which hides the candidate
  // just written, so the next case sees only its own row.
  SetUp();
  SetCandidate(34, 0, {0, 20, 0, 0});
  EXPECT_EQ(Substituted({60, 0, 0, 0}), (std::array<std::uint8_t, 4>{26, 20, 0, 0}));
  SetUp();
  SetCandidate(1, 0, {0, 7, 0, 0});
  // Row 1 is the last row tried and keeps 59 of the black of 60.
  EXPECT_EQ(Substituted({60, 0, 0, 0}), (std::array<std::uint8_t, 4>{59, 7, 0, 0})) << "down to row 1";
  SetUp();
  SetCandidate(36, 0, {0, 7, 0, 0});
  // Row 36 lies above the starting row 60 − 25 = 35, and the search only goes down from there.
  EXPECT_EQ(Substituted({60, 0, 0, 0}), (std::array<std::uint8_t, 4>{60, 0, 0, 0})) << "rows above the start";
}

TEST_F(LegacyBlackSubstitution, NoBlackAndDarkBlackStay) {
  // Every row offers a candidate that fits, so an unchanged black here means no candidate was
  // applied.
  for (std::size_t row = 0; row < legacy::kAltBlackRows; ++row) SetCandidate(int(row), 0, {0, 1, 1, 1});
  for (std::uint8_t black : {0, 88, 89, 255})
    EXPECT_EQ(Substituted({black, 0, 0, 0}), (std::array<std::uint8_t, 4>{black, 0, 0, 0})) << int(black);
  EXPECT_NE(Substituted({87, 0, 0, 0})[1], 0) << "87 is still substituted in part";
}

TEST_F(LegacyBlackSubstitution, OnlyTheFirstFiveCandidatesCount) {
  // Candidates 0 to 4 each add 100 to channel 1, which at 200 has no room. Candidate 5 would fit,
  // but it lies past the first five.
  for (int i = 0; i < 5; ++i) SetCandidate(20, i, {0, 100, 0, 0});
  SetCandidate(20, 5, {0, 0, 9, 0});
  EXPECT_EQ(Substituted({20, 200, 0, 0}), (std::array<std::uint8_t, 4>{20, 200, 0, 0}));
}

TEST(LegacyWhiteInk, ModesSetTheWhiteChannels) {
  struct Case {
    int mode;
    std::array<std::int32_t, 3> rgb;
    std::array<std::uint8_t, 6> expected;
  };
  // Channels 4 and 5 are the white inks.
  const std::array<std::uint8_t, 3> white{4, 5, 0};  // ends at the first 0
  for (const Case& c : {
           // Mode 1 empties the colour channels and fills the whites. Mode 2 does the same but
           // takes the black of 100 off the whites. Mode 3 keeps the colours and fills the whites
           // for 251 in each component, but not with blue at 250. Modes 4 and 0 change nothing.
           Case{1, {10, 20, 30}, {0, 0, 0, 0, 255, 255}},
           Case{2, {10, 20, 30}, {0, 0, 0, 0, 155, 155}},  // 255 less the black of 100
           Case{3, {251, 251, 251}, {100, 40, 50, 60, 255, 255}},
           Case{3, {251, 251, 250}, {100, 40, 50, 60, 7, 7}},
           Case{4, {10, 20, 30}, {100, 40, 50, 60, 7, 7}},
           Case{0, {10, 20, 30}, {100, 40, 50, 60, 7, 7}},
       }) {
    RgbInkCache entry;
    entry.red = c.rgb[0];
    entry.green = c.rgb[1];
    entry.blue = c.rgb[2];
    entry.inks = {100, 40, 50, 60, 7, 7};
    legacy::ApplyWhiteInk(c.mode, white, 4, entry);
    EXPECT_EQ((std::array<std::uint8_t, 6>{entry.inks[0], entry.inks[1], entry.inks[2], entry.inks[3], entry.inks[4],
                                           entry.inks[5]}),
              c.expected)
        << "mode " << c.mode;
  }
}

}  // namespace
