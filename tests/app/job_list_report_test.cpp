// The job list report read back with poppler: 18 jobs to a page, each job's lines, the
// ink line's filters, the summary page's totals and period, and an empty log.

#include "app/report/job_list_report.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>

#include "foundation/records/driver_devmode.h"
#include "tests/app/pdf_tools.h"
#include "tests/app/pinned_time_zone.h"
#include "tests/support/scratch_folder.h"

namespace {

using time_zone::LocalTime;

// The page count is taken from the "Pages:" line of the PDF info. It returns -1 when that line is
// missing, so the comparison fails instead of stoi throwing.
int Pages(const std::string& pdf) {
  std::smatch match;
  const std::string info = pdf_tools::Info(pdf);
  if (!std::regex_search(info, match, std::regex("Pages: +([0-9]+)"))) return -1;
  return std::stoi(match[1]);
}

// Each search restarts one character past the last hit, so overlapping matches count. For example,
// "aa" occurs 3 times in "aaaa".
int Count(const std::string& text, const std::string& word) {
  int count = 0;
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++count;
  return count;
}

class JobListReportTest : public testing::Test {
 protected:
  // Job i starts at 08:00 on 2 March 2026 plus i days and runs 3723 s (1h 02m 03s). It measures
  // 1600 by 2499.6, which prints as 1.6,2.5 m and 4.00 m2 (1.6 × 2.4996 ≈ 3.999).
  JobLogRecord Job(int i) const {
    JobLogRecord job{.jobName = "J" + std::to_string(i), .description = "Design " + std::to_string(i), .result = "OK"};
    job.startTime = static_cast<std::int32_t>(LocalTime(2026, 3, 2, 8, 0) + 86400 * i);
    job.endTime = job.startTime + 3723;
    job.width = 1600;
    job.height = 2499.6f;
    return job;
  }
  std::vector<JobLogRecord> Jobs(int count) const {
    std::vector<JobLogRecord> jobs;
    for (int i = 0; i < count; ++i) jobs.push_back(Job(i));
    return jobs;
  }
  // The text of a report of `log`, whose jobs' inks are looked up in `inks`.
  std::string Report(const std::vector<JobLogRecord>& log, const std::map<std::string, ReportJobInks>& inks = {}) {
    // A job missing from the map yields nullopt, which the report treats as a job without settings
    // and prints no ink line for.
    ReportInksOf inksOf = [&](const JobLogRecord& job) -> std::optional<ReportJobInks> {
      auto found = inks.find(job.jobName);
      if (found == inks.end()) return std::nullopt;
      return found->second;
    };
    // Every report overwrites path_, so Pages(path_) afterwards reads the last one written.
    EXPECT_TRUE(WriteJobListReport(log, inksOf, today_, path_).ok());
    return pdf_tools::Text(path_);
  }

  time_zone::Pinned zone_;
  test_support::ScratchFolder folder_;
  std::string path_ = (folder_.path() / "report.pdf").string();
  std::int64_t today_ = LocalTime(2026, 3, 18, 10, 30);
};

TEST_F(JobListReportTest, EighteenJobsFillAPageAndTheNineteenthOpensTheNext) {
  std::string text = Report(Jobs(18));
  EXPECT_EQ(Pages(path_), 2) << "one job page and the summary";
  EXPECT_EQ(Count(text, "Pag. # 0"), 1);
  EXPECT_EQ(Count(text, "Pag. # 1"), 0);

  text = Report(Jobs(19));
  EXPECT_EQ(Pages(path_), 3);
  EXPECT_EQ(Count(text, "Pag. # 1"), 1);
  // The 19th job (# 18) is alone on the second page, with its page mark.
  const std::string second = text.substr(text.find('\f') + 1);
  const std::string secondPage = second.substr(0, second.find('\f'));
  EXPECT_NE(secondPage.find("Pag. # 1"), std::string::npos) << secondPage;
  EXPECT_NE(secondPage.find("Job # 18"), std::string::npos) << secondPage;
  EXPECT_EQ(Count(secondPage, "Job # "), 1) << secondPage;
}

TEST_F(JobListReportTest, AJobShowsItsNameDateDurationResultSizeAndInks) {
  JobLogRecord job = Job(0);
  job.description = std::string(40, 'D');
  job.result = "Aborted";
  job.inkUse = {5, 5, 0.01f, 0.02f, 1.5f, 7};
  JobLogRecord noSettings = Job(1);
  // Channels: id 0 and id 31 are never listed; 0.01 ml is too little; id 30 is listed.
  const std::string text = Report({job, noSettings}, {{"J0", {6, {0, 31, 1, 8, 30, 3}}}});
  EXPECT_NE(text.find("Job # 0"), std::string::npos);
  // The description is cut to 32 characters.
  EXPECT_NE(text.find(std::string(32, 'D')), std::string::npos) << "32 characters of the name";
  EXPECT_EQ(text.find(std::string(33, 'D')), std::string::npos);
  EXPECT_TRUE(std::regex_search(text, std::regex("02/03/26 +1h 02m 03s"))) << text;
  EXPECT_NE(text.find("Aborted"), std::string::npos);
  EXPECT_TRUE(std::regex_search(text, std::regex("Size: 1\\.6,2\\.5 m +\\(4\\.00 m2\\)"))) << text;
  EXPECT_TRUE(std::regex_search(text, std::regex("Ink: +C:0\\.02 +S8:1\\.50 +R:7\\.00\n"))) << text;
  EXPECT_EQ(Count(text, "Ink:"), 1) << "a job without settings has no ink line";
}

TEST_F(JobListReportTest, TheSummaryListsInksFromTwoHundredthsOfAMillilitre) {
  std::vector<JobLogRecord> log = Jobs(3);
  // Summary inks add up per channel across jobs. Channel 0 (id 1) is 1500 + 250 = 1750 ml = 1.75
  // liters. Channel 2 at 0.02 ml is listed as 0.00, while channel 1 at 0.019 ml is dropped.
  log[0].inkUse = {1500, 0.019f, 0.02f};
  log[1].inkUse = {250};
  // Job 1 ends on 3 March, so the period ends 03-03-26 even though the last job, J2, now ends on 2
  // March.
  log[2].endTime = log[0].endTime;  // the period ends at the latest end, not the last job's
  const ReportJobInks inks{3, {1, 3, 8}};
  const std::string text = Report(log, {{"J0", inks}, {"J1", inks}, {"J2", inks}});
  // Searching back from size()-2 skips a form feed in the last character and finds the one before
  // the summary page.
  const std::string summary = text.substr(text.rfind('\f', text.size() - 2));
  // The bracketed date is today_, the day the report was written.
  EXPECT_NE(summary.find("[ 18-03-26 ]"), std::string::npos) << summary;
  EXPECT_NE(summary.find("Total ink consumption from 02-03-26 to 03-03-26"), std::string::npos) << summary;
  EXPECT_TRUE(std::regex_search(summary, std::regex("Black: +1\\.75 liters"))) << summary;
  EXPECT_TRUE(std::regex_search(summary, std::regex("Cyan: +0\\.00 liters"))) << summary;
  EXPECT_EQ(summary.find("Red:"), std::string::npos) << "0.019 ml is left off";
  EXPECT_NE(summary.find("Brennick - Tessaro"), std::string::npos);
}

TEST_F(JobListReportTest, AnEmptyLogGivesTheSummaryAlone) {
  const std::string text = Report({});
  // With no jobs, only the summary page is written and no page mark appears.
  EXPECT_EQ(Pages(path_), 1);
  EXPECT_EQ(text.find("Pag. #"), std::string::npos);
  EXPECT_NE(text.find("Total ink consumption"), std::string::npos);
}

TEST(JobListReportFilesTest, TheNameIsTheDayAndTheInksComeFromTheSettingsHead) {
  time_zone::Pinned zone;
  // The name uses the local day as dd-mm-yy. 23:59 is still 5 March under the pinned zone.
  EXPECT_EQ(JobListReportFileName(LocalTime(2024, 3, 5, 23, 59)), "JobList 05-03-24.pdf");

  test_support::ScratchFolder folder;
  // The head is all zeros except a channel count of 3 and ids 1 and 30 at channels 0 and 2.
  std::string head(devmode::kHeadLength, '\0');
  head[devmode::kChannelCountOffset] = 3;
  head[devmode::kInkIdsOffset] = 1;
  head[devmode::kInkIdsOffset + 2] = 30;
  folder.writeFile("J.cfg", head);
  folder.writeFile("Short.cfg", head.substr(0, 100));
  std::optional<ReportJobInks> inks = ReadReportJobInks(folder.str(), "J");
  ASSERT_TRUE(inks);
  EXPECT_EQ(inks->count, 3);
  EXPECT_EQ(inks->ids[0], 1);
  EXPECT_EQ(inks->ids[2], 30);
  // A settings file cut to 100 bytes gives no inks rather than a partial list.
  EXPECT_FALSE(ReadReportJobInks(folder.str(), "Short"));
  EXPECT_FALSE(ReadReportJobInks(folder.str(), "Missing"));
  // "../J" would reach a J.cfg outside the folder, so it is refused.
  EXPECT_FALSE(ReadReportJobInks(folder.str(), "../J")) << "a job name is one file name";
}

}  // namespace
