/*
 * Keeps the list's entries and, in rows_, the indexes of the entries the period shows. Fill
 * rebuilds rows_ and remembers its period and time. Sort reorders entries_ itself and then calls
 * Fill again with that period and time, so the filter survives a sort. SetEntries empties rows_,
 * so nothing shows until the next Fill.
 */
#include "app/newjobs/new_job_list.h"

#include <algorithm>
#include <ctime>

#include "platform/text_numbers.h"

namespace {

constexpr std::int64_t kDay = 86400;
constexpr std::int64_t kWeek = 7 * kDay;
constexpr std::int64_t kMonth = 31 * kDay;

// Today's 00:00:00 in local time.
std::int64_t startOfDay(std::int64_t now) {
  const std::time_t clock = static_cast<std::time_t>(now);
  std::tm local{};
  localtime_r(&clock, &local);
  local.tm_hour = local.tm_min = local.tm_sec = 0;
  // Clearing the time fields of the local time gives midnight; -1 lets mktime decide whether
  // daylight saving applies then, since it may differ from `now`.
  local.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&local));
}

}  // namespace

void NewJobList::SetEntries(std::vector<NewJobEntry> entries) {
  entries_ = std::move(entries);
  rows_.clear();
}

void NewJobList::Fill(NewJobsPeriod period, std::int64_t now) {
  period_ = period;
  now_ = now;
  std::int64_t start = startOfDay(now);
  std::int64_t end = start + kDay - 1;
  switch (period) {
    case NewJobsPeriod::kAll: break;
    case NewJobsPeriod::kToday: break;
    case NewJobsPeriod::kYesterday: start -= kDay, end -= kDay; break;
    // The start moves to midnight seven days ago while the end stays tonight at 23:59:59, so the
    // range covers eight local days.
    case NewJobsPeriod::kLastWeek: start -= kWeek; break;
    case NewJobsPeriod::kLastMonth: start -= kMonth; break;
  }
  rows_.clear();
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const std::int64_t date = entries_[i].date;
    // kAll skips the date test, so every entry shows whatever its date; rows keep the order of
    // entries_.
    if (period == NewJobsPeriod::kAll || (date >= start && date <= end)) rows_.push_back(i);
  }
}

void NewJobList::Sort(int column, bool descendingFirst) {
  // A forced sort sets -1; otherwise the sign flips. After LoadList's forced date sort (-1), the
  // first header click therefore sorts ascending.
  direction_ = descendingFirst ? -1 : -direction_;
  const bool descending = direction_ == -1;
  // Texts compare with std::string's operator<, by bytes and ascending, whatever the direction.
  auto byText = [](std::string NewJobEntry::*member) {
    return [member](const NewJobEntry& a, const NewJobEntry& b) { return a.*member < b.*member; };
  };
  auto byValue = [descending](auto value) {
    return [descending, value](const NewJobEntry& a, const NewJobEntry& b) {
      return descending ? value(b) < value(a) : value(a) < value(b);
    };
  };
  switch (column) {
    // stable_sort keeps the earlier order among equal keys, so a customer's jobs stay newest first
    // after the opening date sort.
    case kId: std::stable_sort(entries_.begin(), entries_.end(), byText(&NewJobEntry::id)); break;
    case kArticle: std::stable_sort(entries_.begin(), entries_.end(), byText(&NewJobEntry::article)); break;
    case kDesign: std::stable_sort(entries_.begin(), entries_.end(), byText(&NewJobEntry::design)); break;
    case kColourway: std::stable_sort(entries_.begin(), entries_.end(), byText(&NewJobEntry::colourway)); break;
    case kCustomer: std::stable_sort(entries_.begin(), entries_.end(), byText(&NewJobEntry::customer)); break;
    case kDate:
      std::stable_sort(entries_.begin(), entries_.end(), byValue([](const NewJobEntry& e) { return e.date; }));
      break;
    case kMeter:
      std::stable_sort(entries_.begin(), entries_.end(), byValue([](const NewJobEntry& e) { return e.metres; }));
      break;
    case kPriority:
      std::stable_sort(entries_.begin(), entries_.end(), byValue([](const NewJobEntry& e) { return e.priority; }));
      break;
    default: break;
  }
  // The entries moved, so rows_ must be rebuilt; the pressed row number is kept and may now show
  // another entry.
  Fill(period_, now_);
}

std::string NewJobList::cellText(int row, int column) const {
  const NewJobEntry& entry = rowEntry(row);
  switch (column) {
    case kId: return entry.id;
    case kDate: return entry.dateText;
    case kRemark: return entry.remark;
    case kArticle: return entry.article;
    case kDesign: return entry.design;
    case kColourway: return entry.colourway;
    case kCustomer: return entry.customer;
    case kMeter: return platform::formatFixed(entry.metres, 5, 2);
    case kPriority: return platform::formatInteger(entry.priority);
    default: return {};
  }
}

std::optional<std::size_t> NewJobList::pressedEntry() const {
  // A press on no row (-1), or a row past the end after a refill, gives none.
  if (pressed_ < 0 || pressed_ >= rowCount()) return std::nullopt;
  return rows_[static_cast<std::size_t>(pressed_)];
}
