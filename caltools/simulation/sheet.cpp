/*
 * Turns rows of ink amounts into a sheet of patch spectra through the printing model, and reads
 * and writes sheets as text with one spectrum per line. Reading splits each non-empty line into
 * blank-separated fields. It checks the patch count, the field count and each value's range before
 * it keeps a patch, and stops at the first bad line with an error that names the file and line.
 * Writing formats each value in its shortest form and hands the whole text to
 * replaceFileAtomically.
 */
#include "caltools/simulation/sheet.h"

#include <fstream>
#include <sstream>
#include <string>

#include "platform/atomic_file.h"
#include "platform/text_lines.h"
#include "platform/text_numbers.h"

namespace simulation {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The blank-separated fields of a line.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t i = 0;
  // Each pass skips a run of blanks, then takes the next run of non-blanks; a trailing blank run
  // leaves start equal to i, so no empty field is pushed. Example: " a  b" gives "a" and "b".
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !IsBlank(line[i])) ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

}  // namespace

Sheet PrintSheet(const PrintingModel& model, std::span<const std::vector<std::uint8_t>> amounts) {
  Sheet sheet;
  sheet.patches.reserve(amounts.size());
  // One patch per row, kept in row order; a row shorter than the model's ink positions prints
  // nothing at the missing ones.
  for (const std::vector<std::uint8_t>& row : amounts) sheet.patches.push_back(model.Print(row));
  return sheet;
}

platform::Result<Sheet> ReadSheetFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return platform::Error{"cannot open the sheet " + file.string()};
  platform::TextLineReader reader(in);
  Sheet sheet;
  std::string line;
  while (reader.next(line)) {
    const std::string where = file.string() + " line " + std::to_string(reader.lineNumber());
    const std::vector<std::string_view> fields = Fields(line);
    if (fields.empty()) continue;
    // The limit is tested before a new patch is added, so exactly kMaxSheetPatches patches are
    // accepted and the next one fails; blank lines do not count.
    if (sheet.patches.size() == kMaxSheetPatches)
      return platform::Error{file.string() + " has more than " + std::to_string(kMaxSheetPatches) + " patches"};
    if (fields.size() != kSpectrumSamples)
      return platform::Error{where + ": " + std::to_string(kSpectrumSamples) + " values expected, " +
                             std::to_string(fields.size()) + " found"};
    Spectrum patch{};
    for (std::size_t i = 0; i < patch.size(); ++i) {
      const std::optional<float> value = platform::parseFloat(fields[i]);
      // Because the range test is negated, NaN is rejected too, since every comparison with NaN is
      // false.
      if (!value || !(*value >= 0.0f && *value <= kMaxSheetReflectance))
        return platform::Error{where + ": \"" + std::string(fields[i]) + "\" is not a reflectance from 0 to 200"};
      patch[i] = *value;
    }
    sheet.patches.push_back(patch);
  }
  // A reader that met a line too long fails the whole read, so no partial sheet is returned.
  if (reader.tooLong()) return platform::Error{file.string() + " has a line too long to be a patch"};
  return sheet;
}

platform::Status WriteSheetFile(const std::filesystem::path& file, const Sheet& sheet) {
  std::ostringstream text;
  for (const Spectrum& patch : sheet.patches) {
    std::string line;
    // Values are joined by single spaces with none before the first, the form that ReadSheetFile
    // splits.
    for (float value : patch) line += (line.empty() ? "" : " ") + platform::formatShortest(value);
    platform::writeLine(text, line);
  }
  return platform::replaceFileAtomically(file.string(), text.str());
}

}  // namespace simulation
