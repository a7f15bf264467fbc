// The line syntax of layout files: every input line is split into its keyword and
// fields. The fields join back to the values; a record with a leading text keeps every
// byte; numbers at the start of a field are finite, and taken as they will be written
// they write to the same text and read back as themselves; and a line built from the
// keyword and the fields splits into the same keyword and fields, cut where a reader
// cuts them.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "layout/layout_file_syntax.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

namespace lf = layout_file;

std::string joined(const std::vector<std::string_view>& fields) {
  std::string text;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) text += ',';
    text += fields[i];
  }
  return text;
}

void checkLine(std::string_view line) {
  const lf::KeywordLine split = lf::splitKeyword(line);
  fuzz::expect(std::none_of(split.keyword.begin(), split.keyword.end(), lf::isKeywordDelimiter),
               "a keyword holds a delimiter");
  const std::vector<std::string_view> fields = lf::splitFields(split.values);
  fuzz::expect(joined(fields) == split.values, "the fields do not join back to the values");
  for (std::size_t count : {std::size_t{1}, lf::kChartPageFieldCount, lf::kImageFieldCount}) {
    const std::vector<std::string_view> record = lf::splitFieldsWithLeadingText(split.values, count);
    fuzz::expect(record.size() == std::min(fields.size(), count), "a record has another field count");
    fuzz::expect(joined(record) == split.values, "a record's fields do not join back to the values");
  }
  for (std::string_view field : fields) {
    const double number = lf::leadingNumber(field);
    fuzz::expect(std::isfinite(number), "a number is not finite");
    const double written = lf::asWritten(number);
    const std::string text = lf::LineBuilder(lf::kBottomSpace).fixed(number).str();
    fuzz::expect(lf::LineBuilder(lf::kBottomSpace).fixed(written).str() == text,
                 "a number as written writes otherwise");
    fuzz::expect(lf::asWritten(written) == written && lf::leadingNumber(lf::splitKeyword(text).values) == written,
                 "a number as written does not read back as itself");
  }
  if (split.keyword.empty()) return;

  lf::LineBuilder words(split.keyword, ':');
  for (std::string_view field : fields) words.word(field);
  const lf::KeywordLine rebuilt = lf::splitKeyword(words.str());
  fuzz::expect(rebuilt.keyword == split.keyword, "a built line has another keyword");
  const std::vector<std::string_view> rebuiltFields = lf::splitFields(rebuilt.values);
  // A line whose one value is empty holds no field at all.
  const bool oneEmptyField = fields.size() == 1 && lf::cutAtFieldEnd(fields.front()).empty();
  fuzz::expect(rebuiltFields.size() == (oneEmptyField ? 0 : fields.size()), "a built line has another field count");
  for (std::size_t i = 0; i < rebuiltFields.size(); ++i)
    fuzz::expect(rebuiltFields[i] == lf::cutAtFieldEnd(fields[i]), "a built line has another field");

  lf::LineBuilder text(split.keyword);
  text.text(split.values);
  fuzz::expect(lf::splitKeyword(text.str()).values == lf::cutAtLineBreak(split.values), "a built text comes back cut");

  if (!fields.empty()) {
    const std::int64_t integer = lf::leadingInteger(fields.front());
    const std::string built = lf::LineBuilder(split.keyword).integer(integer).str();
    fuzz::expect(lf::leadingInteger(lf::splitKeyword(built).values) == integer, "an integer does not read back");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::forEachLine(data, size, checkLine);
  return 0;
}
