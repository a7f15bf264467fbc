/*
 * Converts between NewJobEntry and the list's lines. ParseNewJobLine splits a line at "|" into at
 * most ten fields, cuts each text to the entry's limit and reads numbers as atoi and atof would.
 * FormatNewJobLine builds the line back with each text cut to its field width. ReadNewJobsFile
 * parses every line or fails as a whole; WriteNewJobsFile replaces the file in one call, and
 * AppendNewJob adds one line in one write.
 */
#include "app/newjobs/new_jobs_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <ctime>
#include <limits>

#include "platform/atomic_file.h"
#include "platform/byte_order.h"
#include "platform/paths.h"
#include "platform/regular_file.h"
#include "platform/system_error_text.h"
#include "platform/text_lines.h"
#include "platform/text_numbers.h"

namespace {

constexpr int kFieldCount = 10;

// The widths the file format gives its text fields; the date has none.
constexpr std::size_t kIdWidth = 16;
// Like kIdWidth, each width is one byte more than NewJobEntry's limit for the field, so a text
// that came from the file is written back uncut.
constexpr std::size_t kLayoutFileWidth = 32;
constexpr std::size_t kRemarkWidth = 128;
constexpr std::size_t kArticleWidth = 16;
constexpr std::size_t kDesignWidth = 32;
constexpr std::size_t kColourwayWidth = 32;
constexpr std::size_t kCustomerWidth = 64;

std::string cut(std::string_view text, std::size_t bytes) { return std::string(platform::cutAtCharBoundary(text, bytes)); }

// A field as the file may hold it: separators and line breaks become blanks.
std::string field(std::string_view text, std::size_t width) {
  std::string out(platform::cutAtCharBoundary(text, width));
  std::replace_if(out.begin(), out.end(), [](char c) { return c == '|' || c == '\r' || c == '\n'; }, ' ');
  return out;
}

// The number a field begins with, as the C library's atoi and atof read it: leading
// blanks skipped, anything after the number ignored, nothing readable is 0.
std::int64_t leadingInteger(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  // std::from_chars accepts no leading '+' or blank, hence the stripping. On failure or overflow
  // it leaves value untouched, so " +12kg" reads 12, while "abc" or a number too large reads 0.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::int64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

float leadingFloat(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  float value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  return value;
}

// The day of "year-month-day" at the time of day of `now`, local time.
std::int64_t dateAtTimeOfDay(std::string_view text, std::int64_t now) {
  std::int64_t parts[3] = {0, 0, 0};
  // Reads up to three dash-separated numbers; a missing part stays 0.
  for (int i = 0; i < 3; ++i) {
    const std::size_t dash = text.find('-');
    parts[i] = leadingInteger(text.substr(0, dash));
    if (dash == std::string_view::npos) break;
    text.remove_prefix(dash + 1);
  }
  const std::time_t clock = static_cast<std::time_t>(now);
  std::tm local{};
  // The local time of `now` supplies the hour, minute and second kept in the result.
  localtime_r(&clock, &local);
  // The clamps keep each part near its range before mktime normalises it: month 13 becomes January
  // of the next year, and day 0 becomes the last day of the month before.
  local.tm_year = static_cast<int>(std::clamp<std::int64_t>(parts[0], 0, 9999)) - 1900;
  local.tm_mon = static_cast<int>(std::clamp<std::int64_t>(parts[1], 0, 13)) - 1;
  local.tm_mday = static_cast<int>(std::clamp<std::int64_t>(parts[2], 0, 32));
  local.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&local));
}

}  // namespace

std::string NewJobsFilePath(std::string_view newJobsFolder) { return platform::joinPath(newJobsFolder, kNewJobsFileName); }

NewJobEntry ParseNewJobLine(std::string_view line, std::int64_t now) {
  std::string_view fields[kFieldCount];
  // Only ten fields are taken: text after a tenth "|" is dropped, and fields after the last "|"
  // stay empty views.
  for (int i = 0; i < kFieldCount; ++i) {
    const std::size_t bar = line.find('|');
    fields[i] = line.substr(0, bar);
    if (bar == std::string_view::npos) break;
    line.remove_prefix(bar + 1);
  }
  NewJobEntry entry;
  entry.id = cut(fields[0], NewJobEntry::kIdBytes);
  entry.layoutFile = cut(fields[1], NewJobEntry::kLayoutFileBytes);
  entry.dateText = cut(fields[2], NewJobEntry::kDateTextBytes);
  // The date is parsed from the whole field, not from the cut dateText.
  entry.date = dateAtTimeOfDay(fields[2], now);
  // The priority is clamped to the int8 range, so "300" gives 127.
  entry.priority = static_cast<std::int8_t>(std::clamp<std::int64_t>(leadingInteger(fields[3]), -128, 127));
  entry.remark = cut(fields[4], NewJobEntry::kRemarkBytes);
  entry.article = cut(fields[5], NewJobEntry::kArticleBytes);
  entry.design = cut(fields[6], NewJobEntry::kDesignBytes);
  entry.colourway = cut(fields[7], NewJobEntry::kColourwayBytes);
  entry.customer = cut(fields[8], NewJobEntry::kCustomerBytes);
  entry.metres = leadingFloat(fields[9]);
  return entry;
}

std::string FormatNewJobLine(const NewJobEntry& entry) {
  std::string line;
  line += field(entry.id, kIdWidth) + '|';
  line += field(entry.layoutFile, kLayoutFileWidth) + '|';
  // The date has no width limit: only separators and line breaks are replaced.
  line += field(entry.dateText, std::numeric_limits<std::size_t>::max()) + '|';
  line += platform::formatInteger(entry.priority) + '|';
  line += field(entry.remark, kRemarkWidth) + '|';
  line += field(entry.article, kArticleWidth) + '|';
  line += field(entry.design, kDesignWidth) + '|';
  line += field(entry.colourway, kColourwayWidth) + '|';
  line += field(entry.customer, kCustomerWidth) + '|';
  line += platform::formatFixed(entry.metres, 2);
  return line;
}

platform::Result<std::vector<NewJobEntry>> ReadNewJobsFile(const std::string& path, std::int64_t now) {
  int openError = 0;
  platform::Result<platform::RegularFileStream> file = platform::RegularFileStream::open(path, &openError);
  if (!file) {
    if (openError == ENOENT) return std::vector<NewJobEntry>{};
    return platform::Error{file.error()};
  }
  std::istream& in = file->stream();
  std::vector<NewJobEntry> entries;
  platform::TextLineReader reader(in);
  std::string line;
  while (reader.next(line)) entries.push_back(ParseNewJobLine(line, now));
  // A line that is too long fails the whole read rather than returning the entries before it.
  if (reader.tooLong())
    return platform::Error{path + ": line " + std::to_string(reader.lineNumber() + 1) + " is longer than a list line can be"};
  if (in.bad()) return platform::Error{"cannot read " + path};
  return entries;
}

platform::Status WriteNewJobsFile(const std::string& path, const std::vector<NewJobEntry>& entries) {
  std::string text;
  // Each line ends with kLineEnd, and the whole text is built before one call replaces the file.
  for (const NewJobEntry& entry : entries) text += FormatNewJobLine(entry) + std::string(platform::kLineEnd);
  return platform::replaceFileAtomically(path, text);
}

platform::Status AppendNewJob(const std::string& path, const NewJobEntry& entry) {
  const std::string line = FormatNewJobLine(entry) + std::string(platform::kLineEnd);
  // O_APPEND puts every write at the end, even when others have appended since; 0666 is reduced by
  // the umask.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return platform::Error{platform::systemError("cannot open " + path, errno)};
  // One write of the whole line, so two workstations appending at once never interleave.
  const ssize_t written = ::write(fd, line.data(), line.size());
  const int writeError = errno;
  const bool closed = ::close(fd) == 0;
  if (written != static_cast<ssize_t>(line.size()))
    return platform::Error{platform::systemError("cannot write " + path, written < 0 ? writeError : EIO)};
  // A close failure is reported only when the write itself succeeded.
  if (!closed) return platform::Error{platform::systemError("cannot write " + path, errno)};
  return platform::Status::success();
}
