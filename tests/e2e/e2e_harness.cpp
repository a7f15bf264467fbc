/*
 * Builds an install of its own for each end-to-end test and drives the real programs in it. The
 * constructor points the data and settings environment variables at a scratch folder, copies the
 * programs, plug-in and matrix into its bin folder, and writes settings that select the printer
 * and shorten the server's pauses. Run and RunByHand start those programs as children; StartServer
 * and the queue view's options start the server detached, as the workstation does. Queue, JobLog,
 * Server and RunningServers read state back from the queue file, job log, lock file and /proc.
 * KillServer and the Workstation edits change that state.
 */
#include "tests/e2e/e2e_harness.h"

#include <signal.h>

#include <fstream>
#include <iostream>
#include <span>
#include <utility>

#include "app/printer/printer_driver.h"
#include "caltools/queue/print_server_process.h"
#include "app/startup/add_job.h"
#include "calibration/factory/calibration_factory.h"
#include "calibration/store/calibration_store.h"
#include "foundation/inks/ink_table.h"
#include "foundation/records/driver_devmode.h"
#include "caltools/queue/queue_status.h"
#include "platform/child_process.h"
#include "platform/detached_process.h"
#include "platform/pxf/pxf.h"
#include "platform/settings_store.h"
#include "tests/app/queue_fakes.h"
#include "tests/support/file_contents.h"

namespace e2e {

namespace fs = std::filesystem;

// root is declared before dataEnv and settingsEnv, so the scratch folder exists when their paths
// are formed; reordering those members would break that.
ProgramFolderTest::ProgramFolderTest(std::string printer, std::string calibration, const fs::path& pluginFile)
    : dataEnv("TESSARO_DATA_DIR", (root.path() / "data").string()),
      settingsEnv("TESSARO_SETTINGS_DIR", (root.path() / "settings").string()),
      printer_(std::move(printer)),
      calibration_(std::move(calibration)),
      pluginName_(pluginFile.filename().string()) {
  fs::create_directories(data());
  fs::create_directories(bin());
  // copy_file without options throws if the target exists, which holds here because each test's
  // bin folder is new.
  for (const char* file : {"Tessaro", "printsrv"}) fs::copy_file(fs::path(TESSARO_BIN_DIR) / file, bin() / file);
  fs::copy_file(pluginFile, bin() / pluginFile.filename());
  fs::copy_file(TESSARO_MTX_FILE, bin() / "Tessaro.mtx");

  // This store follows settingsEnv, already set in the initialiser list, so every value below
  // lands in the test's own settings folder.
  platform::SettingsStore settings = platform::SettingsStore::fromEnvironment();
  EXPECT_TRUE(settings.setString(kSettingsKey, "PrinterName", printer_).ok());
  EXPECT_TRUE(settings.setString(kSettingsKey, "PrinterDriver", pluginFile.filename().string()).ok());
  EXPECT_TRUE(settings.setDword(kProductKey, "VX2_ConsoleDebug", 1).ok());
  // Short polls and no pauses let the server react well inside kDeadline.
  for (auto [name, value] : {std::pair{"PrinterPollMs", 50}, std::pair{"WriteBackMs", 20},
                             std::pair{"SuspendPollMs", 50}, std::pair{"LogPauseMs", 0}, std::pair{"DropPauseMs", 0}})
    EXPECT_TRUE(settings.setDword(kServerKey, name, static_cast<std::uint32_t>(value)).ok());
}

void ProgramFolderTest::MakeCalibration(const std::vector<std::string>& inks) {
  HeadlessDriverHost host;
  PrinterDriver::Options options;
  options.programFolder = bin().string();
  // The driver binds the plug-in copied into the test's bin folder, so the record is that
  // plug-in's default.
  PrinterDriver driver(host, options);
  ASSERT_TRUE(driver.Bind(pluginName_, printer_));
  std::optional<std::vector<std::uint8_t>> record = driver.NewSettingsRecord(false);
  ASSERT_TRUE(record);
  DevmodeView head(*record);
  head.setCalibrationName(calibration_);
  for (std::size_t slot = 0; slot < inks.size(); ++slot) {
    const std::optional<std::uint8_t> ink = FindInkId(inks[slot]);
    // An unknown ink name fails the test, names the ink and returns from this method.
    ASSERT_TRUE(ink) << inks[slot];
    head.setInkId(slot, *ink);
  }
  std::unique_ptr<KLT_CLASS> made = CreateCalibration(*record, 681);
  ASSERT_NE(made, nullptr) << GetCalibrationError();
  // The made calibration's ownership moves into CloseCalibration.
  CloseCalibration(std::move(made));
}

std::string ChannelBandLayout(int channels, int sideMm) {
  const std::string side = std::to_string(sideMm) + ".000000";
  std::string text = "VX2_LAYOUT_V1\r\n";
  for (int band = 0; band < channels; ++band) {
    text += "COLOR:0.000000," + std::to_string(band * sideMm) + ".000000," + side + "," + side + ",CHANNEL";
    for (int channel = 0; channel < channels; ++channel) text += channel == band ? ",255" : ",0";
    text += ",\r\n";
  }
  return text;
}

void ProgramFolderTest::TearDown() {
  fs::remove(suspendFile());
  EndPrintServer(printer_, data().string());
  // HasFailure covers everything the test and the steps above reported.
  if (HasFailure()) DumpDebugLogs();
}

int ProgramFolderTest::Run(const std::string& program, const std::vector<std::string>& arguments) {
  // The child's standard error is inherited, so a program's complaints show in the test output.
  auto child = platform::ChildProcess::start((bin() / program).string(), arguments, {.inheritErrors = true});
  if (!child) {
    ADD_FAILURE() << child.error();
    return -1;
  }
  auto status = child->wait(kDeadline);
  // Both a failed wait and an empty status, meaning no end within kDeadline, fail the test with
  // -1.
  if (!status || !*status) {
    ADD_FAILURE() << program << " did not end";
    return -1;
  }
  // This matches a shell: a program ended by SIGKILL (9) gives 137.
  return (*status)->signal != 0 ? 128 + (*status)->signal : (*status)->exitCode;
}

std::pair<int, std::string> ProgramFolderTest::RunByHand(const std::string& program,
                                                         const std::vector<std::string>& arguments) {
  // With sh -c, $0 is the program path and $@ its arguments. exec replaces the shell, so the
  // status is the program's own, and 2>&1 merges standard error into the same pipe.
  std::vector<std::string> shell = {"-c", "exec \"$0\" \"$@\" 2>&1", (bin() / program).string()};
  shell.insert(shell.end(), arguments.begin(), arguments.end());
  auto child = platform::ChildProcess::start("/bin/sh", shell, {.pipeOutput = true});
  if (!child) {
    ADD_FAILURE() << child.error();
    return {-1, {}};
  }
  std::string said;
  char buffer[4096];
  // Reading stops at end of output, a read error, or a zero-byte read; each read waits at most
  // kDeadline.
  while (!child->outputEnded()) {
    auto got = child->read(buffer, sizeof buffer, kDeadline);
    if (!got || *got == 0) break;
    said.append(buffer, *got);
  }
  auto status = child->wait(kDeadline);
  if (!status || !*status) {
    ADD_FAILURE() << program << " did not end";
    // What was read so far is still returned, to help explain the failure.
    return {-1, said};
  }
  return {(*status)->signal != 0 ? 128 + (*status)->signal : (*status)->exitCode, said};
}

int ProgramFolderTest::Add(const fs::path& file) { return Run("Tessaro", {"-add", calibration_, file.string()}); }

void ProgramFolderTest::StartServer() {
  // argv[0] is "printsrv" and the working folder is data(); the child is never waited for.
  ASSERT_TRUE(platform::SpawnDetached((bin() / "printsrv").string(), {"printsrv", printer_}, data()).ok());
}

std::vector<QueueEntry> ProgramFolderTest::Queue() const {
  // The file is read without the queue lock and capped at kMaxQueueBytes; a missing or unreadable
  // file gives an empty list.
  auto bytes = queuefiles::ReadFileUnlocked(queueFile(), queuefiles::kMaxQueueBytes);
  std::vector<QueueEntry> records;
  if (!bytes) return records;
  // Only whole records are decoded: a file two and a half records long yields two.
  for (std::size_t at = 0; at + QueueEntry::kSize <= bytes->size(); at += QueueEntry::kSize)
    records.push_back(QueueEntry::decode(std::span<const std::uint8_t>(*bytes).subspan(at).first<QueueEntry::kSize>()));
  return records;
}

std::vector<JobLogRecord> ProgramFolderTest::JobLog() const {
  auto records = joblog::ReadJobLog(joblog::JobLogPath(data().string()));
  // A missing or unreadable log reads as no records.
  return records ? *records : std::vector<JobLogRecord>{};
}

std::optional<pid_t> ProgramFolderTest::Server() const {
  auto holder = queuefiles::ServerLockHolder((que() / (printer_ + ".lock")).string());
  // Both a failed lookup and a lock held by nobody give nullopt.
  return holder ? *holder : std::nullopt;
}

std::optional<std::size_t> ProgramFolderTest::RunningServers() const {
  // The path is made canonical to compare with /proc/<pid>/exe, so only this folder's copy counts,
  // never another test's server.
  const fs::path server = fs::weakly_canonical(bin() / "printsrv");
  std::error_code error;
  std::size_t running = 0;
  for (const fs::directory_entry& process : fs::directory_iterator("/proc", error)) {
    const std::string pid = process.path().filename().string();
    // Entries such as "self" are not processes.
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code gone;  // a process that ended meanwhile has no program any more
    if (fs::read_symlink(process.path() / "exe", gone) == server) ++running;
  }
  // Only a failed listing of /proc makes the count unknown; unreadable links simply do not count.
  if (error) return std::nullopt;
  return running;
}

void ProgramFolderTest::KillServer() {
  // An unknown count never equals 1u, so WaitFor keeps waiting.
  ASSERT_TRUE(WaitFor([&] { return RunningServers() == 1u; }));
  const std::optional<pid_t> server = Server();
  ASSERT_TRUE(server);
  ASSERT_EQ(::kill(*server, SIGKILL), 0);
  // A killed process leaves the process list a moment before its files are closed: until
  // then a view's command, which tries the queue's lock once, would find the queue busy,
  // and the dead server would still seem to serve it.
  ASSERT_TRUE(WaitFor([&] {
    if (!ServersEnded() || Server()) return false;
    auto queue = queuefiles::LockedFile::acquire(queueFile(), {}, queuefiles::CreateFile::No);
    // The lock is taken without creating the file, and is free only once no process, living or
    // dying, holds it.
    return queue && *queue;
  }));
}

void ProgramFolderTest::WorkstationSets(std::uint8_t status, const std::string& text) {
  WorkstationEdits([&](std::vector<QueueEntry>& records) {
    // WorkstationEdits fails the test on an empty queue before editing, so records[0] exists.
    records[0].status = status;
    records[0].statusText = text;
  });
}

void ProgramFolderTest::WorkstationEdits(const std::function<void(std::vector<QueueEntry>& records)>& edit) {
  queue_fakes::FakeHost host;
  host.printer = printer_;
  CQueStatus::Options options;
  options.dataFolder = data().string();
  // The stubbed starter starts no server, leaving each start to the test.
  options.startServer = [](const std::string&) { return platform::Status::success(); };
  CQueStatus queue(host, options);
  ASSERT_TRUE(queue.OpenQueue().ok());
  ASSERT_TRUE(queue.Lock());
  const int count = queue.ReadAll();
  ASSERT_GT(count, 0);
  edit(queue.records());
  // Every record is written back, including any the edit added.
  ASSERT_TRUE(queue.WriteAll(static_cast<int>(queue.records().size())));
  queue.Unlock(false);
}

QueueViewModel::Options ProgramFolderTest::QueueViewOptions() {
  QueueViewModel::Options options;
  options.dataFolder = data().string();
  // This captures the fixture, so the options must not outlive the test.
  options.startServer = [this](const std::string&) {
    StartServer();
    return platform::Status::success();
  };
  return options;
}

// host and viewHost are declared before model, so they are built before model is given them.
ProgramFolderTest::OperatorView::OperatorView(const ProgramFolderTest& test, QueueViewModel::Options options)
    : model(host, viewHost, std::move(options)) {
  // The model asks its host for the printer only as it works.
  host.printer = test.printer_;
}

void ProgramFolderTest::DumpDebugLogs() const {
  // With no debug folder, there is nothing to show.
  if (!fs::exists(data() / "VXSdebug")) return;
  for (const auto& file : fs::directory_iterator(data() / "VXSdebug")) {
    // Read whole first: streaming an empty file (a server killed before it logged) would
    // leave std::cerr failed, and every later dump unseen.
    std::cerr << "---- " << file.path().filename().string() << "\n" << test_support::FileContents(file.path()) << "\n";
  }
}

void WriteRgbaImage(const std::filesystem::path& path, int width, int height,
                    const std::function<Rgba(int x, int y)>& colour) {
  std::string whyNot;
  PxfHandle image = PXF_Open(path.string(), "w,tif", &whyNot);
  ASSERT_NE(image, nullptr) << whyNot;
  PXF_SetImageType(image, kPxfTypeRgba);
  PXF_GetInfo(image).width = width;
  PXF_GetInfo(image).height = height;
  ASSERT_EQ(PXF_WriteInfo(image), 0);
  // Four bytes per pixel: a width of 3 gives a 12-byte row.
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Rgba pixel = colour(x, y);
      // Pixel x fills bytes x*4 to x*4+3, so pixel 2 fills bytes 8 to 11.
      std::copy(pixel.begin(), pixel.end(), row.begin() + x * 4);
    }
    ASSERT_EQ(PXF_WriteRGBALine(image, y, row), 0);
  }
  // Close is checked too, so a write that fails only at the end still fails the test.
  ASSERT_EQ(PXF_Close(image), 0);
}

}  // namespace e2e
