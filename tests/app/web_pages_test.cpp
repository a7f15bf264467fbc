// The job list pages made from a job log: paging, periods, durations, costs, grouping,
// escaping of job texts and the CSV export, checked on made-up logs with the time zone
// pinned. Whole pages are compared with files in web_golden/; set WEB_UPDATE_GOLDEN=1
// to write them again after a deliberate change.

#include "app/web/job_list_pages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "app/web/page_text.h"
#include "tests/app/web_job_log_fixture.h"

namespace {

using namespace web_test;
using web::JobListContext;

// Fixture that pins the time zone to UTC before each test, so the dates and times the pages print
// do not depend on the machine.
class WebPagesTest : public testing::Test {
 protected:
  void SetUp() override { PinTimeZone(); }

  // Builds a context around a shared, read-only copy of the records, with `now` fixed at kNow so
  // default periods count back from 1 March 2024 12:00 UTC; ink price, cost warning and ink
  // settings keep their defaults unless a test sets them afterwards.
  static JobListContext Context(std::vector<JobLogRecord> records, web::JobListFilter filter = {}) {
    JobListContext context;
    context.log = std::make_shared<const std::vector<JobLogRecord>>(std::move(records));
    context.filter = std::move(filter);
    context.now = kNow;
    return context;
  }
};

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  // The next search starts one byte after each hit, so overlapping matches are counted too: "aa"
  // occurs 3 times in "aaaa".
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Only rows opened with this exact prefix count as job rows.
std::size_t Rows(const std::string& page) { return Count(page, "<tr id=back"); }

// The exact paging anchor a list page writes; for example, Link(20, "From 21") gives <a
// href="job_list_frame.html?n_first=20" target="_parent">From 21</a>.
std::string Link(int firstRow, const std::string& label) {
  return "<a href=\"job_list_frame.html?n_first=" + std::to_string(firstRow) + "\" target=\"_parent\">" + label +
         "</a>";
}

void ExpectGolden(const std::string& name, const std::string& actual) {
  const std::string path = std::string(WEB_GOLDEN_DIR) + "/" + name;
  // With the variable set to any value, the page is written over the golden file first and then
  // read back, so the comparison passes. The temporary stream is flushed and closed at the end of
  // this statement, before the read.
  if (std::getenv("WEB_UPDATE_GOLDEN") != nullptr) std::ofstream(path, std::ios::binary) << actual;
  // Binary mode on both sides, so CR LF line ends are compared byte for byte.
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << "missing golden file " << path;
  std::ostringstream expected;
  expected << in.rdbuf();
  EXPECT_EQ(expected.str(), actual) << "page differs from " << path;
}

// Five jobs with the texts a page must not break on: markup, a comma, a quote, a job of
// length 0, and three jobs of one description for the grouped list.
std::vector<JobLogRecord> MixedLog() {
  // Log reverses the list into file order but numbers each job by its place here, so the banner
  // job is named J0. Jobs giving fewer fields take Job's defaults for calibration ("Glossy 720")
  // and result ("OK").
  return Log({
      {"Banner <script>alert(1)</script>", 1 * kHour, 5400, 2500, 40, "Canvas \"matt\"", "OK"},
      {"Poster, A1 \"final\"", 2 * kHour, 700, 0, 3, "Glossy 720", "Aborted"},
      {"Flag", 3 * kHour, 1200, 1000, 20},
      {"Wallpaper <img src=x onerror=alert(2)>", 4 * kHour, 65, 800, 4},
      {"Flag", 5 * kHour, 1800, 500, 10},
      {"Flag", 6 * kHour, 3600, 1500, 30},
  });
}

TEST_F(WebPagesTest, PagesOfAMixedLogMatchTheGoldenFiles) {
  JobListContext context = Context(MixedLog());
  context.inkPrice = 50;
  context.costWarning = 1000;
  // Every job name gets the same ink settings, so each group of the grouped pages has its ink
  // lines.
  context.jobInks = [](const std::string&) { return std::optional<web::JobInks>(web::JobInks{2, {8, 11}}); };
  ExpectGolden("simple.html", web::BuildJobListPage(context));
  ExpectGolden("header_simple.html", web::BuildTableHeaderPage(context));
  ExpectGolden("joblist.csv", web::BuildJobListCsv(context));
  // The steps build on each other: the extended pages keep the ink price, the grouped ones the
  // extended view, and the last page is both grouped and unpaged, since pageSize 0 lists every
  // row.
  context.filter.viewMode = 'e';
  ExpectGolden("extended.html", web::BuildJobListPage(context));
  ExpectGolden("header_extended.html", web::BuildTableHeaderPage(context));
  context.filter.grouped = true;
  ExpectGolden("grouped.html", web::BuildGroupedJobListPage(context));
  ExpectGolden("header_grouped.html", web::BuildTableHeaderPage(context));
  context.filter.pageSize = 0;
  ExpectGolden("grouped_all.html", web::BuildGroupedJobListPage(context));
}

TEST_F(WebPagesTest, PagingShowsTheRowsAndLinksOfThePage) {
  struct Case {
    const char* what;
    int records, matching, pageSize, firstRow;
    std::size_t rows;
    std::vector<std::string> present, absent;
  };
  const std::vector<Case> cases = {
      {"first of 45", 45, 45, 20, 0, 20,
       {Link(0, "First"), Link(0, "From 1"), "Current from 1 to 20", Link(20, "From 21")}, {}},
      {"third of 45", 45, 45, 20, 40, 5,
       {Link(0, "First"), Link(20, "From 21"), "Current from 41 to 60", Link(60, "From 61")}, {}},
      {"past the end of 45", 45, 45, 20, 60, 0, {"Number: 0<"}, {}},
      {"third of 45 matching among 100", 100, 45, 20, 40, 5, {"Current from 41 to 60"}, {"n_first=60"}},
      {"second of 40 matching among 100", 100, 40, 20, 20, 20, {Link(40, "From 41")}, {}},
      {"all of 45", 45, 45, 0, 0, 45, {"Number: 45<"}, {"n_first", "Current from"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The matching jobs are the even ones, so that matches and misses interleave.
    std::vector<Job> jobs;
    for (int i = 0; i < c.records; ++i) {
      // When only some jobs match, the matches are the even indices while i/2 < matching. For 45
      // among 100, that is i = 0, 2, …, 88, and the "Match" name filter picks out exactly those.
      const bool matches = c.matching == c.records || (i % 2 == 0 && i / 2 < c.matching);
      jobs.push_back({(matches ? "Match " : "Other ") + std::to_string(i), (i + 1) * kHour});
    }
    web::JobListFilter filter;
    filter.nameFilter = c.matching == c.records ? "" : "Match";
    filter.pageSize = c.pageSize;
    filter.firstRow = c.firstRow;
    const std::string page = web::BuildJobListPage(Context(Log(jobs), filter));
    EXPECT_EQ(c.rows, Rows(page));
    // "Number:" counts the rows on this page, not every matching job. Third of 45 shows 5, and
    // past the end shows 0.
    EXPECT_NE(std::string::npos, page.find("Number: " + std::to_string(c.rows) + "<"));
    for (const std::string& text : c.present) EXPECT_NE(std::string::npos, page.find(text)) << text;
    for (const std::string& text : c.absent) EXPECT_EQ(std::string::npos, page.find(text)) << text;
  }
}

TEST_F(WebPagesTest, WithoutAPeriodTheListsShowTheLast30DaysNewestFirst) {
  // "Tomorrow" starts a day after kNow and "Too old" 31 days before it, so a default filter leaves
  // two rows. The newest-first order puts "Recent" above "Older".
  const std::vector<JobLogRecord> log =
      Log({{"Tomorrow", -kDay}, {"Recent", kHour}, {"Older", 29 * kDay}, {"Too old", 31 * kDay}});
  for (const char view : {'s', 'e'}) {
    web::JobListFilter filter;
    filter.viewMode = view;
    const std::string page = web::BuildJobListPage(Context(log, filter));
    EXPECT_EQ(2u, Rows(page)) << view;
    EXPECT_LT(page.find("Recent"), page.find("Older")) << view;
  }
  const std::string csv = web::BuildJobListCsv(Context(log));
  // Even with no jobs the CSV has its heading and totals lines, so two jobs give four CR LF ends.
  EXPECT_EQ(4, Count(csv, "\r\n"));  // heading, totals and two jobs
  web::JobListFilter grouped;
  grouped.grouped = true;
  EXPECT_EQ(2u, Rows(web::BuildGroupedJobListPage(Context(log, grouped))));
}

TEST_F(WebPagesTest, PostedPeriodBoundsAreKept) {
  // Only "In", three days old, falls between five and two days ago; "Before" and "After" lie
  // outside the bounds.
  const std::vector<JobLogRecord> log = Log({{"In", 3 * kDay}, {"Before", 10 * kDay}, {"After", kDay}});
  web::JobListFilter filter;
  filter.periodStart = kNow - 5 * kDay;
  filter.periodEnd = kNow - 2 * kDay;
  const std::string page = web::BuildJobListPage(Context(log, filter));
  EXPECT_EQ(1u, Rows(page));
  // The page writes a description followed by a space, so the closing "<" makes this match the
  // whole cell.
  EXPECT_NE(std::string::npos, page.find(">In <"));
}

TEST_F(WebPagesTest, DurationsInBothViews) {
  const std::vector<JobLogRecord> log = Log({{"Long job", kHour, 5400}});
  web::JobListFilter filter;
  // 5400 seconds is 1 hour 30 minutes. The simple view spells the units; the extended view uses
  // h:mm:ss.
  EXPECT_NE(std::string::npos, web::BuildJobListPage(Context(log, filter)).find("<td>1h:30m:0s</td>"));
  filter.viewMode = 'e';
  EXPECT_NE(std::string::npos, web::BuildJobListPage(Context(log, filter)).find("<td align=right>1:30:00</td>"));
  EXPECT_EQ("0h:0m:59s", web::FormatLongDuration(59));
  // 100000 s is 27 h 46 min 40 s: hours are not wrapped at 24.
  EXPECT_EQ("27:46:40", web::FormatShortDuration(100000));
}

TEST_F(WebPagesTest, CostCellsAndTheirWarningColour) {
  struct Case {
    float inkMl, lengthMm;
    const char* cell;
  };
  // Ink price 50 and a warning from 1.00 a metre.
  const Case cases[] = {
      {200, 100000, "<td align=right >0.10&nbsp"},
      {2000, 1000, "<td align=right bgcolor=#FF0000>100.00&nbsp"},
      {32, 1000, "<td align=right bgcolor=#FF9900>1.60&nbsp"},
      {20, 1000, "<td align=right bgcolor=#FFFF00>1.00&nbsp"},
      // Above 0.75 but under the warning: the negative step count is held to yellow.
      {16, 1000, "<td align=right bgcolor=#FFFF00>0.80&nbsp"},
      {10, 0, "<td align=right></td>"},
  };
  for (const Case& c : cases) {
    web::JobListFilter filter;
    filter.viewMode = 'e';
    JobListContext context = Context(Log({{"Costly", kHour, 60, c.lengthMm, c.inkMl}}), filter);
    context.inkPrice = 50;
    context.costWarning = 1000;
    EXPECT_NE(std::string::npos, web::BuildJobListPage(context).find(c.cell)) << c.cell;
  }
  EXPECT_EQ("", web::CostColour(100, 0));
  EXPECT_EQ("", web::CostColour(0.75f, 500));
  EXPECT_EQ("bgcolor=#FFCC00", web::CostColour(1.3f, 1000));
}

TEST_F(WebPagesTest, AlikeJobsAreGroupedUnderTheNewest) {
  web::JobListFilter filter;
  filter.grouped = true;
  filter.pageSize = 0;
  // The three "Flag" jobs merge into one row dated by the newest, 11:00. Their ink is 10 + 20 + 30
  // = 60 ml, length 1 + 2 + 3 = 6 m, and time 600 + 1200 + 1800 s = 1h:0m:0s. Adding Other's
  // default 10 ml gives a total of 70 ml, 0.07 liters.
  const std::vector<JobLogRecord> log =
      Log({{"Flag", 1 * kHour, 600, 1000, 10}, {"Other", 2 * kHour}, {"Flag", 3 * kHour, 1200, 2000, 20},
           {"Flag", 4 * kHour, 1800, 3000, 30}});
  const std::string page = web::BuildGroupedJobListPage(Context(log, filter));
  EXPECT_EQ(2u, Rows(page));
  EXPECT_EQ(1, Count(page, "<H3>Flag </H3>"));
  EXPECT_NE(std::string::npos, page.find("<td>01/03/24 11:00</td>\r\n<td><H3>Flag </H3></td>\r\n<td>60.0 ml\r\n</td>\r\n"
                                         "<td>6.0 meters\r\n<BR>1h:0m:0s</td>"));
  EXPECT_NE(std::string::npos, page.find("Total ink: 0.07 liters"));
}

TEST_F(WebPagesTest, GroupInkLinesNeedTheJobSettings) {
  web::JobListFilter filter;
  filter.grouped = true;
  JobListContext context = Context(Log({{"Flag", kHour, 600, 1000, 10}, {"Plain", 2 * kHour, 600, 1000, 8}}), filter);
  // Cyan and magenta for "Flag"'s job; "Plain"'s settings are missing.
  context.jobInks = [](const std::string& jobName) {
    // "Flag" is the newest job, so it is J0. Record splits its 10 ml 7.5 and 2.5 over the first
    // two channels, which the page prints as its C and M lines.
    return jobName == "J0" ? std::optional<web::JobInks>(web::JobInks{2, {8, 11}}) : std::nullopt;
  };
  const std::string page = web::BuildGroupedJobListPage(context);
  EXPECT_NE(std::string::npos, page.find("<td>C 7.5 ml<BR>\r\nM 2.5 ml<BR>\r\n</td>"));
  EXPECT_NE(std::string::npos, page.find("<H3>Plain </H3></td>\r\n<td></td>"));
  EXPECT_NE(std::string::npos, page.find("Total ink: 0.01 liters"));  // only Flag's 10 ml
}

TEST_F(WebPagesTest, JobTextsAreEscapedInEveryView) {
  // Description, calibration and result all carry markup, so each text column is checked in all
  // three views.
  const std::vector<JobLogRecord> log = Log({{"<script>x</script>", kHour, 60, 1000, 1, "<img src=y>", "<b>"}});
  web::JobListFilter filter;
  std::vector<std::string> pages;
  pages.push_back(web::BuildJobListPage(Context(log, filter)));
  filter.viewMode = 'e';
  pages.push_back(web::BuildJobListPage(Context(log, filter)));
  filter.grouped = true;
  pages.push_back(web::BuildGroupedJobListPage(Context(log, filter)));
  for (const std::string& page : pages) {
    EXPECT_EQ(std::string::npos, page.find("<script")) << page;
    EXPECT_EQ(std::string::npos, page.find("<img")) << page;
    EXPECT_NE(std::string::npos, page.find("&lt;script&gt;x")) << page;
  }
  // Only the extended view shows calibration and result, so their escaping is checked there.
  EXPECT_NE(std::string::npos, pages[1].find("<td>&lt;img src=y&gt;</td>\r\n<td>&lt;b&gt;</td>"));
}

TEST_F(WebPagesTest, LongDescriptionsAreCutOnACharacterBoundary) {
  // 26 ASCII letters then accented letters of two bytes each: byte 40 falls inside one.
  std::string accented = "abcdefghijklmnopqrstuvwxy";
  for (int i = 0; i < 10; ++i) accented += "\xC3\xA9";  // é
  // The description is cut back to whole characters below its byte limit, and " ..." is added, so
  // the page never holds half of a two-byte letter.
  const std::string page = web::BuildJobListPage(Context(Log({{accented, kHour}})));
  std::string kept = "abcdefghijklmnopqrstuvwxy";
  for (int i = 0; i < 7; ++i) kept += "\xC3\xA9";  // 39 bytes: the 8th é would end at 41
  EXPECT_NE(std::string::npos, page.find("<td>" + kept + " ...</td>"));
}

TEST_F(WebPagesTest, CsvFieldsKeepTheirColumns) {
  // Fields holding a comma or quote are quoted with inner quotes doubled, and length is in metres:
  // 1234 mm gives 1.23.
  const std::vector<JobLogRecord> log =
      Log({{"Poster, A1 \"final\"", kHour, 3725, 1234, 5.5f, "Matt, 720", "OK"}, {"Plain", 2 * kHour, 60, 100, 1}});
  const std::string csv = web::BuildJobListCsv(Context(log));
  // The totals line sums both jobs with one decimal: 1.334 m gives 1.3, 3725 + 60 s gives
  // 1h:3m:5s, and 5.5 + 1 ml gives 6.5.
  EXPECT_EQ("Date,Name,Length,Time,Ink,Status,Calibration\r\n"
            "01/03/24,TOTALS,1.3,1h:3m:5s,6.5, , \r\n"
            "01/03/24,\"Poster, A1 \"\"final\"\"\",1.23,1h:2m:5s,5.5,OK,\"Matt, 720\"\r\n"
            "01/03/24,Plain,0.10,0h:1m:0s,1.0,OK,Glossy 720\r\n",
            csv);
}

TEST_F(WebPagesTest, AnEmptyLogGivesEmptyListsAndZeroTotals) {
  // An empty record list still gives the totals cells and the CSV totals line, all at zero.
  const std::string page = web::BuildJobListPage(Context({}));
  EXPECT_EQ(0u, Rows(page));
  EXPECT_NE(std::string::npos, page.find("Number: 0</td><td width=10%>Total length: 0.0 m"));
  EXPECT_EQ("Date,Name,Length,Time,Ink,Status,Calibration\r\n01/03/24,TOTALS,0.0,0h:0m:0s,0.0, , \r\n",
            web::BuildJobListCsv(Context({})));
}

}  // namespace
