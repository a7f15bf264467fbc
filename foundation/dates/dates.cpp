#include "foundation/dates/dates.h"

#include <charconv>
#include <cstdio>
#include <ctime>
#include <optional>

namespace {

constexpr std::string_view kSeparators = "/-. :";
constexpr std::string_view kLeadingSpace = " \t\n\v\f\r";
constexpr char kNoDate[] = "No Date";

// Like atoi (a "-" never reaches here, it separates pieces): leading white space, an
// optional "+" and the digits that follow; a piece without digits, or one too large for
// an int, reads as 0.
int pieceValue(std::string_view piece) {
  std::size_t start = piece.find_first_not_of(kLeadingSpace);
  if (start == std::string_view::npos) return 0;
  piece.remove_prefix(start);
  if (piece.front() == '+') piece.remove_prefix(1);
  int value = 0;
  std::from_chars_result read = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  return read.ec == std::errc() ? value : 0;
}

// Years since 1900 from the year as typed.
int yearsSince1900(int year) {
  if (year > 1000) return year - 1900;
  if ((year >= 101 && year <= 199) || (year >= 0 && year <= 59)) return year + 100;
  return year;
}

std::optional<std::tm> localCalendar(std::int64_t time) {
  if (time <= 0) return std::nullopt;
  std::time_t seconds = static_cast<std::time_t>(time);
  std::tm calendar{};
  if (localtime_r(&seconds, &calendar) == nullptr) return std::nullopt;
  return calendar;
}

std::string datePart(const std::tm& calendar, char separator) {
  int yearOfCentury = calendar.tm_year >= 100 ? calendar.tm_year - 100 : calendar.tm_year;
  char text[48];
  std::snprintf(text, sizeof text, "%02d%c%02d%c%02d", calendar.tm_mday, separator, calendar.tm_mon + 1,
                separator, yearOfCentury);
  return text;
}

// The pieces of a typed date, as ParseDate reads them.
struct TypedDate {
  // Day, month, year, hour, minute; missing pieces keep these.
  int pieces[5] = {1, 1, 80, 0, 0};
  std::size_t count = 0;
  // Written as a date is typed: no more than five pieces, each of digits only, and between
  // two pieces one of "/-.:" or blanks, with only blanks before the first and after the
  // last (so a "-" is never taken for a sign, nor "--" for a separator).
  bool plain = true;
  std::size_t digits[5] = {};  // of each piece read
};

bool isDigits(std::string_view piece) {
  return !piece.empty() && piece.find_first_not_of("0123456789") == std::string_view::npos;
}

// `run` of separators before the first piece, between two pieces or after the last.
bool isPlainSeparator(std::string_view run, bool betweenPieces) {
  if (run.find_first_not_of(' ') == std::string_view::npos) return true;
  return betweenPieces && run.size() == 1;
}

TypedDate readPieces(std::string_view text) {
  TypedDate date;
  std::size_t position = text.find_first_not_of(kSeparators);
  date.plain = isPlainSeparator(text.substr(0, position), false);
  while (position != std::string_view::npos) {
    std::size_t end = text.find_first_of(kSeparators, position);
    const std::string_view piece = text.substr(position, end - position);
    if (date.count == std::size(date.pieces)) {
      date.plain = false;
      break;
    }
    date.plain = date.plain && isDigits(piece);
    date.digits[date.count] = piece.size();
    date.pieces[date.count++] = pieceValue(piece);
    position = end == std::string_view::npos ? end : text.find_first_not_of(kSeparators, end);
    if (end != std::string_view::npos)
      date.plain = date.plain && isPlainSeparator(text.substr(end, position - end), position != std::string_view::npos);
  }
  return date;
}

std::tm calendarOf(const TypedDate& date) {
  std::tm calendar{};
  calendar.tm_mday = date.pieces[0];
  calendar.tm_mon = date.pieces[1] - 1;
  calendar.tm_year = yearsSince1900(date.pieces[2]);
  calendar.tm_hour = date.pieces[3];
  calendar.tm_min = date.pieces[4];
  // Let the C library decide daylight saving, so summer dates are not an hour off.
  calendar.tm_isdst = -1;
  return calendar;
}

}  // namespace

std::int64_t ParseDate(std::string_view text) {
  if (text.empty()) return 0;
  std::tm calendar = calendarOf(readPieces(text));
  return static_cast<std::int64_t>(std::mktime(&calendar));
}

std::optional<std::int64_t> ParseWholeDate(std::string_view text) {
  const TypedDate date = readPieces(text);
  if (!date.plain || date.count < 3 || date.digits[2] != 4) return std::nullopt;
  for (const int piece : {0, 1, 3, 4})
    if (date.digits[piece] > 2) return std::nullopt;
  const int hour = date.pieces[3], minute = date.pieces[4];
  if (hour > 23 || minute > 59) return std::nullopt;
  std::tm typed = calendarOf(date);
  // The year as written: ParseDate's two-digit years would make 0000 the year 2000.
  typed.tm_year = date.pieces[2] - 1900;
  std::tm calendar = typed;
  const std::int64_t time = static_cast<std::int64_t>(std::mktime(&calendar));
  // mktime carries a day or month out of range into the next (31/02 becomes 02/03 or 03/03),
  // so a date it had to move is not a day of the calendar.
  if (time < kFirstStoredTime || time > kLastStoredTime || calendar.tm_mday != typed.tm_mday ||
      calendar.tm_mon != typed.tm_mon || calendar.tm_year != typed.tm_year)
    return std::nullopt;
  return time;
}

std::string FormatWholeDate(std::int64_t time) {
  const std::time_t seconds = static_cast<std::time_t>(time);
  std::tm calendar{};
  if (localtime_r(&seconds, &calendar) == nullptr) return kNoDate;
  char text[64];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d", calendar.tm_mday, calendar.tm_mon + 1,
                calendar.tm_year + 1900, calendar.tm_hour, calendar.tm_min);
  return text;
}

std::string FormatDate(std::int64_t time, char separator) {
  std::optional<std::tm> calendar = localCalendar(time);
  if (!calendar) return kNoDate;
  return datePart(*calendar, separator != 0 ? separator : '/');
}

std::string FormatDateTime(std::int64_t time, char dateSeparator, char timeSeparator) {
  std::optional<std::tm> calendar = localCalendar(time);
  if (!calendar) return kNoDate;
  char clock[16];
  std::snprintf(clock, sizeof clock, " %02d%c%02d", calendar->tm_hour, timeSeparator != 0 ? timeSeparator : ':',
                calendar->tm_min);
  return datePart(*calendar, dateSeparator != 0 ? dateSeparator : '/') + clock;
}
