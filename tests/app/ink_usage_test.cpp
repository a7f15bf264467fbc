// The ink window's rows and summary lines for a logged job and for the job that prints,
// its bar patterns and its start-up animation.

#include "app/history/ink_usage.h"

#include <gtest/gtest.h>

#include <numeric>

#include "app/printer/printer_driver.h"
#include "app/queue_view/queue_view_model.h"

namespace {

// The row for a slot past the job's channels: no ink, no share, and a last field of 1.
const InkUsageRow kNotUsed{"Not used", "0.0 ml", 0, 1};

// Builds a logged job whose ink ids are channel + 1 for all 16 channels and whose head order is 0,
// 1, 2 and so on, so each row shows its own channel. The amounts fill the first channels in order.
LoggedJobInk Logged(int count, std::initializer_list<float> amounts, float width = 1000, float height = 2000) {
  LoggedJobInk ink;
  ink.inkCount = count;
  std::copy(amounts.begin(), amounts.end(), ink.inkUse.begin());
  for (int channel = 0; channel < 16; ++channel) ink.inkIds[channel] = static_cast<std::uint8_t>(channel + 1);
  std::iota(ink.headOrder.begin(), ink.headOrder.end(), 0);
  ink.width = width;
  ink.height = height;
  return ink;
}

TEST(InkUsageTest, ALoggedJobShowsEachChannelsShareAndTheTotal) {
  const InkUsageView view = LoggedJobInkView(Logged(4, {10, 5, 5, 0.004f}));
  // Shares are of 20.004 ml: 10 gives 50, 5 gives 25, and 0.004 gives 0 and shows as "0.0 ml".
  EXPECT_EQ(view.rows[0], (InkUsageRow{"Black", "10.00 ml", 50, 1}));
  EXPECT_EQ(view.rows[1], (InkUsageRow{"Grey", "5.00 ml", 25, 2}));
  EXPECT_EQ(view.rows[2], (InkUsageRow{"Red", "5.00 ml", 25, 3}));
  EXPECT_EQ(view.rows[3], (InkUsageRow{"Orange", "0.0 ml", 0, 4}));
  for (int row = 4; row < kInkUsageRows; ++row) EXPECT_EQ(view.rows[row], kNotUsed) << row;
  EXPECT_EQ(view.total, "Total used ink: 20.0 ml ");
  // Taking width and height as millimetres, 20 ml over 2 m gives 10 ml/m, and over 1 m × 2 m = 2
  // m² gives 10 ml/m².
  EXPECT_EQ(view.average, "Average: 10.00 ml/m (10.00 ml/m²) ");
}

TEST(InkUsageTest, SummaryLinesForNoInkNoLengthAndManyChannels) {
  struct Case {
    const char* name;
    LoggedJobInk ink;
    const char* total;
    const char* average;
  } cases[] = {
      {"no ink", Logged(2, {0.004f, 0.005f}), "No ink used!", "-"},
      {"no length", Logged(2, {3, 1}, 1000, 0), "Total used ink: 4.0 ml ", ""},
      // Every channel counts, though only eight have rows.
      {"ten channels", Logged(10, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}), "Total used ink: 10.0 ml ",
       "Average:  5.00 ml/m ( 5.00 ml/m²) "},
  };
  // 0.009 ml in all counts as no ink, and a height of 0 leaves the average empty instead of
  // dividing by it.
  for (const Case& c : cases) {
    const InkUsageView view = LoggedJobInkView(c.ink);
    EXPECT_EQ(view.total, c.total) << c.name;
    EXPECT_EQ(view.average, c.average) << c.name;
  }
  const InkUsageView many = LoggedJobInkView(Logged(10, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
  // The eighth row shows channel 7, with id 8 and a 1/10 share.
  EXPECT_EQ(many.rows[7], (InkUsageRow{"Cyan", "1.00 ml", 10, 8}));
}

TEST(InkUsageTest, RowsFollowTheHeadOrderWhereItNamesAChannelOfTheJob) {
  LoggedJobInk ink = Logged(3, {1, 2, 5});
  ink.headOrder = {2, 0, 200};  // the third entry names no channel: row 2 shows channel 2
  const InkUsageView view = LoggedJobInkView(ink);
  // Shares are of 8 ml and round half up: 5 gives 62.5, shown as 63, and 1 gives 12.5, shown as
  // 13.
  EXPECT_EQ(view.rows[0], (InkUsageRow{"Red", "5.00 ml", 63, 3}));
  EXPECT_EQ(view.rows[1], (InkUsageRow{"Black", "1.00 ml", 13, 1}));
  EXPECT_EQ(view.rows[2], (InkUsageRow{"Red", "5.00 ml", 63, 3}));
  EXPECT_EQ(view.rows[3], kNotUsed);
}

TEST(InkUsageTest, TheRunningJobsInkComesFromItsDotCounts) {
  CurrentJobInk ink;
  ink.inkCount = 2;
  ink.inkIds = {8, 11};
  ink.statistics.levelCount = 2;
  ink.statistics.dropSizes = {0, 10, 20};
  ink.statistics.dotCounts[0][1] = 1000000;  // 0.01 ml
  ink.statistics.dotCounts[0][2] = 500000;   // 0.01 ml
  ink.statistics.dotCounts[1][2] = 3000000;  // 0.06 ml
  ink.metres = 0.5f;
  // Channel 0 holds 0.02 ml and channel 1 holds 0.06 ml. Their total of 0.08 shows as 0.1 ml, and
  // over 0.5 m it averages 0.16 ml/m. Rows name each ink by its id, and amounts are padded to five
  // characters.
  InkUsageView view = CurrentJobInkView(ink);
  EXPECT_EQ(view.rows[0], (InkUsageRow{"Cyan", " 0.02 ml", 25, 8}));
  EXPECT_EQ(view.rows[1], (InkUsageRow{"Magenta", " 0.06 ml", 75, 11}));
  EXPECT_EQ(view.rows[2], kNotUsed);
  EXPECT_EQ(view.total, "Total used ink: 0.1 ml ");
  EXPECT_EQ(view.average, "Average:  0.16 ml/m");

  ink.metres = 0;
  // Zero metres gives an average of 0.00 rather than a division by zero.
  EXPECT_EQ(CurrentJobInkView(ink).average, "Average:  0.00 ml/m");
  ink.statistics.dotCounts = {};
  view = CurrentJobInkView(ink);
  EXPECT_EQ(view.total, "No ink used!");
  EXPECT_EQ(view.rows[0].percent, 0);
}

TEST(InkUsageTest, PatternsAndTheStartUpAnimation) {
  const std::pair<int, int> patterns[] = {{1, 0}, {12, 11}, {19, 14}, {22, 13}, {0, 11}, {13, 11}, {31, 11}};
  // Ids 0, 12, 13 and 31 all map to pattern 11.
  for (auto [inkId, pattern] : patterns) EXPECT_EQ(InkPatternIndex(inkId), pattern) << inkId;

  InkUsageAnimation animation;
  EXPECT_EQ(animation.tick(), "Initializing .");
  EXPECT_EQ(animation.tick(), "Initializing ..");
  std::string text;
  // "Initializing " plus one dot per tick reaches 39 characters after 26 dots, well within the 30
  // ticks allowed.
  for (int i = 0; i < 30 && text.size() <= 38; ++i) text = animation.tick();
  EXPECT_EQ(text.size(), 39u);
  EXPECT_EQ(animation.tick(), "Initializing .") << "starts again after growing past 38 characters";
  animation.stop();
  EXPECT_FALSE(animation.running());
  EXPECT_EQ(animation.tick(), "");
}

}  // namespace
