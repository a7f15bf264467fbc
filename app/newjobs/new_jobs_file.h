#pragma once
// The new jobs list, ListaLavori.txt in the new jobs folder: one line per layout the
// operator put aside, ten fields separated by "|":
//   ID | layout file | date | priority | remark | article | design | colourway | customer | metres
// with the date as "year-month-day" and the metres with two decimals. The job's layout
// and settings record lie in <data>/Que/NewJobsToPrint/<ID>.ldf and .cfg.
//
// Lines are written with CR LF and read with LF or CR LF. A field never holds "|" or a
// line break: the writer turns them into blanks, as they would shift every later field.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

inline constexpr std::string_view kNewJobsFileName = "ListaLavori.txt";

// One line of the list. Texts keep at most the bytes their record member held (one less
// than the member's size, for its NUL), cut at a character boundary.
struct NewJobEntry {
  static constexpr std::size_t kIdBytes = 15;
  static constexpr std::size_t kLayoutFileBytes = 31;
  static constexpr std::size_t kDateTextBytes = 15;
  static constexpr std::size_t kRemarkBytes = 127;
  static constexpr std::size_t kArticleBytes = 15;
  static constexpr std::size_t kDesignBytes = 31;
  static constexpr std::size_t kColourwayBytes = 31;
  static constexpr std::size_t kCustomerBytes = 63;

  std::string id;
  std::string layoutFile;
  std::string dateText;
  std::int64_t date = 0;  // the day of dateText at the time of day it was read, local time
  std::string remark;
  std::string article;
  std::string design;
  std::string colourway;
  std::string customer;
  std::int8_t priority = 0;
  float metres = 0;

  bool operator==(const NewJobEntry&) const = default;
};

// "<folder>/ListaLavori.txt".
std::string NewJobsFilePath(std::string_view newJobsFolder);

// One line of the file (without its line end). Fields past the last "|" are missing and
// read as empty texts and zeros. `now` gives the time of day the entry's date takes.
NewJobEntry ParseNewJobLine(std::string_view line, std::int64_t now);

// The line for an entry, without its line end: each text cut to the width the file gives
// its field, "|" and line breaks made blanks.
std::string FormatNewJobLine(const NewJobEntry& entry);

// Reads the whole file. A missing file is an empty list; a file that cannot be read, or
// holds a line longer than 1 MiB, is an error (so no rewrite can drop what was not read).
platform::Result<std::vector<NewJobEntry>> ReadNewJobsFile(const std::string& path, std::int64_t now);

// Replaces the file by the entries, in order, as a whole.
platform::Status WriteNewJobsFile(const std::string& path, const std::vector<NewJobEntry>& entries);

// Appends one entry's line, creating the file when missing.
platform::Status AppendNewJob(const std::string& path, const NewJobEntry& entry);
