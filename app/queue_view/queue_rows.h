#pragma once
// What the queue view shows of a queue file: one row per job, or per group of jobs that
// one command made together (one per layer, sequence repeat or copy), and the progress,
// times and speed of the job at the head.
//
// A group's records carry the group's size and each record's index in it. The rows trust
// those fields only where they agree with the records around them: a record continues the
// row above it only when it has the same group size and the next index. So a damaged
// record, or a group whose first jobs have printed, never pulls unrelated jobs into a row.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/records/queue_entry.h"

// Columns of the queue view, left to right.
enum QueueColumn : int {
  kJobNameColumn = 0,
  kStatusColumn,
  kProgressColumn,
  kRemainingColumn,
  kElapsedColumn,
  kEstimatedColumn,
  kAverageColumn,
  kQueueColumnCount
};

// How a column is headed, aligned and sized (pixels).
struct QueueColumnLook {
  std::string_view heading;
  bool centred;
  int width;
};

inline constexpr std::array<QueueColumnLook, kQueueColumnCount> kQueueColumnLooks = {{
    {"Print Job Name", false, 250},
    {"Status", false, 200},
    {"Progress", true, 100},
    {"Remaining", true, 80},
    {"Elapsed", true, 80},
    {"Estimated", true, 80},
    {"Average", true, 80},
}};

// The records one row stands for: `count` records from index `first`.
struct QueueRowSpan {
  int first = 0;
  int count = 1;
  bool operator==(const QueueRowSpan&) const = default;
};

// True when the record's group fields describe a group it belongs to: a size of at least
// 1 and an index below it.
bool IsGroupMember(const QueueEntry& entry);

// True when `next` is the job after `previous` in the same group.
bool ContinuesGroup(const QueueEntry& previous, const QueueEntry& next);

// The number of records from `first` that one row stands for: the record and the records
// after it that continue its group, one by one.
int GroupRunLength(std::span<const QueueEntry> records, int first);

// The rows of the records, in queue order.
std::vector<QueueRowSpan> QueueRowSpans(std::span<const QueueEntry> records);

// Column 0 of a row: the description, after "SEQUENCE[<size>] - " for a group.
std::string JobColumnText(const QueueEntry& entry);

// "h:mm:ss" of a number of seconds (below 0 shows as 0:00:00).
std::string DurationText(std::int64_t seconds);

// Columns 2 to 6 for the head record. A column without a value keeps what it shows: the
// times of a job that has stopped printing stay visible until the rows are rebuilt.
struct HeadProgress {
  std::optional<std::string> progress;   // "42 % (1.3m)": percent done and metres printed
  std::optional<std::string> remaining;  // "h:mm:ss"
  std::optional<std::string> elapsed;
  std::optional<std::string> estimated;  // the whole job
  std::optional<std::string> average;    // "12.5(m/h)"
  float metres = 0;                      // printed so far; 0 unless the head prints
};

// "42 % (1.3m)": percent done and metres printed.
std::string ProgressText(std::uint64_t percent, double metres);

// "12.5(m/h)": the average speed.
std::string AverageText(double metresPerHour);

// The widest text the head's column shows, which the column is sized for: a job done
// after more metres than any layout holds, times of more hours and a speed of more metres
// an hour than any job takes. Empty for the job name and status, whose texts have no bound.
std::string WidestColumnText(QueueColumn column);

// The head's progress at `now` (seconds since 1970). `verticalResolution` is the dpi of
// the current driver settings record, which converts lines into metres. While the head
// does not print, progress and remaining are emptied. Times and speed appear once the job
// has printed lines for more than 10 s, as earlier estimates mislead.
HeadProgress HeadProgressAt(const QueueEntry& head, std::int64_t now, int verticalResolution);
