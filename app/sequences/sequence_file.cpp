/*
 * Reads and writes comma-separated sequence lines. ParseSequenceLine splits from the right and
 * clamps each field, FormatSequenceLine applies the same limits on the way out, and the file
 * functions add line reading, the five-line cap and whole-file replacement.
 */
#include "app/sequences/sequence_file.h"

#include <algorithm>

#include "platform/atomic_file.h"
#include "platform/byte_order.h"
#include "platform/paths.h"
#include "platform/regular_file.h"
#include "platform/text_lines.h"
#include "platform/text_numbers.h"

namespace {

// A field that does not parse reads as 0, and one out of range is held to it: "7" with highest 5
// gives 5, "-2" gives 0.
int number(std::string_view text, int highest) {
  const std::optional<std::int64_t> value = platform::parseInteger(text);
  return value ? static_cast<int>(std::clamp<std::int64_t>(*value, 0, highest)) : 0;
}

}  // namespace

std::string LastSequencePath(std::string_view dataFolder) { return platform::joinPath(dataFolder, "last.wzs"); }

bool IsSequenceFileName(std::string_view path) {
  const std::string_view name = platform::fileNameOf(path);
  const std::size_t dot = name.rfind('.');
  return dot != std::string_view::npos && name.substr(dot + 1) == "wzs";
}

SequenceLine ParseSequenceLine(std::string_view line) {
  SequenceLine parsed;
  const std::size_t last = line.rfind(',');
  // The last == 0 test keeps last - 1 from wrapping when the line starts with a comma. "A,B,1,2"
  // gives name "A,B", white mode 1, repeat 2. "Name,2" has one comma, so it gives white mode 2 and
  // repeat 0. With no comma the whole line is the name.
  const std::size_t middle = last == std::string_view::npos || last == 0 ? std::string_view::npos : line.rfind(',', last - 1);
  std::string_view name = line;
  if (middle != std::string_view::npos) {
    name = line.substr(0, middle);
    parsed.whiteMode = number(line.substr(middle + 1, last - middle - 1), kMaxWhiteMode);
    parsed.repeat = number(line.substr(last + 1), PrintSequence::kMaxRepeat);
  } else if (last != std::string_view::npos) {
    name = line.substr(0, last);
    parsed.whiteMode = number(line.substr(last + 1), kMaxWhiteMode);
  }
  parsed.calibrationName = std::string(platform::cutAtCharBoundary(name, kMaxSequenceNameBytes));
  return parsed;
}

std::string FormatSequenceLine(const SequenceLine& line) {
  return std::string(platform::cutAtCharBoundary(line.calibrationName, kMaxSequenceNameBytes)) + "," +
         std::to_string(std::clamp(line.whiteMode, 0, kMaxWhiteMode)) + "," +
         std::to_string(std::clamp(line.repeat, 0, PrintSequence::kMaxRepeat));
}

platform::Result<std::vector<SequenceLine>> ReadSequenceFile(const std::string& path) {
  platform::Result<platform::RegularFileStream> file = platform::RegularFileStream::open(path);
  if (!file) return platform::Error{file.error()};
  std::vector<SequenceLine> lines;
  platform::TextLineReader reader(file->stream());
  std::string text;
  while (lines.size() < PrintSequence::kLines && reader.next(text)) lines.push_back(ParseSequenceLine(text));
  if (reader.tooLong()) return platform::Error{path + " is no sequence file: a line is too long"};
  return lines;
}

platform::Status WriteSequenceFile(const std::string& path, const std::vector<SequenceLine>& lines) {
  std::string text;
  for (const SequenceLine& line : lines)
    if (line.repeat > 0) text += FormatSequenceLine(line) + std::string(platform::kLineEnd);
  return platform::replaceFileAtomically(path, text);
}
