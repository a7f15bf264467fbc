// The rows of the queue view and the head job's progress texts, as tables.

#include "app/queue_view/queue_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A record of a group: its size and its index (size 0: a job of its own).
QueueEntry Job(int size, int index, std::string description = "Poster.tif") {
  QueueEntry entry;
  entry.copies = static_cast<std::int8_t>(size);
  entry.currentCopy = static_cast<std::int8_t>(index);
  entry.description = std::move(description);
  return entry;
}

TEST(QueueRowsTest, GroupsBecomeOneRowOnlyWhereTheirRecordsAgree) {
  struct Case {
    const char* what;
    std::vector<QueueEntry> records;
    std::vector<QueueRowSpan> rows;
  } cases[] = {
      {"a group of three, then a single job", {Job(3, 0), Job(3, 1), Job(3, 2), Job(0, 0)}, {{0, 3}, {3, 1}}},
      {"a group whose first job has printed", {Job(3, 1), Job(3, 2), Job(0, 0)}, {{0, 2}, {2, 1}}},
      {"two groups back to back", {Job(3, 0), Job(3, 1), Job(3, 2), Job(3, 0), Job(3, 1), Job(3, 2)}, {{0, 3}, {3, 3}}},
      {"a group of one", {Job(1, 0), Job(0, 0)}, {{0, 1}, {1, 1}}},
      // The head group ends early: the next group's jobs are not taken for its own.
      {"a head group without its last job", {Job(3, 1), Job(2, 0), Job(2, 1)}, {{0, 1}, {1, 2}}},
      {"a gap in the indices", {Job(3, 0), Job(3, 2)}, {{0, 1}, {1, 1}}},
      {"an index beyond the size", {Job(2, 0), Job(2, 5), Job(2, 6)}, {{0, 1}, {1, 1}, {2, 1}}},
      {"a negative size", {Job(-3, 0), Job(-3, 1)}, {{0, 1}, {1, 1}}},
      {"an empty queue", {}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(QueueRowSpans(c.records), c.rows) << c.what;
}

TEST(QueueRowsTest, AGroupShowsItsSize) {
  EXPECT_EQ(JobColumnText(Job(0, 0)), "Poster.tif");
  EXPECT_EQ(JobColumnText(Job(3, 1)), "SEQUENCE[3] - Poster.tif");
  EXPECT_EQ(JobColumnText(Job(2, 4)), "Poster.tif");  // not a group it belongs to
}

TEST(QueueRowsTest, DurationsShowHoursMinutesAndSeconds) {
  struct Case {
    std::int64_t seconds;
    const char* text;
  } cases[] = {{0, "0:00:00"}, {59, "0:00:59"}, {3661, "1:01:01"}, {360000, "100:00:00"}, {-5, "0:00:00"}};
  for (const Case& c : cases) EXPECT_EQ(DurationText(c.seconds), c.text) << c.seconds;
}

TEST(QueueRowsTest, TheHeadShowsProgressTimesAndSpeedWhilePrinting) {
  constexpr std::int64_t kNow = 1'700'000'000;
  // At 300 dpi a metre holds 300 x 39.37 + 1 = 11812 lines.
  struct Case {
    const char* what;
    std::uint8_t status;
    std::uint32_t total, current;
    std::int64_t startedAgo;  // seconds; 0: no start time
    std::optional<std::string> progress, remaining, elapsed, estimated, average;
    float metres;
  } cases[] = {
      {"half of a two-hour job", kQueuePrinting, 118112, 59056, 3600,
       "50 % (5.0m)", "1:00:00", "1:00:00", "2:00:00", "5.0(m/h)", 59056 / 11812.0f},
      {"a tenth after 20 s", kQueuePrinting, 118120, 11812, 20,
       "10 % (1.0m)", "0:03:00", "0:00:20", "0:03:20", "180.0(m/h)", 1.0f},
      // The first ten seconds show no times: they would mislead.
      {"10 s in", kQueuePrinting, 118112, 59056, 10, "50 % (5.0m)", {}, {}, {}, {}, 59056 / 11812.0f},
      {"no start time yet", kQueuePrinting, 118112, 59056, 0, "50 % (5.0m)", {}, {}, {}, {}, 59056 / 11812.0f},
      {"no line sent yet", kQueuePrinting, 118112, 0, 60, "0 % (0.0m)", {}, {}, {}, {}, 0},
      {"no line total yet", kQueuePrinting, 0, 0, 60, {}, {}, {}, {}, {}, 0},
      // A job that stops printing empties progress and remaining and keeps the rest.
      {"suspended", kQueueSuspended, 118112, 59056, 3600, "", "", {}, {}, {}, 0},
      {"waiting for the printer", kQueuePrinterNotReady, 118112, 59056, 3600, "", "", {}, {}, {}, 0},
  };
  for (const Case& c : cases) {
    QueueEntry head;
    head.status = c.status;
    head.totalLines = c.total;
    head.currentLine = c.current;
    head.startTime = c.startedAgo == 0 ? 0 : static_cast<std::int32_t>(kNow - c.startedAgo);
    const HeadProgress shown = HeadProgressAt(head, kNow, 300);
    EXPECT_EQ(shown.progress, c.progress) << c.what;
    EXPECT_EQ(shown.remaining, c.remaining) << c.what;
    EXPECT_EQ(shown.elapsed, c.elapsed) << c.what;
    EXPECT_EQ(shown.estimated, c.estimated) << c.what;
    EXPECT_EQ(shown.average, c.average) << c.what;
    EXPECT_NEAR(shown.metres, c.metres, 1e-4) << c.what;
  }
}

TEST(QueueRowsTest, AMissingResolutionCountsLinesAsMetresRatherThanDividingByZero) {
  QueueEntry head;
  head.status = kQueuePrinting;
  head.totalLines = 10;
  head.currentLine = 5;
  for (int resolution : {0, -300}) EXPECT_EQ(HeadProgressAt(head, 0, resolution).progress, "50 % (5.0m)");
}

}  // namespace
