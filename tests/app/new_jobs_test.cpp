// The new jobs list: its line format read and written, the period filter and the column
// sort, Load and Delete acting on the row the operator pressed whatever the filter, the
// appender with its unique job names, a list that cannot be read reported and kept, and
// the PDF report read back by poppler.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "app/newjobs/new_job_appender.h"
#include "app/newjobs/new_job_list.h"
#include "app/newjobs/new_jobs_dialog_logic.h"
#include "app/newjobs/new_jobs_file.h"
#include "app/newjobs/new_jobs_report.h"
#include "foundation/log/debug_log.h"
#include "layout/layout_object.h"
#include "tests/app/pdf_tools.h"
#include "tests/app/pinned_time_zone.h"
#include "tests/app/queue_fakes.h"
#include "tests/support/debug_log_capture.h"
#include "tests/support/file_contents.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using time_zone::LocalTime;

std::vector<std::string> ShownIds(const NewJobList& list) {
  std::vector<std::string> ids;
  for (int row = 0; row < list.rowCount(); ++row) ids.push_back(list.rowEntry(row).id);
  return ids;
}

class NewJobsTest : public testing::Test {
 protected:
  time_zone::Pinned zone_;
  // Wednesday 18 March 2026, 10:30 in the morning.
  const std::int64_t now_ = LocalTime(2026, 3, 18, 10, 30);
};

TEST_F(NewJobsTest, LinesReadIntoEntriesWithMissingFieldsEmpty) {
  struct Case {
    const char* line;
    NewJobEntry want;
  } cases[] = {
      {"A1|A1.ldf|2026-3-18|4|Rush|Silk|Roses|(2) Blue|ACME|12.50",
       {"A1", "A1.ldf", "2026-3-18", LocalTime(2026, 3, 18, 10, 30), "Rush", "Silk", "Roses", "(2) Blue", "ACME", 4, 12.5f}},
      {"B2|B2.ldf|2026-03-17", {"B2", "B2.ldf", "2026-03-17", LocalTime(2026, 3, 17, 10, 30)}},
      {"C3|C3.ldf|2026-03-01|9|||||", {"C3", "C3.ldf", "2026-03-01", LocalTime(2026, 3, 1, 10, 30), "", "", "", "", "", 9}},
      // Too long texts keep what the record holds, cut before a split character.
      {"0123456789ABCDEFGH|x|2026-03-18|0||AAAAAAAAAAAAAA\xC3\xA9|",
       {"0123456789ABCDE", "x", "2026-03-18", LocalTime(2026, 3, 18, 10, 30), "", "AAAAAAAAAAAAAA"}},
      // Numbers as the C library reads them: the leading number, a priority held to a byte.
      {"D4||2026-03-18|300||||||3,75", {"D4", "", "2026-03-18", LocalTime(2026, 3, 18, 10, 30), "", "", "", "", "", 127, 3}},
      {"E5||2026-03-18|-5||||||x", {"E5", "", "2026-03-18", LocalTime(2026, 3, 18, 10, 30), "", "", "", "", "", -5, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseNewJobLine(c.line, now_), c.want) << c.line;
}

TEST_F(NewJobsTest, WritingBlanksSeparatorsAndLineBreaksSoEveryFieldReadsBack) {
  NewJobEntry entry{"5F3A", "5F3A.ldf", "2026-03-18", 0, "two|parts\r\nand more", "Silk", "Roses|Tulips",
                    "(1) Blue",  "A|B",  3, 1.256f};
  const std::string line = FormatNewJobLine(entry);
  EXPECT_EQ(line, "5F3A|5F3A.ldf|2026-03-18|3|two parts  and more|Silk|Roses Tulips|(1) Blue|A B|1.26");

  const NewJobEntry back = ParseNewJobLine(line, now_);
  EXPECT_EQ(back.design, "Roses Tulips");
  EXPECT_EQ(back.customer, "A B");
  EXPECT_FLOAT_EQ(back.metres, 1.26f);

  // Each text is cut to its field's width in the file.
  entry.remark = std::string(200, 'r');
  entry.design = std::string(40, 'd');
  const NewJobEntry cut = ParseNewJobLine(FormatNewJobLine(entry), now_);
  EXPECT_EQ(cut.remark, std::string(127, 'r'));
  EXPECT_EQ(cut.design, std::string(31, 'd'));
}

TEST_F(NewJobsTest, TheFileIsReadWithEitherLineEndAndAMissingFileIsEmpty) {
  test_support::ScratchFolder folder;
  const std::string path = NewJobsFilePath(folder.str());
  EXPECT_EQ(path, folder.str() + "/ListaLavori.txt");

  platform::Result<std::vector<NewJobEntry>> missing = ReadNewJobsFile(path, now_);
  ASSERT_TRUE(missing.ok()) << missing.error();
  EXPECT_TRUE(missing->empty());

  folder.writeFile("ListaLavori.txt", "A|A.ldf|2026-03-18|1\r\nB|B.ldf|2026-03-17|2\nC|C.ldf|2026-03-16|3");
  platform::Result<std::vector<NewJobEntry>> read = ReadNewJobsFile(path, now_);
  ASSERT_TRUE(read.ok()) << read.error();
  ASSERT_EQ(read->size(), 3u);
  EXPECT_EQ((*read)[0].priority, 1);
  EXPECT_EQ((*read)[1].dateText, "2026-03-17");
  EXPECT_EQ((*read)[2].id, "C");

  // A line no list holds is refused rather than read in part, so no rewrite loses lines.
  folder.writeFile("ListaLavori.txt", "A|A.ldf|2026-03-18\n" + std::string(2 << 20, 'x') + "\nB|B.ldf|2026-03-18\n");
  EXPECT_FALSE(ReadNewJobsFile(path, now_).ok());

  // Written lines end in CR LF.
  ASSERT_TRUE(WriteNewJobsFile(path, {ParseNewJobLine("A|A.ldf|2026-03-18", now_)}).ok());
  EXPECT_EQ(test_support::FileContents(path), "A|A.ldf|2026-03-18|0||||||0.00\r\n");
}

TEST_F(NewJobsTest, ThePeriodShowsTheEntriesOfItsDays) {
  // One entry per day back from today; the list keeps its order.
  std::vector<NewJobEntry> entries;
  for (int back : {0, 1, 2, 7, 8, 31, 32, -1}) {
    NewJobEntry entry;
    entry.id = "d" + std::to_string(back);
    entry.date = LocalTime(2026, 3, 18 - back, 10, 30);
    entries.push_back(entry);
  }
  struct Case {
    NewJobsPeriod period;
    std::vector<std::string> ids;
  } cases[] = {
      {NewJobsPeriod::kAll, {"d0", "d1", "d2", "d7", "d8", "d31", "d32", "d-1"}},
      {NewJobsPeriod::kToday, {"d0"}},
      {NewJobsPeriod::kYesterday, {"d1"}},
      {NewJobsPeriod::kLastWeek, {"d0", "d1", "d2", "d7"}},  // 8 days with today
      {NewJobsPeriod::kLastMonth, {"d0", "d1", "d2", "d7", "d8", "d31"}},
  };
  NewJobList list;
  list.SetEntries(entries);
  for (const Case& c : cases) {
    list.Fill(c.period, now_);
    EXPECT_EQ(ShownIds(list), c.ids) << static_cast<int>(c.period);
  }

  // Days run from midnight to midnight: late yesterday is yesterday, early today is today.
  entries[0].date = LocalTime(2026, 3, 18, 0, 0, 0);
  entries[1].date = LocalTime(2026, 3, 17, 23, 59, 59);
  list.SetEntries(entries);
  list.Fill(NewJobsPeriod::kToday, now_);
  EXPECT_EQ(ShownIds(list), std::vector<std::string>{"d0"});
  list.Fill(NewJobsPeriod::kYesterday, now_);
  EXPECT_EQ(ShownIds(list), std::vector<std::string>{"d1"});
}

TEST_F(NewJobsTest, SortingByValueFlipsAndSortingByTextStaysAscending) {
  NewJobList list;
  list.SetEntries({{.id = "b", .date = 300, .design = "Tulips", .priority = 1, .metres = 2.5f},
                   {.id = "c", .date = 100, .design = "Daisies", .priority = 3, .metres = 0.5f},
                   {.id = "a", .date = 200, .design = "Roses", .priority = 2, .metres = 9.0f}});
  list.Fill(NewJobsPeriod::kAll, now_);

  list.Sort(NewJobList::kMeter, false);
  EXPECT_EQ(ShownIds(list), (std::vector<std::string>{"a", "b", "c"}));  // first sort: descending
  list.Sort(NewJobList::kMeter, false);
  EXPECT_EQ(ShownIds(list), (std::vector<std::string>{"c", "b", "a"}));
  EXPECT_EQ(list.direction(), 1);

  list.Sort(NewJobList::kDesign, false);
  EXPECT_EQ(ShownIds(list), (std::vector<std::string>{"c", "a", "b"}));
  list.Sort(NewJobList::kDesign, false);
  EXPECT_EQ(ShownIds(list), (std::vector<std::string>{"c", "a", "b"}));

  // Descending first always sorts the newest first; the remark column keeps the order.
  list.Sort(NewJobList::kDate, true);
  EXPECT_EQ(ShownIds(list), (std::vector<std::string>{"b", "a", "c"}));
  list.Sort(NewJobList::kDate, true);
  EXPECT_EQ(ShownIds(list), (std::vector<std::string>{"b", "a", "c"}));
  list.Sort(NewJobList::kRemark, false);
  EXPECT_EQ(ShownIds(list), (std::vector<std::string>{"b", "a", "c"}));
  EXPECT_EQ(list.direction(), 1);

  EXPECT_EQ(list.cellText(0, NewJobList::kMeter), " 2.50");
  EXPECT_EQ(list.cellText(0, NewJobList::kPriority), "1");
}

using test_support::DebugLogCapture;

// The window's surroundings: answers, messages and what was loaded.
class FakeNewJobsHost : public NewJobsHost {
 public:
  bool answerYes = true;
  std::int64_t clock = 0;
  std::string documents;
  std::vector<std::string> questions, information, errors, loaded, adopted;

  bool askYesNo(std::string_view question) override {
    questions.emplace_back(question);
    return answerYes;
  }
  void showInformation(std::string_view text) override { information.emplace_back(text); }
  void showError(std::string_view text) override { errors.emplace_back(text); }
  platform::Status loadLayout(const std::string& path) override {
    loaded.push_back(path);
    if (!fs::exists(path)) return platform::Error{"Cannot open file\n" + path};
    return platform::Status::success();
  }
  void adoptJobSettings(const std::string& path) override { adopted.push_back(path); }
  std::int64_t now() const override { return clock; }
  std::string documentsFolder() const override { return documents; }
};

class NewJobsDialogTest : public NewJobsTest {
 protected:
  NewJobsDialogTest() {
    host_.clock = now_;
    host_.documents = data_.makeFolder("Documents").string();
    // Three jobs: two of today and one of last week, in the order they were added.
    data_.writeFile("ListaLavori.txt",
                    "OLD1|OLD1.ldf|2026-03-12|0||Silk|Older|Not separeted||1.00\r\n"
                    "NEW1|NEW1.ldf|2026-03-18|0||Silk|First|Not separeted||2.00\r\n"
                    "NEW2|NEW2.ldf|2026-03-18|0||Silk|Second|Not separeted||3.00\r\n");
    data_.writeFile("Que/NewJobsToPrint/NEW1.ldf", "layout");
    data_.writeFile("Que/NewJobsToPrint/NEW2.ldf", "layout");
  }

  test_support::ScratchFolder data_;
  FakeNewJobsHost host_;
  NewJobsDialogLogic logic_{data_.str(), data_.str(), host_};
};

TEST_F(NewJobsDialogTest, LoadAndDeleteTakeTheEntryOfThePressedRowUnderAFilter) {
  ASSERT_EQ(logic_.LoadList(), 1);
  logic_.FillList();
  EXPECT_EQ(ShownIds(logic_.list()), (std::vector<std::string>{"NEW1", "NEW2", "OLD1"}));

  // Sorted by metres (ascending after the date's descending), under "Today" the second row
  // is NEW2, while the second entry of the whole list is NEW1.
  logic_.list().Sort(NewJobList::kMeter, false);
  logic_.SetPeriod(NewJobsPeriod::kToday);
  ASSERT_EQ(ShownIds(logic_.list()), (std::vector<std::string>{"NEW1", "NEW2"}));
  logic_.list().Press(1);

  logic_.OnLoad();
  const std::string jobs = data_.str() + "/Que/NewJobsToPrint/";
  EXPECT_EQ(host_.loaded, std::vector<std::string>{jobs + "NEW2.ldf"});
  EXPECT_EQ(host_.adopted, std::vector<std::string>{jobs + "NEW2.cfg"});

  logic_.OnDelete();
  EXPECT_EQ(host_.questions, std::vector<std::string>{"Do you want to delete selected item?"});
  EXPECT_EQ(test_support::FileContents(data_.path() / "ListaLavori.txt"),
            "OLD1|OLD1.ldf|2026-03-12|0||Silk|Older|Not separeted||1.00\r\n"
            "NEW1|NEW1.ldf|2026-03-18|0||Silk|First|Not separeted||2.00\r\n");
  EXPECT_EQ(ShownIds(logic_.list()), std::vector<std::string>{"NEW1"});  // read again, still "Today"
  EXPECT_TRUE(fs::exists(jobs + "NEW2.ldf"));  // the job's files stay
}

TEST_F(NewJobsDialogTest, NothingIsLoadedOrDeletedWithoutARowOrAYes) {
  ASSERT_EQ(logic_.LoadList(), 1);
  logic_.FillList();
  const std::string before = test_support::FileContents(data_.path() / "ListaLavori.txt");

  host_.answerYes = false;
  logic_.OnDelete();
  EXPECT_EQ(host_.questions.size(), 1u);

  host_.answerYes = true;
  logic_.list().Press(-1);  // a press beside the rows
  logic_.OnLoad();
  logic_.OnDelete();
  EXPECT_TRUE(host_.loaded.empty());
  EXPECT_EQ(host_.questions.size(), 1u);
  EXPECT_EQ(test_support::FileContents(data_.path() / "ListaLavori.txt"), before);

  // A job whose layout file is gone is reported and its settings are not offered.
  logic_.list().Press(2);
  logic_.OnLoad();
  EXPECT_EQ(host_.errors.size(), 1u);
  EXPECT_TRUE(host_.adopted.empty());
}

TEST_F(NewJobsDialogTest, AFailedRewriteIsReportedAndTheListStays) {
  ASSERT_EQ(logic_.LoadList(), 1);
  logic_.FillList();
  fs::remove_all(data_.path());  // the folder went away under the open window
  logic_.OnDelete();
  ASSERT_EQ(host_.errors.size(), 1u);
  EXPECT_NE(host_.errors[0].find("not deleted"), std::string::npos) << host_.errors[0];
  EXPECT_EQ(logic_.list().rowCount(), 3);
}

// A list that cannot be read is no empty list: the operator and the debug log learn why,
// and nothing the window does afterwards can write over the jobs it could not read.
TEST_F(NewJobsDialogTest, AListThatCannotBeReadIsReportedAndLeftAsItIs) {
  const fs::path list = data_.path() / "ListaLavori.txt";
  struct Case {
    const char* what;
    std::function<void()> spoil;
    const char* reason;  // in the message
  } cases[] = {
      {"a line no list holds",
       [&] { data_.writeFile("ListaLavori.txt", "NEW1|NEW1.ldf|2026-03-18\r\n" + std::string(2 << 20, 'x') + "\r\n"); },
       "line 2"},
      {"a folder in its place", [&] { fs::remove(list), fs::create_directory(list); }, "ListaLavori.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(logic_.LoadList(), 1);  // the window open over the readable list
    logic_.FillList();
    c.spoil();
    host_.errors.clear();
    const fs::path console = data_.path() / "console";
    {
      DebugLogCapture log(console);
      EXPECT_EQ(logic_.LoadList(), -1);
    }
    ASSERT_EQ(host_.errors.size(), 1u);
    EXPECT_EQ(host_.errors[0].rfind(NewJobsDialogLogic::kUnreadableListText, 0), 0u) << host_.errors[0];
    EXPECT_NE(host_.errors[0].find(c.reason), std::string::npos) << host_.errors[0];
    EXPECT_NE(test_support::FileContents(console).find(NewJobsDialogLogic::kUnreadableListText), std::string::npos) << test_support::FileContents(console);
    EXPECT_EQ(logic_.loadError().empty(), false);

    // Delete finds no row to take out, so the file is not rewritten from the empty list.
    logic_.FillList();
    EXPECT_EQ(logic_.list().rowCount(), 0);
    const auto kept = [&] { return fs::is_directory(list) ? std::string("a folder") : test_support::FileContents(list); };
    const std::string before = kept();
    logic_.OnDelete();
    EXPECT_TRUE(host_.questions.empty());
    EXPECT_EQ(kept(), before);
    fs::remove_all(list);
    data_.writeFile("ListaLavori.txt", "NEW1|NEW1.ldf|2026-03-18\r\n");
  }
}

TEST_F(NewJobsDialogTest, TheReportOfThirtyJobsFillsTwoPages) {
  std::string lines;
  for (int i = 0; i < 30; ++i)
    lines += "J" + std::to_string(100 + i) + "|x.ldf|2026-03-18|2||Silk|D|(1) Blue|Caf\xC3\xA9 Rossi|1.50\r\n";
  data_.writeFile("ListaLavori.txt", lines);
  ASSERT_EQ(logic_.LoadList(), 1);
  logic_.FillList();
  logic_.OnCreateReport();

  ASSERT_EQ(host_.information, std::vector<std::string>{"File saved in the Documents folder (New jobs report 18.03.26.pdf)"});
  const std::string pdf = host_.documents + "/New jobs report 18.03.26.pdf";
  EXPECT_TRUE(std::regex_search(pdf_tools::Info(pdf), std::regex("Pages: +2\n")));
  const std::string text = pdf_tools::Text(pdf);
  for (const char* heading : {"[New jobs report]", "Brennick - Tessaro (pag. #1)", "Brennick - Tessaro (pag. #2)",
                              "Date: 18/03/2026", "Job # J100", "Job # J129", "Caf\xC3\xA9 Rossi",
                              "- Date: 2026-03-18 - Priority: 2 - Meter: 1.50 -"})
    EXPECT_NE(text.find(heading), std::string::npos) << heading;
  // 21 jobs fit the first page.
  const std::string firstPage = text.substr(0, text.find('\f'));
  EXPECT_NE(firstPage.find("J120"), std::string::npos);
  EXPECT_EQ(firstPage.find("J121"), std::string::npos);

  // A report that cannot be saved says so, naming the file, instead of the success.
  fs::remove_all(host_.documents);
  logic_.OnCreateReport();
  ASSERT_EQ(host_.errors.size(), 1u);
  EXPECT_NE(host_.errors[0].find(pdf), std::string::npos) << host_.errors[0];
  EXPECT_EQ(host_.information.size(), 1u);
}

// A page with one multichannel image, a data folder and a clock for the appender.
class NewJobAppenderTest : public NewJobsTest {
 protected:
  NewJobAppenderTest() {
    page_.PageWidth = 1600;
    page_.LayoutLength = 2345;
    auto object = std::make_unique<LayoutObject>();
    object->kind = ObjectKind::kImage;
    object->imagePath = data_.str() + "/pattern.tif";
    object->width = object->imageWidthMm = 200;
    object->height = object->imageHeightMm = 100;
    object->pixelsPerMm = 10;
    object->imageType = 7;
    object->colorwayNames = {"Base", "A night of deep blue over the sea"};
    object->colorway = 1;
    page_.AddObject(std::move(object)).value();

    sources_.dataFolder = data_.str();
    sources_.newJobsFolder = data_.str();
    sources_.calibrationName = "Silk 720";
    sources_.customer = "ACME";
    sources_.layoutContext.calibration.name = "Silk 720";
    sources_.layoutContext.driver.modelName = "Mimaki JV5-160.4C";
    sources_.writeJobSettings = [](const std::string& path) {
      std::ofstream(path, std::ios::binary) << "settings";
      return true;
    };
    sources_.clock = &clock_;
  }

  std::set<std::string> Files(const fs::path& folder) const {
    std::set<std::string> names;
    if (!fs::exists(folder)) return names;
    for (const auto& file : fs::directory_iterator(folder))
      if (file.is_regular_file()) names.insert(file.path().filename().string());
    return names;
  }

  test_support::ScratchFolder data_;
  queue_fakes::FakeClock clock_{now_};
  LayoutView page_;
  NewJobSources sources_;
};

TEST_F(NewJobAppenderTest, AJobIsFiledWithItsLineAndItsTwoFiles) {
  platform::Result<NewJobEntry> added = AddToNewJobs(page_, sources_);
  ASSERT_TRUE(added.ok()) << added.error();
  const std::string id = JobNameFromClock("", now_);
  // The design is the description the layout was written with, cut to its field.
  EXPECT_EQ(page_.JobDescription(), "pattern.tif#A night of deep blue over the sea");
  EXPECT_EQ(test_support::FileContents(data_.path() / "ListaLavori.txt"),
            id + "|" + id + ".ldf|2026-03-18|0||Silk 720|pattern.tif#A night of deep blue|(1) A night of deep blue ove|ACME|2.35\r\n");
  EXPECT_EQ(Files(data_.path() / "Que" / "NewJobsToPrint"), (std::set<std::string>{id + ".ldf", id + ".cfg"}));
  EXPECT_EQ(test_support::FileContents(data_.path() / "Que" / "NewJobsToPrint" / (id + ".ldf")).rfind("VX2_LAYOUT_V1", 0), 0u);
  EXPECT_TRUE(Files(data_.path() / "Que").empty());  // nothing is queued

  // "_None_" is no customer; a page without a multichannel image is not separated.
  sources_.customer = "_None_";
  page_.Object(0)->imageType = 1;
  added = AddToNewJobs(page_, sources_);
  ASSERT_TRUE(added.ok()) << added.error();
  EXPECT_EQ(added->customer, "");
  EXPECT_EQ(added->colourway, "Not separeted");
}

TEST_F(NewJobAppenderTest, TwoJobsOfOneSecondGetTwoNamesThatNoOtherJobHas) {
  // A job of the queue and a finished job already have the names of the next two seconds.
  const std::string first = JobNameFromClock("", now_);
  data_.writeFile("Que/" + JobNameFromClock("", now_ + 1) + ".ldf", "");
  data_.writeFile("Que/Done/" + JobNameFromClock("", now_ + 2) + ".ldf", "");

  platform::Result<NewJobEntry> one = AddToNewJobs(page_, sources_);
  platform::Result<NewJobEntry> two = AddToNewJobs(page_, sources_);
  ASSERT_TRUE(one.ok() && two.ok());
  EXPECT_EQ(one->id, first);
  EXPECT_EQ(two->id, JobNameFromClock("", now_ + 3));
  EXPECT_GT(clock_.pauses, 0);

  platform::Result<std::vector<NewJobEntry>> list = ReadNewJobsFile(NewJobsFilePath(data_.str()), now_);
  ASSERT_TRUE(list.ok());
  ASSERT_EQ(list->size(), 2u);
  EXPECT_NE((*list)[0].id, (*list)[1].id);
}

TEST_F(NewJobAppenderTest, AListThatCannotBeOpenedLeavesNothingBehind) {
  sources_.newJobsFolder = data_.str() + "/no such folder";
  platform::Result<NewJobEntry> added = AddToNewJobs(page_, sources_);
  ASSERT_FALSE(added.ok());
  EXPECT_EQ(added.error().rfind("Cannot open file.", 0), 0u) << added.error();
  EXPECT_TRUE(Files(data_.path() / "Que" / "NewJobsToPrint").empty());

  // Settings that were not written leave no layout file either.
  sources_.newJobsFolder = data_.str();
  sources_.writeJobSettings = [](const std::string&) { return false; };
  EXPECT_FALSE(AddToNewJobs(page_, sources_).ok());
  EXPECT_TRUE(Files(data_.path() / "Que" / "NewJobsToPrint").empty());
  EXPECT_FALSE(fs::exists(data_.path() / "ListaLavori.txt"));
}

}  // namespace
