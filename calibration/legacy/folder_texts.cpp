/*
 * Reads a calibration folder's small text files and parses them the way C scanf would.
 * ReadTextFile loads a file of at most 1 MiB as text, LeadingIntegers takes the whole numbers at
 * its start, and TextLines splits it into lines cut to a width.
 */
#include "calibration/legacy/folder_texts.h"

#include "calibration/folder/calibration_files.h"

namespace legacy {
namespace {

// These files hold a word or a few numbers; anything longer is not one of them.
constexpr std::size_t kMaxTextFileBytes = 1 << 20;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

}  // namespace

std::optional<std::string> ReadTextFile(const std::string& folder, std::string_view name) {
  auto read = calibration_files::ReadOptionalFile(calibration_files::FolderFile(folder, name), kMaxTextFileBytes);
  // Either level of the result being empty gives nullopt, so a missing file and a failed read look
  // the same to the caller.
  if (!read || !*read) return std::nullopt;
  return std::string((*read)->begin(), (*read)->end());
}

std::vector<std::int32_t> LeadingIntegers(std::string_view text, std::size_t limit) {
  std::vector<std::int32_t> values;
  std::size_t i = 0;
  while (values.size() < limit) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    // A sign with no digit after it ends the reading, as does any word that does not start with a
    // digit: "12 -x 5" gives {12}.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i >= text.size() || text[i] < '0' || text[i] > '9') break;
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      value = value * 10 + (text[i] - '0');
      // The value is 64-bit, so the check sees the overflow before it can wrap; the oversized
      // number is dropped and those already read are kept.
      if (value > INT32_MAX) return values;
    }
    values.push_back(std::int32_t(negative ? -value : value));
  }
  return values;
}

std::vector<std::string> TextLines(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line.substr(0, width));
    // A last line without LF ends the loop here; text that ends in LF leaves no empty last line,
    // because the loop stops on empty text: "a\r\nb\n" gives {"a", "b"}.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace legacy
