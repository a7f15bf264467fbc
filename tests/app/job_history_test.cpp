// The printed job list without its widgets: rows newest first with their texts and the
// totals, Load, Delete and Clear against the real log and job files (also while the
// print server logs a job meanwhile), the report's save, and Used ink.

#include "app/history/job_history.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/app/pinned_time_zone.h"
#include "tests/support/file_contents.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using time_zone::LocalTime;

// Every call the history makes is recorded in the public vectors, and every answer comes from the
// public fields, so a test sets answer, price, today or documents before an action and checks the
// vectors afterwards.
class FakeHistoryHost : public JobHistoryHost {
 public:
  // The question is stored before the canned answer is returned, so a test can see which question
  // was asked even when the answer is no.
  bool askYesNo(std::string_view question) override {
    questions.emplace_back(question);
    return answer;
  }
  void showInformation(std::string_view text) override { information.emplace_back(text); }
  void showError(std::string_view text) override { errors.emplace_back(text); }
  void loadLayout(const std::string& path) override { loaded.push_back(path); }
  void adoptJobSettings(const std::string& path) override { adopted.push_back(path); }
  // The pairs are kept in call order, and the Used ink test compares the whole list at once.
  void showLoggedJobInk(int fromEnd, const std::string& title) override { inkShown.emplace_back(fromEnd, title); }
  int inkPrice() const override { return price; }
  std::int64_t now() const override { return today; }
  std::string documentsFolder() const override { return documents; }

  bool answer = true;
  int price = 0;
  std::int64_t today = 0;
  std::string documents;
  std::vector<std::string> questions, information, errors, loaded, adopted;
  std::vector<std::pair<int, std::string>> inkShown;
};

// Each test gets its own scratch folder with data/Que/Done and Documents, a pinned time zone, and
// a JobHistory rooted at data that reports to host_.
class JobHistoryTest : public testing::Test {
 protected:
  void SetUp() override {
    // Done must exist before Log appends to log2 in it and writes the job files beside it.
    fs::create_directories(done());
    fs::create_directories(folder_.path() / "Documents");
    host_.documents = (folder_.path() / "Documents").string();
    // The clock is pinned to 18 March 2026 10:30 local, which gives the export test its file name
    // "JobList 18-03-26.pdf".
    host_.today = LocalTime(2026, 3, 18, 10, 30);
  }
  fs::path done() const { return folder_.path() / "data/Que/Done"; }
  fs::path log() const { return done() / "log2"; }

  // A finished job with its two files in Done.
  JobLogRecord Log(const std::string& name, std::int64_t start = 0) {
    JobLogRecord record{.jobName = name, .description = name + " design", .result = "OK", .calibrationName = "Silk"};
    // A job with no explicit start begins one minute after the previous one, counted from 17 March
    // 2026 09:00. The first job starts at 09:00 and the second at 09:01, so rows get a known
    // order.
    record.startTime = static_cast<std::int32_t>(start != 0 ? start : LocalTime(2026, 3, 17, 9, 0) + 60 * logged_++);
    // 3723 seconds is 1 h 2 min 3 s, which is the "1:02:03" that the rows expect.
    record.endTime = record.startTime + 3723;
    // The tests read these values as millimetres. At width 1500 and height 2000 a row shows 3.000
    // (1.5 m × 2 m) and 2.00 (m of length).
    record.width = 1000;
    record.height = 2000;
    EXPECT_TRUE(joblog::AppendJobLogRecord(log().string(), record).ok());
    folder_.writeFile("data/Que/Done/" + name + ".ldf", "layout");
    folder_.writeFile("data/Que/Done/" + name + ".cfg", "settings");
    return record;
  }

  std::vector<std::string> Logged() const {
    std::vector<std::string> names;
    // Dereferencing the result assumes the log reads back. Every caller has just written or
    // rewritten it.
    for (const JobLogRecord& record : *joblog::ReadJobLog(log().string())) names.push_back(record.jobName);
    return names;
  }
  std::vector<std::string> Rows(const JobHistory& history) const {
    std::vector<std::string> names;
    // This lists the rows exactly as the window shows them, which is not necessarily log order.
    for (int row = 0; row < history.rowCount(); ++row) names.push_back(history.rowRecord(row).jobName);
    return names;
  }
  bool HasFiles(const std::string& name) const {
    // The helper is true while either of the job's two files remains, so a false result means both
    // are gone.
    return fs::exists(done() / (name + ".ldf")) || fs::exists(done() / (name + ".cfg"));
  }
  static std::vector<std::string> Totals(const JobHistory& history) {
    std::vector<std::string> headings;
    for (const HistoryColumn& column : history.totalsColumns()) headings.push_back(column.heading);
    return headings;
  }

  time_zone::Pinned zone_;
  test_support::ScratchFolder folder_;
  FakeHistoryHost host_;
  JobHistory history_{(folder_.path() / "data").string(), host_};
  int logged_ = 0;
};

TEST_F(JobHistoryTest, RowsAreNewestFirstWithTheirTextsAndTheTotals) {
  JobLogRecord unset = Log("A");
  unset.startTime = 2000000001;  // never started: shows no time and adds none
  unset.endTime = 2000000100;
  JobLogRecord last = Log("C");
  last.startTime = 2000000000;  // the latest start that still counts
  last.endTime = 2000000061;
  last.customer = "ACME";
  // Before the rewrite the log holds A (09:00) and C (09:01). Afterwards it holds A with an unset
  // start, then "B" (a copy of last, started in 2033, ACME), then the original C widened to 1500.
  ASSERT_TRUE(joblog::RewriteJobLog(log().string(), [&](std::vector<JobLogRecord>& records) {
                records[0] = unset;
                records.push_back(records[1]);
                records[1] = last;
                records[1].jobName = "B";
                records[2].width = 1500;
              }).ok());
  // A record cut short at the end is no record.
  std::ofstream(log(), std::ios::binary | std::ios::app) << std::string(100, 'x');
  // Load still yields three rows, because the 100 trailing bytes are shorter than a record.
  history_.Load();

  // Rows follow reverse log order, not start time. B started in 2033 but sits below C from 2026
  // because the rewrite put C last.
  ASSERT_EQ(Rows(history_), (std::vector<std::string>{"C", "B", "A"}));
  EXPECT_EQ(history_.rowTexts(0), (std::vector<std::string>{"C design", "Silk", "17/03/26 09:01", "OK", "1:02:03",
                                                            "3.000", "2.00", ""}));
  EXPECT_EQ(history_.rowTexts(1)[2], "18/05/33 05:33");
  EXPECT_EQ(history_.rowTexts(1)[4], "0:01:01");
  EXPECT_EQ(history_.rowTexts(1)[7], "ACME");
  EXPECT_EQ(history_.rowTexts(2)[4], "0:00:00");
  // Duration 1:02:03 + 0:01:01 + 0:00:00 = 1:03:04. Area 3 + 2 + 2 = 7.000. Length 2 + 2 + 2 = 6.0
  // m.
  EXPECT_EQ(Totals(history_), (std::vector<std::string>{"3 printed jobs", "", "", "", "1:03:04", "7.000", "6.0"}));
}

TEST_F(JobHistoryTest, TheCostColumnShowsOnlyWithAnInkPrice) {
  JobLogRecord job = Log("A");
  JobLogRecord flat = Log("B");
  ASSERT_TRUE(joblog::RewriteJobLog(log().string(), [&](std::vector<JobLogRecord>& records) {
                records[0].inkUse.fill(12.5f);  // 200 ml over 2 m
                records[1].height = 0;          // printed no length
                records[1].inkUse[0] = 3;
              }).ok());
  // The price is set only after Load, so the column set is taken from the host on each columns()
  // and rowTexts() call rather than at load time.
  history_.Load();
  struct Case {
    int price;
    std::size_t columns;
    const char* costOfA;
    const char* costOfB;
  } cases[] = {{0, 8, nullptr, nullptr}, {50, 9, "5.00", ""}};
  for (const Case& c : cases) {
    host_.price = c.price;
    const std::vector<HistoryColumn> columns = history_.columns();
    ASSERT_EQ(columns.size(), c.columns) << c.price;
    EXPECT_EQ(columns.back().heading, "Customer");
    // Row 1 is A, the older job. Row 0 is B, whose zero height leaves its cost empty.
    EXPECT_EQ(history_.rowTexts(1).size(), c.columns);
    if (c.costOfA == nullptr) continue;
    EXPECT_EQ(columns[7].heading, "Cost/Linear m");
    EXPECT_EQ(history_.rowTexts(1)[7], c.costOfA);
    EXPECT_EQ(history_.rowTexts(0)[7], c.costOfB);
  }
  EXPECT_EQ(history_.totalsColumns().size(), 7u) << "the totals hold no cost";
}

TEST_F(JobHistoryTest, DeleteDropsTheChosenJobsAndKeepsOneLoggedMeanwhile) {
  for (const char* name : {"J0", "J1", "J2", "J3", "J4"}) Log(name);
  // Rows are J4, J3, J2, J1, J0, so rows 1 and 3 are J3 and J1.
  history_.Load();
  // The print server logs a job after the window read the log.
  Log("LATE");

  host_.answer = false;
  history_.OnDeleteJob({1, 3});  // J3 and J1
  // The log still holds five jobs plus LATE, and no job file was touched.
  EXPECT_EQ(Logged().size(), 6u) << "No deletes nothing";
  EXPECT_TRUE(HasFiles("J3"));

  host_.answer = true;
  history_.OnDeleteJob({1, 3});
  EXPECT_EQ(host_.questions.back(), JobHistory::kDeleteQuestion);
  EXPECT_TRUE(host_.errors.empty());
  // LATE was never a row, yet it survives the rewrite. Deleting goes by the chosen jobs, not by
  // overwriting the log with the rows that were read.
  EXPECT_EQ(Logged(), (std::vector<std::string>{"J0", "J2", "J4", "LATE"}));
  EXPECT_EQ(Rows(history_), (std::vector<std::string>{"J4", "J2", "J0"}));
  EXPECT_FALSE(HasFiles("J1"));
  EXPECT_FALSE(HasFiles("J3"));
  for (const char* kept : {"J0", "J2", "J4", "LATE"}) EXPECT_TRUE(HasFiles(kept)) << kept;
  EXPECT_EQ(Totals(history_)[0], "3 printed jobs");

  // Every row at once: an empty file and an empty totals row. The late job is no row.
  ASSERT_TRUE(joblog::RewriteJobLog(log().string(), [](std::vector<JobLogRecord>& r) { r.pop_back(); }).ok());
  // Popping LATE first makes the three rows the whole log, so deleting rows 0–2 must leave a
  // zero-byte file.
  history_.OnDeleteJob({0, 1, 2});
  EXPECT_EQ(fs::file_size(log()), 0u);
  EXPECT_EQ(history_.rowCount(), 0);
  // With no jobs the totals row still carries its count heading and zero sums.
  EXPECT_EQ(Totals(history_), (std::vector<std::string>{"0 printed jobs", "", "", "", "0:00:00", "0.000", "0.0"}));

  // Nothing chosen: no question.
  host_.questions.clear();
  // An empty choice returns before asking anything.
  history_.OnDeleteJob({});
  EXPECT_TRUE(host_.questions.empty());
}

TEST_F(JobHistoryTest, AFailedRewriteIsReportedAndDeletesNothing) {
  Log("J0");
  Log("J1");
  history_.Load();
  // The log cannot be locked or replaced: a folder stands where it was.
  fs::rename(log(), done() / "saved");
  // A directory now stands at the log's path, so the rewrite cannot succeed.
  fs::create_directory(log());
  // Row 0 is J1. The error must say the log was not changed, and both J1's files and the rows must
  // stay as they were.
  history_.OnDeleteJob({0});
  ASSERT_EQ(host_.errors.size(), 1u);
  EXPECT_NE(host_.errors[0].find("not changed"), std::string::npos) << host_.errors[0];
  EXPECT_TRUE(HasFiles("J1"));
  EXPECT_EQ(Rows(history_), (std::vector<std::string>{"J1", "J0"}));
}

TEST_F(JobHistoryTest, ClearCopiesTheLogFirstAndAFailedCopyChangesNothing) {
  Log("J0");
  Log("J1");
  history_.Load();
  Log("LATE");
  const std::string before = test_support::FileContents(log());

  // The Documents folder is a file: no copy can be made.
  host_.documents = folder_.writeFile("NotAFolder", "x").string();
  // The question is asked first. The failed copy then stops the clear before the log or any job
  // file is touched.
  history_.OnClearLog();
  EXPECT_EQ(host_.questions.back(), JobHistory::kClearQuestion);
  ASSERT_EQ(host_.errors.size(), 1u);
  EXPECT_EQ(test_support::FileContents(log()), before);
  EXPECT_TRUE(HasFiles("J0"));
  EXPECT_EQ(history_.rowCount(), 2);

  host_.documents = (folder_.path() / "Documents").string();
  folder_.writeFile("Documents/vxlogbkg", "an older copy");
  // This time the copy replaces the older vxlogbkg and is taken from the current log, so it
  // includes LATE even though LATE was never loaded.
  history_.OnClearLog();
  // The error count stays at one, so a successful clear reports no error.
  EXPECT_EQ(host_.errors.size(), 1u);
  EXPECT_EQ(test_support::FileContents(folder_.path() / "Documents/vxlogbkg"), before) << "the copy holds the late job too";
  EXPECT_EQ(fs::file_size(log()), 0u);
  // Clearing removes the files of every logged job, including LATE, which was never a row.
  for (const char* name : {"J0", "J1", "LATE"}) EXPECT_FALSE(HasFiles(name)) << name;
  EXPECT_EQ(history_.rowCount(), 0);
  EXPECT_EQ(Totals(history_)[4], "0:00:00");
}

TEST_F(JobHistoryTest, LoadTakesTheFirstChosenJobsLayoutThenItsSettings) {
  Log("J0");
  Log("J1");
  Log("J2");
  history_.Load();
  history_.OnLoadJob({});
  EXPECT_TRUE(host_.loaded.empty());
  // Rows are J2, J1, J0. With {2, 1} it is J1 (row 1) that loads, so the lowest row chosen wins
  // rather than the first index listed.
  history_.OnLoadJob({2, 1});
  EXPECT_EQ(host_.loaded, (std::vector<std::string>{(done() / "J1.ldf").string()}));
  EXPECT_EQ(host_.adopted, (std::vector<std::string>{(done() / "J1.cfg").string()}));

  // A job name from the log that would lead out of the folder names no file.
  ASSERT_TRUE(joblog::RewriteJobLog(log().string(), [](std::vector<JobLogRecord>& r) { r[2].jobName = "../x"; }).ok());
  // Row 0 is now "../x". Loading it adds no layout path and reports one error.
  history_.Load();
  history_.OnLoadJob({0});
  EXPECT_EQ(host_.loaded.size(), 1u);
  EXPECT_EQ(host_.errors.size(), 1u);
}

TEST_F(JobHistoryTest, UsedInkShowsTheChosenOrNewestJobCountedFromTheLogsEnd) {
  history_.Load();
  // With no rows and no choice, nothing is shown.
  history_.OnUsedInk({});
  EXPECT_TRUE(host_.inkShown.empty()) << "an empty log has no job to show";

  Log("J0");
  Log("J1");
  Log("J2");
  history_.Load();
  // With no choice the newest job is shown, 1 record from the end. Choosing row 2 (J0) gives 3 of
  // 3.
  history_.OnUsedInk({});
  history_.OnUsedInk({2});
  Log("LATE");  // logged meanwhile: the chosen job is one more record from the end
  // Row 1 is J1, which was 2 from the end at load time and is 3 now that LATE is logged. The count
  // is taken against the log as it stands, not the rows that were read.
  history_.OnUsedInk({1});
  // Each title is the job's description followed by " job ink consumption".
  EXPECT_EQ(host_.inkShown, (std::vector<std::pair<int, std::string>>{
                                {1, "J2 design job ink consumption"},
                                {3, "J0 design job ink consumption"},
                                {3, "J1 design job ink consumption"}}));
}

TEST_F(JobHistoryTest, ExportSavesTheReportOrSaysWhichFileFailed) {
  Log("J0");
  history_.Load();
  history_.OnExportLog();
  // The file name comes from host_.today, and the message names the file.
  EXPECT_EQ(host_.information, (std::vector<std::string>{"File saved in the Documents folder (JobList 18-03-26.pdf)"}));
  EXPECT_TRUE(fs::exists(folder_.path() / "Documents/JobList 18-03-26.pdf"));

  host_.documents = folder_.writeFile("NotAFolder", "x").string();
  history_.OnExportLog();
  ASSERT_EQ(host_.errors.size(), 1u);
  // The error quotes the full target path, so the user sees which file failed.
  EXPECT_NE(host_.errors[0].find("NotAFolder/JobList 18-03-26.pdf"), std::string::npos) << host_.errors[0];
  EXPECT_EQ(host_.information.size(), 1u);

  // No log: no report and no message.
  fs::remove(log());
  // The log is now a directory, so export neither writes a report nor adds any message.
  fs::create_directory(log());
  history_.OnExportLog();
  EXPECT_EQ(host_.errors.size() + host_.information.size(), 2u);
}

}  // namespace
