#pragma once
// Building the text of a generated page: HTML escaping of every text that comes from a
// job record or a request, cuts of fixed-width texts that end on a character boundary,
// and the durations as the job lists write them. Numbers are written in the C form
// whatever locale the process runs in.

#include <cstdint>
#include <string>
#include <string_view>

namespace web {

// `text` with &, <, >, " and ' written as character references.
std::string EscapeHtml(std::string_view text);

// At most `maxBytes` bytes of UTF-8 `text`, ending before a character that would be cut.
std::string_view CutAtCharacter(std::string_view text, std::size_t maxBytes);

// "1h:30m:0s": whole hours, minutes within the hour, seconds within the minute.
std::string FormatLongDuration(std::int64_t seconds);
// "1:30:00": the same with two-digit minutes and seconds.
std::string FormatShortDuration(std::int64_t seconds);

// A CSV field: as it is, or in double quotes (inner quotes doubled) when it holds a
// comma, a quote or a line break, so it keeps its column.
std::string CsvField(std::string_view text);

}  // namespace web
