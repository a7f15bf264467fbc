#include "app/queue_view/queue_rows.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "platform/byte_order.h"

namespace {

// A row shows at most this much of a group's description.
constexpr std::size_t kGroupDescriptionBytes = 100;
// Lines per metre are the dpi times this.
constexpr double kInchesPerMetre = 39.37;
// Estimates over the first seconds of a job swing too much to show.
constexpr std::int64_t kSettlingSeconds = 10;
// More metres than any job prints: a layout's positions and sizes stop at a kilometre.
constexpr double kWidestProgressMetres = 99999.9;
// Longer than any job prints or is estimated to: a kilometre at a metre an hour takes a
// thousand hours. An estimate beyond it, early in a long job, shows whole in its tool tip.
constexpr std::int64_t kWidestDurationSeconds = 99999 * 3600 + 59 * 60 + 59;
// Faster than any printer prints.
constexpr double kWidestMetresPerHour = 99999.9;

// One decimal in the C locale, whatever locale the window runs in.
std::string oneDecimal(double value) {
  char digits[64];
  const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 1);
  return end.ec == std::errc{} ? std::string(digits, end.ptr) : std::string("0.0");
}

}  // namespace

bool IsGroupMember(const QueueEntry& entry) {
  return entry.copies >= 1 && entry.currentCopy >= 0 && entry.currentCopy < entry.copies;
}

bool ContinuesGroup(const QueueEntry& previous, const QueueEntry& next) {
  return IsGroupMember(previous) && IsGroupMember(next) && next.copies == previous.copies &&
         next.currentCopy == previous.currentCopy + 1;
}

int GroupRunLength(std::span<const QueueEntry> records, int first) {
  if (first < 0 || static_cast<std::size_t>(first) >= records.size()) return 0;
  std::size_t end = static_cast<std::size_t>(first) + 1;
  while (end < records.size() && ContinuesGroup(records[end - 1], records[end])) ++end;
  return static_cast<int>(end) - first;
}

std::vector<QueueRowSpan> QueueRowSpans(std::span<const QueueEntry> records) {
  std::vector<QueueRowSpan> rows;
  for (int first = 0; static_cast<std::size_t>(first) < records.size();) {
    const int count = GroupRunLength(records, first);
    rows.push_back({first, count});
    first += count;
  }
  return rows;
}

std::string JobColumnText(const QueueEntry& entry) {
  if (!IsGroupMember(entry)) return entry.description;
  return "SEQUENCE[" + std::to_string(entry.copies) + "] - " +
         std::string(platform::cutAtCharBoundary(entry.description, kGroupDescriptionBytes));
}

std::string DurationText(std::int64_t seconds) {
  seconds = std::max<std::int64_t>(seconds, 0);
  char text[48];
  std::snprintf(text, sizeof text, "%lld:%02d:%02d", static_cast<long long>(seconds / 3600),
                static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
  return text;
}

std::string ProgressText(std::uint64_t percent, double metres) {
  return std::to_string(percent) + " % (" + oneDecimal(metres) + "m)";
}

std::string AverageText(double metresPerHour) { return oneDecimal(metresPerHour) + "(m/h)"; }

std::string WidestColumnText(QueueColumn column) {
  switch (column) {
    case kProgressColumn:
      return ProgressText(100, kWidestProgressMetres);
    case kRemainingColumn:
    case kElapsedColumn:
    case kEstimatedColumn:
      return DurationText(kWidestDurationSeconds);
    case kAverageColumn:
      return AverageText(kWidestMetresPerHour);
    case kJobNameColumn:
    case kStatusColumn:
    case kQueueColumnCount:
      break;
  }
  return {};
}

HeadProgress HeadProgressAt(const QueueEntry& head, std::int64_t now, int verticalResolution) {
  HeadProgress shown;
  if (head.status != kQueuePrinting) {
    shown.progress = "";
    shown.remaining = "";
    return shown;
  }
  const double linesPerMetre = std::max(verticalResolution, 0) * kInchesPerMetre + 1;
  const double metres = head.currentLine / linesPerMetre;
  shown.metres = static_cast<float>(metres);
  if (head.totalLines == 0) return shown;

  const std::uint64_t percent = std::uint64_t{head.currentLine} * 100 / head.totalLines;
  shown.progress = ProgressText(percent, metres);

  const std::int64_t elapsed = now - head.startTime;
  if (head.startTime == 0 || head.currentLine == 0 || elapsed <= kSettlingSeconds) return shown;
  // The whole job takes as long per line as the lines so far did.
  const float wholeJob = static_cast<float>(elapsed) * static_cast<float>(head.totalLines) /
                         static_cast<float>(head.currentLine);
  const auto estimated = static_cast<std::int64_t>(std::min(wholeJob, 1e15f));
  shown.remaining = DurationText(estimated - elapsed);
  shown.elapsed = DurationText(elapsed);
  shown.estimated = DurationText(estimated);
  shown.average = AverageText(metres * 3600 / static_cast<double>(elapsed));
  return shown;
}
