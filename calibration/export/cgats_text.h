#pragma once
// The pieces of the CGATS text every calibration export writes: lines ended in CR LF,
// numbers in the C form, the MM/DD/YY date, sample names by row letter and column, and
// the RGB-with-XYZ form that the current and the older calibrations both export.

#include <array>
#include <ctime>
#include <span>
#include <string>
#include <string_view>

namespace cgats {

// Every line ends in CR LF.
class Text {
 public:
  void line(const std::string& text) { text_ += text + "\r\n"; }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

std::string Integer(long value);

// A text inside a quoted keyword value: a quote would end the value early and a line
// break or tab would break the line structure.
std::string Quoted(std::string_view text);

// The date as MM/DD/YY in local time.
std::string ShortDate(std::time_t now);

// A1 .. Z<perRow>, then 2A1 .. 2Z<perRow> for every later row. A name that begins with a
// digit is quoted: CGATS readers (Little CMS among them) take an unquoted token that
// begins with a digit for a number.
std::string SampleName(std::size_t index, int perRow);

// One data set of the RGB-with-XYZ form.
struct XyzSet {
  std::array<double, 3> rgb{};
  std::array<float, 3> xyz{};
};

// The keywords of the RGB-with-XYZ form: rows of 20, created now, by Tessaro, D65, 10 degrees.
void WriteXyzKeywords(Text& out, std::time_t now);

// The data format, the numbered and named sets (perRow to a row), and the end of the data.
void WriteXyzSets(Text& out, std::span<const XyzSet> sets, int perRow);

// Replaces the file at `path` with the text: 1, or 0 with the last-error text set.
int Save(const std::string& path, const Text& out);

}  // namespace cgats
