/*
 * Checks the shared line syntax of layout files through a set of tables. splitKeyword cuts a line
 * into its keyword and values. splitFields and splitFieldsWithLeadingText cut the values at
 * commas. leadingInteger and leadingNumber read a number from the front of a field, and
 * LineBuilder puts a line back together with its separators. The cases pin down line ends, empty
 * input, paths that hold blanks, colons or commas, and numbers that overflow or do not parse.
 */
#include "layout/layout_file_syntax.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace layout_file {
namespace {

TEST(LayoutFileSyntax, SplitsTheKeywordAtBlanksAndColons) {
  struct Case {
    const char* line;
    const char* keyword;
    const char* values;
  };
  // Only the first blank or colon ends the keyword, so the colon and the blank inside the proofing
  // path stay in the values. A blank after the colon is kept (" 1,2"), blanks before the keyword
  // are skipped, and a trailing CR LF or LF is cut off.
  const Case cases[] = {
      {"IMAGE:a.tif,0\r\n", "IMAGE", "a.tif,0"},
      {"BOTTOM_SPACE 12.5", "BOTTOM_SPACE", "12.5"},
      {"TEXT: 1,2", "TEXT", " 1,2"},
      {"COLOR_PROOFING:C:/data/Proofing ICC/x.icc", "COLOR_PROOFING", "C:/data/Proofing ICC/x.icc"},
      {"OPT_REMARKS $n, printed $d.$m.$y", "OPT_REMARKS", "$n, printed $d.$m.$y"},
      {"DEFINE\n", "DEFINE", ""},
      {"  END", "END", ""},
      {"\r\n", "", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    KeywordLine split = splitKeyword(c.line);
    // The line is streamed with each failure so that a table row can be found.
    EXPECT_EQ(split.keyword, c.keyword) << c.line;
    EXPECT_EQ(split.values, c.values) << c.line;
  }
}

TEST(LayoutFileSyntax, KeepsEmptyFieldsAndGivesSurplusCommasToALeadingPath) {
  // Empty fields between commas and after a trailing comma are kept as empty views, but an empty
  // string gives no fields at all rather than one empty field.
  EXPECT_EQ(splitFields("a,,b"), (std::vector<std::string_view>{"a", "", "b"}));
  EXPECT_EQ(splitFields("1,2,"), (std::vector<std::string_view>{"1", "2", ""}));
  EXPECT_TRUE(splitFields("").empty());

  // A 4-field record whose path holds two commas.
  EXPECT_EQ(splitFieldsWithLeadingText("C:/in, out/a,b.tif,1,2,3", 4),
            (std::vector<std::string_view>{"C:/in, out/a,b.tif", "1", "2", "3"}));
  // Older files leave trailing fields out: nothing is joined then.
  EXPECT_EQ(splitFieldsWithLeadingText("a.tif,1", 4), (std::vector<std::string_view>{"a.tif", "1"}));
}

TEST(LayoutFileSyntax, ReadsLeadingNumbersAsTheReadersAlwaysDid) {
  EXPECT_EQ(leadingInteger(" 42"), 42);
  EXPECT_EQ(leadingInteger("-7\r\n"), -7);
  EXPECT_EQ(leadingInteger("+3abc"), 3);
  EXPECT_EQ(leadingInteger("12.9"), 12);
  EXPECT_EQ(leadingInteger("x12"), 0);
  EXPECT_EQ(leadingInteger(""), 0);
  // A number too large for int reads as 0, the same as text that has no leading digits.
  EXPECT_EQ(leadingInteger("99999999999999999999999"), 0);
  EXPECT_DOUBLE_EQ(leadingNumber("  3.25mm"), 3.25);
  EXPECT_DOUBLE_EQ(leadingNumber("-0.5,"), -0.5);
  EXPECT_DOUBLE_EQ(leadingNumber("nan"), 0);
  EXPECT_DOUBLE_EQ(leadingNumber("abc"), 0);
}

TEST(LayoutFileSyntax, BuildsLinesWithTheirSeparators) {
  // The first value follows the keyword's own separator and every later one follows a comma. fixed
  // writes six decimals unless a count is given, so 1.005 with 2 gives "1.00".
  EXPECT_EQ(LineBuilder("IMAGE", ':').text("C:\\x, y\\a.tif").integer(3).fixed(1.5).fixed(1.005, 2).word(" ").str(),
            "IMAGE:C:\\x, y\\a.tif,3,1.500000,1.00, ");
  // Without a given separator the keyword and its first value are joined by a blank.
  EXPECT_EQ(LineBuilder("OPT_COLORS").word("TOPLEFT").fixed(30).integer(0).str(), "OPT_COLORS TOPLEFT,30.000000,0");
  EXPECT_EQ(LineBuilder("DEFINE").str(), "DEFINE");
  // Inner texts end where a reader would end them.
  EXPECT_EQ(LineBuilder("COLORPAGE").word("S12,5").word("a\r\nb").text("x,y\nz").str(), "COLORPAGE S12,a,x,y");
}

}  // namespace
}  // namespace layout_file
