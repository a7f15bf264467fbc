#pragma once
// The rows of the new jobs list: the entries of the file, the ones the chosen period
// shows (in the entries' order), the sort by a column and the row the operator pressed.
//
// Rows refer to entries by index, so Load and Delete act on the entry a row shows
// whatever period filters the list.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/newjobs/new_jobs_file.h"

enum class NewJobsPeriod { kAll = 0, kToday, kYesterday, kLastWeek, kLastMonth };

struct NewJobColumn {
  std::string_view heading;
  int width;  // pixels
  bool centred;
};

class NewJobList {
 public:
  enum Column { kId, kDate, kRemark, kArticle, kDesign, kColourway, kCustomer, kMeter, kPriority, kColumnCount };
  static constexpr std::array<NewJobColumn, kColumnCount> kColumns = {{
      {"ID", 90, false},
      {"Date", 80, false},
      {"Remark", 150, false},
      {"Art.", 80, false},
      {"Design", 120, false},
      {"Colorway", 120, false},
      {"Customer", 100, false},
      {"Meter", 50, true},
      {"Priority", 50, true},
  }};

  void SetEntries(std::vector<NewJobEntry> entries);
  const std::vector<NewJobEntry>& entries() const { return entries_; }

  // Shows the entries whose date lies in the period around `now` (local days): today,
  // the day before, the last 8 days or the last 32 days, each ending tonight at 23:59:59
  // (yesterday's ends at yesterday's 23:59:59); kAll shows every entry. Forgets no press.
  void Fill(NewJobsPeriod period, std::int64_t now);

  // Sorts the entries by a column and shows them again with the last period. The
  // direction flips on every sort, or becomes descending when `descendingFirst`. Texts
  // (ID, article, design, colourway, customer) sort ascending by bytes in either
  // direction; date, metres and priority sort by value in the direction; the remark does
  // not sort.
  void Sort(int column, bool descendingFirst);
  // 1 ascending, -1 descending: the direction of the last sort.
  int direction() const { return direction_; }

  int rowCount() const { return static_cast<int>(rows_.size()); }
  const NewJobEntry& rowEntry(int row) const { return entries_[rows_[static_cast<std::size_t>(row)]]; }
  std::string cellText(int row, int column) const;

  // The operator pressed a row, or no row (-1). Before any press the first row counts.
  void Press(int row) { pressed_ = row; }
  int pressedRow() const { return pressed_; }
  // The index into entries() of the entry the pressed row shows; none when the press hit
  // no row or the row is not shown.
  std::optional<std::size_t> pressedEntry() const;

 private:
  std::vector<NewJobEntry> entries_;
  std::vector<std::size_t> rows_;
  NewJobsPeriod period_ = NewJobsPeriod::kAll;
  std::int64_t now_ = 0;
  int direction_ = 1;
  int pressed_ = 0;
};
