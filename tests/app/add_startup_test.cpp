#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "app/startup/add_job.h"
#include "app/startup/workstation_startup.h"
#include "foundation/records/driver_devmode.h"
#include "foundation/system/system_folders.h"
#include "platform/single_instance.h"
#include "tests/app/printer_fakes.h"
#include "tests/app/queue_fakes.h"
#include "tests/drivers/test_driver_support.h"
#include "tests/support/bound_socket.h"
#include "tests/support/debug_log_capture.h"
#include "tests/support/fifo_guard.h"
#include "tests/support/file_contents.h"
#include "tests/support/permission_bound_thread.h"

namespace {

namespace fs = std::filesystem;

using test_driver::kPrinter;
using printer_fakes::kCalibration;

TEST(WorkstationCommandLine, TakesTheArgumentsAfterAddAndAnArchiveByItsEnding) {
  struct Case {
    std::vector<std::string> arguments;
    bool add;
    std::optional<std::string> calibration, layout, archive;
  };
  const std::vector<Case> cases = {
      {{"Tessaro"}, false, {}, {}, {}},
      {{"Tessaro", "-add", "Silk", "/srv/job.ldf"}, true, "Silk", "/srv/job.ldf", {}},
      {{"Tessaro", "-add", "Silk"}, true, "Silk", {}, {}},
      {{"Tessaro", "-wz", "-add", "Silk", "a b.ldf"}, true, "Silk", "a b.ldf", {}},
      // Only a whole "-add" counts, and only an ending ".cds" names an archive.
      {{"Tessaro", "-addx", "Silk", "job.ldf"}, false, {}, {}, {}},
      {{"Tessaro", "/cal.cds/job.ldf", "x.cdsx"}, false, {}, {}, {}},
      {{"Tessaro", "/backup/Silk.CDS"}, false, {}, {}, "/backup/Silk.CDS"},
      // "-add"'s operands are names whatever they end in; an archive is another argument.
      {{"Tessaro", "-add", "x.cds", "y.cds"}, true, "x.cds", "y.cds", {}},
      {{"Tessaro", "-add", "Silk", "odd.CDS"}, true, "Silk", "odd.CDS", {}},
      {{"Tessaro", "-add", "x.cds", "y.cds", "/backup/Silk.cds"}, true, "x.cds", "y.cds", "/backup/Silk.cds"},
      {{"Tessaro", "z.cds", "-add", "x.cds", "y.cds"}, true, "x.cds", "y.cds", "z.cds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.size() > 1 ? c.arguments[1] : "no arguments");
    const WorkstationCommandLine line = ParseWorkstationCommandLine(c.arguments);
    EXPECT_EQ(line.add, c.add);
    EXPECT_EQ(line.calibration, c.calibration);
    EXPECT_EQ(line.layoutFile, c.layout);
    EXPECT_EQ(line.archive, c.archive);
  }
}

TEST(AddJobDescription, IsTheFileNameOrTheTime) {
  EXPECT_EQ(AddJobDescription("/spool/in/Roses 12.ldf", 1700000000), "Roses 12.ldf");
  EXPECT_EQ(AddJobDescription("job.ldf", 1700000000), "#1700000000");
  EXPECT_EQ(AddJobDescription("dir/", 5), "");
}

class AddStartupTest : public testing::Test {
 protected:
  void SetUp() override {
    Reset();
    plugins.install(test_driver::kFullPlugin);
    options.programFolder = plugins.str();
    options.startServer = starter.starter();
    options.instanceName = "tessaro-startup-test";
    platform::SettingsStore settings = platform::SettingsStore::fromEnvironment();
    ASSERT_TRUE(settings.setString(kWorkstationSettingsKey, "PrinterName", kPrinter).ok());
    ASSERT_TRUE(settings.setString(kWorkstationSettingsKey, "PrinterDriver", std::string(test_driver::kFullPlugin)).ok());
    printer_fakes::WriteCalibration(kCalibration, queue_fakes::settingsRecord(test_driver::kFullRecordLength));
    layout = scratch.writeFile("spool/Roses.ldf", "VX2_LAYOUT_V1\r\nCOLOR:0,0,10,10,CHANNEL,255,0,0,0,\r\n");
  }
  void TearDown() override { Reset(); }

  static void Reset() {
    printer_fakes::ForgetSettingsAndCalibrations();
    fs::remove_all(fs::path(GetMakerFolder()) / "Que");
  }

  static fs::path queueFolder() { return fs::path(GetMakerFolder()) / "Que"; }

  int run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "Tessaro");
    return TessaroMain(arguments, options);
  }
  int add(const std::string& calibration, const std::string& file) { return run({"-add", calibration, file}); }

  std::vector<QueueEntry> queued() const {
    const std::string bytes = test_support::FileContents(queueFolder() / (std::string(kPrinter) + ".que"));
    std::vector<QueueEntry> records;
    for (std::size_t at = 0; at + QueueEntry::kSize <= bytes.size(); at += QueueEntry::kSize)
      records.push_back(QueueEntry::decode(std::span<const std::uint8_t, QueueEntry::kSize>(
          reinterpret_cast<const std::uint8_t*>(bytes.data() + at), QueueEntry::kSize)));
    return records;
  }

  // The job files in the queue folder (queue and lock files left out).
  std::vector<std::string> jobFiles() const {
    std::vector<std::string> names;
    if (!fs::exists(queueFolder())) return names;
    for (const auto& file : fs::directory_iterator(queueFolder())) {
      const std::string extension = file.path().extension().string();
      if (extension == ".ldf" || extension == ".cfg") names.push_back(file.path().filename().string());
    }
    return names;
  }

  test_support::ScratchFolder scratch;
  test_driver::PluginFolder plugins;
  queue_fakes::FakeStarter starter;
  WorkstationStartupOptions options;
  fs::path layout;
};

TEST_F(AddStartupTest, QueuesACopyOfTheLayoutWithTheCalibrationsRecordAndStartsTheServer) {
  // A workstation running meanwhile does not keep a queueing run out.
  platform::SingleInstance workstation;
  ASSERT_TRUE(workstation.tryAcquire(options.instanceName).value());

  ASSERT_EQ(add(kCalibration, layout.string()), kExitQueued);

  const std::vector<QueueEntry> jobs = queued();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_FALSE(jobs[0].isInternalJob());
  EXPECT_EQ(jobs[0].description, "Roses.ldf");
  EXPECT_EQ(jobs[0].status, kQueueQueued);
  // The settings' default page options: colour bands off, no mirror, the band defaults.
  EXPECT_EQ(jobs[0].mirror, 0);
  EXPECT_EQ(jobs[0].colourBands, 0);
  EXPECT_EQ(jobs[0].bandDensity, 100);
  EXPECT_EQ(jobs[0].bandSizeLeft, 20);
  EXPECT_EQ(jobs[0].bandSpaceTop, 5);
  EXPECT_EQ(test_support::FileContents(queueFolder() / (jobs[0].jobName + ".ldf")), test_support::FileContents(layout));
  const std::string cfg = test_support::FileContents(queueFolder() / (jobs[0].jobName + ".cfg"));
  ASSERT_EQ(cfg.size(), test_driver::kFullRecordLength);
  ConstDevmodeView head(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(cfg.data()), cfg.size()));
  EXPECT_EQ(head.modelName(), kPrinter);
  EXPECT_EQ(head.calibrationName(), kCalibration);
  EXPECT_EQ(starter.started, std::vector<std::string>{kPrinter});
  // The start-up made the folders every program expects.
  EXPECT_TRUE(fs::is_directory(queueFolder() / "Done"));
  EXPECT_TRUE(fs::is_directory(queueFolder() / "NewJobsToPrint"));
  EXPECT_TRUE(fs::is_directory(GetCalibrationRoot()));
}

TEST_F(AddStartupTest, AJobThatIsNotQueuedLeavesNothingBehindAndFailsTheExitCode) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;  // after the program name; empty: -add with the defaults
    int exitCode;
    std::optional<std::string> validate;  // the test plug-in's ValidateDevmode answer
    bool forgetPrinter = false;
    int queuedBefore = 0;
  };
  const std::string good = layout.string();
  const std::vector<Case> cases = {
      {"missing layout argument", {"-add", kCalibration}, kExitMissingArguments},
      {"calibration not in the list", {"-add", "Velvet", good}, kExitUnknownCalibration},
      {"unsafe calibration name", {"-add", "../Klt/Silk 720", good}, kExitUnknownCalibration},
      {"layout missing", {"-add", kCalibration, good + ".gone"}, kExitLayoutNotCopied},
      {"layout is a folder", {"-add", kCalibration, scratch.str()}, kExitLayoutNotCopied},
      {"settings refused", {}, kExitSettingsRefused, "0"},
      {"no printer selected", {}, kExitPrinterNotBound, std::nullopt, true},
      {"queue full", {}, kExitJobRefused, std::nullopt, false, 199},
      {"archive", {"/backup/Silk.cds"}, kExitImportFailed},
      {"archive with -add", {"-add", kCalibration, good, "/backup/Silk.cds"}, kExitArchiveBesideAdd},
      {"a window start of a program without a window", {"-wz"}, kExitNoDisplay},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(queueFolder());
    std::optional<test_driver::ScopedEnv> validate;
    if (c.validate) validate.emplace("TESSARO_TEST_DRIVER_VALIDATE", *c.validate);
    platform::SettingsStore settings = platform::SettingsStore::fromEnvironment();
    if (c.forgetPrinter) {
      ASSERT_TRUE(settings.deleteValue(kWorkstationSettingsKey, "PrinterName").ok());
      ASSERT_TRUE(settings.deleteValue(kWorkstationSettingsKey, "PrinterDriver").ok());
    }
    if (c.queuedBefore > 0) {
      fs::create_directories(queueFolder());
      std::ofstream out(queueFolder() / (std::string(kPrinter) + ".que"), std::ios::binary);
      const QueueEntryBytes bytes = QueueEntry{}.encode();
      for (int i = 0; i < c.queuedBefore; ++i) out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    starter.started.clear();

    EXPECT_EQ(c.arguments.empty() ? add(kCalibration, good) : run(c.arguments), c.exitCode);
    EXPECT_EQ(static_cast<int>(queued().size()), c.queuedBefore);
    EXPECT_TRUE(jobFiles().empty());
    EXPECT_TRUE(starter.started.empty());
    if (c.forgetPrinter) {
      ASSERT_TRUE(settings.setString(kWorkstationSettingsKey, "PrinterName", kPrinter).ok());
      ASSERT_TRUE(
          settings.setString(kWorkstationSettingsKey, "PrinterDriver", std::string(test_driver::kFullPlugin)).ok());
    }
  }
}

// The queue file, the print server's lock file and the job log take the job's way through
// the queue; where one of them is no regular file, or one the workstation (whose user the
// print server runs as) may not read and write, or cannot be made where it is missing, the
// job could not print or could not leave the queue. It is refused with the file named, and
// the queue folder is left as it was: the spool client learns that the job was not queued.
// A link to nothing counts as no regular file, since the file made there would follow it
// out of the data folder. The permissions are tried where they hold, also for the
// superuser.
TEST_F(AddStartupTest, AJobIsRefusedBesideAQueueFileLockFileOrJobLogItsServerCouldNotOpen) {
  const fs::path outside = scratch.makeFolder("outside");
  const fs::path files[] = {queueFolder() / (std::string(kPrinter) + ".que"),
                            queueFolder() / (std::string(kPrinter) + ".lock"), queueFolder() / "Done" / "log2"};
  std::vector<platform::UniqueFd> sockets;
  const auto fileWith = [](fs::perms permissions) {
    return [permissions](const fs::path& file) {
      std::ofstream(file).close();
      fs::permissions(file, permissions);
    };
  };
  const auto notRegular = [](const fs::path& file) { return file.string() + " is not a regular file"; };
  const auto refused = [](const char* what) {
    return [what](const fs::path& file) { return what + file.string() + ": " + std::strerror(EACCES); };
  };
  const struct {
    const char* what;
    std::function<void(const fs::path&)> putInPlace;
    std::function<std::string(const fs::path&)> refusal;
    bool boundByPermissions = false;
  } kinds[] = {
      {"a folder", [](const fs::path& file) { fs::create_directory(file); }, notRegular},
      {"a named pipe", [](const fs::path& file) { test_support::MakeFifo(file); }, notRegular},
      {"a socket", [&](const fs::path& file) { sockets.push_back(test_support::BindSocket(file)); }, notRegular},
      {"a link to /dev/zero", [](const fs::path& file) { fs::create_symlink("/dev/zero", file); }, notRegular},
      {"a link to nothing", [&](const fs::path& file) { fs::create_symlink(outside / file.filename(), file); },
       notRegular},
      {"a file it may not read", fileWith(fs::perms::none), refused("cannot open "), true},
      {"a file it may only read", fileWith(fs::perms::owner_read | fs::perms::group_read), refused("cannot open "),
       true},
      {"no file, in a folder it may not write",
       [&](const fs::path& file) {
         // The others of its folder are there, so that it is the one found missing.
         for (const fs::path& other : files)
           if (other != file && other.parent_path() == file.parent_path()) std::ofstream(other).close();
         fs::permissions(file.parent_path(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                         fs::perm_options::remove);
       },
       refused("cannot create "), true},
  };
  // Every entry of the queue folder, with what it is.
  const auto queueFolderEntries = [&] {
    std::vector<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(queueFolder()))
      entries.push_back(entry.path().string() + " " + std::to_string(static_cast<int>(entry.symlink_status().type())));
    std::sort(entries.begin(), entries.end());
    return entries;
  };
  for (const fs::path& file : files) {
    for (const auto& kind : kinds) {
      SCOPED_TRACE(file.filename().string() + ": " + kind.what);
      fs::remove_all(queueFolder());
      for (const char* folder : {"Done", "NewJobsToPrint"}) fs::create_directories(queueFolder() / folder);
      kind.putInPlace(file);
      const std::vector<std::string> before = queueFolderEntries();
      starter.started.clear();
      test_support::DebugLogCapture log(scratch.path() / "console.log");

      int exitCode = -1;
      if (kind.boundByPermissions) {
        EXPECT_EQ(test_support::RunBoundByFilePermissions([&] { exitCode = add(kCalibration, layout.string()); }), "");
      } else {
        exitCode = add(kCalibration, layout.string());
      }
      fs::permissions(file.parent_path(), fs::perms::owner_all, fs::perm_options::add);
      EXPECT_EQ(exitCode, kExitJobRefused);
      EXPECT_NE(log.text().find("Tessaro -add: " + kind.refusal(file)), std::string::npos) << log.text();
      EXPECT_EQ(queueFolderEntries(), before);
      EXPECT_TRUE(fs::is_empty(outside));
      EXPECT_TRUE(starter.started.empty());
    }
  }
  // Where there are none, the job is queued and they are made when they are needed.
  fs::remove_all(queueFolder());
  EXPECT_EQ(add(kCalibration, layout.string()), kExitQueued);
  EXPECT_EQ(queued().size(), 1u);
}

// A program that queues in-process, as the print server's benchmark does, may find a data
// folder with none of its queue folders yet: they are made as the job needs them, and the
// job is queued. Only a folder that cannot be made refuses the job, with that folder named
// and nothing made in Que. The permissions are tried where they hold, also for the
// superuser.
TEST_F(AddStartupTest, QueueingInProcessMakesTheQueueFoldersThatAreNotThereYet) {
  HeadlessDriverHost host;
  PrinterDriver::Options driverOptions;
  driverOptions.programFolder = plugins.str();
  PrinterDriver driver(host, driverOptions);
  ASSERT_TRUE(driver.Bind("", ""));
  AddJobOptions add;
  add.startServer = starter.starter();
  const fs::path data = GetMakerFolder();
  const fs::path done = queueFolder() / "Done";
  const struct {
    const char* what;
    std::function<void()> prepare;
    fs::path readOnly;  // a folder its user may not write; empty: none
    std::string refusal;  // empty: queued
  } cases[] = {
      {"no Que", [] {}, {}, ""},
      {"Que without Done", [&] { fs::create_directories(queueFolder()); }, {}, ""},
      {"no Que, in a data folder it may not write", [] {}, data,
       "cannot create " + queueFolder().string() + ": " + std::strerror(EACCES)},
      {"no Done, in a Que it may not write",
       [&] {
         fs::create_directories(queueFolder());
         for (const char* file : {".que", ".lock"}) std::ofstream(queueFolder() / (kPrinter + std::string(file))).close();
       },
       queueFolder(), "cannot create " + done.string() + ": " + std::strerror(EACCES)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(queueFolder());
    c.prepare();
    starter.started.clear();
    test_support::DebugLogCapture log(scratch.path() / "console.log");

    int exitCode = -1;
    if (c.readOnly.empty()) {
      exitCode = QueueLayoutFromCommandLine(driver, kCalibration, layout.string(), add);
    } else {
      fs::permissions(c.readOnly, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                      fs::perm_options::remove);
      EXPECT_EQ(test_support::RunBoundByFilePermissions(
                    [&] { exitCode = QueueLayoutFromCommandLine(driver, kCalibration, layout.string(), add); }),
                "");
      fs::permissions(c.readOnly, fs::perms::owner_all, fs::perm_options::add);
    }
    if (c.refusal.empty()) {
      EXPECT_EQ(exitCode, kExitQueued) << log.text();
      EXPECT_EQ(queued().size(), 1u);
      EXPECT_TRUE(fs::is_directory(done));
      EXPECT_EQ(starter.started, std::vector<std::string>{kPrinter});
    } else {
      EXPECT_EQ(exitCode, kExitJobRefused);
      EXPECT_NE(log.text().find("Tessaro -add: " + c.refusal), std::string::npos) << log.text();
      EXPECT_FALSE(fs::exists(done));
      EXPECT_TRUE(jobFiles().empty());
      EXPECT_TRUE(starter.started.empty());
    }
  }
}

// Job names are the clock's seconds, so the names of the next jobs can be foreseen and a
// link put at one of their files first: a link to nothing, which the job's settings file
// would be made through outside the data folder, and one to a file there, which it would
// overwrite. Neither is written through: the job takes the next name whose files are all
// free, and the links stay as they were.
TEST_F(AddStartupTest, ALinkAtAComingJobsFileIsNeverWrittenThrough) {
  const fs::path outside = scratch.makeFolder("outside");
  const std::string kept = "the operator's own file\n";
  const fs::path existing = scratch.writeFile("outside/existing", kept);
  const fs::path nowhere = outside / "made through a link";
  fs::create_directories(queueFolder());
  const std::int64_t now = SystemJobClock().nowSeconds();
  const std::string names[] = {JobNameFromClock("", now), JobNameFromClock("", now + 1)};
  fs::create_symlink(nowhere, queueFolder() / (names[0] + ".cfg"));
  fs::create_symlink(existing, queueFolder() / (names[1] + ".cfg"));

  ASSERT_EQ(add(kCalibration, layout.string()), kExitQueued);
  const std::vector<QueueEntry> jobs = queued();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_NE(jobs[0].jobName, names[0]);
  EXPECT_NE(jobs[0].jobName, names[1]);
  EXPECT_EQ(test_support::FileContents(existing), kept);
  EXPECT_FALSE(fs::exists(fs::symlink_status(nowhere)));
  EXPECT_EQ(fs::file_size(queueFolder() / (jobs[0].jobName + ".cfg")), test_driver::kFullRecordLength);
  for (const std::string& name : names) EXPECT_TRUE(fs::is_symlink(queueFolder() / (name + ".cfg")));
}

// A queue whose end is no whole record (one cut short by a crash, or stray bytes) takes
// the new job at a whole record's place, over those bytes: every record reads, and the
// new one names the job whose files were queued.
TEST_F(AddStartupTest, AJobAddedToAQueueEndingInStrayBytesTakesAWholeRecordsPlace) {
  for (const std::size_t stray : {std::size_t{7}, QueueEntry::kSize - 1}) {
    SCOPED_TRACE(std::to_string(stray) + " stray bytes");
    fs::remove_all(queueFolder());
    fs::create_directories(queueFolder());
    const fs::path queueFile = queueFolder() / (std::string(kPrinter) + ".que");
    QueueEntry waiting;
    waiting.jobName = "65A1B2C3";
    waiting.description = "Waiting.ldf";
    queue_fakes::WriteQueueFile(queueFile.string(), {waiting});
    std::ofstream(queueFile, std::ios::binary | std::ios::app) << std::string(stray, 'Z');

    ASSERT_EQ(add(kCalibration, layout.string()), kExitQueued);
    EXPECT_EQ(fs::file_size(queueFile), 2 * QueueEntry::kSize);
    const std::vector<QueueEntry> jobs = queued();
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0], waiting);
    EXPECT_EQ(jobs[1].description, "Roses.ldf");
    EXPECT_EQ(jobs[1].status, kQueueQueued);
    EXPECT_EQ(test_support::FileContents(queueFolder() / (jobs[1].jobName + ".ldf")), test_support::FileContents(layout));
    EXPECT_TRUE(fs::exists(queueFolder() / (jobs[1].jobName + ".cfg")));
  }
}

// Print servers killed with the machine left their queues waiting: the workstation that
// opens starts the server of each queue whose head a server takes, before its window
// opens; a queueing run starts its own printer's only.
TEST_F(AddStartupTest, OpeningTheWindowStartsTheServersOfWaitingQueues) {
  fs::create_directories(queueFolder());
  QueueEntry waiting;
  waiting.jobName = "65A1B2C3";
  waiting.status = kQueuePrinterNotReady;
  queue_fakes::WriteQueueFile((queueFolder() / "Roland SJ-745.que").string(), {waiting});
  waiting.status = kQueueSuspended;
  queue_fakes::WriteQueueFile((queueFolder() / "Mimaki JV5-160.4C.que").string(), {waiting});
  ASSERT_EQ(add(kCalibration, layout.string()), kExitQueued);
  EXPECT_EQ(starter.started, std::vector<std::string>{kPrinter});

  starter.started.clear();
  std::vector<std::string> startedBeforeTheWindow;
  options.openWindow = [&](const WindowStart&) {
    startedBeforeTheWindow = starter.started;
    return 0;
  };
  EXPECT_EQ(run({}), 0);
  EXPECT_EQ(startedBeforeTheWindow, (std::vector<std::string>{"Roland SJ-745", kPrinter}));
  EXPECT_EQ(starter.started, startedBeforeTheWindow);
}

TEST_F(AddStartupTest, ASecondWorkstationEndsAtOnceAndTheFirstOpensItsWindow) {
  std::vector<WindowStart> windows;
  options.openWindow = [&](const WindowStart& start) {
    windows.push_back(start);
    // The window runs while its start holds the single-instance name.
    platform::SingleInstance second;
    EXPECT_FALSE(second.tryAcquire(options.instanceName).value());
    return 42;
  };
  int told = 0;
  options.showAlreadyRunning = [&](const std::vector<std::string>&) { ++told; };

  platform::SingleInstance first;
  ASSERT_TRUE(first.tryAcquire(options.instanceName).value());
  EXPECT_EQ(run({}), kExitAlreadyRunning);
  EXPECT_EQ(told, 1);
  EXPECT_TRUE(windows.empty());
  first.release();
  EXPECT_EQ(run({"-rb"}), 42);
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0].edition, 2);
  EXPECT_EQ(windows[0].arguments, (std::vector<std::string>{"Tessaro", "-rb"}));
  EXPECT_EQ(windows[0].programFolder, plugins.str());
  EXPECT_EQ(told, 1);
}

// The spool service passes on a calibration name its network client chose; whatever it
// ends in, it queues a job and never imports an archive.
TEST_F(AddStartupTest, OperandsEndingLikeAnArchiveAreQueuedAsNamed) {
  printer_fakes::WriteCalibration("x.cds", queue_fakes::settingsRecord(test_driver::kFullRecordLength));
  const fs::path file = scratch.writeFile("spool/y.cds", test_support::FileContents(layout));
  int imports = 0;
  options.importArchive = [&](const std::vector<std::string>&, const std::string&) {
    ++imports;
    return kExitQueued;
  };

  // Queued only when the calibration "x.cds" was found and the layout "y.cds" copied.
  ASSERT_EQ(add("x.cds", file.string()), kExitQueued);
  EXPECT_EQ(imports, 0);
  const std::vector<QueueEntry> jobs = queued();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].description, "y.cds");
  EXPECT_EQ(test_support::FileContents(queueFolder() / (jobs[0].jobName + ".ldf")), test_support::FileContents(layout));
  EXPECT_EQ(starter.started, std::vector<std::string>{kPrinter});
}

// An archive beside "-add" would be imported with dialogs no queueing run can show, or
// the run would end with the layout not queued: the whole line is refused, wherever the
// archive stands, while each of the two lines on its own does its work.
TEST_F(AddStartupTest, AnArchiveBesideAddIsRefusedWithNothingImportedOrQueued) {
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    int imports;
    std::size_t jobs;
    std::string refusedArchive;  // the archive the refusal names; empty: not refused
  };
  const std::string good = layout.string();
  const std::vector<Case> cases = {
      {{"-add", kCalibration, good, "z.cds"}, kExitArchiveBesideAdd, 0, 0, "z.cds"},
      {{"z.cds", "-add", kCalibration, good}, kExitArchiveBesideAdd, 0, 0, "z.cds"},
      {{"-add", kCalibration, good, "-wz", "/backup/Silk.CDS"}, kExitArchiveBesideAdd, 0, 0, "/backup/Silk.CDS"},
      {{"-add", kCalibration, good}, kExitQueued, 0, 1, ""},
      {{"z.cds"}, kExitQueued, 1, 0, ""},
  };
  int imports = 0;
  options.importArchive = [&](const std::vector<std::string>&, const std::string&) {
    ++imports;
    return kExitQueued;  // a good archive, imported
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& argument : c.arguments) line += " " + argument;
    SCOPED_TRACE(line);
    fs::remove_all(queueFolder());
    imports = 0;
    starter.started.clear();

    testing::internal::CaptureStderr();
    EXPECT_EQ(run(c.arguments), c.exitCode);
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_EQ(imports, c.imports);
    EXPECT_EQ(queued().size(), c.jobs);
    EXPECT_EQ(starter.started.size(), c.jobs);
    if (!c.refusedArchive.empty()) {
      EXPECT_NE(told.find("-add queues a layout and imports no calibration archive: import " + c.refusedArchive +
                          " first"),
                std::string::npos)
          << told;
      EXPECT_TRUE(jobFiles().empty());
    }
  }
}

TEST_F(AddStartupTest, TheBandOptionsComeFromTheSettings) {
  platform::SettingsStore settings = platform::SettingsStore::fromEnvironment();
  ASSERT_TRUE(settings.setDword(kWorkstationSettingsKey, "Options", 0x8080).ok());
  ASSERT_TRUE(settings.setDword(kWorkstationSettingsKey, "Band_level", 60).ok());
  ASSERT_TRUE(settings.setDword(kWorkstationSettingsKey, "Band_size_top", 1250).ok());
  ASSERT_TRUE(settings.setDword(kWorkstationSettingsKey, "Band_space_right", 399).ok());

  ASSERT_EQ(add(kCalibration, layout.string()), kExitQueued);
  const std::vector<QueueEntry> jobs = queued();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].mirror, 1);
  EXPECT_EQ(jobs[0].colourBands, 1);
  EXPECT_EQ(jobs[0].bandDensity, 60);
  EXPECT_EQ(jobs[0].bandSizeTop, 12);      // 12.5 mm, whole millimetres in the record
  EXPECT_EQ(jobs[0].bandSpaceRight, 3);
  EXPECT_EQ(jobs[0].bandSizeRight, 20);    // default
}

}  // namespace
