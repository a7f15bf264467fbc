#include "printsrv/job_loop.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/queue_view/queue_view_model.h"
#include "calibration/factory/job_calibration_texts.h"
#include "calibration/object/klt_class.h"
#include "calibration/store/calibration_store.h"
#include "foundation/records/driver_devmode.h"
#include "foundation/records/job_log_record.h"
#include "foundation/records/job_reason_file.h"
#include "foundation/records/queue_entry.h"
#include "foundation/records/run_record.h"
#include "foundation/records/status_text_fit.h"
#include "platform/byte_order.h"
#include "platform/file_size_limit.h"
#include "platform/settings_store.h"
#include "printsrv/composer/composer_queue_texts.h"
#include "printsrv/server_queue_texts.h"
#include "printsrv/status_text_patterns.h"
#include "tests/app/queue_fakes.h"
#include "tests/app/queue_view_fakes.h"
#include "tests/drivers/test_driver_support.h"
#include "tests/printsrv/composer_test_support.h"
#include "tests/printsrv/server_outcome_printer.h"
#include "tests/printsrv/workstation_request.h"
#include "tests/support/bound_socket.h"
#include "tests/support/debug_log_capture.h"
#include "tests/support/fifo_guard.h"
#include "tests/support/file_contents.h"
#include "tests/support/full_disk.h"
#include "tests/support/permission_bound_thread.h"
#include "tests/support/queue_entry_printer.h"
#include "tests/support/queue_text_match.h"
#include "tests/support/read_only_file.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wait_for.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using test_driver::Call;
using test_driver::ScopedEnv;

using test_driver::kPrinter;
constexpr int kChannels = 4;
constexpr double kResolution = 720;
// The scripted page: one inch wide, a tenth of an inch long at the job's resolution.
constexpr int kPageWidth = 720;
constexpr int kPageHeight = 72;
using Request = WorkstationRequest;

// A calibration whose only use here is its separation record.
class LoopSeparationCalibration : public KLT_CLASS {
 public:
  LoopSeparationCalibration() {
    channelCount = kChannels;
    separation_.channelCount = kChannels;
    for (int i = 0; i < kColorSepInks; ++i) separation_.inkChannels[i] = i < kChannels ? i : kInkNotPrinted;
  }
  ColorSepData* GetColorSepData(std::int32_t) override { return &separation_; }

 private:
  ColorSepData separation_{};
};

// What the scripted composers of one job saw and did.
struct ComposerScript {
  bool failLoad = false;
  std::string loadFailure = "Layout file not found!";  // what a failed load reports
  std::vector<int> rows;                            // rows the job composer gave
  std::vector<std::string> loads;                   // "job" or "preview" with their resolution
  bool keptImages = false;
  bool renameAsked = false;
  std::function<void(int row)> onLine;              // called before a job line is given
  std::optional<int> noJobLineAt, noPreviewLineAt;  // rows the composer cannot give
  std::string lineFailure;                          // and why, when it says
};

// A page of kPageWidth x kPageHeight whose pixel bytes tell row and channel apart; a preview
// composer makes the page at its own resolution with three bytes a pixel.
class ScriptedComposer : public JobComposer {
 public:
  explicit ScriptedComposer(ComposerScript& script) : script_(script) {}
  ~ScriptedComposer() override {
    if (keep_) script_.keptImages = true;
  }
  void SetProgressCallback(ComposerProgress callback) override { progress_ = std::move(callback); }
  int Load(const std::string& path, double x, double y, const ColorBandBlock&, ComposerCalibration&, bool rename,
           bool preview) override {
    preview_ = preview;
    script_.loads.push_back(std::string(preview ? "preview " : "job ") + std::to_string(std::lround(x)) + "x" +
                            std::to_string(std::lround(y)));
    if (!preview) script_.renameAsked = rename;
    if (script_.failLoad || !fs::exists(path)) {
      progress_(script_.loadFailure, 0);
      return 0;
    }
    progress_("Loading layout", 50);
    width_ = static_cast<int>(std::lround(x * kPageWidth / kResolution));
    height_ = static_cast<int>(std::lround(y * kPageHeight / kResolution));
    bytes_ = preview ? 3 : kChannels;
    line_.resize(static_cast<std::size_t>(width_ * bytes_));
    return 1;
  }
  void KeepSourceImages() override { keep_ = true; }
  std::string LineFailure() const override { return script_.lineFailure; }
  void GetResolution(double& x, double& y) const override { x = y = kResolution; }
  void GetBoundingBox(int& ox, int& oy, int& width, int& height) const override {
    ox = 3;
    oy = 5;
    width = width_;
    height = height_;
  }
  const std::uint8_t* GetLine(int row) override {
    if (row == (preview_ ? script_.noPreviewLineAt : script_.noJobLineAt)) return nullptr;
    if (!preview_) {
      if (script_.onLine) script_.onLine(row);
      script_.rows.push_back(row);
    }
    for (std::size_t i = 0; i < line_.size(); ++i) line_[i] = static_cast<std::uint8_t>(row * 16 + i % bytes_);
    return line_.data();
  }
  bool IsSimpleLayout(int&, int&) const override { return false; }
  int JobType() const override { return 3; }
  std::int64_t JobLength() const override { return 0x100000002; }

 private:
  ComposerScript& script_;
  ComposerProgress progress_;
  bool preview_ = false;
  bool keep_ = false;
  int width_ = 0, height_ = 0, bytes_ = 1;
  std::vector<std::uint8_t> line_;
};

// The hexadecimal text the test plug-in records for a composed job line.
std::string LineHex(int row) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (int i = 0; i < kPageWidth * kChannels; ++i) {
    const auto byte = static_cast<std::uint8_t>(row * 16 + i % kChannels);
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

class JobLoopTest : public testing::Test {
 protected:
  JobLoopTest() {
    plugins.install(test_driver::kFullPlugin);
    options.dataFolder = data.str();
    options.programFolder = plugins.str();
    options.tempFolder = (data.path() / "tmp").string();
    fs::create_directories(options.tempFolder);
    options.timing.logPause = 0ms;
    options.timing.dropPause = 0ms;
    // Every look at the clock takes 100 ms; a sleep takes its length.
    options.clock = [this] { return now += 100ms; };
    options.sleep = [this](std::chrono::milliseconds wait) {
      now += wait;
      sleeps.push_back(wait);
      if (onSleep) onSleep(wait);
    };
    options.newComposer = [this] { return std::make_unique<ScriptedComposer>(script); };
    options.openCalibration = [this](std::span<const std::uint8_t>) -> std::unique_ptr<KLT_CLASS> {
      if (!openCalibration) {
        SetCalibrationError(kCalibrationNotFoundText);
        return nullptr;
      }
      return std::make_unique<LoopSeparationCalibration>();
    };
    options.restart = [this](const std::string& printer) {
      restarts.push_back(printer);
      EXPECT_TRUE(AnotherProcessCouldServe(printer)) << "the next server would find the queue still served";
      return platform::Status::success();
    };
  }
  ~JobLoopTest() override { ClearCalibrationError(); }

  fs::path que() const { return data.path() / "Que"; }
  fs::path queueFile() const { return que() / (std::string(kPrinter) + ".que"); }

  // A job of the test printer: its record, layout file and settings file.
  QueueEntry job(const std::string& name, std::uint8_t status = kQueueQueued) {
    QueueEntry entry;
    entry.jobName = name;
    entry.description = "design " + name;
    entry.status = status;
    entry.flags = kJobFlagRenameSourceImages;
    data.writeFile("Que/" + name + ".ldf", "VX2_LAYOUT_V1\r\n");
    std::vector<std::uint8_t> record(test_driver::kFullRecordLength, 0);
    DevmodeView head(record);
    head.setModelName(kPrinter);
    head.setChannelCount(kChannels);
    head.setCalibrationMode(devmode::kModeNormal);
    head.setCalibrationName("Silk");
    platform::storeLE<std::int16_t>(record, devmode::kHorizontalResolutionOffset, 720);
    platform::storeLE<std::int16_t>(record, devmode::kVerticalResolutionOffset, 720);
    data.writeFile("Que/" + name + ".cfg", std::string(record.begin(), record.end()));
    return entry;
  }

  void writeQueue(const std::vector<QueueEntry>& records) {
    fs::create_directories(que());
    queue_fakes::WriteQueueFile(queueFile(), records);
  }

  std::vector<QueueEntry> queueOnDisk() const { return queue_fakes::ReadQueueFile(queueFile()); }

  // The cut run of a job put back to wait, kept beside it by a server killed before the
  // job log took the run, or, when `logged`, just after.
  void keepCutRun(const std::string& name, std::int32_t startTime, bool logged) {
    JobLogRecord cut;
    cut.jobName = name;
    cut.result = "Aborted";
    cut.startTime = startTime;
    ASSERT_TRUE(runrecord::Write(data.str(), cut, runrecord::AfterRun::kWaitsAgain).ok());
    fs::create_directories(que() / "Done");
    if (logged) {
      ASSERT_TRUE(joblog::AppendJobLogRecord(joblog::JobLogPath(data.str()), cut).ok());
    }
  }

  // A job kept in the queue to be printed again from its start: its record shows `status`
  // and `text` with no line sent and no run begun, and its layout waits in Que.
  void expectToPrintAgain(const QueueEntry& record, std::uint8_t status, const std::string& text) const {
    SCOPED_TRACE(record.jobName);
    EXPECT_EQ(record.status, status);
    EXPECT_EQ(record.statusText, text);
    EXPECT_EQ(record.currentLine, 0u);
    EXPECT_EQ(record.startTime, 0);
    EXPECT_TRUE(fs::exists(que() / (record.jobName + ".ldf")));
  }

  // What the workstation does to ask for a suspend or a delete: the status byte of the
  // head record, under the queue lock; or, to move the head down, it puts it below the
  // next job (Move to top of that one).
  void request(Request asked) {
    if (asked == Request::kMoveDown) {
      writeQueue({queueOnDisk()[1], queueOnDisk()[0]});
      return;
    }
    auto session = queuefiles::LockedFile::acquire(queueFile().string(), {5ms, 2000ms}, queuefiles::CreateFile::No);
    ASSERT_TRUE(session && *session);
    auto bytes = (*session)->readAll(queuefiles::kMaxQueueBytes);
    ASSERT_TRUE(bytes && bytes->size() >= QueueEntry::kSize);
    (*bytes)[180] = static_cast<std::uint8_t>(asked);
    ASSERT_TRUE((*session)->replace(*bytes).ok());
  }

  std::vector<JobLogRecord> jobLog() const {
    auto records = joblog::ReadJobLog(joblog::JobLogPath(data.str()));
    return records ? *records : std::vector<JobLogRecord>{};
  }
  // The job log as "<job> <result>" lines.
  std::vector<std::string> loggedRuns() const {
    std::vector<std::string> runs;
    for (const JobLogRecord& record : jobLog()) runs.push_back(record.jobName + " " + record.result);
    return runs;
  }

  ServerOutcome run() { return PrintServerMain(kPrinter, options); }

  // The next run loads a plug-in of its own, whose state (the polls it answered, the pages
  // it printed) starts anew.
  void UseFreshPlugin() {
    freshPlugin.reset();
    freshPlugin.emplace();
    freshPlugin->install(test_driver::kFullPlugin);
    options.programFolder = freshPlugin->str();
  }

  // A table's next row: no queue, no job log, no servers started, no script, a fresh
  // plug-in.
  void StartAfresh() {
    UseFreshPlugin();
    fs::remove_all(que());
    fs::remove(joblog::JobLogPath(data.str()));
    restarts.clear();
    script = {};
  }

  // Whether a server in another process could take `printer`'s queue now. The server's lock is
  // process-owned and never keeps out its own process, so a child tries it, with calls
  // safe after a fork only.
  bool AnotherProcessCouldServe(const std::string& printer) const {
    const std::string lock = queuefiles::ServerLockPath(options.dataFolder, printer).value();
    const pid_t child = ::fork();
    if (child == 0) {
      const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT, 0666);
      struct flock range {};
      range.l_type = F_WRLCK;
      range.l_whence = SEEK_SET;
      range.l_len = 1;
      ::_exit(fd >= 0 && ::fcntl(fd, F_SETLK, &range) == 0 ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  test_support::ScratchFolder data;
  test_driver::PluginFolder plugins;
  std::optional<test_driver::PluginFolder> freshPlugin;  // UseFreshPlugin's
  test_driver::CallLog calls;
  PrintServerOptions options;
  ComposerScript script;
  std::chrono::milliseconds now{0};
  std::vector<std::chrono::milliseconds> sleeps;
  std::function<void(std::chrono::milliseconds)> onSleep;
  bool openCalibration = true;
  std::vector<std::string> restarts;
};

TEST_F(JobLoopTest, PrintsEveryLineKeepsTheHeadCurrentAndCompletesTheJob) {
  writeQueue({job("65A1B2C30"), job("65A1B2C40")});
  data.writeFile("Que/65A1B2C30.reason", "the whole reason of an earlier stop");
  data.writeFile("tmp/old.tmp", "left by an earlier server");
  data.writeFile("tmp/keep.dat", "not a temporary file");
  std::vector<QueueEntry> heads;  // the head record on disk as each line is composed
  std::string tempFolder;         // where the job's temporary files belong
  script.onLine = [&](int) {
    heads.push_back(queueOnDisk().front());
    tempFolder = RunningServerTempFolder();
  };

  EXPECT_EQ(run(), ServerOutcome::kCompleted);

  // Every line reached the plug-in once, in order, with the composer's bytes.
  const std::vector<Call> lines = calls.calls("SendPrinterLine");
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kPageHeight));
  for (int row = 0; row < kPageHeight; ++row) {
    ASSERT_EQ(lines[row].args, (std::vector<std::string>{std::to_string(row), LineHex(row)})) << row;
  }
  const std::vector<Call> pages = calls.calls("StartPrinterPage");
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].args, (std::vector<std::string>{"3", "5", std::to_string(kPageWidth), std::to_string(kPageHeight)}));
  EXPECT_EQ(calls.calls("SetJobType")[0].args[0], "3");
  EXPECT_EQ(calls.calls("SetJobLenght")[0].args, (std::vector<std::string>{"2", "1"}));
  EXPECT_TRUE(calls.calls("AbortPrinterJob").empty());
  EXPECT_EQ(calls.names().back(), "EndPrinterPage");

  // The head record showed the job printing, its size and its progress.
  ASSERT_EQ(heads.size(), static_cast<std::size_t>(kPageHeight));
  EXPECT_EQ(heads.front().status, kQueuePrinting);
  EXPECT_EQ(heads.front().statusText, "Printing...");
  EXPECT_EQ(heads.front().rasterWidth, kPageWidth);
  EXPECT_EQ(heads.front().rasterHeight, kPageHeight);
  // The page starts at line 0, whatever percent the load showed last.
  EXPECT_EQ(heads.front().totalLines, static_cast<std::uint32_t>(kPageHeight));
  EXPECT_EQ(heads.front().currentLine, 0u);
  EXPECT_EQ(heads.back().totalLines, static_cast<std::uint32_t>(kPageHeight));
  EXPECT_GT(heads.back().currentLine, 0u);
  EXPECT_LT(heads.back().currentLine, static_cast<std::uint32_t>(kPageHeight));
  EXPECT_NE(heads.back().startTime, 0);

  // Logged, dropped, files moved; the next job waits at the head for the next server.
  const std::vector<JobLogRecord> log = jobLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].jobName, "65A1B2C30");
  EXPECT_EQ(log[0].result, "OK");
  EXPECT_EQ(log[0].calibrationName, "Silk");
  EXPECT_NEAR(log[0].width, 25.4, 1e-4);
  EXPECT_NEAR(log[0].height, 2.54, 1e-4);
  EXPECT_GT(log[0].inkUse[0], 0.0f);
  const std::vector<QueueEntry> queue = queueOnDisk();
  ASSERT_EQ(queue.size(), 1u);
  EXPECT_EQ(queue[0].jobName, "65A1B2C40");
  EXPECT_TRUE(fs::exists(que() / "Done" / "65A1B2C30.ldf"));
  EXPECT_TRUE(fs::exists(que() / "Done" / "65A1B2C30.cfg"));
  EXPECT_TRUE(fs::exists(que() / "Done" / "65A1B2C30.reason"));
  EXPECT_FALSE(fs::exists(que() / "65A1B2C30.ldf"));
  EXPECT_FALSE(fs::exists(que() / "65A1B2C30.reason"));
  EXPECT_EQ(restarts, std::vector<std::string>{kPrinter});
  // A completed job's images may be renamed; only the server's own .tmp files went.
  EXPECT_TRUE(script.renameAsked);
  EXPECT_FALSE(script.keptImages);
  EXPECT_FALSE(fs::exists(data.path() / "tmp/old.tmp"));
  EXPECT_TRUE(fs::exists(data.path() / "tmp/keep.dat"));
  EXPECT_EQ(tempFolder, options.tempFolder);
  EXPECT_EQ(RunningServerTempFolder(), "");
}

TEST_F(JobLoopTest, AHeadThatWaitsForTheOperatorEndsTheChainUntouched) {
  struct Case {
    const char* name;
    std::optional<std::uint8_t> status;  // none: an empty queue
  };
  const Case cases[] = {{"empty queue", std::nullopt}, {"suspended", kQueueSuspended}, {"failed", kQueueError}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.status) {
      writeQueue({job("65A1B2C30", *c.status)});
    } else {
      writeQueue({});
    }
    const auto before = fs::last_write_time(queueFile());
    const std::vector<QueueEntry> records = queueOnDisk();
    EXPECT_EQ(run(), ServerOutcome::kNothingToPrint);
    EXPECT_EQ(queueOnDisk(), records);
    EXPECT_EQ(fs::last_write_time(queueFile()), before);
  }
  EXPECT_TRUE(restarts.empty());
  EXPECT_TRUE(calls.calls().empty());
}

// A job whose settings file is gone, or is no settings record, cannot print: it fails at
// the head with what is wrong, where the operator sees it, instead of holding up the queue
// in silence; nothing is printed and the next server stops at it.
TEST_F(JobLoopTest, AJobWithoutItsSettingsFailsAtTheHeadSayingSo) {
  struct Case {
    const char* name;
    std::optional<std::string> settings;  // none: the file is gone
    std::string text;
    bool pipe = false;  // a named pipe with no writer in the file's place, which an open would wait on for good
  };
  const Case cases[] = {
      {"gone", std::nullopt, "Settings file not found! (Que/65A1B2C30.cfg)"},
      {"too short", std::string(100, 'x'), "Settings file unusable: Que/65A1B2C30.cfg has 100 bytes"},
      {"a named pipe", std::nullopt, "Settings file unusable: Que/65A1B2C30.cfg is not a regular file", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restarts.clear();
    writeQueue({job("65A1B2C30"), job("65A1B2C40")});
    if (c.settings) {
      data.writeFile("Que/65A1B2C30.cfg", *c.settings);
    } else {
      fs::remove(que() / "65A1B2C30.cfg");
    }
    std::optional<test_support::FifoGuard> guard;
    if (c.pipe) guard.emplace(test_support::MakeFifo(que() / "65A1B2C30.cfg"));
    EXPECT_EQ(run(), ServerOutcome::kFailed);
    if (guard) {
      EXPECT_FALSE(guard->stopAndTellIfReleased()) << "the server waited on the pipe";
    }
    const std::vector<QueueEntry> queue = queueOnDisk();
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue[0].status, kQueueError);
    EXPECT_EQ(queue[0].statusText.substr(0, c.text.size()), c.text);
    EXPECT_EQ(restarts.size(), 1u);
    EXPECT_EQ(run(), ServerOutcome::kNothingToPrint);
  }
  EXPECT_TRUE(calls.calls("StartPrinterPage").empty());
  EXPECT_TRUE(jobLog().empty());
}

// Started where there is no queue folder, or for a printer without a queue (a name typed
// by hand), the server says so instead of claiming that another one serves the queue, and
// leaves the data folder as it found it.
TEST_F(JobLoopTest, AMissingQueueIsReportedAsSuch) {
  std::vector<std::string> reported;
  options.tellCaller = [&](const std::string& message) { reported.push_back(message); };
  EXPECT_EQ(run(), ServerOutcome::kQueueUnavailable);
  fs::create_directories(que());
  EXPECT_EQ(PrintServerMain("No Such Printer 9", options), ServerOutcome::kQueueUnavailable);

  EXPECT_EQ(reported, (std::vector<std::string>{
                          "printsrv cannot serve the queue of Test JV-A: the queue folder " + que().string() +
                              " does not exist",
                          "printsrv cannot serve the queue of No Such Printer 9: the printer \"No Such Printer 9\" "
                          "has no queue (" + (que() / "No Such Printer 9.que").string() + " does not exist)"}));
  EXPECT_TRUE(fs::is_empty(que()));
  EXPECT_TRUE(restarts.empty());
  EXPECT_TRUE(calls.calls().empty());
}

// A queue file the server may not write (read-only or immutable to it) would take none of
// what the server does: it says so and ends, leaving the head as it was, instead of
// ending in silence with the job waiting under an empty text.
TEST_F(JobLoopTest, AQueueTheServerMayNotWriteIsReportedAndLeftAsItWas) {
  writeQueue({job("65A1B2C30")});
  const std::vector<QueueEntry> before = queueOnDisk();
  std::vector<std::string> reported;
  options.tellCaller = [&](const std::string& message) { reported.push_back(message); };
  {
    const test_support::ReadOnlyFile readOnly(queueFile());
    if (!readOnly.failure().empty()) GTEST_SKIP() << readOnly.failure();
    EXPECT_EQ(run(), ServerOutcome::kQueueNotWritten);
  }
  EXPECT_EQ(reported, std::vector<std::string>{"printsrv cannot write the queue of Test JV-A: cannot write Que/Test JV-A.que: " +
                                               test_support::ReadOnlyFile::refusal()});
  EXPECT_EQ(queueOnDisk(), before);
  EXPECT_TRUE(restarts.empty());
  EXPECT_TRUE(calls.calls().empty());
}

// Another program holds the queue's lock through the whole of the one wait a server makes
// as it starts: the head cannot be read, which is no empty queue. The server says so, with
// the queue named inside the data folder, and ends without touching the queue or starting
// the next server, whether or not a run began the head.
TEST_F(JobLoopTest, AQueueLockHeldThroughTheStartIsSaidAndTheQueueLeftAsItWas) {
  options.queueLockBound = 300ms;
  for (const std::int32_t startTime : {0, 1705000000}) {
    SCOPED_TRACE(startTime == 0 ? "queued" : "begun by a server that ended");
    fs::remove_all(que());
    QueueEntry head = job("65A1B2C30", startTime != 0 ? kQueuePrinting : kQueueQueued);
    head.startTime = startTime;
    writeQueue({head, job("65A1B2C40")});
    const std::vector<QueueEntry> before = queueOnDisk();
    std::vector<std::string> reported;
    options.tellCaller = [&](const std::string& message) { reported.push_back(message); };

    {
      auto held = queuefiles::LockedFile::acquire(queueFile().string(), {}, queuefiles::CreateFile::No);
      ASSERT_TRUE(held && *held);
      EXPECT_EQ(run(), ServerOutcome::kQueueUnavailable);
    }
    EXPECT_EQ(reported, std::vector<std::string>{
                            "printsrv cannot serve the queue of Test JV-A: the queue Que/Test JV-A.que stayed locked"});
    EXPECT_EQ(queueOnDisk(), before);
    EXPECT_TRUE(jobLog().empty());
    EXPECT_TRUE(calls.calls().empty());
    EXPECT_TRUE(restarts.empty());
  }
}

// The start's wait for a queue lock another program holds is one bound in all, however
// many reads the start makes, and it pauses through the server's own sleep and clock, so
// that no wait of the start can outlast the bound unseen. The server then ends without
// touching the queue or starting the next one.
TEST_F(JobLoopTest, TheStartWaitsForAHeldQueueLockOneBoundInAll) {
  options.queueLockBound = 5s;
  writeQueue({job("65A1B2C30"), job("65A1B2C40")});
  const std::vector<QueueEntry> before = queueOnDisk();
  auto held = queuefiles::LockedFile::acquire(queueFile().string(), {}, queuefiles::CreateFile::No);
  ASSERT_TRUE(held && *held);
  const auto waited = [&] { return std::accumulate(sleeps.begin(), sleeps.end(), 0ms); };
  // A start that waits on past its bound gets the lock in the end: the fault then fails
  // the test rather than holding it up for good.
  onSleep = [&](std::chrono::milliseconds) {
    if (waited() > 3 * options.queueLockBound) held->reset();
  };
  EXPECT_EQ(run(), ServerOutcome::kQueueUnavailable);
  held->reset();
  ASSERT_FALSE(sleeps.empty()) << "the start's wait for the queue lock does not pause through the server's sleep";
  EXPECT_LE(waited(), options.queueLockBound)
      << "the start's reads share one lock bound: the start waited " << waited().count() << " ms for the queue lock";
  EXPECT_EQ(queueOnDisk(), before);
  EXPECT_TRUE(restarts.empty());
  EXPECT_TRUE(calls.calls().empty());
}

// printsrv started by hand on a queue that is no queue file (a folder, a FIFO, a socket,
// a link to a device) says so and ends as for a queue it cannot serve, at once and without
// touching what is there, instead of ending as if the queue were empty.
TEST_F(JobLoopTest, AQueueThatIsNoRegularFileIsSaid) {
  struct Case {
    const char* what;
    std::function<void()> putInPlace;
  };
  std::optional<test_support::FifoGuard> fifoGuard;
  std::optional<platform::UniqueFd> socket;
  const Case cases[] = {
      {"a folder", [&] { fs::create_directory(queueFile()); }},
      {"a named pipe", [&] { fifoGuard.emplace(test_support::MakeFifo(queueFile())); }},
      {"a socket", [&] { socket.emplace(test_support::BindSocket(queueFile())); }},
      {"a link to a device", [&] { fs::create_symlink("/dev/null", queueFile()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(que());
    fs::create_directories(que());
    job("65A1B2C30");
    c.putInPlace();
    std::vector<std::string> reported;
    options.tellCaller = [&](const std::string& message) { reported.push_back(message); };

    EXPECT_EQ(run(), ServerOutcome::kQueueUnavailable);
    if (fifoGuard) {
      EXPECT_FALSE(fifoGuard->stopAndTellIfReleased()) << "the server waited on the pipe";
    }
    fifoGuard.reset();
    socket.reset();
    EXPECT_EQ(reported, std::vector<std::string>{"printsrv cannot serve the queue of Test JV-A: Que/Test JV-A.que "
                                                 "is not a regular file"});
    EXPECT_TRUE(fs::exists(fs::symlink_status(queueFile())));
    EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(queueFile())));
  }
  EXPECT_TRUE(restarts.empty());
  EXPECT_TRUE(calls.calls().empty());
}

// Records at the head that name no job, all zeros as a file system can leave them after a
// crash (blocks allocated, never written), hold nothing to print or to log: they are
// dropped, saying so in the debug log, and the jobs behind them print.
TEST_F(JobLoopTest, RecordsThatNameNoJobAreDroppedAndTheJobsBehindPrint) {
  writeQueue({job("65A1B2C30"), job("65A1B2C40")});
  const std::string jobs = test_support::FileContents(queueFile());
  data.writeFile("Que/" + std::string(kPrinter) + ".que", std::string(2 * QueueEntry::kSize, '\0') + jobs);
  test_support::DebugLogCapture log(data.path() / "console.txt");

  EXPECT_EQ(run(), ServerOutcome::kCompleted);
  EXPECT_EQ(loggedRuns(), std::vector<std::string>{"65A1B2C30 OK"});
  const std::vector<QueueEntry> queue = queueOnDisk();
  ASSERT_EQ(queue.size(), 1u);
  EXPECT_EQ(queue[0].jobName, "65A1B2C40");
  EXPECT_NE(log.text().find("2 record(s) at the head of " + queueFile().string() + " named no job: dropped"),
            std::string::npos)
      << log.text();
  EXPECT_EQ(restarts, std::vector<std::string>{kPrinter});
}

// A record that names no job between two jobs stays while the job before it prints (the
// queue is rewritten without that job only), and the next server drops it at the head and
// prints the job behind it.
TEST_F(JobLoopTest, ARecordThatNamesNoJobBetweenTwoIsDroppedWhenItsTurnComes) {
  writeQueue({job("65A1B2C30"), job("65A1B2C40")});
  const std::string jobs = test_support::FileContents(queueFile());
  const std::string nameless(QueueEntry::kSize, '\0');
  data.writeFile("Que/" + std::string(kPrinter) + ".que",
                 jobs.substr(0, QueueEntry::kSize) + nameless + jobs.substr(QueueEntry::kSize));

  EXPECT_EQ(run(), ServerOutcome::kCompleted);
  EXPECT_EQ(loggedRuns(), std::vector<std::string>{"65A1B2C30 OK"});
  ASSERT_EQ(queueOnDisk().size(), 2u);
  EXPECT_EQ(queueOnDisk()[0].jobName, "");

  UseFreshPlugin();
  EXPECT_EQ(run(), ServerOutcome::kCompleted);
  EXPECT_EQ(loggedRuns(), (std::vector<std::string>{"65A1B2C30 OK", "65A1B2C40 OK"}));
  EXPECT_TRUE(queueOnDisk().empty());
}

// A lock file no server can take (a folder in its place) stops every server of the queue,
// also the one `Tessaro -add` starts in the background, which has no one to tell: the head
// waiting to be printed shows why, where the operator sees it, its reason kept whole
// beside the job. A head being deleted shows it too and stays a Delete, which the first
// server past the lock finishes. A head waiting for the operator is left as it is.
TEST_F(JobLoopTest, ALockFileNoServerCanTakeIsShownAtTheHead) {
  const std::string reason = "The print server cannot serve the queue: Que/Test JV-A.lock is not a regular file";
  struct Case {
    std::uint8_t status;
    std::optional<std::uint8_t> shownWith;  // the head's status then; nothing: left as it is
  };
  const Case cases[] = {{kQueueQueued, kQueueError},
                        {kQueuePrinting, kQueueError},
                        {kQueueDeleteRequested, kQueueDeleteRequested},
                        {kQueueSuspended, std::nullopt},
                        {kQueueError, std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.status});
    fs::remove_all(que());
    writeQueue({job("65A1B2C30", c.status), job("65A1B2C40")});
    const std::vector<QueueEntry> before = queueOnDisk();
    fs::create_directory(que() / (std::string(kPrinter) + ".lock"));
    std::vector<std::string> reported;
    options.tellCaller = [&](const std::string& message) { reported.push_back(message); };

    EXPECT_EQ(run(), ServerOutcome::kQueueUnavailable);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], "printsrv cannot serve the queue of Test JV-A: " + (que() / "Test JV-A.lock").string() +
                               " is not a regular file");
    const std::vector<QueueEntry> queue = queueOnDisk();
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue[1], before[1]);
    if (c.shownWith) {
      EXPECT_EQ(queue[0].status, *c.shownWith);
      EXPECT_EQ(queuefiles::FullStatusText(data.str(), "65A1B2C30", queue[0].statusText, {&kServerStatusTextPatterns, 1}),
                reason);
    } else {
      EXPECT_EQ(queue[0], before[0]);
    }
    EXPECT_TRUE(restarts.empty());
    EXPECT_TRUE(calls.calls().empty());
    if (c.status != kQueueDeleteRequested) continue;

    fs::remove(que() / (std::string(kPrinter) + ".lock"));
    EXPECT_EQ(run(), ServerOutcome::kDeleted);
    EXPECT_EQ(queueOnDisk(), std::vector<QueueEntry>{before[1]});
    EXPECT_FALSE(fs::exists(que() / "65A1B2C30.ldf"));
    restarts.clear();
  }
}

// The queue file is removed, or something else put in its place, while the page prints: the
// page the printer took whole is logged all the same, and the server says the queue could
// not take the job's end.
TEST_F(JobLoopTest, APagePrintedWholeIsLoggedWhateverTheQueueFileBecame) {
  struct Case {
    const char* what;
    std::function<void()> putInPlace;  // after the queue file is removed
  };
  std::optional<platform::UniqueFd> socket;
  const Case cases[] = {
      {"removed", [] {}},
      {"a folder", [&] { fs::create_directory(queueFile()); }},
      {"a socket", [&] { socket.emplace(test_support::BindSocket(queueFile())); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UseFreshPlugin();
    test_driver::CallLog jobCalls;
    fs::remove_all(que());
    fs::remove(joblog::JobLogPath(data.str()));
    writeQueue({job("65A1B2C30")});
    std::vector<std::string> reported;
    options.tellCaller = [&](const std::string& message) { reported.push_back(message); };
    script.onLine = [&](int row) {
      if (row != kPageHeight - 1) return;
      fs::remove(queueFile());
      c.putInPlace();
    };

    EXPECT_EQ(run(), ServerOutcome::kQueueNotWritten);
    socket.reset();
    EXPECT_EQ(loggedRuns(), std::vector<std::string>{"65A1B2C30 OK"});
    EXPECT_EQ(jobCalls.calls("SendPrinterLine").size(), static_cast<std::size_t>(kPageHeight));
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NE(reported[0].find("printsrv cannot write the queue of Test JV-A: "), std::string::npos) << reported[0];
  }
}

TEST_F(JobLoopTest, AJobThatCannotBePreparedFailsAtTheHead) {
  struct Case {
    const char* name;
    std::string printer;
    bool calibration;
    bool layout;
    std::string text;
  };
  const Case cases[] = {
      {"no plug-in names the printer", "Test JV-Z", true, true, "Printer not found"},
      {"calibration", kPrinter, false, true, "Calibration not found!"},
      {"layout", kPrinter, true, false, "Layout file not found!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restarts.clear();
    writeQueue({job("65A1B2C30"), job("65A1B2C40")});
    openCalibration = c.calibration;
    script.failLoad = !c.layout;
    fs::rename(queueFile(), que() / (c.printer + ".que"));

    EXPECT_EQ(PrintServerMain(c.printer, options), ServerOutcome::kFailed);
    fs::rename(que() / (c.printer + ".que"), queueFile());
    const std::vector<QueueEntry> queue = queueOnDisk();
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue[0].status, kQueueError);
    EXPECT_EQ(queue[0].statusText, c.text);
    EXPECT_TRUE(test_support::IsQueueTableText(
        queue[0].statusText, {kPrintServerQueueTexts, composer::kComposerQueueTexts, kJobCalibrationQueueTexts}));
    EXPECT_TRUE(fs::exists(que() / "65A1B2C30.ldf"));
    EXPECT_TRUE(jobLog().empty());
    // The next server stops at the failed record.
    EXPECT_EQ(restarts, std::vector<std::string>{c.printer});
    EXPECT_TRUE(calls.calls("StartPrinterPage").empty());
  }
  EXPECT_TRUE(script.keptImages);
}

// A layout file the server's composer cannot open fails the job with the composer's
// reason, the file named inside the data folder, as the server's own texts name it: at
// the head, where it fits, and so in the reason the job keeps.
TEST_F(JobLoopTest, ALayoutThatCannotBeOpenedIsNamedInsideTheDataFolder) {
  options.newComposer = [] { return NewLayoutComposer(); };
  writeQueue({job("65A1B2C30")});
  fs::remove(que() / "65A1B2C30.ldf");
  fs::create_directory(que() / "65A1B2C30.ldf");

  EXPECT_EQ(run(), ServerOutcome::kFailed);
  const std::vector<QueueEntry> queue = queueOnDisk();
  ASSERT_EQ(queue.size(), 1u);
  EXPECT_EQ(queue[0].status, kQueueError);
  const std::string text = "Cannot open the layout file Que/65A1B2C30.ldf: not a regular file";
  EXPECT_EQ(queue[0].statusText, text);
  EXPECT_EQ(queuefiles::FullStatusText(data.str(), "65A1B2C30", queue[0].statusText, {&kServerStatusTextPatterns, 1}),
            text);
}

// A queue the server cannot rewrite (here one past the size it reads) keeps the job at its
// head as printable: a next server would only fail or print it again, for ever. Found so
// as the job starts, the job is not printed, since its run could not be told from another;
// found during the page, the job keeps its images, which a job still queued needs again.
TEST_F(JobLoopTest, AJobWhoseEndTheQueueCannotTakeIsNotStartedAgain) {
  for (const bool duringThePage : {false, true}) {
    SCOPED_TRACE(duringThePage ? "during the page" : "as the job starts");
    UseFreshPlugin();
    restarts.clear();
    script = {};
    fs::remove_all(que());
    writeQueue({job("65A1B2C30"), job("65A1B2C40")});
    auto outgrow = [&] { fs::resize_file(queueFile(), queuefiles::kMaxQueueBytes + QueueEntry::kSize); };
    if (duringThePage) {
      script.onLine = [&](int row) {
        if (row == 10) outgrow();
      };
    } else {
      outgrow();
    }

    EXPECT_EQ(run(), ServerOutcome::kQueueNotWritten);
    EXPECT_TRUE(restarts.empty());
    auto head = queuefiles::ReadFileUnlocked(queueFile().string(), QueueEntry::kSize);
    ASSERT_TRUE(head && head->size() == QueueEntry::kSize);
    EXPECT_EQ(QueueEntry::decode(std::span<const std::uint8_t, QueueEntry::kSize>(*head)).jobName, "65A1B2C30");
    EXPECT_EQ(script.rows.size(), duringThePage ? static_cast<std::size_t>(kPageHeight) : 0u);
    EXPECT_EQ(script.keptImages, duringThePage);
  }
}

// A line the composer cannot give (its worker did not start) never reaches the driver.
TEST_F(JobLoopTest, ALineThatCannotBeComposedEndsThePageAndFailsTheJob) {
  QueueEntry entry = job("65A1B2C30");
  entry.flags = kJobFlagPreview;
  writeQueue({entry});
  script.noPreviewLineAt = 20;
  script.noJobLineAt = 10;

  EXPECT_EQ(run(), ServerOutcome::kFailed);
  EXPECT_TRUE(calls.calls("SetPreviewMemoryHandle").empty());
  EXPECT_EQ(calls.calls("SendPrinterLine").size(), 10u);
  EXPECT_EQ(calls.calls("AbortPrinterJob").size(), 1u);
  EXPECT_EQ(calls.names().back(), "EndPrinterPage");
  // Kept at the head, failed, to be printed again once resumed.
  const std::vector<QueueEntry> queue = queueOnDisk();
  ASSERT_EQ(queue.size(), 1u);
  EXPECT_EQ(queue[0].status, kQueueError);
  EXPECT_EQ(queue[0].statusText, "The layout could not be composed");
  EXPECT_TRUE(jobLog().empty());
  EXPECT_TRUE(script.keptImages);
  EXPECT_EQ(restarts.size(), 1u);
}

// A damaged picture row stops the page the same way, and the record names the picture.
TEST_F(JobLoopTest, ALineOfADamagedPictureNamesThePicture) {
  writeQueue({job("65A1B2C30")});
  script.noJobLineAt = 3;
  script.lineFailure = "roses.tif: picture row 3 is damaged";

  EXPECT_EQ(run(), ServerOutcome::kFailed);
  EXPECT_EQ(calls.calls("SendPrinterLine").size(), 3u);
  const std::vector<QueueEntry> queue = queueOnDisk();
  ASSERT_EQ(queue.size(), 1u);
  EXPECT_EQ(queue[0].status, kQueueError);
  EXPECT_EQ(queue[0].statusText, "roses.tif: picture row 3 is damaged");
  EXPECT_TRUE(jobLog().empty());
}

// A reason longer than the record holds shows there shortened, its fault first, and whole
// beside the job; a later stop whose reason fits leaves nothing of the earlier one.
TEST_F(JobLoopTest, AReasonTooLongForTheRecordIsKeptWholeBesideTheJob) {
  const std::string design = "Flowers_of_the_summer_garden_collection1";
  const std::string unreadable =
      design + ".psd cannot be read: " + design + ".colorways line 6: the design has no channel \"Spot Red\"";
  struct Case {
    const char* what;
    std::string loadFailure;  // empty: the layout loads
    std::string lineFailure;  // of row 3, when the layout loads
    std::string shown;
    bool kept;
  };
  const Case cases[] = {
      {"a design that does not load", unreadable, "",
       "The design has no channel \"Spot Red\" - Flower...1.psd cannot be read...", true},
      {"then a damaged row, whose reason fits", "", design + ".psd: picture row 3 is damaged",
       design + ".psd: picture row 3 is damaged", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeQueue({job("65A1B2C30")});
    script = {};
    script.failLoad = !c.loadFailure.empty();
    script.loadFailure = c.loadFailure;
    script.noJobLineAt = 3;
    script.lineFailure = c.lineFailure;

    EXPECT_EQ(run(), ServerOutcome::kFailed);
    const std::vector<QueueEntry> queue = queueOnDisk();
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0].status, kQueueError);
    EXPECT_EQ(queue[0].statusText, c.shown);
    EXPECT_EQ(test_support::FileContents(que() / "65A1B2C30.reason"), c.kept ? c.loadFailure : "");
  }
}

// A request of the workstation ends the job as it asks, never "OK": seen at a write-back
// while the lines go out, the page is aborted; written while the page ends, it reaches the
// server only through the plug-in's callback (the plug-in may cancel what the printer has
// not taken yet). A deleted job is logged "Aborted" with the lines handed over; a
// suspended one waits at the head to be printed again from its first line.
// How a job ends follows from what the printer took of its page and what the operator
// asked: a page cut short ends as the request asks (a Delete "Aborted", a Suspend
// suspended, to be printed again from its start), a page the printer took whole is "OK"
// whatever request came too late to stop it. The request is met while lines are sent, at
// the write-back after the last line, or through the plug-in's callback as the page ends;
// the plug-in cancels what the printer has not taken (TESSARO_TEST_DRIVER_END_CANCELS),
// or the printer had taken it all. A Resume written while the server suspends the job
// leaves it waiting at the head, to be printed again from its start, not suspended.
TEST_F(JobLoopTest, RequestsEndTheJobAsThePrinterTookThePageAndTheOperatorAsked) {
  enum class When { kWhileSending, kAtTheLastLine, kAsThePageEnds };
  constexpr const char* kWhenNames[] = {"while the lines go out", "at the last line", "as the page ends"};
  enum class End { kOk, kAborted, kSuspended, kResumed, kWaitsAgain };
  struct Case {
    Request request;
    When when;
    bool pluginCancels;
    End end;
    // A second request of the operator, written as the page ends after the plug-in met
    // the first, while the server acts on it.
    std::optional<Request> lateRequest;
  };
  const Case cases[] = {
      {Request::kMoveDown, When::kWhileSending, false, End::kWaitsAgain},
      {Request::kMoveDown, When::kAtTheLastLine, false, End::kOk},
      {Request::kSuspend, When::kAsThePageEnds, true, End::kAborted, Request::kDelete},
      {Request::kSuspend, When::kAsThePageEnds, false, End::kOk, Request::kDelete},
      {Request::kSuspend, When::kAsThePageEnds, true, End::kResumed, Request::kResume},
      {Request::kSuspend, When::kAsThePageEnds, false, End::kOk, Request::kResume},
      {Request::kDelete, When::kWhileSending, false, End::kAborted},
      {Request::kSuspend, When::kWhileSending, false, End::kSuspended},
      {Request::kDelete, When::kAtTheLastLine, true, End::kAborted},
      {Request::kSuspend, When::kAtTheLastLine, true, End::kSuspended},
      {Request::kDelete, When::kAtTheLastLine, false, End::kOk},
      {Request::kSuspend, When::kAtTheLastLine, false, End::kOk},
      {Request::kDelete, When::kAsThePageEnds, true, End::kAborted},
      {Request::kSuspend, When::kAsThePageEnds, true, End::kSuspended},
      {Request::kDelete, When::kAsThePageEnds, false, End::kOk},
      {Request::kSuspend, When::kAsThePageEnds, false, End::kOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(RequestName(c.request)) + " " + kWhenNames[static_cast<int>(c.when)] +
                 (c.pluginCancels ? ", the plug-in cancels" : ", the printer took it all") +
                 (c.lateRequest ? ", then " + std::string(RequestName(*c.lateRequest)) : std::string()));
    UseFreshPlugin();
    test_driver::CallLog jobCalls;
    fs::remove_all(que());
    writeQueue({job("65A1B2C30"), job("65A1B2C40")});
    script = {};
    std::optional<ScopedEnv> endRequest, lateRequest, cancels;
    if (c.pluginCancels) cancels.emplace("TESSARO_TEST_DRIVER_END_CANCELS", "1");
    if (c.lateRequest)
      lateRequest.emplace("TESSARO_TEST_DRIVER_LATE_REQUEST", StatusByte(*c.lateRequest) + ":" + queueFile().string());
    if (c.when == When::kAsThePageEnds) {
      endRequest.emplace("TESSARO_TEST_DRIVER_END_REQUEST", StatusByte(c.request) + ":" + queueFile().string());
    } else {
      const int at = c.when == When::kWhileSending ? 10 : kPageHeight - 1;
      script.onLine = [&, at](int row) {
        if (row == at) request(c.request);
      };
    }

    const ServerOutcome outcome = run();
    const int linesSent = static_cast<int>(jobCalls.calls("SendPrinterLine").size());
    if (c.when == When::kWhileSending) {
      EXPECT_GT(linesSent, 10);
      EXPECT_LT(linesSent, kPageHeight);
    } else {
      EXPECT_EQ(linesSent, kPageHeight);
    }
    if (c.when == When::kAsThePageEnds) {
      const std::vector<Call> answers = jobCalls.calls("UpdateQFunc");
      ASSERT_EQ(answers.size(), 1u);
      EXPECT_EQ(answers[0].args, std::vector<std::string>{StatusByte(c.request)});
    }
    const std::vector<QueueEntry> queue = queueOnDisk();
    // A log without the job's one record is a failure the expectations report; the other
    // checks of the case still run.
    const std::vector<JobLogRecord> log = jobLog();
    switch (c.end) {
      case End::kOk:
      case End::kAborted:
        EXPECT_EQ(outcome, c.end == End::kOk ? ServerOutcome::kCompleted : ServerOutcome::kDeleted);
        EXPECT_EQ(loggedRuns(), std::vector<std::string>{c.end == End::kOk ? "65A1B2C30 OK" : "65A1B2C30 Aborted"});
        if (!log.empty()) {
          EXPECT_NEAR(log[0].height, linesSent * 25.4 / kResolution, 1e-3);
        }
        ASSERT_EQ(queue.size(), 1u);
        EXPECT_EQ(queue[0].jobName, "65A1B2C40");
        EXPECT_TRUE(fs::exists(que() / "Done" / "65A1B2C30.ldf"));
        EXPECT_FALSE(script.keptImages);
        break;
      case End::kSuspended:
      case End::kResumed:
        EXPECT_EQ(outcome, ServerOutcome::kSuspended);
        EXPECT_TRUE(jobLog().empty());
        ASSERT_EQ(queue.size(), 2u);
        EXPECT_EQ(queue[0].jobName, "65A1B2C30");
        if (c.end == End::kResumed) {
          expectToPrintAgain(queue[0], kQueueQueued, "");
        } else {
          expectToPrintAgain(queue[0], kQueueSuspended, "Suspended");
        }
        EXPECT_TRUE(script.keptImages);
        break;
      case End::kWaitsAgain: {
        // What went out is logged, and the job waits below the other one to print whole,
        // as the run kept beside it says for a server that ends before its record waits.
        EXPECT_EQ(outcome, ServerOutcome::kDeleted);
        EXPECT_EQ(loggedRuns(), std::vector<std::string>{"65A1B2C30 Aborted"});
        ASSERT_EQ(queue.size(), 2u);
        EXPECT_EQ(queue[0].jobName, "65A1B2C40");
        EXPECT_EQ(queue[1].jobName, "65A1B2C30");
        expectToPrintAgain(queue[1], kQueueQueued, "");
        EXPECT_TRUE(script.keptImages);
        const std::optional<runrecord::EndedRun> kept = *runrecord::FindEnded(data.str(), "65A1B2C30");
        EXPECT_TRUE(kept) << "no ended run beside the job";
        if (kept && !log.empty()) {
          EXPECT_EQ(kept->record.startTime, log[0].startTime);
          EXPECT_EQ(kept->after, runrecord::AfterRun::kWaitsAgain);
        }
        break;
      }
    }
  }
}

// A plug-in that gives up on a stopped printer (a line refused, or the page's end failed)
// after the operator asked: the write-back that would show the plug-in's reason meets the
// request, and the job ends as it asks, never as a failure.
TEST_F(JobLoopTest, APlugInThatGivesUpAfterARequestEndsTheJobAsTheRequestAsks) {
  struct Case {
    Request request;
    bool atTheLine;  // the line refused, else the page's end failed
    ServerOutcome outcome;
  };
  const Case cases[] = {
      {Request::kSuspend, true, ServerOutcome::kSuspended},
      {Request::kSuspend, false, ServerOutcome::kSuspended},
      {Request::kDelete, true, ServerOutcome::kDeleted},
      {Request::kDelete, false, ServerOutcome::kDeleted},
  };
  options.clock = [this] { return now; };  // no write-back every 3 s meets the request first
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(RequestName(c.request)) + (c.atTheLine ? " before a refused line" : " before a failed end"));
    UseFreshPlugin();
    fs::remove_all(que());
    writeQueue({job("65A1B2C30"), job("65A1B2C40")});
    script = {};
    std::optional<ScopedEnv> failAtLine, failAtEnd, endRequest;
    if (c.atTheLine) {
      failAtLine.emplace("TESSARO_TEST_DRIVER_FAIL_AT_LINE", "5");
      script.onLine = [&](int row) {
        if (row == 3) request(c.request);
      };
    } else {
      failAtEnd.emplace("TESSARO_TEST_DRIVER_FAIL_AT_END", "Printer stopped");
      // The request comes after the last line's write-back, while the plug-in waits.
      endRequest.emplace("TESSARO_TEST_DRIVER_END_REQUEST", StatusByte(c.request) + ":" + queueFile().string());
    }

    EXPECT_EQ(run(), c.outcome);
    const std::vector<QueueEntry> queue = queueOnDisk();
    if (c.request == Request::kSuspend) {
      EXPECT_TRUE(jobLog().empty());
      ASSERT_EQ(queue.size(), 2u);
      EXPECT_EQ(queue[0].jobName, "65A1B2C30");
      EXPECT_EQ(queue[0].status, kQueueSuspended);
      EXPECT_EQ(queue[0].statusText, "Suspended");
      EXPECT_FALSE(fs::exists(que() / "Done" / "65A1B2C30.ldf"));
    } else {
      EXPECT_EQ(loggedRuns(), std::vector<std::string>{"65A1B2C30 Aborted"});
      ASSERT_EQ(queue.size(), 1u);
      EXPECT_TRUE(fs::exists(que() / "Done" / "65A1B2C30.ldf"));
      // The operator's Delete is no failure: no reason goes with the job.
      EXPECT_FALSE(fs::exists(que() / "Done" / "65A1B2C30.reason"));
    }
  }
}

// The head shows the page begun as soon as its first line is out, and every line once the
// last is, before the page's end waits for the printer, however short the page: a Delete
// a killed server leaves is then finished as "Aborted" with those lines.
TEST_F(JobLoopTest, TheHeadShowsTheFirstAndTheLastLineHandedOver) {
  options.clock = [this] { return now; };  // the page takes no time: no write-back every 3 s
  writeQueue({job("65A1B2C30")});
  std::optional<std::uint32_t> afterTheFirstLine;
  script.onLine = [&](int row) {
    if (row == 1) afterTheFirstLine = queueOnDisk().front().currentLine;
    // The suspend file holds the server at its next write-back, where the head is looked at.
    if (row == kPageHeight - 1) data.writeFile("VXsuspend", "");
  };
  std::optional<std::uint32_t> beforeThePageEnds;
  bool pageEndedBefore = false;
  onSleep = [&](std::chrono::milliseconds) {
    if (!fs::exists(data.path() / "VXsuspend")) return;
    beforeThePageEnds = queueOnDisk().front().currentLine;
    pageEndedBefore = !calls.calls("EndPrinterPage").empty();
    fs::remove(data.path() / "VXsuspend");
  };

  EXPECT_EQ(run(), ServerOutcome::kCompleted);
  EXPECT_EQ(afterTheFirstLine, 1u);
  EXPECT_EQ(beforeThePageEnds, static_cast<std::uint32_t>(kPageHeight));
  EXPECT_FALSE(pageEndedBefore);
  EXPECT_EQ(loggedRuns(), std::vector<std::string>{"65A1B2C30 OK"});
}

// A head written in part (a file-size limit, a file system that allocates on write: the
// write stops after some bytes) prints nothing twice and logs nothing twice. A run whose
// start the head cannot take is not printed, and the chain stops with the reason where
// the head takes it; a page whose end the queue cannot take is logged once and dropped by
// the next server without printing it again. Then each job prints once, whole. The page
// starts in a later second than its run, so the run is named anew as the page starts,
// beside the job too, where an end written over it in part must still name this run.
TEST_F(JobLoopTest, AHeadWrittenInPartPrintsNothingTwice) {
  std::int64_t seconds = 1705000000;
  options.wallClock = [&] { return ++seconds; };
  struct Case {
    const char* name;
    std::uint64_t limit;          // where a write stops
    std::optional<int> fromRow;   // none: from the job's start
  };
  const Case cases[] = {
      {"within the status text", 150, std::nullopt},
      {"after the status, before the start time", 190, std::nullopt},
      {"after the start time", 1024, std::nullopt},
      {"during the page, within the status text", 150, 10},
      {"during the page, after the start time", 1024, 10},
  };
  std::vector<int> twoPages(2 * kPageHeight);
  for (int row = 0; row < 2 * kPageHeight; ++row) twoPages[row] = row % kPageHeight;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseFreshPlugin();
    fs::remove_all(que());
    writeQueue({job("65A1B2C30"), job("65A1B2C40")});
    script = {};
    restarts.clear();
    std::optional<test_support::FullDisk> full;
    script.onLine = [&](int row) {
      if (c.fromRow && row == *c.fromRow) full.emplace(c.limit);
    };
    if (!c.fromRow) full.emplace(c.limit);
    const ServerOutcome outcome = run();
    full.reset();
    script.onLine = nullptr;

    EXPECT_EQ(outcome, ServerOutcome::kQueueNotWritten);
    EXPECT_TRUE(restarts.empty());
    const QueueEntry head = queueOnDisk().front();
    if (!c.fromRow) {
      EXPECT_TRUE(script.rows.empty());
      EXPECT_TRUE(jobLog().empty());
    }
    if (c.limit >= 1024) {
      EXPECT_EQ(head.status, kQueueError);
      const std::string reason = c.fromRow ? "The job ended but could not leave the queue"
                                           : "The job is not printed: the queue cannot be written";
      EXPECT_NE(head.statusText.find(reason), std::string::npos) << head.statusText;
    }
    // The operator resumes a failed head; servers run until the queue is empty.
    if (head.status == kQueueError) {
      std::vector<QueueEntry> queue = queueOnDisk();
      queue[0].status = kQueueQueued;
      queue[0].statusText.clear();
      writeQueue(queue);
    }
    for (int server = 0; server < 3 && !queueOnDisk().empty(); ++server) {
      UseFreshPlugin();
      run();
    }
    EXPECT_TRUE(queueOnDisk().empty());
    EXPECT_EQ(loggedRuns(), (std::vector<std::string>{"65A1B2C30 OK", "65A1B2C40 OK"}));
    EXPECT_EQ(script.rows, twoPages);
  }
}

// The workstation moved the printing job down the queue: the page stops as for a delete
// request, and the queue stays as the workstation left it, the job's files with it.
TEST_F(JobLoopTest, AJobNoLongerAtTheHeadStopsPrinting) {
  writeQueue({job("65A1B2C30"), job("65A1B2C40")});
  script.onLine = [&](int row) {
    if (row == 10) request(Request::kMoveDown);
  };

  EXPECT_EQ(run(), ServerOutcome::kDeleted);
  const std::size_t linesSent = calls.calls("SendPrinterLine").size();
  EXPECT_GT(linesSent, 10u);
  EXPECT_LT(linesSent, static_cast<std::size_t>(kPageHeight));
  EXPECT_EQ(calls.calls("AbortPrinterJob").size(), 1u);
  EXPECT_EQ(calls.names().back(), "EndPrinterPage");
  const std::vector<QueueEntry> queue = queueOnDisk();
  ASSERT_EQ(queue.size(), 2u);
  EXPECT_EQ(queue[0].jobName, "65A1B2C40");
  EXPECT_EQ(queue[1].jobName, "65A1B2C30");
  EXPECT_EQ(queue[1].status, kQueueQueued);
  EXPECT_EQ(queue[1].startTime, 0);
  EXPECT_TRUE(fs::exists(que() / "65A1B2C30.ldf"));
  EXPECT_TRUE(fs::exists(que() / "65A1B2C30.cfg"));
  // The lines it sent are accounted for; its images are needed for the next print.
  const std::vector<JobLogRecord> log = jobLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].result, "Aborted");
  EXPECT_NEAR(log[0].height, linesSent * 25.4 / kResolution, 1e-3);
  EXPECT_TRUE(script.keptImages);
  EXPECT_EQ(restarts.size(), 1u);
}

// The workstation removes the printing job and its files (moved down the queue and
// deleted twice there, where its page looks not begun) while the server still holds its
// cut page: the server logs what went out "Aborted", once, and leaves nothing of the job
// in Que, where no record names it any more: no run record written after the files went.
TEST_F(JobLoopTest, AJobRemovedWhileItsServerHoldsThePageLeavesNothingInQue) {
  writeQueue({job("65A1B2C30"), job("65A1B2C40")});
  script.onLine = [&](int row) {
    if (row != 10) return;
    writeQueue({queueOnDisk()[1]});
    for (std::string_view extension : queuefiles::kJobFileExtensions)
      fs::remove(que() / ("65A1B2C30." + std::string(extension)));
  };

  EXPECT_EQ(run(), ServerOutcome::kDeleted);
  EXPECT_EQ(loggedRuns(), std::vector<std::string>{"65A1B2C30 Aborted"});
  const std::vector<QueueEntry> queue = queueOnDisk();
  ASSERT_EQ(queue.size(), 1u);
  EXPECT_EQ(queue[0].jobName, "65A1B2C40");
  for (const fs::directory_entry& file : fs::directory_iterator(que()))
    EXPECT_NE(file.path().stem(), "65A1B2C30") << file.path();
}

// The same removal while the job log cannot take the run (the data folder full, or a
// folder in the log's place): the run record the server keeps beside the removed job is
// the only record of what went out, and stays, though no queue record names the job.
TEST_F(JobLoopTest, AJobRemovedWhileItsServerHoldsThePageKeepsTheRunTheLogCouldNotTake) {
  for (const bool logFolder : {false, true}) {
    SCOPED_TRACE(logFolder ? "a folder in the job log's place" : "the data folder full");
    UseFreshPlugin();
    fs::remove_all(que());
    script = {};
    writeQueue({job("65A1B2C30"), job("65A1B2C40")});
    fs::create_directories(que() / "Done");
    JobLogRecord earlier;
    earlier.jobName = "65A1B2C10";
    earlier.result = "OK";
    if (logFolder) {
      fs::create_directories(joblog::JobLogPath(data.str()));
    } else {
      // More than the room any file has while the page ends.
      for (int i = 0; i < 13; ++i)
        ASSERT_TRUE(joblog::AppendJobLogRecord(joblog::JobLogPath(data.str()), earlier).ok());
    }
    std::optional<test_support::FullDisk> full;
    script.onLine = [&](int row) {
      if (row != 10) return;
      writeQueue({queueOnDisk()[1]});
      for (std::string_view extension : queuefiles::kJobFileExtensions)
        fs::remove(que() / ("65A1B2C30." + std::string(extension)));
      if (!logFolder) full.emplace(2 * QueueEntry::kSize);
    };

    EXPECT_EQ(run(), ServerOutcome::kDeleted);
    full.reset();
    const std::vector<QueueEntry> queue = queueOnDisk();
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0].jobName, "65A1B2C40");
    if (!logFolder) {
      EXPECT_EQ(jobLog().size(), 13u);
    }
    const std::optional<runrecord::EndedRun> kept = *runrecord::FindEnded(data.str(), "65A1B2C30");
    ASSERT_TRUE(kept) << "the run record of a job removed while its server held the page was deleted, though the "
                         "job log could not take its run";
    EXPECT_EQ(kept->record.result, "Aborted");
    EXPECT_NE(kept->record.startTime, 0);
    for (const char* file : {"65A1B2C30.ldf", "65A1B2C30.cfg", "65A1B2C30.reason"})
      EXPECT_FALSE(fs::exists(que() / file)) << file;
  }
}

// A named pipe in the place of the job's run record, before the job starts or while it
// waits for the printer, is never waited on: it is replaced by the run's record, and the
// job prints and is logged once.
TEST_F(JobLoopTest, ARunRecordThatIsANamedPipeIsReplacedAndTheJobPrints) {
  ScopedEnv notReady("TESSARO_TEST_DRIVER_NOT_READY", "1");
  const fs::path runFile = que() / "65A1B2C30.run";
  for (const bool whileWaiting : {false, true}) {
    SCOPED_TRACE(whileWaiting ? "while the job waits for the printer" : "before the job starts");
    UseFreshPlugin();
    fs::remove_all(que());
    fs::remove(joblog::JobLogPath(data.str()));
    writeQueue({job("65A1B2C30")});
    std::optional<test_support::FifoGuard> guard;
    auto putPipe = [&] {
      fs::remove(runFile);
      guard.emplace(test_support::MakeFifo(runFile), test_support::FifoWaiter::kWriter);
    };
    if (whileWaiting) {
      onSleep = [&](std::chrono::milliseconds) { putPipe(); };
    } else {
      putPipe();
    }

    EXPECT_EQ(run(), ServerOutcome::kCompleted);
    ASSERT_TRUE(guard);
    EXPECT_FALSE(guard->stopAndTellIfReleased()) << "the server waited on the pipe";
    EXPECT_EQ(loggedRuns(), std::vector<std::string>{"65A1B2C30 OK"});
    EXPECT_TRUE(queueOnDisk().empty());
    EXPECT_FALSE(fs::exists(fs::symlink_status(runFile)));
    onSleep = nullptr;
  }
}

// A server that ends between logging its job and dropping the job's record leaves the
// queue as it last wrote it, the job's files in Que and the job in the log. The next
// server finishes the job without printing or logging it again, and the chain goes on.
TEST_F(JobLoopTest, AJobLoggedBeforeItsRecordWasDroppedIsNotPrintedAgain) {
  writeQueue({job("65A1B2C30"), job("65A1B2C40")});
  std::string queueAtTheLastLine;
  script.onLine = [&](int row) {
    if (row == kPageHeight - 1) queueAtTheLastLine = test_support::FileContents(queueFile());
  };
  ASSERT_EQ(run(), ServerOutcome::kCompleted);
  ASSERT_EQ(jobLog().size(), 1u);

  // The state the ended server leaves: its last write-back, its files not yet moved.
  data.writeFile("Que/" + std::string(kPrinter) + ".que", queueAtTheLastLine);
  for (const char* file : {"65A1B2C30.ldf", "65A1B2C30.cfg"}) fs::rename(que() / "Done" / file, que() / file);
  const QueueEntry head = queueOnDisk().at(0);
  ASSERT_EQ(head.jobName, "65A1B2C30");
  ASSERT_EQ(head.status, kQueuePrinting);
  ASSERT_EQ(head.startTime, jobLog()[0].startTime);  // the run the log names
  const std::size_t driverCalls = calls.calls().size();
  restarts.clear();

  EXPECT_EQ(run(), ServerOutcome::kCompletedBefore);
  EXPECT_EQ(calls.calls().size(), driverCalls);  // no driver bound, no line sent
  const std::vector<JobLogRecord> log = jobLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].result, "OK");
  const std::vector<QueueEntry> queue = queueOnDisk();
  ASSERT_EQ(queue.size(), 1u);
  EXPECT_EQ(queue[0].jobName, "65A1B2C40");
  EXPECT_EQ(queue[0].status, kQueueQueued);
  EXPECT_TRUE(fs::exists(que() / "Done" / "65A1B2C30.ldf"));
  EXPECT_TRUE(fs::exists(que() / "Done" / "65A1B2C30.cfg"));
  EXPECT_FALSE(fs::exists(que() / "65A1B2C30.ldf"));
  EXPECT_FALSE(fs::exists(que() / "65A1B2C30.cfg"));
  EXPECT_EQ(restarts, std::vector<std::string>{kPrinter});
}

// Only the head record's own run counts: the log's record of another run of the same job
// name never stops a job from printing.
TEST_F(JobLoopTest, AHeadWhoseRunIsNotInTheJobLogIsPrinted) {
  constexpr std::int32_t kLoggedStart = 1705000000;
  struct Case {
    const char* name;
    std::uint8_t status;
    std::int32_t startTime;
  };
  const Case cases[] = {
      {"a new job under the name of a logged one", kQueueQueued, 0},
      {"a server ended while printing, before it logged the job", kQueuePrinting, kLoggedStart + 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseFreshPlugin();
    test_driver::CallLog jobCalls;
    fs::remove_all(que());
    QueueEntry entry = job("65A1B2C30");
    entry.status = c.status;
    entry.startTime = c.startTime;
    writeQueue({entry});
    JobLogRecord earlier;
    earlier.jobName = "65A1B2C30";
    earlier.result = "OK";
    earlier.startTime = kLoggedStart;
    fs::create_directories(que() / "Done");
    ASSERT_TRUE(joblog::AppendJobLogRecord(joblog::JobLogPath(data.str()), earlier).ok());

    EXPECT_EQ(run(), ServerOutcome::kCompleted);
    EXPECT_EQ(jobCalls.calls("SendPrinterLine").size(), static_cast<std::size_t>(kPageHeight));
    const std::vector<JobLogRecord> log = jobLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].jobName, "65A1B2C30");
    EXPECT_GT(log[1].startTime, kLoggedStart + 100);
    EXPECT_TRUE(queueOnDisk().empty());
  }
}

// A server that ended (killed, the machine restarted) while its job waited for the
// printer or made its preview left the head showing so, with no server behind it. The
// next server prints the job from its first line, once, and the chain goes on.
TEST_F(JobLoopTest, AJobWhoseServerEndedBeforeItsPagePrintsFromItsFirstLineOnce) {
  struct Case {
    const char* name;
    std::uint8_t status;
    const char* text;
  };
  const Case cases[] = {
      {"waiting for the printer", kQueuePrinterNotReady, "Waiting for a program to read the port"},
      {"creating its preview", kQueueCreatingPreview, "Creating preview ..."},
  };
  std::vector<int> wholePage(kPageHeight);
  std::iota(wholePage.begin(), wholePage.end(), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseFreshPlugin();
    test_driver::CallLog jobCalls;
    fs::remove_all(que());
    script = {};
    restarts.clear();
    QueueEntry left = job("65A1B2C30", c.status);
    left.statusText = c.text;
    left.startTime = 1705000000;
    left.totalLines = 100;  // the load's percent
    left.currentLine = 40;
    left.rasterWidth = kPageWidth;
    left.rasterHeight = kPageHeight;
    writeQueue({left, job("65A1B2C40")});

    EXPECT_EQ(run(), ServerOutcome::kCompleted);
    EXPECT_EQ(script.rows, wholePage);
    EXPECT_EQ(restarts, std::vector<std::string>{kPrinter});
    EXPECT_EQ(run(), ServerOutcome::kCompleted);
    EXPECT_EQ(loggedRuns(), (std::vector<std::string>{"65A1B2C30 OK", "65A1B2C40 OK"}));
    EXPECT_EQ(jobCalls.calls("StartPrinterPage").size(), 2u);
    EXPECT_TRUE(queueOnDisk().empty());
    fs::remove(joblog::JobLogPath(data.str()));
  }
}

// A head left being deleted: the workstation's Delete reached the queue but not the
// server (it was killed first). The next server finishes it as that one would have: a
// job whose page had begun is logged "Aborted" once, with the lines and the ink of the
// last write-back, and its files go to Que/Done; one whose page had not begun leaves
// with its files and no log record. The chain goes on, and the job behind prints.
TEST_F(JobLoopTest, ADeleteAServerLeftIsFinishedByTheNextOne) {
  constexpr std::int32_t kStart = 1705000000;
  struct Case {
    const char* name;
    std::uint32_t totalLines, currentLine;
    bool loggedBefore;  // the ended server logged the run but did not drop the record
    ServerOutcome outcome;
    std::optional<int> linesLogged;  // none: the job is not logged
    bool settingsGone = false;       // the job's settings file is missing
  };
  const Case cases[] = {
      {"waiting for the printer, the load's percent in its lines", 100, 40, false, ServerOutcome::kDeleted,
       std::nullopt},
      {"its page begun, no line written back yet", kPageHeight, 0, false, ServerOutcome::kDeleted, std::nullopt},
      {"inside its page", kPageHeight, 30, false, ServerOutcome::kDeleted, 30},
      {"its run logged before its record was dropped", kPageHeight, 30, true, ServerOutcome::kCompletedBefore, 30},
      {"not begun, its settings file gone", 100, 40, false, ServerOutcome::kDeleted, std::nullopt, true},
      {"inside its page, its settings file gone", kPageHeight, 30, false, ServerOutcome::kDeleted, 30, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseFreshPlugin();
    test_driver::CallLog jobCalls;
    fs::remove_all(que());
    restarts.clear();
    QueueEntry left = job("65A1B2C30", kQueueDeleteRequested);
    left.statusText = "Deleting...";
    left.startTime = kStart;
    left.totalLines = c.totalLines;
    left.currentLine = c.currentLine;
    left.rasterWidth = kPageWidth;
    left.rasterHeight = kPageHeight;
    left.statistics.levelCount = 1;
    left.statistics.dropSizes[1] = 10;
    left.statistics.dotCounts[0][1] = 1000000;  // 0.01 ml
    writeQueue({left, job("65A1B2C40")});
    data.writeFile("Que/65A1B2C30.reason", "the whole reason of an earlier stop");
    if (c.settingsGone) fs::remove(que() / "65A1B2C30.cfg");
    if (c.loggedBefore) {
      fs::create_directories(que() / "Done");
      JobLogRecord logged;
      logged.jobName = "65A1B2C30";
      logged.result = "Aborted";
      logged.startTime = kStart;
      ASSERT_TRUE(joblog::AppendJobLogRecord(joblog::JobLogPath(data.str()), logged).ok());
    }

    EXPECT_EQ(run(), c.outcome);
    EXPECT_TRUE(jobCalls.calls().empty());  // nothing printed
    EXPECT_EQ(restarts, std::vector<std::string>{kPrinter});
    const std::vector<QueueEntry> queue = queueOnDisk();
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0].jobName, "65A1B2C40");
    for (const char* file : {"65A1B2C30.ldf", "65A1B2C30.cfg", "65A1B2C30.reason"}) {
      EXPECT_FALSE(fs::exists(que() / file)) << file;
      const bool moved = c.linesLogged.has_value() && !(c.settingsGone && file == std::string("65A1B2C30.cfg"));
      EXPECT_EQ(fs::exists(que() / "Done" / file), moved) << file;
    }
    const std::vector<JobLogRecord> log = jobLog();
    ASSERT_EQ(log.size(), c.linesLogged ? 1u : 0u);
    if (c.linesLogged && !c.loggedBefore) {
      EXPECT_EQ(log[0].result, "Aborted");
      EXPECT_EQ(log[0].startTime, kStart);
      EXPECT_EQ(log[0].description, "design 65A1B2C30");
      // Without its settings the printed size and the calibration are not known.
      EXPECT_EQ(log[0].calibrationName, c.settingsGone ? "" : "Silk");
      EXPECT_NEAR(log[0].width, c.settingsGone ? 0 : 25.4, 1e-4);
      EXPECT_NEAR(log[0].height, c.settingsGone ? 0 : *c.linesLogged * 25.4 / kResolution, 1e-4);
      EXPECT_NEAR(log[0].inkUse[0], c.settingsGone ? 0 : 0.01, 1e-6);
    }

    EXPECT_EQ(run(), ServerOutcome::kCompleted);
    std::vector<std::string> expected{"65A1B2C40 OK"};
    if (c.linesLogged) expected.insert(expected.begin(), "65A1B2C30 Aborted");
    EXPECT_EQ(loggedRuns(), expected);
    EXPECT_EQ(jobCalls.calls("StartPrinterPage").size(), 1u);
    fs::remove(joblog::JobLogPath(data.str()));
  }
}

// A Delete whose discard cannot rewrite the queue (a full disk) leaves the head being
// deleted with the job's files, and the server ends without starting the next one, which
// would only fail the same way. Once there is room, the next server finishes the Delete
// and the chain goes on.
TEST_F(JobLoopTest, ADeleteTheQueueCannotTakeIsLeftToTheNextServer) {
  ScopedEnv notReady("TESSARO_TEST_DRIVER_NOT_READY", "1000");
  for (const bool seenWhileWaiting : {true, false}) {
    SCOPED_TRACE(seenWhileWaiting ? "seen while waiting for the printer" : "found by a starting server");
    UseFreshPlugin();
    fs::remove_all(que());
    restarts.clear();
    std::optional<test_support::FullDisk> full;
    if (seenWhileWaiting) {
      writeQueue({job("65A1B2C30"), job("65A1B2C40")});
      onSleep = [&](std::chrono::milliseconds) {
        if (full) return;
        request(Request::kDelete);
        full.emplace(0);
      };
    } else {
      QueueEntry left = job("65A1B2C30", kQueueDeleteRequested);
      left.statusText = "Deleting...";
      left.startTime = 1705000000;
      writeQueue({left, job("65A1B2C40")});
      full.emplace(0);
    }

    EXPECT_EQ(run(), ServerOutcome::kQueueNotWritten);
    full.reset();
    onSleep = nullptr;
    EXPECT_TRUE(restarts.empty());
    std::vector<QueueEntry> queue = queueOnDisk();
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue[0].jobName, "65A1B2C30");
    EXPECT_EQ(queue[0].status, kQueueDeleteRequested);
    EXPECT_TRUE(fs::exists(que() / "65A1B2C30.ldf"));

    EXPECT_EQ(run(), ServerOutcome::kDeleted);
    EXPECT_EQ(restarts, std::vector<std::string>{kPrinter});
    queue = queueOnDisk();
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0].jobName, "65A1B2C40");
    EXPECT_FALSE(fs::exists(que() / "65A1B2C30.ldf"));
    EXPECT_FALSE(fs::exists(que() / "65A1B2C30.cfg"));
    EXPECT_TRUE(jobLog().empty());
  }
}

// A job the workstation moved down the queue while it printed was logged "Aborted"; when
// its turn comes it prints in full, and its log shows both runs.
TEST_F(JobLoopTest, AJobMovedDownWhilePrintingPrintsWhenItsTurnComes) {
  writeQueue({job("65A1B2C30"), job("65A1B2C40")});
  script.onLine = [&](int row) {
    if (row == 10) request(Request::kMoveDown);
  };
  ASSERT_EQ(run(), ServerOutcome::kDeleted);
  script = {};
  for (const char* next : {"65A1B2C40", "65A1B2C30"}) {
    SCOPED_TRACE(next);
    UseFreshPlugin();
    test_driver::CallLog jobCalls;
    EXPECT_EQ(run(), ServerOutcome::kCompleted);
    EXPECT_EQ(jobCalls.calls("SendPrinterLine").size(), static_cast<std::size_t>(kPageHeight));
  }
  std::vector<std::string> logged;
  for (const JobLogRecord& record : jobLog()) logged.push_back(record.jobName + " " + record.result);
  EXPECT_EQ(logged, (std::vector<std::string>{"65A1B2C30 Aborted", "65A1B2C40 OK", "65A1B2C30 OK"}));
  EXPECT_TRUE(queueOnDisk().empty());
}

// A server killed after it kept the run of a job moved down the queue with its page cut
// short, beside the job or in the job log too, leaves the moved record with that run's
// start time, printing or resumed by the operator. The run says that the job waits to be
// printed again: when its turn comes it prints whole, and the cut run is logged once.
TEST_F(JobLoopTest, AMovedJobWhoseServerEndedAfterItsCutRunPrintsWholeWhenItsTurnComes) {
  constexpr std::int32_t kStart = 1705000000;
  struct Case {
    const char* name;
    std::uint8_t status;  // of the moved record
    bool logged;          // the job log took the cut run before the server ended
    std::vector<std::string> runs;
  };
  const Case cases[] = {
      {"kept beside the job", kQueuePrinting, false, {"65A1B2C40 OK", "65A1B2C30 Aborted", "65A1B2C30 OK"}},
      {"logged", kQueuePrinting, true, {"65A1B2C30 Aborted", "65A1B2C40 OK", "65A1B2C30 OK"}},
      {"logged, resumed", kQueueQueued, true, {"65A1B2C30 Aborted", "65A1B2C40 OK", "65A1B2C30 OK"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(que());
    QueueEntry moved = job("65A1B2C30", c.status);
    moved.statusText = c.status == kQueuePrinting ? "Printing..." : "";
    moved.startTime = kStart;
    moved.totalLines = kPageHeight;
    moved.currentLine = 30;
    writeQueue({job("65A1B2C40"), moved});
    ASSERT_NO_FATAL_FAILURE(keepCutRun("65A1B2C30", kStart, c.logged));

    for (const char* next : {"65A1B2C40", "65A1B2C30"}) {
      SCOPED_TRACE(next);
      UseFreshPlugin();
      test_driver::CallLog runCalls;
      EXPECT_EQ(run(), ServerOutcome::kCompleted);
      EXPECT_EQ(runCalls.calls("SendPrinterLine").size(), static_cast<std::size_t>(kPageHeight));
    }
    EXPECT_EQ(loggedRuns(), c.runs);
    EXPECT_TRUE(queueOnDisk().empty());
    EXPECT_TRUE(fs::exists(que() / "Done" / "65A1B2C30.ldf"));
  }
}

// A job moved down the queue with its page cut short, whose server was killed after it
// kept the cut run beside the job and before the job log took it. Its record may since
// have been put back to wait (start time 0) or not, and the operator deletes it while it
// waits, or lets it print. The server that takes it at the head logs the cut run once:
// a deleted job then leaves with all its files, a waiting one prints whole.
TEST_F(JobLoopTest, AKeptRunOfAWaitingJobIsLoggedOnceWhenItsTurnComes) {
  constexpr std::int32_t kStart = 1705000000;
  struct Case {
    const char* name;
    std::uint8_t status;
    std::int32_t startTime;
    bool loggedBefore;  // the job log took the cut run before the server was killed
    std::vector<std::string> runs;
  };
  const Case cases[] = {
      {"put back to wait, deleted", kQueueDeleteRequested, 0, false, {"65A1B2C30 Aborted", "65A1B2C40 OK"}},
      {"not put back, deleted", kQueueDeleteRequested, kStart, false, {"65A1B2C30 Aborted", "65A1B2C40 OK"}},
      {"put back to wait and logged, deleted", kQueueDeleteRequested, 0, true, {"65A1B2C30 Aborted", "65A1B2C40 OK"}},
      {"put back to wait, printed", kQueueQueued, 0, false, {"65A1B2C30 Aborted", "65A1B2C30 OK", "65A1B2C40 OK"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(que());
    script = {};
    QueueEntry waiting = job("65A1B2C30", c.status);
    waiting.statusText = c.status == kQueueDeleteRequested ? "Deleting..." : "";
    waiting.startTime = c.startTime;
    waiting.totalLines = kPageHeight;
    writeQueue({waiting, job("65A1B2C40")});
    ASSERT_NO_FATAL_FAILURE(keepCutRun("65A1B2C30", kStart, c.loggedBefore));

    for (int server = 0; server < 3 && !queueOnDisk().empty(); ++server) {
      UseFreshPlugin();
      run();
    }
    EXPECT_EQ(loggedRuns(), c.runs);
    EXPECT_TRUE(queueOnDisk().empty());
    for (std::string_view extension : queuefiles::kJobFileExtensions) {
      const std::string file = "65A1B2C30." + std::string(extension);
      EXPECT_FALSE(fs::exists(que() / file)) << file;
    }
    fs::remove(joblog::JobLogPath(data.str()));
  }
}

// Whether a job begun before was printed cannot be told without the log: it waits at the
// head, failed, rather than print twice; resumed once the log can be read, it prints.
TEST_F(JobLoopTest, AJobBegunBeforeWaitsWhileTheJobLogCannotBeRead) {
  QueueEntry entry = job("65A1B2C30");
  entry.status = kQueuePrinting;
  entry.startTime = 1705000000;
  writeQueue({entry});
  fs::create_directories(joblog::JobLogPath(data.str()));  // a folder where the log belongs

  EXPECT_EQ(run(), ServerOutcome::kFailed);
  EXPECT_TRUE(calls.calls("SendPrinterLine").empty());
  std::vector<QueueEntry> queue = queueOnDisk();
  ASSERT_EQ(queue.size(), 1u);
  EXPECT_EQ(queue[0].status, kQueueError);
  EXPECT_EQ(queue[0].statusText, "The job cannot be checked against the job log");
  EXPECT_TRUE(fs::exists(que() / "65A1B2C30.ldf"));

  fs::remove(joblog::JobLogPath(data.str()));
  queue[0].status = kQueueQueued;  // resumed
  writeQueue(queue);
  EXPECT_EQ(run(), ServerOutcome::kCompleted);
  EXPECT_EQ(calls.calls("SendPrinterLine").size(), static_cast<std::size_t>(kPageHeight));
  EXPECT_EQ(jobLog().size(), 1u);
}

// The operator's command on the job at `row` of the workstation's queue view of the test
// printer's queue in `dataFolder`; no server holds the queue, and the one the view would
// start is the test's to run.
void OperatorRuns(const std::string& dataFolder, QueueCommand command, int row = 0) {
  queue_fakes::FakeHost host;
  host.printer = kPrinter;
  queue_view_fakes::FakeViewHost viewHost;
  QueueViewModel::Options viewOptions;
  viewOptions.dataFolder = dataFolder;
  viewOptions.startServer = [](const std::string&) { return platform::Status::success(); };
  viewOptions.endServer = [](const std::string&, const std::string&) { return 0; };
  viewOptions.serverServes = [](const std::string&, const std::string&) { return platform::Result<bool>(false); };
  QueueViewModel view(host, viewHost, viewOptions);
  view.Refresh(true);
  view.SelectRow(row);
  ASSERT_EQ(view.Run(command), CommandOutcome::kDone) << view.lastError();
}

// A job printed whole whose run the job log could not take waits failed, its run kept
// beside it; or a job put back to wait keeps the cut run of its last pass there, unlogged.
// That record is one the server may not read (another user's, mode 000): whether the job
// was printed, or its last run logged, cannot be told. The operator's Resume or Delete
// meanwhile prints nothing: the head waits, failed or being deleted, and says why, the
// caller learns it, the kept run is not written over and no next server starts. Once the
// record reads again, the kept run is logged once, and the job never printed twice. The
// server and the view work where permissions hold, also for the superuser.
TEST_F(JobLoopTest, AKeptRunThatCannotBeReadIsNeitherPrintedAgainNorLost) {
  constexpr std::int32_t kStart = 1705000000;
  const std::string kWhy = "cannot open Que/65A1B2C30.run: Permission denied";
  struct Case {
    const char* name;
    bool putBack;  // else printed whole
    QueueCommand command;
    std::vector<std::string> logged;  // at the end
    std::size_t rows;                 // composed in all
  };
  const Case cases[] = {
      {"printed whole, resumed", false, QueueCommand::kResume, {"65A1B2C30 OK", "65A1B2C40 OK"}, kPageHeight},
      {"printed whole, deleted", false, QueueCommand::kDelete, {"65A1B2C30 OK", "65A1B2C40 OK"}, kPageHeight},
      {"put back after a cut run, resumed", true, QueueCommand::kResume,
       {"65A1B2C30 Aborted", "65A1B2C30 OK", "65A1B2C40 OK"}, 2 * kPageHeight},
      {"put back after a cut run, deleted", true, QueueCommand::kDelete, {"65A1B2C30 Aborted", "65A1B2C40 OK"},
       kPageHeight},
  };
  const fs::path runFile = que() / "65A1B2C30.run";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartAfresh();
    std::vector<std::string> told;
    options.tellCaller = [&](const std::string& message) { told.push_back(message); };
    QueueEntry head = job("65A1B2C30", kQueueError);
    head.statusText = "The job ended but could not be logged";
    head.startTime = c.putBack ? 0 : kStart;
    JobLogRecord kept;
    kept.jobName = head.jobName;
    kept.startTime = kStart;
    kept.result = c.putBack ? "Aborted" : "OK";
    ASSERT_TRUE(
        runrecord::Write(data.str(), kept, c.putBack ? runrecord::AfterRun::kWaitsAgain : runrecord::AfterRun::kLeavesQueue)
            .ok());
    fs::create_directories(que() / "Done");
    writeQueue({head, job("65A1B2C40")});
    const std::string keptBytes = test_support::FileContents(runFile);
    fs::permissions(runFile, fs::perms::none);

    ServerOutcome outcome{};
    EXPECT_EQ(test_support::RunBoundByFilePermissions([&] {
                OperatorRuns(data.str(), c.command);
                outcome = run();
              }),
              "");
    std::error_code gone;  // shown below
    fs::permissions(runFile, fs::perms::owner_read | fs::perms::owner_write, gone);
    const bool resumed = c.command == QueueCommand::kResume;
    EXPECT_EQ(outcome, resumed ? ServerOutcome::kHeadNotTaken : ServerOutcome::kDeleteWaits);
    EXPECT_TRUE(script.rows.empty()) << "a job whose run may have ended was printed";
    EXPECT_TRUE(restarts.empty()) << "a server that left the head waiting for the operator started the next one";
    EXPECT_EQ(test_support::FileContents(runFile), keptBytes) << "the kept run was written over or removed";
    EXPECT_TRUE(jobLog().empty());
    const std::vector<QueueEntry> held = queueOnDisk();
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(held[0].status, resumed ? kQueueError : kQueueDeleteRequested);
    EXPECT_EQ(held[0].startTime, head.startTime);
    const std::string shown =
        queuefiles::FullStatusText(data.str(), "65A1B2C30", held[0].statusText, {&kServerStatusTextPatterns, 1});
    EXPECT_EQ(shown, FillQueueText(resumed ? kRunRecordNotReadText : kDeleteNotLoggedText, {kWhy}));
    EXPECT_EQ(told, std::vector<std::string>{resumed ? "printsrv cannot take the head of the queue of " +
                                                           std::string(kPrinter) + ": " + kWhy
                                                     : "printsrv: the Delete of the job 65A1B2C30 waits: " + shown});

    // The record reads again; a failed job goes on at the operator's Resume, a Delete with
    // the next server the workstation starts.
    if (resumed) OperatorRuns(data.str(), QueueCommand::kResume);
    for (int server = 0; server < 4 && !queueOnDisk().empty(); ++server) {
      UseFreshPlugin();
      run();
    }
    EXPECT_TRUE(queueOnDisk().empty());
    EXPECT_EQ(loggedRuns(), c.logged);
    EXPECT_EQ(script.rows.size(), c.rows);
  }
}

// A head record the server will not take as it stands is never passed over in silence:
// its job name fills its field (cut wherever the record is written again, it would name
// another job) or names no file in Que, or its status is none of a job's. The server tells
// its caller why, marks the head failed with the reason, prints nothing and starts no next
// server, which would find it the same. The operator deletes it in the queue view, which
// removes no file outside Que, and the job behind it prints.
TEST_F(JobLoopTest, AHeadTheServerDoesNotTakeSaysWhyAndGoesAtTheOperatorsDelete) {
  const std::string kFullName = "65A1B2C30ABCDEFGHIJK";
  ASSERT_EQ(kFullName.size(), QueueEntry::kJobNameWidth);
  struct Case {
    const char* name;
    std::string jobName;
    std::uint8_t status;
    std::string why;
  };
  const Case cases[] = {
      {"a job name that fills its field", kFullName, kQueueQueued, "its job name fills its field"},
      {"a job name that fills its field, being deleted", kFullName, kQueueDeleteRequested,
       "its job name fills its field"},
      {"a job name that names no file in Que", "../x", kQueueQueued,
       "the job name \"../x\" cannot be used as a file name"},
      {"an unknown status", "65A1B2C30", 9, "its status 9 is unknown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartAfresh();
    std::vector<std::string> told;
    options.tellCaller = [&](const std::string& message) { told.push_back(message); };
    // Its files where its name would put them: "../x" outside Que.
    const QueueEntry behind = job("65A1B2C40");
    writeQueue({job(c.jobName, c.status), behind});
    std::string bytes = test_support::FileContents(queueFile());
    bytes.replace(0, c.jobName.size(), c.jobName);  // a name the record's writer would have cut
    data.writeFile("Que/" + std::string(kPrinter) + ".que", bytes);

    EXPECT_EQ(run(), ServerOutcome::kHeadNotTaken);
    EXPECT_EQ(told, std::vector<std::string>{"printsrv cannot take the head of the queue of " + std::string(kPrinter) +
                                             ": " + c.why});
    EXPECT_TRUE(restarts.empty()) << "a server that left the head waiting for the operator started the next one";
    EXPECT_TRUE(script.rows.empty());
    std::vector<QueueEntry> queue = queueOnDisk();
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue[0].jobName, c.jobName);
    EXPECT_EQ(queue[0].status, kQueueError);
    EXPECT_EQ(queuefiles::FullStatusText(data.str(), c.jobName, queue[0].statusText, {&kServerStatusTextPatterns, 1}),
              FillQueueText(kHeadNotTakenText, {c.why}));
    EXPECT_EQ(queue[1], behind);

    OperatorRuns(data.str(), QueueCommand::kDelete);
    ASSERT_EQ(queueOnDisk(), std::vector<QueueEntry>{behind});
    const std::string kept = c.jobName == "../x" ? "x" : "Que/" + c.jobName;
    for (const char* extension : {".ldf", ".cfg"})
      EXPECT_EQ(fs::exists(data.path() / (kept + extension)), c.jobName == "../x") << kept << extension;
    EXPECT_EQ(run(), ServerOutcome::kCompleted);
    EXPECT_EQ(loggedRuns(), std::vector<std::string>{"65A1B2C40 OK"});
    EXPECT_TRUE(queueOnDisk().empty());
  }
}

// The data folder fills while the page prints, so the job log cannot take the job's
// record: the job is not lost but waits at the head, failed with the reason, its files in
// Que. The next server once there is room logs it, once, without printing it again, and
// the chain goes on.
TEST_F(JobLoopTest, AJobWhoseEndCannotBeLoggedWaitsAndIsLoggedOnceThereIsRoom) {
  writeQueue({job("65A1B2C30"), job("65A1B2C40")});
  fs::create_directories(que() / "Done");
  JobLogRecord earlier;
  earlier.jobName = "65A1B2C10";
  earlier.result = "OK";
  for (int i = 0; i < 13; ++i) ASSERT_TRUE(joblog::AppendJobLogRecord(joblog::JobLogPath(data.str()), earlier).ok());
  std::optional<test_support::FullDisk> full;
  script.onLine = [&](int row) {
    // Room for the queue file (two records) but not for one more log record.
    if (row == kPageHeight - 1) full.emplace(2 * QueueEntry::kSize);
  };

  EXPECT_EQ(run(), ServerOutcome::kFailed);
  full.reset();
  EXPECT_EQ(script.rows.size(), static_cast<std::size_t>(kPageHeight));
  std::vector<QueueEntry> queue = queueOnDisk();
  ASSERT_EQ(queue.size(), 2u);
  EXPECT_EQ(queue[0].jobName, "65A1B2C30");
  EXPECT_EQ(queue[0].status, kQueueError);
  // The record shows the reason as it fits; the whole of it is beside the job.
  const std::string reason =
      queuefiles::FullStatusText(data.str(), "65A1B2C30", queue[0].statusText, {&kServerStatusTextPatterns, 1});
  EXPECT_EQ(reason.rfind("The job ended but could not be logged: ", 0), 0u) << reason;
  // The fault shows in the record, and the log is named inside the data folder.
  EXPECT_NE(queue[0].statusText.find("File too large"), std::string::npos) << queue[0].statusText;
  EXPECT_NE(reason.find(" Que/Done/log2"), std::string::npos) << reason;
  EXPECT_EQ(reason.find(data.str()), std::string::npos) << reason;
  EXPECT_EQ(jobLog().size(), 13u);
  EXPECT_TRUE(fs::exists(que() / "65A1B2C30.ldf"));
  EXPECT_TRUE(fs::exists(que() / "65A1B2C30.cfg"));
  EXPECT_TRUE(script.keptImages);  // the job has not left the queue

  script.onLine = nullptr;
  EXPECT_EQ(run(), ServerOutcome::kCompletedBefore);
  EXPECT_EQ(script.rows.size(), static_cast<std::size_t>(kPageHeight));  // not printed again
  EXPECT_EQ(run(), ServerOutcome::kCompleted);  // the next job
  std::vector<std::string> logged;
  for (const JobLogRecord& record : jobLog())
    if (record.jobName != "65A1B2C10") logged.push_back(record.jobName + " " + record.result);
  EXPECT_EQ(logged, (std::vector<std::string>{"65A1B2C30 OK", "65A1B2C40 OK"}));
  EXPECT_TRUE(queueOnDisk().empty());
  EXPECT_TRUE(fs::exists(que() / "Done" / "65A1B2C30.ldf"));
  EXPECT_FALSE(fs::exists(que() / "65A1B2C30.run"));
}

// The operator deletes a job whose run has to be logged before it leaves: its ended run
// kept beside it (the job log could not take it), its page begun when its server ended,
// or its page cut by the Delete as it prints. The job log cannot take that run (the data
// folder full), cannot be read (a folder in its place), or the queue cannot be rewritten
// without the logged job. The Delete stays one: the head, being deleted, shows why,
// whole beside the job, and the server starts no next one, which would find the head the
// same; a second server, started by hand, says why and writes nothing. Once the fault is
// mended, the next server finishes the Delete without a second one: the run logged once,
// the job's files in Que/Done, and the chain goes on to the jobs behind.
TEST_F(JobLoopTest, ADeleteThatWaitsForTheJobLogStartsNoNextServer) {
  constexpr std::int32_t kStart = 1705000000;
  constexpr std::string_view kWaitsForTheLog = "The job is deleted once its run can be logged: ";
  constexpr std::string_view kWaitsForTheQueue = "The job is deleted once it can leave the queue: ";
  enum class Head { kKeptRun, kBegunPage, kCutPrinting };
  enum class Fault { kLogFull, kLogFolder, kQueueFull };
  struct Case {
    const char* name;
    Head head;
    Fault fault;
    std::string_view shown;  // how the head's whole text begins
    const char* why;         // what the text says of the fault
    const char* logged;      // the job's run in the job log at the end
  };
  const Case cases[] = {
      {"a kept run, the log full", Head::kKeptRun, Fault::kLogFull, kWaitsForTheLog, "File too large", "OK"},
      {"a kept run, the log a folder", Head::kKeptRun, Fault::kLogFolder, kWaitsForTheLog,
       "the job log cannot be read", "OK"},
      {"a kept run, the queue full", Head::kKeptRun, Fault::kQueueFull, kWaitsForTheQueue, "File too large", "OK"},
      {"a begun page, the log full", Head::kBegunPage, Fault::kLogFull, kWaitsForTheLog, "File too large", "Aborted"},
      {"a begun page, the log a folder", Head::kBegunPage, Fault::kLogFolder, kWaitsForTheLog,
       "the job log cannot be read", "Aborted"},
      {"a page cut as it prints, the log full", Head::kCutPrinting, Fault::kLogFull, kWaitsForTheLog,
       "File too large", "Aborted"},
  };
  // Three records: a full log holds more, a full queue room for its head written over
  // itself but not for a new copy of the queue without it.
  constexpr rlim_t kQueueBytes = 3 * QueueEntry::kSize;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseFreshPlugin();
    std::optional<test_driver::CallLog> serverCalls(std::in_place);
    fs::remove_all(que());
    restarts.clear();
    script = {};
    std::vector<std::string> told;
    options.tellCaller = [&](const std::string& message) { told.push_back(message); };
    fs::create_directories(que() / "Done");
    JobLogRecord earlier;
    earlier.jobName = "65A1B2C10";
    earlier.result = "OK";
    if (c.fault == Fault::kLogFull) {
      for (int i = 0; i < 19; ++i)
        ASSERT_TRUE(joblog::AppendJobLogRecord(joblog::JobLogPath(data.str()), earlier).ok());
      ASSERT_GT(fs::file_size(joblog::JobLogPath(data.str())), kQueueBytes);
    }
    if (c.fault == Fault::kLogFolder) fs::create_directories(joblog::JobLogPath(data.str()));

    QueueEntry head = job("65A1B2C30");
    if (c.head != Head::kCutPrinting) {
      // As the queue view leaves a Delete to a server.
      head.status = kQueueDeleteRequested;
      head.statusText = "Deleting...";
      head.startTime = kStart;
      JobLogRecord run;
      run.jobName = head.jobName;
      run.startTime = kStart;
      if (c.head == Head::kKeptRun) {
        run.result = "OK";
      } else {
        head.totalLines = kPageHeight;
        head.currentLine = 30;
        head.rasterWidth = kPageWidth;
        head.rasterHeight = kPageHeight;
      }
      ASSERT_TRUE(runrecord::Write(data.str(), run).ok());
    }
    writeQueue({head, job("65A1B2C40"), job("65A1B2C50")});
    std::optional<test_support::FullDisk> full;
    const auto fault = [&] {
      if (c.fault == Fault::kLogFull) full.emplace(kQueueBytes);
      if (c.fault == Fault::kQueueFull) full.emplace(2 * QueueEntry::kSize - 1);
    };
    if (c.head == Head::kCutPrinting) {
      script.onLine = [&](int row) {
        if (row != 10) return;
        request(Request::kDelete);
        fault();
      };
    } else {
      fault();
    }

    EXPECT_EQ(run(), ServerOutcome::kDeleteWaits);
    full.reset();
    script.onLine = nullptr;
    EXPECT_TRUE(restarts.empty()) << "a server that cannot finish the Delete started the next one";
    if (c.head != Head::kCutPrinting) {
      EXPECT_TRUE(serverCalls->calls().empty());
    }
    const std::vector<QueueEntry> held = queueOnDisk();
    ASSERT_EQ(held.size(), 3u);
    EXPECT_EQ(held[0].jobName, "65A1B2C30");
    EXPECT_EQ(held[0].status, kQueueDeleteRequested);
    EXPECT_NE(held[0].startTime, 0);
    const std::string shown =
        queuefiles::FullStatusText(data.str(), "65A1B2C30", held[0].statusText, {&kServerStatusTextPatterns, 1});
    EXPECT_EQ(shown.rfind(c.shown, 0), 0u) << shown;
    EXPECT_NE(shown.find(c.why), std::string::npos) << shown;
    EXPECT_EQ(shown.find(data.str()), std::string::npos) << shown;
    for (const char* file : {"65A1B2C30.ldf", "65A1B2C30.cfg", "65A1B2C30.run"})
      EXPECT_TRUE(fs::exists(que() / file)) << file;

    // The workstation starts such a server every half minute: one that finds the head
    // saying why already writes neither the queue nor the whole text beside the job.
    const fs::path reason = que() / "65A1B2C30.reason";
    const auto written = [&](const fs::path& file) {
      return fs::exists(file) ? std::optional(fs::last_write_time(file)) : std::nullopt;
    };
    const auto queueWritten = written(queueFile());
    const auto reasonWritten = written(reason);
    UseFreshPlugin();
    serverCalls.emplace();
    told.clear();
    fault();
    EXPECT_EQ(run(), ServerOutcome::kDeleteWaits);
    full.reset();
    EXPECT_TRUE(restarts.empty()) << "a server that found the head as it left it started the next one";
    EXPECT_TRUE(serverCalls->calls().empty());
    EXPECT_EQ(queueOnDisk(), held);
    EXPECT_EQ(written(queueFile()), queueWritten) << "the head was written again with what it showed";
    EXPECT_EQ(written(reason), reasonWritten) << "the whole text was kept again beside the job";
    EXPECT_EQ(told, std::vector<std::string>{"printsrv: the Delete of the job 65A1B2C30 waits: " + shown});

    if (c.fault == Fault::kLogFolder) fs::remove(joblog::JobLogPath(data.str()));
    for (int server = 0; server < 4 && !queueOnDisk().empty(); ++server) {
      UseFreshPlugin();
      run();
    }
    EXPECT_EQ(restarts.size(), 3u);
    EXPECT_TRUE(queueOnDisk().empty());
    std::vector<std::string> runs = loggedRuns();
    std::erase(runs, "65A1B2C10 OK");
    EXPECT_EQ(runs, (std::vector<std::string>{"65A1B2C30 " + std::string(c.logged), "65A1B2C40 OK", "65A1B2C50 OK"}));
    for (const char* file : {"65A1B2C30.ldf", "65A1B2C30.cfg"}) {
      EXPECT_TRUE(fs::exists(que() / "Done" / file)) << file;
      EXPECT_FALSE(fs::exists(que() / file)) << file;
    }
    EXPECT_FALSE(fs::exists(que() / "65A1B2C30.run"));
    EXPECT_FALSE(fs::exists(que() / "Done" / "65A1B2C30.run"));
  }
}

// A job whose log record has no place before it prints is not printed: it stays queued,
// shown failed where the queue can take that, and prints once there is room. On a full
// disk the queue's new copy has no room either, and the head is written over itself.
TEST_F(JobLoopTest, AJobWhoseLogRecordHasNoPlaceIsNotPrinted) {
  enum class NoPlace { kFileSizeLimitZero, kNameTaken, kFullDisk };
  struct Case {
    const char* name;
    NoPlace noPlace;
    ServerOutcome outcome;
    std::uint8_t status;
  };
  const Case cases[] = {
      {"a file-size limit of 0", NoPlace::kFileSizeLimitZero, ServerOutcome::kQueueNotWritten, kQueueQueued},
      {"the run record's place taken", NoPlace::kNameTaken, ServerOutcome::kFailed, kQueueError},
      {"a full disk", NoPlace::kFullDisk, ServerOutcome::kFailed, kQueueError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseFreshPlugin();  // a plug-in that has printed no page yet
    fs::remove_all(que());
    script = {};
    std::optional<test_support::SmallFileSystem> disk;
    if (c.noPlace == NoPlace::kFullDisk) {
      disk.emplace(que(), 256 * 1024);
      if (!disk->failure().empty()) GTEST_SKIP() << "no small file system for the queue folder: " << disk->failure();
    }
    writeQueue({job("65A1B2C30")});
    if (c.noPlace == NoPlace::kNameTaken) fs::create_directories(que() / "65A1B2C30.run");
    if (disk) {
      ASSERT_TRUE(disk->leaveRoom(0));
    }
    {
      std::optional<test_support::FullDisk> full;
      if (c.noPlace == NoPlace::kFileSizeLimitZero) full.emplace(0);
      EXPECT_EQ(run(), c.outcome);
    }
    EXPECT_TRUE(script.rows.empty());
    std::vector<QueueEntry> queue = queueOnDisk();
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0].status, c.status);
    if (c.noPlace == NoPlace::kFullDisk) {
      // No room for the whole reason either: the head shows it as it fits.
      EXPECT_FALSE(fs::exists(que() / "65A1B2C30.reason"));
      EXPECT_NE(queue[0].statusText.find("The job is not printed: its log record cannot be"), std::string::npos)
          << queue[0].statusText;
      EXPECT_NE(queue[0].statusText.find("No space left on device"), std::string::npos) << queue[0].statusText;
    } else if (c.status == kQueueError) {
      const std::string reason =
          queuefiles::FullStatusText(data.str(), "65A1B2C30", queue[0].statusText, {&kServerStatusTextPatterns, 1});
      EXPECT_EQ(reason.rfind("The job is not printed: its log record cannot be written: ", 0), 0u) << reason;
    }
    if (c.status == kQueueError) {
      fs::remove_all(que() / "65A1B2C30.run");
      if (disk) fs::remove(que() / ".filler");  // room again
      queue[0].status = kQueueQueued;  // resumed
      writeQueue(queue);
    }
    EXPECT_TRUE(jobLog().empty());

    EXPECT_EQ(run(), ServerOutcome::kCompleted);
    EXPECT_EQ(script.rows.size(), static_cast<std::size_t>(kPageHeight));
    EXPECT_EQ(jobLog().size(), 1u);
    fs::remove(joblog::JobLogPath(data.str()));
  }
}

TEST_F(JobLoopTest, TheAbortEndsThePageBeforeTheRequestIsCarriedOut) {
  writeQueue({job("65A1B2C30")});
  script.onLine = [&](int row) {
    if (row == 10) request(Request::kSuspend);
  };
  EXPECT_EQ(run(), ServerOutcome::kSuspended);
  std::vector<std::string> names = calls.names();
  names.erase(std::remove(names.begin(), names.end(), "SendPrinterLine"), names.end());
  // The driver may write its progress back while it ends the page; the request stays.
  EXPECT_EQ(names, (std::vector<std::string>{"SetPrinterMode", "SetJobLenght", "GetPrinterStatus", "SetJobType",
                                             "StartPrinterPage", "AbortPrinterJob", "SetUpdateQFunc", "UpdateQFunc",
                                             "EndPrinterPage"}));
  EXPECT_EQ(calls.calls("UpdateQFunc")[0].args[0], "1");
}

TEST_F(JobLoopTest, RequestsWhileWaitingForThePrinter) {
  ScopedEnv notReady("TESSARO_TEST_DRIVER_NOT_READY", "1000");
  for (const Request asked : {Request::kDelete, Request::kSuspend, Request::kMoveDown}) {
    SCOPED_TRACE(RequestName(asked));
    fs::remove_all(que());
    writeQueue({job("65A1B2C30"), job("65A1B2C40")});
    data.writeFile("Que/65A1B2C30.reason", "the whole reason of an earlier stop");
    std::optional<QueueEntry> shown;
    sleeps.clear();
    onSleep = [&](std::chrono::milliseconds wait) {
      EXPECT_EQ(wait, options.timing.printerPoll);
      if (sleeps.size() == 2) {
        shown = queueOnDisk().front();
        request(asked);
      }
    };

    EXPECT_EQ(run(), asked == Request::kSuspend ? ServerOutcome::kSuspended : ServerOutcome::kDeleted);
    // While it waited, the head showed the driver's status.
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->status, kQueuePrinterNotReady);
    EXPECT_EQ(shown->statusText, "Test printer not ready");
    EXPECT_EQ(sleeps.size(), 2u);
    const std::vector<QueueEntry> queue = queueOnDisk();
    if (asked == Request::kDelete) {
      // Removed with its files, and not logged: it never printed.
      ASSERT_EQ(queue.size(), 1u);
      EXPECT_EQ(queue[0].jobName, "65A1B2C40");
      EXPECT_FALSE(fs::exists(que() / "65A1B2C30.ldf"));
      EXPECT_FALSE(fs::exists(que() / "65A1B2C30.cfg"));
      EXPECT_FALSE(fs::exists(que() / "65A1B2C30.reason"));
      EXPECT_FALSE(fs::exists(que() / "Done" / "65A1B2C30.ldf"));
    } else if (asked == Request::kSuspend) {
      ASSERT_EQ(queue.size(), 2u);
      EXPECT_EQ(queue[0].status, kQueueSuspended);
      EXPECT_EQ(queue[0].statusText, "Suspended");
    } else {
      // Nothing went out: the job waits below the other one, as a queued job, to be
      // printed when its turn comes.
      ASSERT_EQ(queue.size(), 2u);
      EXPECT_EQ(queue[0].jobName, "65A1B2C40");
      EXPECT_EQ(queue[1].jobName, "65A1B2C30");
      expectToPrintAgain(queue[1], kQueueQueued, "");
    }
    EXPECT_TRUE(jobLog().empty());
    EXPECT_TRUE(calls.calls("StartPrinterPage").empty());
  }
}

// A plug-in whose printer refuses the job marks it suspended (status 1) with its reason:
// the job ends suspended at once, showing that reason, and is neither printed nor logged,
// however the printer would answer a next poll. The server never takes the status it
// wrote back for the plug-in for the workstation's request, which would replace the
// reason with "Suspended" a poll later, or find the job printing meanwhile.
TEST_F(JobLoopTest, APrinterThatRefusesTheJobSuspendsItWithItsReason) {
  struct Case {
    const char* what;
    const char* refusals;
  };
  const Case cases[] = {{"refuses at every poll", "1000"}, {"refuses once", "1"}};
  ScopedEnv refused("TESSARO_TEST_DRIVER_NOT_READY_STATUS", "1");
  ScopedEnv text("TESSARO_TEST_DRIVER_STATUS_TEXT", "Insufficient space on disk");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UseFreshPlugin();
    test_driver::CallLog freshCalls;
    ScopedEnv notReady("TESSARO_TEST_DRIVER_NOT_READY", c.refusals);
    fs::remove_all(que());
    writeQueue({job("65A1B2C30"), job("65A1B2C40")});
    restarts.clear();

    EXPECT_EQ(run(), ServerOutcome::kSuspended);
    const std::vector<QueueEntry> queue = queueOnDisk();
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue[0].jobName, "65A1B2C30");
    EXPECT_EQ(queue[0].status, kQueueSuspended);
    EXPECT_EQ(queue[0].statusText, "Insufficient space on disk");
    EXPECT_EQ(queue[0].startTime, 0);
    EXPECT_EQ(freshCalls.calls("GetPrinterStatus").size(), 1u);
    EXPECT_TRUE(freshCalls.calls("StartPrinterPage").empty());
    EXPECT_TRUE(jobLog().empty());
    // The next server finds the job suspended and ends the chain there.
    EXPECT_EQ(restarts, std::vector<std::string>{kPrinter});
  }
}

// A plug-in's status text longer than the record holds shows there made to fit, as the
// server's own do, and whole beside the job, where the queue view's tooltip finds it; a
// text that fits leaves no reason of an earlier one. Once the printer is ready the text
// goes, and its reason with it: the job is logged "OK" and takes no reason into Que/Done.
TEST_F(JobLoopTest, APlugInsStatusTooLongForTheRecordIsKeptWholeBesideTheJob) {
  const std::string threading =
      "Printer not ready: the take-up reel stopped at 1250 mm; thread the fabric on the reel again and close the "
      "front cover";
  struct Case {
    const char* what;
    std::string text;
    std::string shown;
    bool kept;
  };
  const Case cases[] = {
      {"a text too long", threading,
       "Printer not ready: the take-up reel stopped at 1250 mm; thread the fabric on...", true},
      {"a text that fits", "Test printer not ready", "Test printer not ready", false},
  };
  ScopedEnv dataFolder("TESSARO_DATA_DIR", data.str());
  ScopedEnv notReady("TESSARO_TEST_DRIVER_NOT_READY", "1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UseFreshPlugin();
    fs::remove_all(que());
    writeQueue({job("65A1B2C30")});
    data.writeFile("Que/65A1B2C30.reason", "the whole reason of an earlier stop");
    ScopedEnv text("TESSARO_TEST_DRIVER_STATUS_TEXT", c.text);
    // What the queue showed while the job waited for the printer.
    std::optional<QueueEntry> shown;
    std::string kept, tooltip;
    onSleep = [&](std::chrono::milliseconds) {
      shown = queueOnDisk().front();
      kept = test_support::FileContents(que() / "65A1B2C30.reason");
      tooltip = queuefiles::FullStatusText(data.str(), "65A1B2C30", shown->statusText);
    };

    EXPECT_EQ(run(), ServerOutcome::kCompleted);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->status, kQueuePrinterNotReady);
    EXPECT_EQ(shown->statusText, c.shown);
    EXPECT_EQ(kept, c.kept ? c.text : "");
    EXPECT_EQ(tooltip, c.text);
    ASSERT_EQ(jobLog().size(), 1u);
    EXPECT_EQ(jobLog()[0].result, "OK");
    EXPECT_FALSE(fs::exists(que() / "Done" / "65A1B2C30.reason"));
    EXPECT_FALSE(fs::exists(que() / "65A1B2C30.reason"));
  }
}

TEST_F(JobLoopTest, TheSuspendFilePausesSendingAndADeleteStillEndsTheJob) {
  writeQueue({job("65A1B2C30")});
  const fs::path suspendFile = data.path() / "VXsuspend";
  std::vector<std::size_t> sentAtPolls;
  script.onLine = [&](int row) {
    if (row == 5) std::ofstream(suspendFile) << "";
  };
  onSleep = [&](std::chrono::milliseconds wait) {
    EXPECT_EQ(wait, options.timing.suspendPoll);
    sentAtPolls.push_back(calls.calls("SendPrinterLine").size());
    if (sentAtPolls.size() == 3) fs::remove(suspendFile);  // sending resumes
  };
  EXPECT_EQ(run(), ServerOutcome::kCompleted);
  ASSERT_EQ(sentAtPolls.size(), 3u);
  EXPECT_EQ(sentAtPolls.front(), sentAtPolls.back());  // nothing was sent while paused
  EXPECT_EQ(calls.calls("SendPrinterLine").size(), static_cast<std::size_t>(kPageHeight));
  EXPECT_EQ(jobLog().at(0).result, "OK");

  // Paused again, the workstation deletes the job.
  UseFreshPlugin();
  writeQueue({job("65A1B2C50")});
  script = {};
  script.onLine = [&](int row) {
    if (row == 5) std::ofstream(suspendFile) << "";
  };
  int polls = 0;
  onSleep = [&](std::chrono::milliseconds) {
    if (++polls == 2) request(Request::kDelete);
  };
  EXPECT_EQ(run(), ServerOutcome::kDeleted);
  EXPECT_EQ(polls, 2);
  EXPECT_EQ(jobLog().back().result, "Aborted");
  fs::remove(suspendFile);
}

TEST_F(JobLoopTest, ALostConnectionCompletesTheJobAsAborted) {
  ScopedEnv failAt("TESSARO_TEST_DRIVER_FAIL_AT_LINE", "5");
  writeQueue({job("65A1B2C30"), job("65A1B2C40")});
  EXPECT_EQ(run(), ServerOutcome::kCompleted);
  const std::vector<JobLogRecord> log = jobLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].result, "Aborted");
  EXPECT_NEAR(log[0].height, 4 * 25.4 / kResolution, 1e-4);
  EXPECT_TRUE(calls.calls("EndPrinterPage").empty());
  EXPECT_TRUE(calls.calls("AbortPrinterJob").empty());
  EXPECT_EQ(queueOnDisk().size(), 1u);  // the chain goes on with the next job
  EXPECT_EQ(restarts.size(), 1u);
}

// A page the printer did not take whole, whether a line was refused or what the plug-in
// held back failed at the page's end, ends as a lost connection: its reason shows in the
// record for the completion's pause, and only then is the job logged "Aborted" and
// dropped, its reason kept whole with its files in Que/Done. A page taken whole is logged
// and dropped first, and the pause holds back the next server.
TEST_F(JobLoopTest, APageNotTakenWholeShowsItsReasonThenEndsAborted) {
  const std::string longReason =
      "Cannot write /var/spool/tessaro/ports/the-printer-on-the-second-floor-beside-the-dryer.prn: File too large";
  struct Case {
    const char* what;
    std::optional<std::string> failAtLine, failAtEnd;
    std::string shown;   // the record's status text during the pause
    std::string reason;  // Que/Done/<job>.reason; empty: none
    int lines;
  };
  const Case cases[] = {
      {"a refused line", "5", std::nullopt, "Test link lost at call 5", "Test link lost at call 5", 4},
      {"a failed end with the plug-in's reason", std::nullopt, "Port file: File too large",
       "Port file: File too large", "Port file: File too large", kPageHeight},
      {"a failed end without a reason", std::nullopt, "", "Connection lost", "Connection lost", kPageHeight},
      {"a failed end with a long reason", std::nullopt, longReason, FitStatusText(longReason), longReason,
       kPageHeight},
      {"a page taken whole", std::nullopt, std::nullopt, "", "", kPageHeight},
  };
  options.timing.logPause = 500ms;
  options.timing.dropPause = 2000ms;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UseFreshPlugin();
    test_driver::CallLog jobCalls;
    fs::remove_all(que());
    writeQueue({job("65A1B2C30"), job("65A1B2C40")});
    std::optional<ScopedEnv> failAtLine, failAtEnd;
    if (c.failAtLine) failAtLine.emplace("TESSARO_TEST_DRIVER_FAIL_AT_LINE", *c.failAtLine);
    if (c.failAtEnd) failAtEnd.emplace("TESSARO_TEST_DRIVER_FAIL_AT_END", *c.failAtEnd);
    // What the queue and the job log held during the completion's pause.
    std::optional<QueueEntry> head;
    std::size_t logged = 0;
    int pauses = 0;
    onSleep = [&](std::chrono::milliseconds wait) {
      ASSERT_EQ(wait, 2500ms);
      ++pauses;
      head = queueOnDisk().front();
      logged = jobLog().size();
    };

    EXPECT_EQ(run(), ServerOutcome::kCompleted);
    EXPECT_EQ(pauses, 1);
    ASSERT_TRUE(head);
    const bool failed = !c.reason.empty();
    if (failed) {
      EXPECT_EQ(head->jobName, "65A1B2C30");
      EXPECT_EQ(head->status, kQueueError);
      EXPECT_EQ(head->statusText, c.shown);
      EXPECT_EQ(logged, 0u);
    } else {
      EXPECT_EQ(head->jobName, "65A1B2C40");
      EXPECT_EQ(logged, 1u);
    }
    const std::vector<JobLogRecord> log = jobLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].result, failed ? "Aborted" : "OK");
    EXPECT_NEAR(log[0].height, c.lines * 25.4 / kResolution, 1e-4);
    EXPECT_EQ(queueOnDisk().size(), 1u);
    EXPECT_TRUE(fs::exists(que() / "Done" / "65A1B2C30.ldf"));
    EXPECT_EQ(test_support::FileContents(que() / "Done" / "65A1B2C30.reason"), c.reason);
    EXPECT_FALSE(fs::exists(que() / "65A1B2C30.reason"));
    // A refused line ends the job without ending the page.
    EXPECT_EQ(jobCalls.calls("EndPrinterPage").size(), c.failAtLine ? 0u : 1u);
  }
}

TEST_F(JobLoopTest, ALineTheDriverAsksForAgainIsSentAgain) {
  ScopedEnv repeat("TESSARO_TEST_DRIVER_REPEAT_LINE", "3");
  writeQueue({job("65A1B2C30")});
  EXPECT_EQ(run(), ServerOutcome::kCompleted);
  EXPECT_EQ(calls.calls("SendPrinterLine").size(), static_cast<std::size_t>(kPageHeight + 1));
  EXPECT_EQ(std::count(script.rows.begin(), script.rows.end(), 3), 2);
  EXPECT_EQ(jobLog().at(0).result, "OK");
}

TEST_F(JobLoopTest, AnInternalCopyShowsItsNumberAndLeavesNoTrace) {
  QueueEntry copy = job("!65A1B2C31");
  copy.copies = 3;
  copy.currentCopy = 1;
  writeQueue({copy});
  std::string shown;
  script.onLine = [&](int row) {
    if (row == 0) shown = queueOnDisk().front().statusText;
  };
  EXPECT_EQ(run(), ServerOutcome::kCompleted);
  EXPECT_EQ(shown, "Printing... (2/3)");
  EXPECT_TRUE(jobLog().empty());
  EXPECT_TRUE(queueOnDisk().empty());
  EXPECT_FALSE(fs::exists(que() / "!65A1B2C31.ldf"));
  EXPECT_FALSE(fs::exists(que() / "Done" / "!65A1B2C31.ldf"));
}

TEST_F(JobLoopTest, APreviewIsMadeAndHandedOverBeforeThePage) {
  QueueEntry entry = job("65A1B2C30");
  entry.flags = kJobFlagPreview;
  writeQueue({entry});
  EXPECT_EQ(run(), ServerOutcome::kCompleted);
  // 1000 pixels wide at the preview's scale; three bytes a pixel.
  EXPECT_EQ(script.loads, (std::vector<std::string>{"job 720x720", "preview 1000x1000"}));
  const std::vector<Call> previews = calls.calls("SetPreviewMemoryHandle");
  ASSERT_EQ(previews.size(), 1u);
  EXPECT_EQ(previews[0].args[0], "1000");
  EXPECT_EQ(previews[0].args[1], "100");
  EXPECT_EQ(previews[0].args[2].size(), 1000u * 100 * 3 * 2);
  std::vector<std::string> names = calls.names();
  EXPECT_LT(std::find(names.begin(), names.end(), "SetPreviewMemoryHandle"),
            std::find(names.begin(), names.end(), "StartPrinterPage"));
}

// With the server's own composer: the source images of a job that printed are renamed, so
// that the hot folder does not take them again; those of a job that stays queued or
// failed are kept.
TEST_F(JobLoopTest, SourceImagesAreRenamedOnlyOnceTheJobCompleted) {
  options.newComposer = [] { return NewLayoutComposer(); };
  const fs::path image = data.path() / "in" / "design.tif";
  const fs::path renamed = data.path() / "in" / "design._if";
  struct Case {
    const char* name;
    std::optional<Request> requestWhileWaiting;
    bool secondImageMissing;
    ServerOutcome outcome;
    bool renamed;
  };
  for (const Case& c : {Case{"completed", std::nullopt, false, ServerOutcome::kCompleted, true},
                        Case{"suspended", Request::kSuspend, false, ServerOutcome::kSuspended, false},
                        Case{"layout failed", std::nullopt, true, ServerOutcome::kFailed, false}}) {
    SCOPED_TRACE(c.name);
    fs::remove_all(que());
    fs::remove_all(image.parent_path());
    fs::create_directories(image.parent_path());
    composer_test::writeImage(image, 4, 4, [](int, int) { return std::array<std::uint8_t, 4>{10, 20, 30, 255}; });
    writeQueue({job("65A1B2C30")});
    std::string layout = "VX2_LAYOUT_V1\r\n" + composer_test::imageLine(image.string(), 0, 0, 2, 2) + "\r\n";
    if (c.secondImageMissing) layout += composer_test::imageLine((data.path() / "absent.tif").string(), 5, 0, 2, 2) + "\r\n";
    data.writeFile("Que/65A1B2C30.ldf", layout);
    std::optional<ScopedEnv> notReady;
    if (c.requestWhileWaiting) notReady.emplace("TESSARO_TEST_DRIVER_NOT_READY", "1000");
    onSleep = [&](std::chrono::milliseconds) {
      if (c.requestWhileWaiting && sleeps.size() == 1) request(*c.requestWhileWaiting);
    };

    EXPECT_EQ(run(), c.outcome);
    EXPECT_EQ(fs::exists(renamed), c.renamed);
    EXPECT_EQ(fs::exists(image), !c.renamed);
  }
}

TEST(ServerTiming, TheSettingsShortenTheWaits) {
  platform::SettingsStore settings = platform::SettingsStore::fromEnvironment();
  const char* key = "SOFTWARE\\QVR\\Tessaro II\\PrintServer";
  ASSERT_TRUE(settings.setDword(key, "PrinterPollMs", 50).ok());
  ASSERT_TRUE(settings.setDword(key, "DropPauseMs", 0xFFFFFFFF).ok());
  const ServerTiming timing = ReadServerTiming();
  EXPECT_EQ(timing.printerPoll, 50ms);
  EXPECT_EQ(timing.dropPause, 600000ms);  // held at ten minutes
  EXPECT_EQ(timing.writeBack, 3000ms);
  EXPECT_EQ(timing.suspendPoll, 1000ms);
  ASSERT_TRUE(settings.deleteValue(key, "PrinterPollMs").ok());
  ASSERT_TRUE(settings.deleteValue(key, "DropPauseMs").ok());
}

// Under a file-size limit a write past it fails with its reason, as on a full disk,
// instead of the signal ending the server with its job left "printing".
TEST(ServerProcess, AWritePastTheFileSizeLimitFailsInsteadOfEndingTheServer) {
  test_support::ScratchFolder folder;
  const std::string port = (folder.path() / "port.prn").string();
  EXPECT_EXIT(
      {
        platform::IgnoreFileSizeLimitSignal();
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 4096;
        setrlimit(RLIMIT_FSIZE, &limit);
        const int fd = ::open(port.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const std::vector<char> bytes(8192, 'x');
        const ssize_t first = ::write(fd, bytes.data(), bytes.size());  // up to the limit
        const ssize_t past = ::write(fd, bytes.data(), bytes.size());
        std::_Exit(first == 4096 && past == -1 && errno == EFBIG ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(ServerTempFolder, IsThePrintersOwnPrivateFolder) {
  const std::string folder = PrintServerTempFolder(kPrinter);
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(fs::path(folder).filename(), "printsrv-Test JV-A");
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_NE(PrintServerTempFolder("Test JV-B"), folder);
  EXPECT_EQ(PrintServerTempFolder("../x"), "");
  EXPECT_EQ(PrintServerTempFolder(""), "");
}

TEST(ColorBandBlock, BandsOnlyWhenTheJobHasThem) {
  QueueEntry entry;
  entry.mirror = 1;
  entry.bandSizeTop = 20;
  entry.bandSpaceRight = 5;
  entry.bandDensity = 80;
  ColorBandBlock off = MakeColorBandBlock(entry);
  EXPECT_EQ(off.mirror, 1);
  EXPECT_EQ(off.topHeight, 0);
  EXPECT_EQ(off.level, 0);
  entry.colourBands = 1;
  ColorBandBlock on = MakeColorBandBlock(entry);
  EXPECT_EQ(on.topHeight, 20);
  EXPECT_EQ(on.rightSpacing, 5);
  EXPECT_EQ(on.level, 80);
}

}  // namespace
