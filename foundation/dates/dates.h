#pragma once
// Day-first date texts as the user interface shows and accepts them, and the system's
// time values (seconds since 1970, UTC) they stand for. All conversions use local time.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

// Reads "day/month/year hour:minute": the pieces may be separated by runs of "/", "-",
// ".", ":" and blanks; missing pieces are day 1, month 1, year 80, hour 0, minute 0, and a
// piece that is not a number reads as 0. A year above 1000 is a full year, 0 to 59 mean
// 2000 to 2059 and 60 to 99 mean 1960 to 1999. The C library decides whether daylight
// saving time is in effect on that date. Returns the time value, 0 for an empty text, or
// -1 for a date that cannot be represented.
std::int64_t ParseDate(std::string_view text);

// The times the system's records can hold: signed 32-bit seconds, from 1970-01-01 00:00:00
// to 2038-01-19 03:14:07 UTC.
inline constexpr std::int64_t kFirstStoredTime = 0;
inline constexpr std::int64_t kLastStoredTime = std::numeric_limits<std::int32_t>::max();

// A date the operator typed, read as ParseDate reads it but only when it is one: day,
// month and a four-digit year, and optionally hour and minute, every piece digits (one or
// two, but the year), one of "/-.:" or blanks between them, a day of the calendar (no
// 31/02, no month 13, no 24:00) and a time the records can hold. Nothing for any other
// text, so that a typing error is told rather than taken as some other day.
std::optional<std::int64_t> ParseWholeDate(std::string_view text);

// "dd/mm/yyyy hh:mm" in local time, as ParseWholeDate reads it; any time, 0 as well (the
// first second the records hold), which the forms below write as "No Date".
std::string FormatWholeDate(std::int64_t time);

// "dd/mm/yy" in local time, with `separator` in place of "/" unless it is 0; "No Date"
// for a time of 0 or less.
std::string FormatDate(std::int64_t time, char separator = 0);

// "dd/mm/yy hh:mm" in local time, with the given separators unless they are 0; "No Date"
// for a time of 0 or less.
std::string FormatDateTime(std::int64_t time, char dateSeparator = 0, char timeSeparator = 0);
