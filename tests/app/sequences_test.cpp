// Print sequences: the .wzs lines read and written, the manager's loading and saving of
// whole files, and its Print making one group of jobs through the Print command.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/commands/print_command.h"
#include "app/sequences/sequence_file.h"
#include "app/sequences/sequence_manager.h"
#include "foundation/records/driver_devmode.h"
#include "layout/layout_object.h"
#include "tests/app/queue_fakes.h"
#include "tests/support/file_contents.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(SequenceFileTest, LinesReadWithTheirLastTwoFieldsAsNumbers) {
  // The 200-character name comes back cut to its first 127 characters, while the two numbers after
  // it are still read: white mode 0 and repeat 1.
  const std::string longName(200, 'n');
  struct Case {
    std::string line;
    SequenceLine want;
  } cases[] = {
      {"Silk 720,1,2", {2, 1, "Silk 720"}},
      {"Silk, matte,3,5", {5, 3, "Silk, matte"}},  // a name holding ","
      {"Silk,2", {0, 2, "Silk"}},                  // a missing number reads as 0
      {"Silk", {0, 0, "Silk"}},
      {"Silk,9,7", {5, 3, "Silk"}},   // held to the ranges the dialog offers
      {"Silk,-1,x", {0, 0, "Silk"}},
      {longName + ",0,1", {1, 0, longName.substr(0, 127)}},
  };
  // Each case's input line goes into the failure message, so a failing row names itself.
  // SequenceLine is built here as {repeat, whiteMode, name}, while a file line holds name, white
  // mode, repeat.
  for (const Case& c : cases) {
    const SequenceLine got = ParseSequenceLine(c.line);
    EXPECT_EQ(got.calibrationName, c.want.calibrationName) << c.line;
    EXPECT_EQ(got.whiteMode, c.want.whiteMode) << c.line;
    EXPECT_EQ(got.repeat, c.want.repeat) << c.line;
  }
  // Writing puts the white mode before the repeat ({4, 1, ...} becomes ",1,4"). A comma inside the
  // name survives the round trip because parsing takes the numbers from the end.
  const SequenceLine comma{4, 1, "Silk, matte"};
  EXPECT_EQ(FormatSequenceLine(comma), "Silk, matte,1,4");
  EXPECT_EQ(ParseSequenceLine(FormatSequenceLine(comma)).calibrationName, "Silk, matte");

  // Only the last path component counts, and only a lowercase ".wzs" suffix after a dot, so
  // "/x.wzs/y", "a.WZS" and a bare "wzs" are refused.
  for (const char* name : {"a.wzs", "/x/y.z/last.wzs"}) EXPECT_TRUE(IsSequenceFileName(name)) << name;
  for (const char* name : {"a.WZS", "a.wzs.txt", "wzs", "a.wz", "/x.wzs/y"}) EXPECT_FALSE(IsSequenceFileName(name)) << name;
}

// Each manager is built over the scratch folder (where last.wzs lives), the calibrations Cotton,
// Silk and Wool, the current calibration Silk, and a held sequence that carries only the enabled
// flag.
class SequenceManagerTest : public testing::Test {
 protected:
  // SetCalibration indexes the list given here: 0 is Cotton, 1 is Silk, 2 is Wool.
  SequenceManagerLogic Manager(bool enabled = false) {
    PrintSequence held;
    held.enabled = enabled;
    return SequenceManagerLogic(data_.str(), {"Cotton", "Silk", "Wool"}, "Silk", held);
  }
  std::vector<std::string> Names(const SequenceManagerLogic& manager) {
    std::vector<std::string> names;
    for (const SequenceLine& line : manager.sequence().lines) names.push_back(line.calibrationName);
    return names;
  }

  test_support::ScratchFolder data_;
};

// Saving writes only lines whose repeat is non-zero, each ended by CRLF. Loading packs them into
// the first slots, and the remaining slots go back to the current calibration with repeat 0.
TEST_F(SequenceManagerTest, SavingDropsEmptyLinesAndLoadingFillsTheFirstLines) {
  SequenceManagerLogic manager = Manager();
  manager.Open();  // no last.wzs yet: every line on the current calibration, none used
  EXPECT_EQ(Names(manager), (std::vector<std::string>{"Silk", "Silk", "Silk", "Silk", "Silk"}));
  EXPECT_FALSE(manager.lineEnabled(0));

  manager.SetRepeat(0, 2);
  manager.SetCalibration(0, 0);
  manager.SetWhiteMode(0, 1);
  manager.SetCalibration(1, 2);  // repeat 0: left out
  manager.SetRepeat(2, 1);
  manager.SetCalibration(2, 2);
  manager.SetWhiteMode(2, 3);
  EXPECT_TRUE(manager.lineEnabled(0));
  EXPECT_FALSE(manager.lineEnabled(1));
  const std::string path = data_.str() + "/two.wzs";
  ASSERT_TRUE(manager.SaveSequence(path).ok());
  EXPECT_EQ(test_support::FileContents(path), "Cotton,1,2\r\nWool,3,1\r\n");

  SequenceManagerLogic other = Manager();
  other.Open();
  ASSERT_TRUE(other.LoadSequence(path).ok());
  EXPECT_EQ(other.line(0).repeat, 2);
  EXPECT_EQ(other.line(1).repeat, 1);
  EXPECT_EQ(other.line(1).whiteMode, 3);
  EXPECT_EQ(other.line(2).repeat, 0);
  EXPECT_EQ(Names(other), (std::vector<std::string>{"Cotton", "Wool", "Silk", "Silk", "Silk"}));
}

// Only the first five of the seven LF-ended lines are read. "Gone" is not a known calibration, so
// its slot shows Silk but keeps its white mode 2. Slot 4 gets "Wool,0,5", so its repeat is 5.
TEST_F(SequenceManagerTest, LoadingTakesFiveLinesAndKeepsChoicesOfUnknownCalibrations) {
  data_.writeFile("seven.wzs", "Wool,0,1\nGone,2,2\nCotton,0,3\nWool,0,4\nWool,0,5\nCotton,0,1\nCotton,0,1\n");
  SequenceManagerLogic manager = Manager();
  manager.Open();
  ASSERT_TRUE(manager.LoadSequence(data_.str() + "/seven.wzs").ok());
  EXPECT_EQ(Names(manager), (std::vector<std::string>{"Wool", "Silk", "Cotton", "Wool", "Wool"}));
  EXPECT_EQ(manager.line(1).whiteMode, 2);
  EXPECT_EQ(manager.line(4).repeat, 5);

  // Another extension is neither read nor written; a missing file changes nothing.
  data_.writeFile("other.txt", "Cotton,0,1\n");
  // Each refused load or save below must leave the five lines exactly as loaded above.
  EXPECT_FALSE(manager.LoadSequence(data_.str() + "/other.txt").ok());
  EXPECT_FALSE(manager.SaveSequence(data_.str() + "/out.WZS").ok());
  EXPECT_FALSE(fs::exists(data_.path() / "out.WZS"));
  EXPECT_FALSE(manager.LoadSequence(data_.str() + "/missing.wzs").ok());
  EXPECT_EQ(Names(manager), (std::vector<std::string>{"Wool", "Silk", "Cotton", "Wool", "Wool"}));
}

// OnOK returns the lines with the enabled flag and writes last.wzs from the lines in use. A later
// manager built with enabled false reads that file at Open, so the line set in slot 3 comes back
// in slot 0.
TEST_F(SequenceManagerTest, OkHandsOverTheLinesAndTheFlagAndKeepsThemForNextTime) {
  SequenceManagerLogic manager = Manager(true);
  manager.Open();
  EXPECT_TRUE(manager.enabled());
  manager.SetRepeat(3, 4);
  manager.SetCalibration(3, 0);
  const PrintSequence handed = manager.OnOK();
  EXPECT_TRUE(handed.enabled);
  EXPECT_EQ(handed.lines[3].repeat, 4);
  EXPECT_EQ(handed.lines[3].calibrationName, "Cotton");
  EXPECT_EQ(test_support::FileContents(data_.path() / "last.wzs"), "Cotton,0,4\r\n");

  SequenceManagerLogic next = Manager();
  next.Open();
  EXPECT_EQ(next.line(0).repeat, 4);
  EXPECT_EQ(Names(next)[0], "Cotton");
}

// The binding: settings records named after their calibration; "Gone" is refused.
class SequencePrinter : public PrintJobSettings {
 public:
  // Reports bit 0x20 only when the mask asks for it.
  int GetDevCaps(int mask) const override { return 0x20 & mask; }
  bool HasCalibration() const override { return true; }
  std::string calibrationName() const override { return "Silk"; }
  // Each call returns a fresh fake settings record renamed to the requested calibration; "Gone"
  // gets none, which makes the print path refuse that line.
  std::optional<std::vector<std::uint8_t>> LoadJobSettings(std::string_view name) override {
    if (name == "Gone") return std::nullopt;
    std::vector<std::uint8_t> record = queue_fakes::settingsRecord();
    DevmodeView(record).setCalibrationName(name);
    return record;
  }
};

// Host answers for PrintCommand: no progress running, an empty stored sequence, one copy, and a
// fixed driver model for layout writing. Messages are collected so the test can count them.
class SequenceCommandHost : public PrintCommandHost {
 public:
  std::vector<std::string> messages;
  bool progressRunning() const override { return false; }
  PrintSequence printSequence() const override { return {}; }
  int askNumberOfCopies() override { return 1; }
  void stopSerialTrigger() override {}
  LayoutWriteContext layoutWriteContext() const override {
    LayoutWriteContext context;
    context.driver.modelName = "Mimaki JV5-160.4C";
    return context;
  }
  void showMessage(std::string_view text) override { messages.emplace_back(text); }
};

// Lines: repeat 2 on Cotton with white 1, repeat 0 on Silk, repeat 1 on Wool with white 3. The
// zero-repeat line gives no job, so there are 2 + 1 = 3 jobs, and each reports copies 3 with
// currentCopy 0, 1, 2.
TEST_F(SequenceManagerTest, PrintMakesOneGroupOfJobsAndRestoresTheWhiteMode) {
  queue_fakes::FakeHost queueHost;
  queue_fakes::FakeClock clock{0x65A1B2C3};
  queue_fakes::FakeStarter starter;
  CQueStatus queue(queueHost, CQueStatus::Options{data_.str(), &clock, starter.starter(), {10ms, 2000ms}});
  ASSERT_TRUE(queue.OpenQueue().ok());
  LayoutView page;
  page.PageWidth = 1600;
  page.WhiteManagement = 2;
  auto object = std::make_unique<LayoutObject>();
  object->kind = ObjectKind::kImage;
  object->imagePath = data_.str() + "/pattern.tif";
  object->width = object->imageWidthMm = 200;
  object->height = object->imageHeightMm = 100;
  object->pixelsPerMm = 10;
  page.AddObject(std::move(object)).value();
  SequencePrinter printer;
  SequenceCommandHost host;
  PrintCommand command(page, printer, queue, host);

  SequenceManagerLogic manager = Manager(false);  // Print works whether or not it is enabled
  manager.Open();
  const int repeats[] = {2, 0, 1};
  const int calibrations[] = {0, 1, 2};
  for (int i = 0; i < 3; ++i) {
    manager.SetRepeat(i, repeats[i]);
    manager.SetCalibration(i, calibrations[i]);
    manager.SetWhiteMode(i, i + 1);
  }
  manager.OnPrint([&](const PrintSequence& sequence) { command.OnPrintSequence(sequence); });

  // Rereads the queue records written under the scratch folder before counting them.
  ASSERT_GE(queue.ReadAll(), 0);
  ASSERT_EQ(queue.recordCount(), 3);
  const std::vector<QueueEntry>& jobs = queue.records();
  const bool internal[] = {false, true, false};
  const char* calibration[] = {"Cotton", "Cotton", "Wool"};
  const int whiteModes[] = {1, 1, 3};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(jobs[i].copies, 3);
    EXPECT_EQ(jobs[i].currentCopy, i);
    // Only the second job, the repeat of Cotton, reports itself as internal.
    EXPECT_EQ(jobs[i].isInternalJob(), internal[i]);
    // Each job's .cfg in Que holds the settings record, whose calibration name must match its
    // line. Its .ldf must carry that line's white mode, not the page's 2.
    const std::string cfg = test_support::FileContents(data_.path() / "Que" / (jobs[i].jobName + ".cfg"));
    ASSERT_GE(cfg.size(), devmode::kHeadLength);
    EXPECT_EQ(ConstDevmodeView(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(cfg.data()), cfg.size()))
                  .calibrationName(),
              calibration[i]);
    const std::string layout = test_support::FileContents(data_.path() / "Que" / (jobs[i].jobName + ".ldf"));
    EXPECT_NE(layout.find("\r\nWHITE_MANAGEMENT " + std::to_string(whiteModes[i]) + "\r\n"), std::string::npos);
  }
  // OnPrint also writes last.wzs, even though this manager was built with enabled false.
  EXPECT_EQ(page.WhiteManagement, 2);
  EXPECT_TRUE(host.messages.empty());
  EXPECT_EQ(test_support::FileContents(data_.path() / "last.wzs"), "Cotton,1,2\r\nWool,3,1\r\n");

  // A line whose calibration gives no settings record is left out and reported; the
  // white mode still comes back.
  SequenceManagerLogic refused(data_.str(), {"Gone"}, "Gone", PrintSequence{});
  refused.Open();
  refused.SetRepeat(0, 1);
  refused.SetWhiteMode(0, 3);
  refused.OnPrint([&](const PrintSequence& sequence) { command.OnPrintSequence(sequence); });
  EXPECT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(page.WhiteManagement, 2);
}

}  // namespace
