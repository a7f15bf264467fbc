/*
 * Turns the posted filter form and the paging query of the web job lists into filter values. The
 * body is split into fields, and each name and value is decoded and cut; the known names are
 * gathered in a PostedForm. FilterFromForm then maps them to the view, page size, grouping and
 * period. It reads typed dates with the date helpers and counts the list's choices back from
 * `now`. A typed date that cannot be read ends it with an error text instead of a filter.
 * FirstRowFromQuery reads the page offset that the page links carry.
 */
#include "app/web/job_list_filter.h"

#include <algorithm>
#include <ctime>
#include <iterator>
#include <limits>

#include "app/web/page_text.h"
#include "foundation/dates/dates.h"

namespace web {
namespace {

// Seconds in a day, for the choices that count back from `now`.
constexpr std::int64_t kDay = 86400;

// One hex digit of either case, or -1, so that callers can test for a digit and take its value
// with one call.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// '+' is a blank and %XX the byte XX; a '%' without two hex digits stays as it is.
std::string DecodeFormText(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      decoded += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      decoded += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

// The leading decimal digits of `text` as a number, 0 when there are none; held to int32.
std::int32_t LeadingNumber(std::string_view text) {
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    value = std::min<std::int64_t>(value * 10 + (c - '0'), std::numeric_limits<std::int32_t>::max());
  }
  return static_cast<std::int32_t>(value);
}

// The year in the local time zone, so the "inizioanno" choice starts at local midnight of January
// 1.
int CurrentYear(std::int64_t now) {
  const std::time_t time = static_cast<std::time_t>(now);
  std::tm local{};
  localtime_r(&time, &local);
  return local.tm_year + 1900;
}

struct PostedForm {
  std::string view, periodChoice, name, pageSize, dateStart, dateEnd;
  bool grouped = false;
};

// Fields are split at '&' and then at their first '='. Name and value are decoded before matching,
// and each value is cut to kMaxFormValue. Unknown and empty names are ignored, and a repeated name
// keeps its last value. "group_name" counts by its presence alone, even with no value or no '='.
PostedForm ReadForm(std::string_view body) {
  PostedForm form;
  while (!body.empty()) {
    const std::size_t end = body.find('&');
    const std::string_view field = body.substr(0, end);
    body = end == std::string_view::npos ? std::string_view() : body.substr(end + 1);
    const std::size_t equals = field.find('=');
    const std::string name = DecodeFormText(field.substr(0, equals));
    const std::string decoded = equals == std::string_view::npos ? std::string() : DecodeFormText(field.substr(equals + 1));
    std::string value(CutAtCharacter(decoded, kMaxFormValue));
    if (name == "type") form.view = std::move(value);
    else if (name == "last_x") form.periodChoice = std::move(value);
    else if (name == "name_string") form.name = std::move(value);
    else if (name == "item_number") form.pageSize = std::move(value);
    else if (name == "date_start") form.dateStart = std::move(value);
    else if (name == "date_end") form.dateEnd = std::move(value);
    else if (name == "group_name") form.grouped = true;
  }
  return form;
}

// The start of the period for a choice of the form's list; 0 (not set) for any other.
std::int64_t PeriodStartOfChoice(std::string_view choice, std::int64_t now) {
  if (choice == "mese") return now - 30 * kDay;
  if (choice == "settimana") return now - 7 * kDay;
  if (choice == "oggi") return now - kDay;
  // The date text is built for midnight of the current local year; the day-based choices above
  // count fixed spans back instead.
  if (choice == "inizioanno") return ParseDate("01/01/" + std::to_string(CurrentYear(now)) + " 00:00");
  if (choice == "tutti") return ParseDate("01/01/1980 01:00");
  return 0;
}

std::string NotUnderstood(std::string_view which, std::string_view typed) {
  return "The " + std::string(which) + " date \"" + std::string(typed) + "\" was not understood: write it as " +
         std::string(kDateForm) + ", for example 01/03/2024 10:30, between " + FormatWholeDate(kFirstStoredTime) +
         " and " + FormatWholeDate(kLastStoredTime) + ".";
}

// A typed bound of the period; 0 means "not set" to the lists, so the first second the log
// can hold counts from the next one.
std::int64_t TypedBound(std::int64_t time) { return std::max<std::int64_t>(time, 1); }

}  // namespace

platform::Result<JobListFilter> FilterFromForm(std::string_view body, std::int64_t now) {
  const PostedForm form = ReadForm(body);
  JobListFilter filter;
  // Any view other than "normale", an absent one included, gives the extended view.
  filter.viewMode = form.view == "normale" ? 's' : 'e';
  filter.nameFilter = form.name;
  // "all" gives 0, which puts every row on one page; a value with no leading digits also gives 0
  // and so the same.
  filter.pageSize = form.pageSize == "all" ? 0 : LeadingNumber(form.pageSize);
  filter.grouped = form.grouped;
  // A new filter starts at the first page, whatever page the old one showed.
  filter.firstRow = 0;
  // An unknown choice keeps the default periodChoice, so the form shows the default again.
  if (std::find(std::begin(kPeriodChoices), std::end(kPeriodChoices), form.periodChoice) != std::end(kPeriodChoices))
    filter.periodChoice = form.periodChoice;
  // Without a typed start the end is ignored: periodEnd stays 0 (up to each request), and no dates
  // are kept for the form.
  if (form.dateStart.empty()) {
    filter.periodStart = PeriodStartOfChoice(form.periodChoice, now);
    return filter;
  }
  const std::optional<std::int64_t> start = ParseWholeDate(form.dateStart);
  if (!start) return platform::Error{NotUnderstood("start", form.dateStart)};
  filter.periodStart = TypedBound(*start);
  if (!form.dateEnd.empty()) {
    const std::optional<std::int64_t> end = ParseWholeDate(form.dateEnd);
    if (!end) return platform::Error{NotUnderstood("end", form.dateEnd)};
    filter.periodEnd = TypedBound(*end);
  }
  // The dates are kept as typed only once both have parsed, so the form shows them again.
  filter.dateStart = form.dateStart;
  filter.dateEnd = form.dateEnd;
  return filter;
}

std::optional<std::int32_t> FirstRowFromQuery(std::string_view query) {
  // Only the last '=' of the query is read: "a=1&n_first=40" gives 40, and a query that names
  // n_first but has no '=' gives 0.
  if (query.find("n_first") == std::string_view::npos) return std::nullopt;
  const std::size_t equals = query.rfind('=');
  return equals == std::string_view::npos ? 0 : LeadingNumber(query.substr(equals + 1));
}

}  // namespace web
