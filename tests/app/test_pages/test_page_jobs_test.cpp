// The test pages as jobs: each is queued as an internal "!" job of the printer with its
// description and settings record, pages that are given up leave nothing in the queue
// folder, a new calibration with a transparent ink goes through the transparency dialog
// first, and the print server reads and composes every page.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "app/test_pages/test_pages.h"
#include "calibration/factory/calibration_factory.h"
#include "calibration/folder/patch_record.h"
#include "caltools/queue/queue_status.h"
#include "foundation/records/driver_devmode.h"
#include "foundation/records/queue_entry.h"
#include "platform/byte_order.h"
#include "printsrv/composer/composer_calibration.h"
#include "printsrv/composer/raster_composer.h"
#include "tests/app/queue_fakes.h"
#include "tests/app/test_pages/test_page_fakes.h"
#include "tests/support/calibration/synthetic_calibration.h"
#include "tests/support/file_contents.h"
#include "tests/support/queued_test_pages.h"

namespace {

namespace fs = std::filesystem;
using calibration_test::SyntheticCalibration;
using test_page_fakes::ExpectGolden;
using test_page_fakes::Lines;
using queued_pages::JobFiles;
using queued_pages::QueueFolder;
using test_support::FileContents;

// The queue every page is queued to; each case checks that the print server was started for
// exactly this name.
constexpr const char* kPrinter = "Test Printer";
constexpr const char* kCalibration = "Silk";
// The inks of every synthetic calibration made here; a transparency test appends a fifth ink to a
// copy of this list.
const std::vector<std::string> kInkNames = {"Black", "Cyan", "Magenta", "Yellow"};
// One hue per channel with -1 for the black, which has no colour; 0, 120 and 240 form one triad,
// so the extra-black pages have one set to print.
const short kInkHues[] = {-1, 0, 120, 240};
const char* const kChannelNames[] = {"Black", "Cyan", "Magenta", "Yellow"};
// One level for each colour channel after the black, in channel order.
const int kExtraBlackLevels[] = {40, 30, 20};

// Gives the pages a fixed local time, so page text that shows the time stays the same from run to
// run and the golden files can match.
std::tm FixedTime() {
  std::tm time{};
  time.tm_year = 2026 - 1900;
  time.tm_mon = 11;
  time.tm_mday = 13;
  time.tm_wday = 0;
  time.tm_hour = 14;
  time.tm_min = 35;
  time.tm_sec = 34;
  return time;
}

// The synthetic calibration options used throughout; state defaults to 4 and tests that need
// another state pass it or change parms.state later.
SyntheticCalibration::Options CalibrationOptions(const std::string& name, std::int32_t state = 4) {
  SyntheticCalibration::Options options;
  options.name = name;
  options.inks = kInkNames;
  options.state = state;
  options.calibrationPageGrid = 3;
  return options;
}

// Each test starts with no calibrations on disk, an empty temporary queue and "Silk" written and
// open as the printer's current calibration.
class TestPageJobs : public testing::Test {
 protected:
  void SetUp() override {
    // Clears calibrations left by earlier tests, such as "Fresh" or "Clear", which the pages
    // create from a new settings record.
    calibration_test::RemoveAllCalibrations();
    ASSERT_TRUE(workstation.OpenEmpty());
    SyntheticCalibration::Write(CalibrationOptions(kCalibration));
    // Opens the calibration just written so CurrentCalibration returns it and
    // CurrentCalibrationName matches it.
    printer.current = OpenCalibration(kCalibration, 4);
    ASSERT_NE(printer.current, nullptr) << GetCalibrationError();
    printer.currentName = kCalibration;
  }
  void TearDown() override {
    // The open calibration is handed back before its folder is removed.
    CloseCalibration(std::move(printer.current));
    calibration_test::RemoveAllCalibrations();
  }

  // Builds a new TestPages over the fixture's queue and fakes; pageWidth is read through the
  // lambda when a page is printed, so a case may change it after this call.
  test_pages::TestPages Pages(int edition = 0) {
    test_pages::TestPages::Options options;
    options.edition = edition;
    options.pageWidth = [this] { return pageWidth; };
    options.localTime = FixedTime;
    return test_pages::TestPages(workstation.queue, printer, windows, options);
  }

  std::vector<QueueEntry> Jobs() const { return workstation.Jobs(); }
  // A job's page lives in the queue folder as its job name plus ".ldf", its settings record beside
  // it as ".cfg".
  static std::string PageOf(const QueueEntry& job) { return FileContents(QueueFolder() / (job.jobName + ".ldf")); }
  static std::vector<std::uint8_t> SettingsOf(const QueueEntry& job) {
    return calibration_test::ReadBytes(QueueFolder() / (job.jobName + ".cfg"));
  }
  // The one job a page queued.
  QueueEntry OnlyJob() const {
    // Returns an empty entry when nothing was queued, so the checks that follow fail instead of
    // reading past an empty vector.
    const std::vector<QueueEntry> jobs = Jobs();
    EXPECT_EQ(jobs.size(), 1u);
    return jobs.empty() ? QueueEntry{} : jobs.front();
  }

  // The record in a calibration's folder, which is what a page queued from that calibration starts
  // from.
  std::vector<std::uint8_t> StoredSettings(const std::string& name) const {
    return calibration_test::ReadBytes(calibration_test::CalibrationFolder(name) / "cfg");
  }

  queued_pages::TemporaryQueue workstation{kPrinter};
  test_page_fakes::FakePrinter printer;
  test_page_fakes::FakeWindows windows;
  double pageWidth = 1000;
};

// ---- Queue effects --------------------------------------------------------------------------

TEST_F(TestPageJobs, EveryPageIsAnInternalJobWithItsDescriptionAndSettings) {
  // A page, the changes it must make to its record, and the calibration whose stored record it is
  // compared with.
  struct Case {
    std::string description;
    std::function<bool(test_pages::TestPages&)> print;
    // The changes to the record the page was given; none leaves it as it was.
    std::optional<std::int8_t> mode;
    std::optional<std::int32_t> flags;
    std::optional<std::uint8_t> dotSetting;
    std::string calibration = kCalibration;  // whose stored record the page starts from
  };
  // Only "Density test - Fresh" and "Head order test" ask the printer for a new record, which is
  // why newRecordEdits ends up with exactly two entries.
  const std::vector<Case> cases = {
      {"Density test - Silk", [](auto& pages) { return pages.PrintDensityTest(1, kCalibration); }, 4, 7, {}},
      {"Density test - Fresh",
       [this](auto& pages) {
         // A record for a calibration not yet on disk; the page makes "Fresh" from it, and its
         // stored record is then what the job must carry.
         printer.newRecord = SyntheticCalibration::SettingsRecord(CalibrationOptions("Fresh"));
         return pages.PrintDensityTest(2, nullptr);
       },
       4, 7, {}, "Fresh"},
      {"Color Calibration Page - Silk",
       [this](auto& pages) {
         // Silk with 12 mm chips, the choice the colour dialog returns.
         windows.colourChoice = test_pages::ColourPageChoice{kCalibration, 12, 10};
         return pages.PrintColorCalibrationPage();
       },
       {}, {}, {}},
      {"Head order test",
       [this](auto& pages) {
         printer.newRecord = StoredSettings(kCalibration);
         return pages.PrintHeadOrderTest();
       },
       -1, 3, 3},
      {"Linear test pattern", [](auto& pages) { return pages.PrintLinearTest(); }, 4, 0, {}},
      {"ExtraBlack samples",
       [](auto& pages) { return pages.PrintExtraBlackSamples(kCalibration, kInkHues, kChannelNames, 4, 4) == 1; },
       4, 0, {}},
      {"ExtraBlack test",
       [](auto& pages) { return pages.PrintExtraBlackTest(kCalibration, 128, kExtraBlackLevels, kChannelNames, 4) == 1; },
       4, 0, {}},
  };
  // The queue is emptied for each case so OnlyJob sees this page's job alone, and the started list
  // is cleared so one start per page can be checked.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    ASSERT_TRUE(workstation.OpenEmpty());
    workstation.starter.started.clear();
    test_pages::TestPages pages = Pages();
    ASSERT_TRUE(c.print(pages)) << (windows.errors.empty() ? "" : windows.errors.back());
    const QueueEntry job = OnlyJob();
    // Internal jobs are told apart by a leading "!" in their job name.
    EXPECT_EQ(job.jobName.substr(0, 1), "!");
    EXPECT_EQ(job.description, c.description);
    EXPECT_EQ(workstation.starter.started, std::vector<std::string>{kPrinter});

    // The stored record with this case's mode, flags and dot setting set through DevmodeView;
    // unset fields keep their stored values.
    std::vector<std::uint8_t> expected = StoredSettings(c.calibration);
    DevmodeView head(expected);
    if (c.mode) head.setCalibrationMode(*c.mode);
    if (c.flags) head.setFlags(*c.flags);
    if (c.dotSetting) head.setDotSetting(*c.dotSetting);
    const std::vector<std::uint8_t> settings = SettingsOf(job);
    ASSERT_EQ(settings.size(), expected.size());
    // These bytes are compared alone first, so a wrong field is reported by itself before the
    // whole-record comparison.
    EXPECT_EQ(settings[65], expected[65]);
    EXPECT_EQ(platform::loadLE<std::int32_t>(settings, 60), platform::loadLE<std::int32_t>(expected, 60));
    EXPECT_EQ(settings[42], expected[42]);
    // The name field of a stored record may hold bytes past its terminator.
    std::fill(expected.begin() + 66, expected.begin() + 108, 0);
    std::vector<std::uint8_t> compared = settings;
    std::fill(compared.begin() + 66, compared.begin() + 108, 0);
    EXPECT_EQ(compared, expected);
    // More than one line, so the page holds more than a single statement.
    EXPECT_TRUE(Lines(PageOf(job)).size() > 1);
  }
  EXPECT_TRUE(windows.errors.empty());
  // The Fresh density test asks for a record to edit (true), the head order test for one it does
  // not edit (false), in that order.
  EXPECT_EQ(printer.newRecordEdits, (std::vector<bool>{true, false}));
}

TEST_F(TestPageJobs, CalibrationPagesMatchTheirGoldenFiles) {
  struct Case {
    std::string file;
    std::function<bool(test_pages::TestPages&)> print;
  };
  const std::vector<Case> cases = {
      {"density_test_small_1000mm.txt", [this](auto& pages) {
         pageWidth = 1000;
         return pages.PrintDensityTest(1, kCalibration);
       }},
      {"density_test_large_1000mm.txt", [this](auto& pages) {
         pageWidth = 1000;
         return pages.PrintDensityTest(3, kCalibration);
       }},
      {"density_test_scan_300mm.txt", [this](auto& pages) {
         pageWidth = 300;
         // The text the printer gives for the record's printing mode; it stays set for the colour
         // page case that follows.
         printer.modeText = "720x720 dpi, 8 passes";
         return pages.PrintDensityTest(4, kCalibration);
       }},
      {"colour_calibration_page.txt", [this](auto& pages) {
         windows.colourChoice = test_pages::ColourPageChoice{kCalibration, 12, 10};
         return pages.PrintColorCalibrationPage();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(workstation.OpenEmpty());
    test_pages::TestPages pages = Pages();
    ASSERT_TRUE(c.print(pages));
    // With TEST_PAGES_UPDATE_GOLDEN set this writes the file instead, and every line is still
    // parsed back.
    ExpectGolden(PageOf(OnlyJob()), c.file);
  }
  // Spot checks of what the pages are for. A light patch (black from 35 % down) is marked
  // by a 1 mm strip of the first channel at its right edge, a darker one (40 %) is not:
  const std::string small = FileContents(fs::path(TEST_PAGES_GOLDEN_DIR) / "density_test_small_1000mm.txt");
  // A patch at 365 mm, 24 mm wide, ends at 365 + 24 = 389, where the 1 mm strip at value 255
  // starts; 102 of 255 is the 40 % patch before it, 89 the lighter one.
  EXPECT_NE(small.find("CHANNEL,102,0,0,0,\r\nCOLOR:365.00,27,24.00,19,CHANNEL,89,0,0,0,\r\n"
                       "COLOR:389.00,27,1,19,CHANNEL,255,0,0,0,\r\n"),
            std::string::npos);
  // and a row of the calibration page that starts with its label has its patches moved
  // 15 mm past it (the first patch of 12 mm chips at 12 + 15 + 15).
  const std::string colour = FileContents(fs::path(TEST_PAGES_GOLDEN_DIR) / "colour_calibration_page.txt");
  // The label's TEXT line is followed directly by the row's first patch at 42 mm.
  EXPECT_NE(colour.find("TEXT:15,19,11,4,0,LEFT,A\r\nCOLOR:42,17,10.40,9,CHANNEL,"), std::string::npos);
}

TEST_F(TestPageJobs, ANewCalibrationWithATransparentInkGoesThroughTheTransparencyDialog) {
  // The Clear calibration has five inks, the four usual ones and "Transparent".
  SyntheticCalibration::Options clear = CalibrationOptions("Clear");
  clear.inks.push_back("Transparent");
  // Cancel runs first, so the Clear folder does not exist yet when the OK case runs.
  for (bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    ASSERT_TRUE(workstation.OpenEmpty());
    // The page asks for a new record, which names Clear, so a new calibration is made and the
    // dialog is shown for it.
    printer.newRecord = SyntheticCalibration::SettingsRecord(clear);
    windows.transparencyOk = ok;
    windows.transparencyRuns = 0;
    test_pages::TestPages pages = Pages();
    EXPECT_EQ(pages.PrintDensityTest(1, nullptr), ok);
    EXPECT_EQ(windows.transparencyRuns, 1);
    // Cancel deletes the calibration just made and queues nothing.
    EXPECT_EQ(fs::exists(calibration_test::CalibrationFolder("Clear")), ok);
    EXPECT_EQ(Jobs().size(), ok ? 1u : 0u);
    // An accepted page leaves two files in the queue folder, its ".ldf" page and ".cfg" record.
    EXPECT_EQ(JobFiles().size(), ok ? 2u : 0u);
  }
  EXPECT_TRUE(windows.errors.empty());
}

TEST_F(TestPageJobs, ALabelWithALineBreakPrintsWhole) {
  // A patch record's label is outside data: its line break prints as a blank instead of
  // ending the statement.
  test_pages::TestPages::Options options;
  options.pageWidth = [] { return 1000.0; };
  options.localTime = FixedTime;
  // The page opens calibrations through this hook; the one it returns has its "100%" label
  // replaced before the page reads it.
  options.openCalibration = [](std::string_view name, int mode) {
    std::unique_ptr<KLT_CLASS> calibration = OpenCalibration(name, mode);
    if (calibration)
      for (PatchRecord& record : calibration->densityTest.records)
        if (record.kind() == kPatchLabel && record.label() == "100%") record.makeLabel("10\n0%");
    return calibration;
  };
  test_pages::TestPages pages(workstation.queue, printer, windows, options);
  ASSERT_TRUE(pages.PrintDensityTest(1, kCalibration));
  const std::vector<std::string> lines = Lines(PageOf(OnlyJob()));
  // The line break became a blank inside one TEXT statement; Lines splits only at CR LF, so a bare
  // break would have left this exact line missing.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "TEXT:40.00,14,24.00,4,0,CENTER,10 0%"), lines.end());
}

// ---- Pages given up -------------------------------------------------------------------------

TEST_F(TestPageJobs, PagesGivenUpLeaveNothingInTheQueueFolder) {
  // What to set up, how to print, and whether the page itself shows one error.
  struct Case {
    std::string what;
    std::function<void()> arrange;
    std::function<bool(test_pages::TestPages&)> print;
    bool reported;  // the operator is told by the page (not by what it called)
  };
  const auto headOrder = [](auto& pages) { return pages.PrintHeadOrderTest(); };
  const std::vector<Case> cases = {
      {"the queue is full",
       [this] {
         // Fills the queue file with kFullQueue entries, so there is no room for one more job and
         // the page must refuse.
         queue_fakes::WriteQueueFile(workstation.queue.queuePath(), std::vector<QueueEntry>(CQueStatus::kFullQueue));
         printer.newRecord = StoredSettings(kCalibration);
       },
       headOrder, true},
      {"the job name is cancelled",
       [this] {
         // The host asks for a job name and the asking is cancelled, so the head order test must
         // not queue.
         workstation.host.wantsJobName = true;
         printer.newRecord = StoredSettings(kCalibration);
       },
       headOrder, true},
      {"the driver's dialog is cancelled", [] {}, [](auto& pages) { return pages.PrintDensityTest(1, nullptr); },
       false},
      {"the calibration is unknown", [] {},
       [](auto& pages) { return pages.PrintDensityTest(1, "Nowhere"); }, true},
      {"no colour ink has a complement", [] {},
       [](auto& pages) {
         // 0 and 60 would need inks near 180 and 240, which no channel has, and the -1 channels
         // take no part, so there are no samples to print.
         const short hues[] = {-1, 0, 60, -1};
         return pages.PrintExtraBlackSamples(kCalibration, hues, kChannelNames, 4, 4) == 1;
       },
       false},
      {"no calibration is current", [this] { CloseCalibration(std::move(printer.current)); },
       [](auto& pages) { return pages.PrintLinearTest(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(workstation.OpenEmpty());
    // The fixture's fakes carry over between cases, so each case resets what an earlier one may
    // have changed.
    workstation.host.wantsJobName = false;
    printer.newRecord.reset();
    windows.errors.clear();
    c.arrange();
    const std::vector<QueueEntry> before = Jobs();
    test_pages::TestPages pages = Pages();
    EXPECT_FALSE(c.print(pages));
    // The count is compared with the count before, because the full-queue case starts with
    // kFullQueue entries of its own.
    EXPECT_EQ(Jobs().size(), before.size());
    // No page or record file may be left behind, whichever way the page was given up.
    EXPECT_EQ(JobFiles(), std::vector<std::string>{});
    EXPECT_EQ(windows.errors.size(), c.reported ? 1u : 0u);
  }
}

TEST_F(TestPageJobs, ExtraBlackSamplesTakeTheFirstTwelveChannels) {
  // Fourteen channels: the only complementary pair is in channels 12 and 13, which do not
  // take part; moved into channels 10 and 11 it is printed, every sample listing at least
  // the twelve values.
  std::vector<short> hues(14, -1);
  // The pointers point into names, which is not changed afterwards, so they stay valid for both
  // calls.
  std::vector<std::string> names(14, "Spot");
  std::vector<const char*> pointers;
  for (const std::string& name : names) pointers.push_back(name.c_str());
  hues[12] = 40;
  hues[13] = 220;
  test_pages::TestPages pages = Pages();
  // 0 means nothing was queued: channels 12 and 13 lie past the first twelve.
  EXPECT_EQ(pages.PrintExtraBlackSamples(kCalibration, hues.data(), pointers.data(), 14, 4), 0);
  EXPECT_TRUE(Jobs().empty());

  hues[10] = 40;
  hues[11] = 220;
  ASSERT_EQ(pages.PrintExtraBlackSamples(kCalibration, hues.data(), pointers.data(), 14, 4), 1);
  const std::vector<std::string> lines = Lines(PageOf(OnlyJob()));
  // A title and a COLOR and a TEXT line per sample; a pair with six levels each makes 6 × 6 = 36
  // samples.
  ASSERT_EQ(lines.size(), 1u + 2 * 36);
  // Twelve values after SPOT, the black at 255 and channel 11 at 51; the label takes the first
  // three letters of each member's name.
  EXPECT_EQ(lines[3], "COLOR:52,7,50,15,SPOT,255,0,0,0,0,0,0,0,0,0,0,51,");
  EXPECT_EQ(lines[4], "TEXT:52,25,50,3,0,LEFT,Spo=0 Spo=51");
}

// In editions 1 and 6 the operator is asked first; answering no gives up the page and queues
// nothing.
TEST_F(TestPageJobs, TheHeadOrderTestAsksFirstInEditionsOneAndSix) {
  printer.newRecord = StoredSettings(kCalibration);
  windows.answerYes = false;
  for (int edition : {1, 6}) {
    test_pages::TestPages pages = Pages(edition);
    EXPECT_FALSE(pages.PrintHeadOrderTest());
  }
  EXPECT_EQ(windows.questions, std::vector<std::string>(2, std::string(test_pages::kHeadOrderQuestion)));
  EXPECT_TRUE(Jobs().empty());

  test_pages::TestPages pages = Pages(0);
  EXPECT_TRUE(pages.PrintHeadOrderTest());
  // Edition 0 prints without asking, so the question count stays at two.
  EXPECT_EQ(windows.questions.size(), 2u);
}

TEST_F(TestPageJobs, TheLinearTestIsOfferedOnceTheDensityTestIsDone) {
  // State 1 does not offer the linear test, states 2 and 5 do.
  for (auto [state, offered] : {std::pair{1, false}, std::pair{2, true}, std::pair{5, true}}) {
    printer.current->parms.state = state;
    EXPECT_EQ(Pages().LinearTestAvailable(), offered) << state;
  }
  CloseCalibration(std::move(printer.current));
  EXPECT_FALSE(Pages().LinearTestAvailable());
}

// ---- The print server reads every page ------------------------------------------------------

TEST_F(TestPageJobs, ThePrintServerReadsAndComposesEveryPage) {
  // All six pages are queued into one queue, then each is loaded through the print server's layout
  // code.
  printer.newRecord = StoredSettings(kCalibration);
  windows.colourChoice = test_pages::ColourPageChoice{kCalibration, 12, 10};
  test_pages::TestPages pages = Pages();
  ASSERT_TRUE(pages.PrintDensityTest(4, kCalibration));
  ASSERT_TRUE(pages.PrintColorCalibrationPage());
  ASSERT_TRUE(pages.PrintHeadOrderTest());
  ASSERT_TRUE(pages.PrintLinearTest());
  ASSERT_EQ(pages.PrintExtraBlackSamples(kCalibration, kInkHues, kChannelNames, 4, 4), 1);
  ASSERT_EQ(pages.PrintExtraBlackTest(kCalibration, 128, kExtraBlackLevels, kChannelNames, 4), 1);

  KltComposerCalibration calibration(*printer.current);
  const std::vector<QueueEntry> jobs = Jobs();
  ASSERT_EQ(jobs.size(), 6u);
  for (const QueueEntry& job : jobs) {
    SCOPED_TRACE(job.description);
    std::vector<std::string> reports;
    CLayout layout;
    // Progress texts are kept so a failed load shows the last message in the failure output.
    layout.SetProgressCallback([&reports](std::string_view text, int) { reports.emplace_back(text); });
    ASSERT_EQ(layout.Load((QueueFolder() / (job.jobName + ".ldf")).string(), 25.4, 25.4, {}, calibration, false, false),
              1)
        << (reports.empty() ? "" : reports.back());
    // The bounding box sets how many rows are read and how many pixels each row has.
    int x = 0, y = 0, width = 0, height = 0;
    layout.GetBoundingBox(x, y, width, height);
    EXPECT_GT(width, 0);
    EXPECT_GT(height, 0);
    std::size_t inked = 0;
    for (int row = 0; row < height; ++row) {
      const std::uint8_t* line = layout.GetLine(row);
      ASSERT_NE(line, nullptr) << row;
      // Counts nonzero bytes across a row's width times its bytes per pixel; a page with no inked
      // byte would fail the check below.
      inked += std::count_if(line, line + static_cast<std::ptrdiff_t>(width) * layout.BytesPerPixel(), [](std::uint8_t value) { return value != 0; });
    }
    EXPECT_GT(inked, 0u);
  }
}

}  // namespace
