/*
 * Drives the print command against fakes of the printer binding and of its host, with a real queue
 * in a scratch data folder, and reads back the queue and each job's layout and settings files.
 * Each scene builds a page with one image object and opens the queue. It hands the page,
 * FakePrinter, the queue and FakeCommandHost to a PrintCommand, whose OnPrint or OnPrintSuspended
 * then queues jobs. Two small text readers check a layout file's head keywords and image layer,
 * and a settings file is checked through the calibration name FakePrinter wrote into it. The fakes
 * record what the command asked for, so tests count server starts, messages, trigger stops and
 * copies dialogs.
 */
#include "app/commands/print_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "foundation/records/driver_devmode.h"
#include "tests/app/queue_fakes.h"
#include "tests/support/file_contents.h"
#include "tests/support/scratch_folder.h"

namespace {

using namespace std::chrono_literals;
using queue_fakes::FakeClock;
using queue_fakes::FakeHost;
using queue_fakes::FakeStarter;

using queue_fakes::kNoon;

// The binding: settings records named after their calibration; some calibrations refused.
class FakePrinter : public PrintJobSettings {
 public:
  // GetDevCaps answers this value masked by the asked bits; cases set other values per scene.
  int caps = 0x2;
  // HasCalibration is true while this is not empty, so clearing it makes a ready page unprintable.
  std::string current = "Silk";
  // Calibration names for which LoadJobSettings answers with nothing.
  std::set<std::string> refused;
  // Every name LoadJobSettings was asked for, in order, refused ones included.
  std::vector<std::string> loads;

  int GetDevCaps(int mask) const override { return caps & mask; }
  bool HasCalibration() const override { return !current.empty(); }
  std::string calibrationName() const override { return current; }
  // Builds a fresh settings record whose calibration name is the one asked for, so a job's .cfg
  // file shows which calibration or sequence line it was made from.
  std::optional<std::vector<std::uint8_t>> LoadJobSettings(std::string_view name) override {
    loads.emplace_back(name);
    if (refused.count(std::string(name)) != 0) return std::nullopt;
    std::vector<std::uint8_t> record = queue_fakes::settingsRecord();
    DevmodeView(record).setCalibrationName(name);
    return record;
  }
};

// Answers are set per case; the counters and the message list record what the command did to its
// surroundings.
class FakeCommandHost : public PrintCommandHost {
 public:
  bool progress = false;
  PrintSequence sequence;
  // What the copies dialog returns; the case named for a cancelled dialog uses 1 and expects a
  // single job.
  int copiesAnswer = 1;
  int copiesDialogs = 0;
  int triggerStops = 0;
  std::vector<std::string> messages;

  bool progressRunning() const override { return progress; }
  PrintSequence printSequence() const override { return sequence; }
  int askNumberOfCopies() override {
    ++copiesDialogs;
    return copiesAnswer;
  }
  void stopSerialTrigger() override { ++triggerStops; }
  // Silk here is the same name as FakePrinter's current calibration.
  LayoutWriteContext layoutWriteContext() const override {
    LayoutWriteContext context;
    context.calibration.name = "Silk";
    context.driver.modelName = "Mimaki JV5-160.4C";
    return context;
  }
  void showMessage(std::string_view text) override { messages.emplace_back(text); }
};

// A value of a head keyword line ("JOB_TYPE 3"), or -1 when the file has none.
int KeywordValue(const std::string& file, const std::string& keyword) {
  // Searching from the preceding CRLF matches only whole head lines; for "\r\nJOB_TYPE 3" the
  // value starts keyword length + 3 = 11 characters on, past CRLF, keyword and space, and stoi
  // stops at the first non-digit.
  const std::size_t at = file.find("\r\n" + keyword + " ");
  return at == std::string::npos ? -1 : std::stoi(file.substr(at + keyword.size() + 3));
}

// Field 22 of the first IMAGE line: the layer written for the job.
int ImageLayer(const std::string& file) {
  std::size_t at = file.find("IMAGE:");
  if (at == std::string::npos) return -1;
  // Steps past 21 commas from "IMAGE:", leaving at on the first character of field 22.
  for (int field = 1; field < 22; ++field) at = file.find(',', at) + 1;
  return std::stoi(file.substr(at));
}

// What one queued job should be.
struct ExpectedJob {
  bool internal;  // named with "!"
  // Compared with the entry's copies: how many jobs the command put into one group.
  int groupSize;
  // Compared with currentCopy, which counts from 0 within the group.
  int groupIndex;
  std::string calibration;
  // -1 where the layout has no JOB_TYPE line.
  int jobType;
  int layer;
  // -1 where the layout has no WHITE_MANAGEMENT line; the refused-line case expects this for a
  // sequence line of value 0.
  int whiteManagement;
};

struct BranchCase {
  std::string name;
  // Pairs put into the first object's layerUse; in the expectations a pair {3, 5} gives a job of
  // type 3 on layer 5, and only two or more pairs split the print.
  std::vector<LayerUse> layers;
  std::vector<SequenceLine> sequence;  // empty: the sequence is off
  int caps = 0x2;
  int copiesAnswer = 1;
  // Calibrations FakePrinter refuses to load.
  std::set<std::string> refused;
  std::vector<ExpectedJob> jobs;
  // Starts the recording server starter should have seen.
  int serverStarts;
  int messages = 0;
};

// A page with one image object, the queue of a printer in a fresh data folder with a
// recording server starter, and the command's surroundings.
struct PrintScene {
  // The members are declared so that data, queueHost, clock and starter exist before queue is
  // built here, which queueOptions needs.
  PrintScene() : queue(queueHost, queueOptions()) {
    page.PageWidth = 1600;
    // The page value the command must leave behind after changing it for its jobs.
    page.WhiteManagement = 1;
    auto object = std::make_unique<LayoutObject>();
    object->kind = ObjectKind::kImage;
    object->imagePath = data.str() + "/pattern.tif";
    // 200 by 100 mm at 10 pixels per mm.
    object->width = object->imageWidthMm = 200;
    object->height = object->imageHeightMm = 100;
    object->pixelsPerMm = 10;
    // AddObject keeps ownership; first holds a pointer so cases can set the object's layers later.
    first = page.AddObject(std::move(object)).value();
    // The queue is opened before a test writes to its file or the command queues.
    EXPECT_TRUE(queue.OpenQueue().ok());
  }

  CQueStatus::Options queueOptions() {
    CQueStatus::Options options;
    options.dataFolder = data.str();
    options.clock = &clock;
    options.startServer = starter.starter();
    options.lockWait = {10ms, 2000ms};
    return options;
  }

  std::vector<QueueEntry> queued() {
    // ReadAll re-reads the queue file, so both records the command queued and records written
    // straight to the file are seen.
    EXPECT_GE(queue.ReadAll(), 0);
    return {queue.records().begin(), queue.records().begin() + queue.recordCount()};
  }

  std::filesystem::path jobFile(const QueueEntry& entry, const char* extension) const {
    return data.path() / "Que" / (entry.jobName + "." + extension);
  }

  std::set<std::string> queueFolderFiles() const {
    std::set<std::string> names;
    // Only regular files count, so subfolders do not disturb the comparison.
    for (const auto& file : std::filesystem::directory_iterator(data.path() / "Que"))
      if (file.is_regular_file()) names.insert(file.path().filename().string());
    return names;
  }

  test_support::ScratchFolder data;
  FakeHost queueHost;
  FakeClock clock{kNoon};
  FakeStarter starter;
  CQueStatus queue;
  FakePrinter printer;
  FakeCommandHost host;
  LayoutView page;
  LayoutObject* first = nullptr;
};

// Lets TEST_F cases use the scene's members directly.
class PrintCommandTest : public testing::Test, public PrintScene {};

TEST(PrintCommandBranches, EachBranchQueuesItsJobs) {
  // In the sequence case the line of count 0 makes no job, the group size 3 counts the jobs of all
  // lines, and only the first job of each line lacks the "!" prefix.
  const std::vector<BranchCase> cases = {
      {.name = "one job",
       .jobs = {{false, 0, 0, "Silk", -1, 0, 1}},
       .serverStarts = 1},
      {.name = "one layer pair is a single job",
       .layers = {{3, 5}},
       .jobs = {{false, 0, 0, "Silk", -1, 0, 1}},
       .serverStarts = 1},
      {.name = "layers, started once after the last",
       .layers = {{3, 5}, {4, 7}},
       .jobs = {{false, 2, 0, "Silk", 3, 5, 1}, {true, 2, 1, "Silk", 4, 7, 1}},
       .serverStarts = 1},
      {.name = "layers win over the sequence and the copies",
       .layers = {{3, 5}, {4, 7}},
       .sequence = {{2, 0, "Cotton"}},
       .caps = 0x3,
       .copiesAnswer = 4,
       .jobs = {{false, 2, 0, "Silk", 3, 5, 1}, {true, 2, 1, "Silk", 4, 7, 1}},
       .serverStarts = 1},
      {.name = "sequence lines, the first of each line without prefix",
       .sequence = {{2, 2, "Cotton"}, {0, 0, "Unused"}, {1, 3, "Wool"}},
       .caps = 0x3,
       .jobs = {{false, 3, 0, "Cotton", -1, 0, 2}, {true, 3, 1, "Cotton", -1, 0, 2}, {false, 3, 2, "Wool", -1, 0, 3}},
       .serverStarts = 4},
      {.name = "a refused sequence line leaves its job out",
       .sequence = {{1, 0, "Cotton"}, {1, 0, "Gone"}},
       .refused = {"Gone"},
       .jobs = {{false, 2, 0, "Cotton", -1, 0, -1}},
       .serverStarts = 2,
       .messages = 1},
      {.name = "copies",
       .caps = 0x3,
       .copiesAnswer = 3,
       .jobs = {{false, 3, 0, "Silk", -1, 0, 1}, {true, 3, 1, "Silk", -1, 0, 1}, {true, 3, 2, "Silk", -1, 0, 1}},
       .serverStarts = 1},
      {.name = "copies dialog cancelled",
       .caps = 0x3,
       .copiesAnswer = 1,
       .jobs = {{false, 1, 0, "Silk", -1, 0, 1}},
       .serverStarts = 1},
  };
  for (const BranchCase& c : cases) {
    SCOPED_TRACE(c.name);
    PrintScene fixture;  // a fresh queue and page per case
    // layerUse is indexed from 0; cases without layers leave the object as it was made.
    for (std::size_t i = 0; i < c.layers.size(); ++i) fixture.first->layerUse[i] = c.layers[i];
    // An empty sequence list turns the sequence off.
    fixture.host.sequence.enabled = !c.sequence.empty();
    for (std::size_t i = 0; i < c.sequence.size(); ++i) fixture.host.sequence.lines[i] = c.sequence[i];
    fixture.printer.caps = c.caps;
    fixture.printer.refused = c.refused;
    fixture.host.copiesAnswer = c.copiesAnswer;

    PrintCommand command(fixture.page, fixture.printer, fixture.queue, fixture.host);
    // A fresh scene is ready: no progress running, one object and Silk current.
    ASSERT_TRUE(command.CanPrint());
    command.OnPrint();

    const std::vector<QueueEntry> jobs = fixture.queued();
    ASSERT_EQ(jobs.size(), c.jobs.size());
    // The queue's own file is always in the folder; each queued job adds its .ldf and .cfg.
    std::set<std::string> expectedFiles = {"Mimaki JV5-160.4C.que"};
    for (std::size_t i = 0; i < jobs.size(); ++i) {
      SCOPED_TRACE("job " + std::to_string(i));
      const ExpectedJob& want = c.jobs[i];
      EXPECT_EQ(jobs[i].isInternalJob(), want.internal);
      EXPECT_EQ(jobs[i].copies, want.groupSize);
      EXPECT_EQ(jobs[i].currentCopy, want.groupIndex);
      EXPECT_EQ(jobs[i].status, kQueueQueued);
      const std::string layout = test_support::FileContents(fixture.jobFile(jobs[i], "ldf"));
      // rfind at position 0 tests only the start: the layout must begin with its signature.
      EXPECT_EQ(layout.rfind("VX2_LAYOUT_V1", 0), 0u);
      EXPECT_EQ(KeywordValue(layout, "JOB_TYPE"), want.jobType);
      EXPECT_EQ(ImageLayer(layout), want.layer);
      EXPECT_EQ(KeywordValue(layout, "WHITE_MANAGEMENT"), want.whiteManagement);
      const std::string cfg = test_support::FileContents(fixture.jobFile(jobs[i], "cfg"));
      // The length check keeps the view from reading a head the file does not hold.
      ASSERT_GE(cfg.size(), devmode::kHeadLength);
      EXPECT_EQ(ConstDevmodeView(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(cfg.data()), cfg.size()))
                    .calibrationName(),
                want.calibration);
      expectedFiles.insert(jobs[i].jobName + ".ldf");
      expectedFiles.insert(jobs[i].jobName + ".cfg");
    }
    // Jobs left out leave no files in the queue folder.
    EXPECT_EQ(fixture.queueFolderFiles(), expectedFiles);
    // Counts differ by case; the sequence case expects 4 starts for its 3 jobs.
    EXPECT_EQ(static_cast<int>(fixture.starter.started.size()), c.serverStarts);
    EXPECT_EQ(static_cast<int>(fixture.host.messages.size()), c.messages);
    // OnPrint stops the serial trigger once, whatever it queues.
    EXPECT_EQ(fixture.host.triggerStops, 1);
    // What the command changed for its jobs is put back.
    EXPECT_EQ(fixture.page.JobType, 0);
    EXPECT_EQ(fixture.page.WhiteManagement, 1);
    // Page fields are put back, but with two or more layer pairs the object keeps the last pair's
    // layer, 7 for {3, 5}, {4, 7}.
    EXPECT_EQ(fixture.first->layer, c.layers.size() >= 2 ? c.layers.back()[1] : 0);
  }
}

TEST_F(PrintCommandTest, CopiesBeyondWhatTheRecordHoldsAreLimitedWithAMessage) {
  printer.caps = 0x1;
  // 300 copies asked for: the command queues 127 jobs numbered 0 to 126 and says so once.
  host.copiesAnswer = 300;
  PrintCommand(page, printer, queue, host).OnPrint();

  const std::vector<QueueEntry> jobs = queued();
  ASSERT_EQ(jobs.size(), 127u);
  EXPECT_EQ(jobs.back().copies, 127);
  EXPECT_EQ(jobs.back().currentCopy, 126);
  EXPECT_EQ(host.messages, std::vector<std::string>{std::string(kTooManyCopiesText)});
}

TEST_F(PrintCommandTest, PrintSuspendedQueuesOneWaitingJobOnly) {
  first->layerUse[0] = {3, 5};
  first->layerUse[1] = {4, 7};
  printer.caps = 0x1;
  // Two layer pairs would split an OnPrint; the suspended print still makes one job, with status
  // suspended and copies 0, asks no copies and leaves the trigger alone.
  PrintCommand(page, printer, queue, host).OnPrintSuspended();

  const std::vector<QueueEntry> jobs = queued();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_FALSE(jobs[0].isInternalJob());
  EXPECT_EQ(jobs[0].status, kQueueSuspended);
  EXPECT_EQ(jobs[0].statusText, "Suspended");
  EXPECT_EQ(jobs[0].copies, 0);
  EXPECT_EQ(host.copiesDialogs, 0);
  EXPECT_EQ(host.triggerStops, 0);
  EXPECT_EQ(starter.started.size(), 1u);
}

TEST_F(PrintCommandTest, NothingHappensUnlessThePageIsReady) {
  // A running progress blocks both print calls.
  host.progress = true;
  PrintCommand command(page, printer, queue, host);
  EXPECT_FALSE(command.CanPrint());
  command.OnPrint();
  command.OnPrintSuspended();
  host.progress = false;
  // Then an empty page blocks OnPrint as well.
  page.DeleteAllObjects();
  command.OnPrint();

  EXPECT_TRUE(queued().empty());
  EXPECT_TRUE(starter.started.empty());
  EXPECT_EQ(host.triggerStops, 0);

  // A ready page without a current calibration cannot be printed either.
  page.AddObject(std::make_unique<LayoutObject>()).value()->kind = ObjectKind::kImage;
  // Clearing current makes HasCalibration false.
  printer.current.clear();
  EXPECT_FALSE(command.CanPrint());
}

TEST_F(PrintCommandTest, AFullQueueIsReportedAndTheCommandGoesOn) {
  // A queue of 198 records takes one more job; the second copy is refused.
  {
    // Written straight to the queue file after the scene opened it; 198 default records leave room
    // for exactly one more job.
    std::ofstream out(data.path() / "Que" / (queueHost.printer + ".que"), std::ios::binary | std::ios::trunc);
    const QueueEntryBytes bytes = QueueEntry{}.encode();
    for (int i = 0; i < 198; ++i) out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  printer.caps = 0x1;
  host.copiesAnswer = 2;
  PrintCommand(page, printer, queue, host).OnPrint();

  // 199 records: the 198 plus the first copy; the refusal's message names that count.
  EXPECT_EQ(queued().size(), 199u);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_NE(host.messages[0].find("199"), std::string::npos) << host.messages[0];
  EXPECT_EQ(starter.started.size(), 1u);  // the server is started all the same
  EXPECT_EQ(queueFolderFiles().size(), 3u);  // the queue and the first job's two files
}

}  // namespace
