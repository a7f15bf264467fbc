/*
 * Text helpers shared by the CGATS exports: integers, quoted values, a short local date, patch
 * names, the XYZ keyword block and data table written into a Text, and Save. Save writes the Text
 * to a file and reports a failure through the calibration error. The XYZ export writes the
 * keywords, then the sets, then saves.
 */
#include "calibration/export/cgats_text.h"

#include <charconv>

#include "calibration/folder/calibration_files.h"
#include "calibration/store/calibration_store.h"
#include "platform/text_numbers.h"

namespace cgats {
namespace {

inline constexpr int kLettersPerBlock = 26;

}  // namespace

std::string Integer(long value) {
  // 24 characters hold any 64-bit long with its sign, so to_chars cannot run out of room.
  char digits[24];
  return std::string(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

std::string Quoted(std::string_view text) {
  std::string value;
  // Double quotes become single ones and tabs and line breaks become spaces, so the value stays
  // one quoted field on one line.
  for (char c : text) value += c == '"' ? '\'' : (c == '\t' || c == '\r' || c == '\n') ? ' ' : c;
  return "\"" + value + "\"";
}

std::string ShortDate(std::time_t now) {
  std::tm local{};
  localtime_r(&now, &local);
  auto two = [](int value) { return std::string(1, static_cast<char>('0' + value / 10 % 10)) + char('0' + value % 10); };
  // tm counts months from 0 and years from 1900, so +1 and %100 give two-digit MM/DD/YY.
  return two(local.tm_mon + 1) + "/" + two(local.tm_mday) + "/" + two(local.tm_year % 100);
}

// perRow must be at least 1. Rows cycle through A..Z, and from the 27th row on the letter repeats
// and the name is quoted with a leading 2. With perRow 4, index 5 gives B2 and index 104 gives
// "2A1".
std::string SampleName(std::size_t index, int perRow) {
  const std::size_t row = index / static_cast<std::size_t>(perRow);
  std::string name(1, static_cast<char>('A' + row % kLettersPerBlock));
  name += Integer(static_cast<long>(index % static_cast<std::size_t>(perRow)) + 1);
  return row >= kLettersPerBlock ? "\"2" + name + "\"" : name;
}

void WriteXyzKeywords(Text& out, std::time_t now) {
  out.line("LGOROWLENGTH\t20");
  out.line("CREATED\t" + Quoted(ShortDate(now)));
  out.line("INSTRUMENTATION\t\"Tessaro\"");
  out.line("MEASUREMENT_SOURCE\t\"Illumination=Unknown\tObserverAngle=Unknown\tWhiteBase=Abs\tFilter=Unknown\"");
  out.line("ILLUMINATION_NAME\t\"D65\"");
  out.line("OBSERVER_ANGLE\t\"10\"");
  out.line("KEYWORD\t\"SampleID\"");
}

void WriteXyzSets(Text& out, std::span<const XyzSet> sets, int perRow) {
  out.line("NUMBER_OF_FIELDS\t8");
  out.line("BEGIN_DATA_FORMAT");
  out.line("SampleID\tSAMPLE_NAME\tRGB_R\tRGB_G\tRGB_B\tXYZ_X\tXYZ_Y\tXYZ_Z");
  out.line("END_DATA_FORMAT");
  out.line("NUMBER_OF_SETS\t" + Integer(static_cast<long>(sets.size())));
  out.line("BEGIN_DATA");
  for (std::size_t j = 0; j < sets.size(); ++j) {
    const XyzSet& set = sets[j];
    std::string data = Integer(static_cast<long>(j) + 1) + "\t" + SampleName(j, perRow);
    // Each RGB and XYZ value is written with two decimals after a tab.
    for (double value : set.rgb) data += "\t" + platform::formatFixed(value, 2);
    for (float value : set.xyz) data += "\t" + platform::formatFixed(value, 2);
    out.line(data);
  }
  out.line("END_DATA");
}

int Save(const std::string& path, const Text& out) {
  // A failed write sets the calibration error with its reason and returns 0; success returns 1.
  if (platform::Status written = calibration_files::ReplaceTextFile(path, out.text()); !written) {
    SetCalibrationError("Cannot create file! " + written.error());
    return 0;
  }
  return 1;
}

}  // namespace cgats
