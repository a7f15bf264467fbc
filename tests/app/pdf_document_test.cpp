// The report drawing layer read back by poppler: page sizes in whole points, texts where
// the top-down millimetres put them, WinAnsi text with "?" for the rest, and a failed
// drawing or save reported instead of a file.

#include "app/report/pdf_document.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "tests/app/pdf_tools.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

TEST(Utf8ToWinAnsiTest, KeepsWhatWinAnsiShowsAndMarksTheRest) {
  struct Case {
    const char* utf8;
    const char* winAnsi;
  } cases[] = {
      {"Job 12 - A|b", "Job 12 - A|b"},
      {"Caf\xC3\xA9 \xC3\xBF", "Caf\xE9 \xFF"},              // Latin-1 letters keep their codes
      {"\xE2\x82\xAC 5 \xE2\x80\x93 \xE2\x80\x9Cx\xE2\x80\x9D", "\x80 5 \x96 \x93x\x94"},  // euro, dash, quotes
      {"\xE6\x97\xA5\xE6\x9C\xAC", "??"},                    // characters WinAnsi lacks
      {"\xF0\x9F\x98\x80!", "?!"},                           // four-byte character
      {"a\xFF" "b\xC3", "a?b?"},                             // bytes that are no UTF-8
      {"\xC0\xAF", "??"},                                    // overlong form of "/"
      {"tab\there", "tab?here"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToWinAnsi(c.utf8), c.winAnsi) << c.utf8;
}

class PdfDocumentTest : public testing::Test {
 protected:
  test_support::ScratchFolder folder_;
  std::string path_ = (folder_.path() / "out.pdf").string();
};

TEST_F(PdfDocumentTest, PagesAreWholePointsAndTextSitsBelowItsTopDownPosition) {
  {
    PdfDocument pdf;
    pdf.AddPage(210, 297);
    EXPECT_EQ(pdf.pageHeightPoints(), 841);
    pdf.SetColor(192, 210, 192);
    pdf.FillRect(10, 10, 190, 18);
    pdf.SetColor(0, 0, 0);
    pdf.DrawText("Helvetica", 14, 15, 100, "Top\xC3\xA9");
    pdf.Frame(10, 30, 190, 257);
    pdf.Line(13, 38, 185, 38);
    pdf.AddPage(100, 50);
    pdf.DrawText("Helvetica", 6, 5, 5, "Second \xE6\x97\xA5");
    ASSERT_TRUE(pdf.Save(path_).ok());
  }
  const std::string info = pdf_tools::Info(path_);
  EXPECT_TRUE(std::regex_search(info, std::regex("Pages: +2\n"))) << info;
  EXPECT_TRUE(std::regex_search(info, std::regex("Page size: +595 x 841 pts"))) << info;

  const std::string text = pdf_tools::Text(path_);
  EXPECT_NE(text.find("Top\xC3\xA9"), std::string::npos) << text;
  EXPECT_NE(text.find("Second ?"), std::string::npos) << text;

  // 100 mm from the top is 283.5 points; the baseline lies 10 points lower, so the
  // word's box (ascent above, descent below the baseline) ends near 296 points.
  const std::string boxes = pdf_tools::Boxes(path_);
  std::smatch match;
  ASSERT_TRUE(std::regex_search(boxes, match, std::regex(R"re(yMin="([0-9.]+)" xMax="[0-9.]+" yMax="([0-9.]+)">Top)re")))
      << boxes;
  const double yMin = std::stod(match[1]);
  const double yMax = std::stod(match[2]);
  EXPECT_GT(yMax, 293.5 - 1);
  EXPECT_LT(yMax, 293.5 + 5);
  EXPECT_LT(yMin, 293.5 - 9);
}

TEST_F(PdfDocumentTest, AFailureIsReportedAndLeavesNoFile) {
  {
    PdfDocument pdf;
    pdf.DrawText("Helvetica", 9, 10, 10, "before any page");
    pdf.AddPage(210, 297);
    platform::Status saved = pdf.Save(path_);
    EXPECT_FALSE(saved.ok());
    EXPECT_NE(saved.error().find("before the first page"), std::string::npos) << saved.error();
  }
  {
    PdfDocument pdf;
    pdf.AddPage(210, 297);
    pdf.DrawText("NoSuchFont", 9, 10, 10, "x");
    EXPECT_FALSE(pdf.Save(path_).ok());
  }
  {
    PdfDocument pdf;
    pdf.AddPage(210, 297);
    platform::Status saved = pdf.Save((folder_.path() / "missing" / "out.pdf").string());
    EXPECT_FALSE(saved.ok());
    EXPECT_NE(saved.error().find("missing"), std::string::npos) << saved.error();
  }
  EXPECT_FALSE(fs::exists(path_));
}

TEST_F(PdfDocumentTest, SavingReplacesAnEarlierFileWhole) {
  folder_.writeFile("out.pdf", "an older report");
  PdfDocument pdf;
  pdf.AddPage(210, 297);
  pdf.DrawText("Helvetica", 9, 10, 10, "newer");
  ASSERT_TRUE(pdf.Save(path_).ok());
  EXPECT_NE(pdf_tools::Text(path_).find("newer"), std::string::npos);
}

}  // namespace
