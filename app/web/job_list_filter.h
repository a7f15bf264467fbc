#pragma once
// What the web job lists show: the period, the name filter, the page and the view. The
// service keeps one filter for all its clients; the filter form sets it and a request
// with "n_first" moves its page.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace web {

struct JobListFilter {
  // Start times listed, seconds since 1970; 0 is not set: the lists then take the 30 days
  // up to the moment of each request.
  std::int64_t periodStart = 0;
  std::int64_t periodEnd = 0;
  std::string nameFilter;   // only descriptions that contain it (case-sensitive); empty: all
  std::int32_t pageSize = 20;  // rows a page; 0 or less: every row on one page
  std::int32_t firstRow = 0;   // matching rows skipped before the page
  char viewMode = 's';         // 's' simple view, 'e' extended view
  bool grouped = false;        // rows grouped by job description
  // The period as the form chose it, so that the form shows it again: the choice of its
  // list (one of kPeriodChoices), and the dates typed, which win over the choice (the end
  // only with a start; empty: up to each request).
  std::string periodChoice = "mese";
  std::string dateStart, dateEnd;

  bool operator==(const JobListFilter&) const = default;
};

// The period choices of the form's list, in its order.
inline constexpr std::string_view kPeriodChoices[] = {"mese", "settimana", "oggi", "inizioanno", "tutti"};

// The longest value the form may set; longer values are cut at a character boundary.
inline constexpr std::size_t kMaxFormValue = 31;

// How the form asks for a date.
inline constexpr std::string_view kDateForm = "day/month/year hour:minute";

// The filter that a posted form (application/x-www-form-urlencoded) asks for, at `now`:
// the view ("type": "normale" simple, else extended), "name_string", "item_number" ("all"
// or the rows a page), "group_name" (present: grouped), and the period: "date_start" and
// "date_end" as day/month/year hour:minute, or without a start the choice "last_x"
// ("mese" 30 days, "settimana" 7 days, "oggi" 1 day, "inizioanno" since New Year, "tutti"
// since 1980; any other choice leaves the lists their own last 30 days, which the form
// shows as "mese"). An end left empty stays open, so jobs printed after the post are listed.
// A start, or an end beside a start, that is not a date gives the error text that says so
// (for the operator, with the date as typed) instead of a filter.
platform::Result<JobListFilter> FilterFromForm(std::string_view body, std::int64_t now);

// The value of "n_first" in a query ("a=1&n_first=40"): the leading digits after its last
// '='; nothing when the query does not name n_first.
std::optional<std::int32_t> FirstRowFromQuery(std::string_view query);

// The one filter of a service, read and written by its connection threads.
class SharedJobListFilter {
 public:
  JobListFilter get() const {
    std::lock_guard lock(mutex_);
    return filter_;
  }
  void set(const JobListFilter& filter) {
    std::lock_guard lock(mutex_);
    filter_ = filter;
  }
  void setFirstRow(std::int32_t firstRow) {
    std::lock_guard lock(mutex_);
    filter_.firstRow = firstRow;
  }

 private:
  mutable std::mutex mutex_;
  JobListFilter filter_;
};

}  // namespace web
