/*
 * Checks the shared print queue of one printer through CQueStatus, with a scratch data folder, a
 * fake host, a fake clock and a recording server starter in place of the workstation. Each test
 * builds a queue from options(), then calls NewJobName before AddJob, and Lock before WriteAll and
 * Unlock, as the queue requires; the tests also write or decode the queue file themselves to check
 * what reached disk. The tests cover job names taken from the clock, files and links already at a
 * name's place, the record limit, the lock shared between queues and processes, read-only queue
 * files and the head record shown in the status bar.
 */
#include "caltools/queue/queue_status.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/settings_store.h"
#include "tests/app/queue_fakes.h"
#include "tests/support/file_contents.h"
#include "tests/support/read_only_file.h"
#include "tests/support/scratch_folder.h"

namespace {

using namespace std::chrono_literals;
using queue_fakes::FakeClock;
using queue_fakes::FakeHost;
using queue_fakes::FakeStarter;

// The settings key the customer values live under; TearDown removes them again under the same key.
constexpr const char* kSettingsKey = "SOFTWARE\\QVR\\Tessaro II\\Settings";
using queue_fakes::kNoon;

class QueueStatusTest : public testing::Test {
 protected:
  // Customer_LastSelection and Customer_AskEveryPrinting are set through the environment's
  // settings store, which outlives the scratch folder, so they are deleted after each test to keep
  // one test's customer from reaching the next; a failed delete of an absent value is ignored.
  void TearDown() override {
    platform::SettingsStore store = platform::SettingsStore::fromEnvironment();
    (void)store.deleteValue(kSettingsKey, "Customer_LastSelection");
    (void)store.deleteValue(kSettingsKey, "Customer_AskEveryPrinting");
  }

  // Every queue of a test uses this scratch folder, the fixture's fake clock and starter, and a
  // lock wait of {10ms, 2000ms}; tests copy the result and replace single fields, such as the
  // clock or the lock wait.
  CQueStatus::Options options() {
    CQueStatus::Options o;
    o.dataFolder = data.str();
    o.clock = &clock;
    o.startServer = starter.starter();
    o.lockWait = {10ms, 2000ms};
    return o;
  }

  // The queue file of the host's current printer, so changing host.printer moves it to another
  // file.
  std::filesystem::path queueFile() const { return data.path() / "Que" / (host.printer + ".que"); }

  // Writes a queue file of `count` records named q0, q1, ...
  void writeQueue(int count) {
    std::filesystem::create_directories(data.path() / "Que");
    // Truncates, so a second call replaces the queue rather than appending; TheRewrite and
    // AFullQueue tests rely on that.
    std::ofstream out(queueFile(), std::ios::binary | std::ios::trunc);
    for (int i = 0; i < count; ++i) {
      QueueEntry entry;
      entry.jobName = "q" + std::to_string(i);
      const QueueEntryBytes bytes = entry.encode();
      out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
  }

  std::vector<QueueEntry> queueOnDisk() const {
    const std::string bytes = test_support::FileContents(queueFile());
    std::vector<QueueEntry> records;
    // Only whole records are decoded: bytes past the last full QueueEntry::kSize are ignored.
    for (std::size_t at = 0; at + QueueEntry::kSize <= bytes.size(); at += QueueEntry::kSize)
      records.push_back(QueueEntry::decode(
          std::span<const std::uint8_t, QueueEntry::kSize>(reinterpret_cast<const std::uint8_t*>(bytes.data() + at), QueueEntry::kSize)));
    return records;
  }

  // Names a job, writes its layout file and adds it.
  platform::Status addJob(CQueStatus& queue, const std::string& description, QueueEntry* added = nullptr) {
    QueueEntry entry;
    std::string ldf;
    // NewJobName takes the name by creating the .ldf at once; the layout is written over it before
    // AddJob, which gets the settings record and the layout path.
    if (platform::Status named = queue.NewJobName(entry, ldf, true); !named) return named;
    std::ofstream(ldf) << "VX2_LAYOUT_V1\r\n";
    platform::Status result = queue.AddJob(entry, description, ldf, settings, true, true);
    // The entry is handed back even when AddJob fails, so a test can check that no files remain
    // under the refused job's name.
    if (added) *added = entry;
    return result;
  }

  test_support::ScratchFolder data;
  FakeHost host;
  // Starts at kNoon, so the first name a test takes is that of kNoon unless a test moves the
  // clock.
  FakeClock clock{kNoon};
  FakeStarter starter;
  std::vector<std::uint8_t> settings = queue_fakes::settingsRecord();
};

TEST_F(QueueStatusTest, JobNamesComeFromTheClock) {
  struct Case {
    bool first;
    std::int64_t seconds;
    std::string name;
  } cases[] = {
      {true, 0x65A1B2C3, "65A1B2C30"},
      {false, 0x65A1B2C4, "!65A1B2C40"},
      {true, 0x1000000ABll, "AB1"},  // after 2106 the high half shows
  };
  for (const Case& c : cases) {
    FakeClock at(c.seconds);
    CQueStatus::Options o = options();
    o.clock = &at;
    CQueStatus queue(host, o);
    QueueEntry entry;
    // The entry is filled with a status and description first, so the expectations below show that
    // NewJobName resets them rather than keeping them.
    entry.status = kQueueError;  // the record is zeroed first
    entry.description = "left over";
    std::string ldf;
    ASSERT_TRUE(queue.NewJobName(entry, ldf, c.first));
    EXPECT_EQ(entry.jobName, c.name);
    EXPECT_EQ(entry.status, kQueueQueued);
    EXPECT_EQ(entry.description, "");
    // The layout path is Que/<name>.ldf in the data folder; e.g. 0x65A1B2C3 seconds give
    // "65A1B2C30" and the file ".../Que/65A1B2C30.ldf".
    EXPECT_EQ(ldf, data.str() + "/Que/" + c.name + ".ldf");
    EXPECT_TRUE(std::filesystem::exists(ldf));  // taken at once, so no other job gets the name
  }
}

TEST_F(QueueStatusTest, ATakenNameWaitsForTheNextSecond) {
  CQueStatus queue(host, options());
  // The name kNoon would give is already taken by this file, so NewJobName must wait until the
  // fake clock reaches the next second.
  data.writeFile("Que/65A1B2C30.ldf", "an earlier job");
  QueueEntry entry;
  std::string ldf;
  ASSERT_TRUE(queue.NewJobName(entry, ldf, true));
  EXPECT_EQ(entry.jobName, "65A1B2C40");
  // The fake clock only moves when paused, so the name can change only through those pauses; at
  // least ten of them passed before the next second.
  EXPECT_GE(clock.pauses, 10);  // tried again after pauses until the clock moved on

  // Two jobs of one second: the second waits too. A "!" name is a name of its own.
  QueueEntry second;
  ASSERT_TRUE(queue.NewJobName(second, ldf, true));
  // The clock now stands at the second the first job took, so the second job also waits one more
  // second.
  EXPECT_EQ(second.jobName, "65A1B2C50");
  QueueEntry internal;
  // With first false the name gets a leading "!", so it does not clash with the plain name of the
  // same second.
  ASSERT_TRUE(queue.NewJobName(internal, ldf, false));
  EXPECT_EQ(internal.jobName, "!65A1B2C50");
}

// A job of the same second that has already printed keeps its name in Que/Done; a new
// job taking that name could never be moved there after it printed.
TEST_F(QueueStatusTest, ANameOfAFinishedJobIsNotTakenAgain) {
  CQueStatus queue(host, options());
  // The clash is only in Que/Done; the new job still moves on to the next second.
  data.writeFile("Que/Done/65A1B2C30.ldf", "a printed job");
  QueueEntry entry;
  std::string ldf;
  ASSERT_TRUE(queue.NewJobName(entry, ldf, true));
  EXPECT_EQ(entry.jobName, "65A1B2C40");
}

// Names come from the clock, so the next ones can be foreseen and a file or a link put
// there first. A name any of whose job files is there already, in Que or in Que/Done, is
// passed over for the next free one: a job's settings are never written through a link (a
// link to nothing would make a file wherever it points, a link to a file would overwrite
// it), nor is a file left under that name taken for the new job's.
TEST_F(QueueStatusTest, ANameAnyOfWhoseJobFilesIsThereAlreadyIsNotTaken) {
  namespace fs = std::filesystem;
  const fs::path outside = data.makeFolder("outside");
  const std::string kept = "the operator's own file\n";
  CQueStatus queue(host, options());
  ASSERT_TRUE(queue.OpenQueue());
  // Each job file extension is tried both in Que and in Que/Done, with links at the next two names
  // the clock will give.
  for (const bool done : {false, true}) {
    for (const std::string_view extension : queuefiles::kJobFileExtensions) {
      const fs::path folder = data.path() / "Que" / (done ? "Done" : "");
      SCOPED_TRACE((folder / ("*." + std::string(extension))).string());
      const fs::path existing = data.writeFile("outside/existing", kept);
      const fs::path nowhere = outside / "made through a link";
      // Moves the clock one second so this case's names do not meet the links of the case before.
      clock.pause(1s);  // past the name the case before took
      const std::int64_t now = clock.nowSeconds();
      fs::create_directories(folder);
      // A link to a path that does not exist, at the name of the current second.
      const fs::path toNothing = folder / (JobNameFromClock("", now) + "." + std::string(extension));
      // A link to an existing file, at the name of the next second; so the job must take now + 2.
      const fs::path toFile = folder / (JobNameFromClock("", now + 1) + "." + std::string(extension));
      fs::create_symlink(nowhere, toNothing);
      fs::create_symlink(existing, toFile);

      QueueEntry added;
      const platform::Status result = addJob(queue, "Roses.ldf", &added);
      ASSERT_TRUE(result) << result.error();
      EXPECT_EQ(added.jobName, JobNameFromClock("", now + 2));
      // The settings were written to a new file under the free name, not through either link.
      EXPECT_EQ(test_support::FileContents(data.path() / "Que" / (added.jobName + ".cfg")),
                std::string(settings.begin(), settings.end()));
      EXPECT_EQ(test_support::FileContents(existing), kept);
      // The dangling link's target was never created, and both links are left as they were.
      EXPECT_FALSE(fs::exists(fs::symlink_status(nowhere)));
      EXPECT_TRUE(fs::is_symlink(toNothing));
      EXPECT_TRUE(fs::is_symlink(toFile));
      EXPECT_EQ(queueOnDisk().back().jobName, added.jobName);
    }
  }
}

// A link put at the settings file's place after the name was taken is not written through
// either: the job is refused with the file named, and nothing is queued.
TEST_F(QueueStatusTest, ASettingsFileIsMadeAsANewFileOnly) {
  namespace fs = std::filesystem;
  const std::string kept = "the operator's own file\n";
  const fs::path existing = data.writeFile("outside/existing", kept);
  const fs::path nowhere = data.path() / "outside" / "made through a link";
  CQueStatus queue(host, options());
  ASSERT_TRUE(queue.OpenQueue());
  for (const fs::path& target : {nowhere, existing}) {
    SCOPED_TRACE(target.filename().string());
    QueueEntry entry;
    std::string ldf;
    ASSERT_TRUE(queue.NewJobName(entry, ldf, true));
    // Swaps the three-letter extension "ldf" for "cfg" to reach the settings file of the job just
    // named.
    const std::string cfg = ldf.substr(0, ldf.size() - 3) + "cfg";
    fs::create_symlink(target, cfg);

    const platform::Status added = queue.AddJob(entry, "Roses.ldf", ldf, settings, true, true);
    // The refusal names the settings path with the system's text for EEXIST, so the file is opened
    // only as a new file and the link is not followed.
    EXPECT_EQ(added ? "queued" : added.error(), "cannot create " + cfg + ": " + std::strerror(EEXIST));
    EXPECT_EQ(test_support::FileContents(existing), kept);
    EXPECT_FALSE(fs::exists(fs::symlink_status(nowhere)));
    EXPECT_TRUE(fs::is_symlink(cfg));
    // A refused job adds no record and starts no print server.
    EXPECT_TRUE(queueOnDisk().empty());
    EXPECT_TRUE(starter.started.empty());
  }
}

TEST_F(QueueStatusTest, NewJobsTakeTheColourBandSettings) {
  // With this options word the entry below gets mirror and colour bands set; the word in the
  // second half clears both.
  host.bands.setFromOptionsWord(0x8080);
  host.bands.bandDensity = 40;
  host.bands.bandSizeTop = 12.9;
  host.bands.bandSizeLeft = -3.7;
  host.bands.bandSizeRight = 0.2;
  host.bands.bandSpaceTop = 5.99;
  // Values beyond an int32 are clamped to its maximum, NaN becomes 0, and fractions are cut toward
  // zero: 12.9 to 12, -3.7 to -3, 5.99 to 5.
  host.bands.bandSpaceLeft = 1e12;  // beyond what the field holds
  host.bands.bandSpaceRight = std::nan("");
  CQueStatus queue(host, options());
  QueueEntry entry;
  std::string ldf;
  ASSERT_TRUE(queue.NewJobName(entry, ldf, true));
  EXPECT_EQ(entry.mirror, 1);
  EXPECT_EQ(entry.colourBands, 1);
  EXPECT_EQ(entry.bandDensity, 40);
  EXPECT_EQ(entry.bandSizeTop, 12);
  EXPECT_EQ(entry.bandSizeLeft, -3);
  EXPECT_EQ(entry.bandSizeRight, 0);
  EXPECT_EQ(entry.bandSpaceTop, 5);
  EXPECT_EQ(entry.bandSpaceLeft, std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(entry.bandSpaceRight, 0);

  host.bands.setFromOptionsWord(0x7F7F);
  ASSERT_TRUE(queue.NewJobName(entry, ldf, true));
  EXPECT_EQ(entry.mirror, 0);
  EXPECT_EQ(entry.colourBands, 0);
}

TEST_F(QueueStatusTest, OpeningCreatesAMissingQueueAndRefusesNamesThatAreNoFileName) {
  CQueStatus queue(host, options());
  ASSERT_TRUE(queue.OpenQueue());
  EXPECT_TRUE(std::filesystem::exists(queueFile()));
  // A missing queue file is created empty, holding zero records.
  EXPECT_EQ(std::filesystem::file_size(queueFile()), 0u);
  EXPECT_EQ(queue.recordCount(), 0);
  EXPECT_EQ(queue.ReadAll(), 0);

  // Printer names with a path separator or "..", which would place the queue outside Que, make
  // OpenQueue fail and leave the queue closed, with no lock and a ReadAll of -1.
  for (const char* printer : {"../Que/other", "a/b", ".."}) {
    host.printer = printer;
    EXPECT_FALSE(queue.OpenQueue()) << printer;
    EXPECT_FALSE(queue.isOpen());
    EXPECT_FALSE(queue.Lock());
    EXPECT_EQ(queue.ReadAll(), -1);
  }
}

TEST_F(QueueStatusTest, AddedJobHasItsSettingsFileAndRecord) {
  CQueStatus queue(host, options());
  ASSERT_TRUE(queue.OpenQueue());
  QueueEntry added;
  // A description of 90 'p' plus ".tif"; the record keeps only the first 79 characters, all 'p'.
  platform::Status result = addJob(queue, std::string(90, 'p') + ".tif", &added);
  ASSERT_TRUE(result) << result.error();

  const std::string cfg = test_support::FileContents(data.path() / "Que" / (added.jobName + ".cfg"));
  EXPECT_EQ(cfg, std::string(settings.begin(), settings.end()));
  const std::vector<QueueEntry> records = queueOnDisk();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].jobName, added.jobName);
  EXPECT_EQ(records[0].description, std::string(79, 'p'));
  EXPECT_EQ(records[0], added);
  // Adding a job starts the print server of the queue's printer once and tells the host once that
  // the queue changed.
  EXPECT_EQ(starter.started, std::vector<std::string>{host.printer});
  EXPECT_EQ(host.changes, 1);
}

TEST_F(QueueStatusTest, CustomerComesFromTheSettings) {
  struct Case {
    std::optional<std::string> lastSelection;
    std::string customer;
  } cases[] = {
      {std::nullopt, ""},
      {"_None_", ""},
      {"Tessitura Brennick", "Tessitura Brennick"},
      {std::string(40, 'c'), std::string(32, 'c')},
  };
  platform::SettingsStore store = platform::SettingsStore::fromEnvironment();
  CQueStatus queue(host, options());
  ASSERT_TRUE(queue.OpenQueue());
  for (const Case& c : cases) {
    if (c.lastSelection) {
      ASSERT_TRUE(store.setString(kSettingsKey, "Customer_LastSelection", *c.lastSelection));
    } else {
      ASSERT_TRUE(store.deleteValue(kSettingsKey, "Customer_LastSelection"));
    }
    QueueEntry added;
    ASSERT_TRUE(addJob(queue, "job", &added));
    EXPECT_EQ(queueOnDisk().back().customer, c.customer);
  }
  EXPECT_EQ(host.customerDialogs, 0);
  // With Customer_AskEveryPrinting set to 1, adding a job opens the customer dialog once.
  ASSERT_TRUE(store.setDword(kSettingsKey, "Customer_AskEveryPrinting", 1));
  ASSERT_TRUE(addJob(queue, "job"));
  EXPECT_EQ(host.customerDialogs, 1);
}

TEST_F(QueueStatusTest, JobNameDialogRenamesOrCancelsTheJob) {
  host.wantsJobName = true;
  CQueStatus queue(host, options());
  ASSERT_TRUE(queue.OpenQueue());

  host.jobNameAnswer = "Autumn collection";
  QueueEntry renamed;
  ASSERT_TRUE(addJob(queue, "paisley.v2.tif", &renamed));
  // The proposed name is the description without its last extension: "paisley.v2.tif" gives
  // "paisley.v2".
  EXPECT_EQ(host.proposals.back(), "paisley.v2");
  EXPECT_EQ(queueOnDisk().back().description, "Autumn collection");

  // An empty answer cancels: AddJob fails, both job files are removed, and the queue keeps only
  // the one job added before.
  host.jobNameAnswer.reset();
  QueueEntry cancelled;
  platform::Status result = addJob(queue, "paisley.tif", &cancelled);
  EXPECT_FALSE(result);
  EXPECT_FALSE(std::filesystem::exists(data.path() / "Que" / (cancelled.jobName + ".ldf")));
  EXPECT_FALSE(std::filesystem::exists(data.path() / "Que" / (cancelled.jobName + ".cfg")));
  EXPECT_EQ(queueOnDisk().size(), 1u);
}

TEST_F(QueueStatusTest, AFullQueueRefusesTheJobAndSaysSo) {
  // 199 records is the limit: the refusal names that count and the job's description, and leaves
  // no settings file, no new record and no server started.
  writeQueue(199);
  CQueStatus queue(host, options());
  ASSERT_TRUE(queue.OpenQueue());
  QueueEntry refused;
  platform::Status result = addJob(queue, "one too many", &refused);
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().find("199"), std::string::npos) << result.error();
  EXPECT_NE(result.error().find("one too many"), std::string::npos) << result.error();
  EXPECT_FALSE(std::filesystem::exists(data.path() / "Que" / (refused.jobName + ".cfg")));
  EXPECT_EQ(queueOnDisk().size(), 199u);
  EXPECT_TRUE(starter.started.empty());

  // With 198 records the next job is accepted and fills the queue to 199.
  writeQueue(198);
  ASSERT_TRUE(addJob(queue, "the last one"));
  EXPECT_EQ(queueOnDisk().size(), 199u);
}

TEST_F(QueueStatusTest, ProcessesAddingAtOnceNeverPassTheLimit) {
  // 195 records leave room for four more; ten processes add at once, each with its own clock a
  // thousand seconds apart so their names differ.
  writeQueue(195);
  constexpr int kAdders = 10;
  std::vector<pid_t> adders;
  for (int i = 0; i < kAdders; ++i) {
    const pid_t pid = fork();
    if (pid == 0) {
      FakeClock own(kNoon + 1000 * i);
      CQueStatus::Options o = options();
      o.clock = &own;
      CQueStatus queue(host, o);
      if (!queue.OpenQueue()) _exit(3);
      platform::Status added = addJob(queue, "job " + std::to_string(i));
      // Exit codes: 0 added, 1 refused with the limit in the message, 2 refused for another
      // reason, 3 the queue would not open; only 0 and 1 pass the check below.
      _exit(added ? 0 : added.error().find("199") != std::string::npos ? 1 : 2);
    }
    adders.push_back(pid);
  }
  int added = 0;
  int refused = 0;
  for (pid_t pid : adders) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_LE(WEXITSTATUS(status), 1);
    (WEXITSTATUS(status) == 0 ? added : refused)++;
  }
  // Exactly four were added and the rest refused, so the file holds 199 records and not more.
  EXPECT_EQ(added, 4);
  EXPECT_EQ(refused, kAdders - 4);
  EXPECT_EQ(queueOnDisk().size(), 199u);
}

TEST_F(QueueStatusTest, ARewriteKeepsTheRecordsPastTheBuffer) {
  // 205 records, more than ReadAll loads: it returns 200 records, and the 5 past them stay on disk
  // only.
  writeQueue(205);
  CQueStatus queue(host, options());
  ASSERT_TRUE(queue.OpenQueue());
  EXPECT_EQ(queue.ReadAll(), 200);  // a read for display
  // WriteAll fails while the queue is not locked.
  EXPECT_FALSE(queue.WriteAll(200));  // only under the lock

  ASSERT_TRUE(queue.Lock());
  ASSERT_EQ(queue.ReadAll(), 200);
  EXPECT_EQ(queue.records().back().jobName, "q199");
  queue.records()[0].status = kQueueSuspended;
  queue.records()[0].statusText = "Suspended";
  // Erasing a record from the loaded 200 and writing back 199 must keep the 5 records past the
  // buffer: 204 on disk, with q6 moving to index 5 and q200..q204 following at 199..203.
  queue.records().erase(queue.records().begin() + 5);  // as Delete does
  ASSERT_TRUE(queue.WriteAll(199)) << queue.lastError();
  // A rewrite ends what the lock allows, so a second WriteAll under the same Lock is refused.
  EXPECT_FALSE(queue.WriteAll(199));  // the rewrite ended what the lock allows
  // Unlock with true tells the host the queue changed, counted once here.
  queue.Unlock(true);
  EXPECT_EQ(host.changes, 1);

  const std::vector<QueueEntry> records = queueOnDisk();
  ASSERT_EQ(records.size(), 204u);
  EXPECT_EQ(records[0].status, kQueueSuspended);
  EXPECT_EQ(records[5].jobName, "q6");
  for (int i = 199; i < 204; ++i) EXPECT_EQ(records[static_cast<std::size_t>(i)].jobName, "q" + std::to_string(i + 1));
}

TEST_F(QueueStatusTest, TheLockIsSharedWithOtherHolders) {
  writeQueue(1);
  CQueStatus first(host, options());
  CQueStatus::Options quick = options();
  // The second queue waits for the lock no longer than 100ms, against 2000ms for the first.
  quick.lockWait = {10ms, 100ms};
  CQueStatus second(host, quick);
  ASSERT_TRUE(first.OpenQueue());
  ASSERT_TRUE(second.OpenQueue());
  ASSERT_TRUE(first.Lock());
  // A queue that already holds the lock cannot take it again.
  EXPECT_FALSE(first.Lock());  // not twice through one queue
  EXPECT_FALSE(second.Lock());
  // The second queue's failure is reported as a lock held elsewhere, with "locked" in its error,
  // and it cannot add a job until the first unlocks.
  EXPECT_TRUE(second.lockHeldElsewhere());
  EXPECT_NE(second.lastError().find("locked"), std::string::npos);
  EXPECT_FALSE(addJob(second, "while locked"));
  first.Unlock(false);
  EXPECT_TRUE(second.Lock());
  second.Unlock(false);
}

// A queue file that cannot be opened for writing is no lock held elsewhere: trying again
// would not help, and the system's reason is the one to tell.
TEST_F(QueueStatusTest, AQueueFileThatCannotBeWrittenIsNoLockHeldElsewhere) {
  writeQueue(1);
  CQueStatus queue(host, options());
  ASSERT_TRUE(queue.OpenQueue());
  const test_support::ReadOnlyFile readOnly(queueFile());
  // The test is skipped when the helper could not make the file read-only.
  if (!readOnly.failure().empty()) GTEST_SKIP() << readOnly.failure();
  EXPECT_FALSE(queue.Lock());
  EXPECT_FALSE(queue.lockHeldElsewhere());
  // The error gives the queue path with the system's reason, which ReadOnlyFile reports as
  // refusal().
  EXPECT_EQ(queue.lastError(), "cannot open " + queueFile().string() + ": " + readOnly.refusal());
  EXPECT_EQ(queue.ReadAll(), 1);  // it is still read for display
}

// A queue file the workstation may read but not write still shows its jobs: it opens
// for reading and says why it cannot be changed, until it is opened again writable.
TEST_F(QueueStatusTest, AQueueFileThatCannotBeWrittenOpensForReading) {
  writeQueue(2);
  CQueStatus queue(host, options());
  {
    const test_support::ReadOnlyFile readOnly(queueFile());
    if (!readOnly.failure().empty()) GTEST_SKIP() << readOnly.failure();
    // Opening still succeeds, reading only; writeRefusal() keeps the reason and Lock fails without
    // blaming another holder.
    ASSERT_TRUE(queue.OpenQueue());
    EXPECT_TRUE(queue.isOpen());
    EXPECT_EQ(queue.writeRefusal(), "cannot write " + queueFile().string() + ": " + readOnly.refusal());
    EXPECT_EQ(queue.ReadAll(), 2);
    EXPECT_EQ(queue.ReadQueue().count, 2);
    EXPECT_FALSE(queue.Lock());
    EXPECT_FALSE(queue.lockHeldElsewhere());
  }
  // Opened again after the file is writable once more, the refusal is cleared and the lock can be
  // taken.
  ASSERT_TRUE(queue.OpenQueue());
  EXPECT_EQ(queue.writeRefusal(), "");
  EXPECT_TRUE(queue.Lock());
  queue.Unlock(false);
}

TEST_F(QueueStatusTest, StatusBarReadsTheHeadRecord) {
  std::filesystem::create_directories(data.path() / "Que");
  QueueEntry head;
  head.jobName = "65A1B2C30";
  head.statusText = "Printing...";
  head.status = kQueuePrinting;
  // 1000000000 times 100 does not fit in 32 bits, so a percent of 25 shows the product is not
  // taken in 32 bits.
  head.totalLines = 4000000000u;  // the percent must not overflow
  head.currentLine = 1000000000u;
  {
    std::ofstream out(queueFile(), std::ios::binary);
    for (int i = 0; i < 2; ++i) {
      const QueueEntryBytes bytes = head.encode();
      out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
  }
  CQueStatus queue(host, options());
  // No OpenQueue beforehand: ReadQueue opens the queue of the host's printer itself.
  QueueHeadStatus status = queue.ReadQueue();  // opens the queue itself
  EXPECT_EQ(status.count, 2);
  EXPECT_EQ(status.statusText, "Printing...");
  EXPECT_EQ(status.percent, 25);

  host.printer = "Roland SJ-745";  // another printer's queue, created empty
  // After the host changes printer, ReadQueue follows it, creating that printer's queue empty and
  // counting zero records.
  status = queue.ReadQueue();
  EXPECT_EQ(status.count, 0);
  EXPECT_EQ(queue.printerName(), "Roland SJ-745");
}

}  // namespace
