/*
 * Checks the fixed-size binary records of the print queue and the job log, and the files that hold
 * them. Expected records are built byte by byte with put and putText, so sampleEntry and
 * sampleEntryBytes describe one 2352-byte queue entry twice and the codec must turn each into the
 * other; the 384-byte job log record is checked the same way. Further tests append, read and
 * rewrite the job log, also from forked processes, and take and lose queue file locks. They also
 * append records over a cut-short tail or against a full disk, and ask which process holds a
 * queue's server lock. Each fixture works in its own scratch folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "foundation/records/job_log_record.h"
#include "foundation/records/queue_entry.h"
#include "tests/support/debug_log_capture.h"
#include "tests/support/file_contents.h"
#include "tests/support/full_disk.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wait_for.h"

namespace {

using namespace std::chrono_literals;

// Little-endian bytes written one at a time, so the expected records below do not lean on
// the code under test.
void put(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint64_t value, int width) {
  // The lowest byte goes first, and each shift drops the bytes already written. put(bytes, 182,
  // 0xFE, 1) thus stores -2 as a single byte.
  for (int i = 0; i < width; ++i) bytes[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// No NUL is written; the zero-filled buffer supplies the terminators. The caller must leave room
// for the text.
void putText(std::vector<std::uint8_t>& bytes, std::size_t offset, std::string_view text) {
  std::memcpy(bytes.data() + offset, text.data(), text.size());
}

// The float's bit pattern, copied with memcpy rather than through a cast pointer, is what the
// expected log record holds for each float field.
std::uint32_t floatBits(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

template <std::size_t N>
std::vector<std::uint8_t> asVector(const std::array<std::uint8_t, N>& bytes) {
  return {bytes.begin(), bytes.end()};
}

QueueEntry sampleEntry() {
  QueueEntry entry;
  entry.jobName = "!65A1B2C30";
  entry.description = "Paisley silk 140x90.tif";
  entry.statusText = "Printing... (2/3)";
  entry.status = kQueuePrinting;
  entry.copies = 3;
  // A negative copy in one byte: it becomes 0xFE at offset 182.
  entry.currentCopy = -2;
  entry.flags = kJobFlagRenameSourceImages | kJobFlagPreview;
  // The high bit is set, so the field only round-trips if it is read back as unsigned.
  entry.totalLines = 0xF0000001u;
  entry.currentLine = 0x00012345u;
  entry.startTime = -0x12345678;
  entry.mirror = 1;
  entry.colourBands = 1;
  entry.bandDensity = 250;
  entry.bandSizeTop = 12;
  entry.bandSizeLeft = -3;
  // Four distinct bytes, so a swapped byte order shows up.
  entry.bandSizeRight = 0x01020304;
  entry.rasterWidth = 14173;
  entry.rasterHeight = 25512;
  entry.bandSpaceTop = 5;
  entry.bandSpaceLeft = 6;
  entry.bandSpaceRight = -7;
  entry.statistics.levelCount = 3;
  entry.statistics.dropSizes[1] = 7;
  entry.statistics.dropSizes[2] = 14;
  entry.statistics.dropSizes[3] = 21;
  entry.statistics.dropSizes[15] = -5;
  // Eight distinct bytes, for the same reason.
  entry.statistics.dotCounts[0][1] = 0x0102030405060708;
  entry.statistics.dotCounts[7][3] = 99;
  entry.statistics.dotCounts[15][15] = -1;  // the block's last 8 bytes
  entry.customer = "Tessitura Brennick";
  return entry;
}

std::vector<std::uint8_t> sampleEntryBytes() {
  // Zero-filled, so the padding and every field not set here are expected as 0. Byte 199, between
  // the one-byte fields and the first four-byte field, is never written.
  std::vector<std::uint8_t> bytes(2352, 0);
  putText(bytes, 0, "!65A1B2C30");
  putText(bytes, 20, "Paisley silk 140x90.tif");
  putText(bytes, 100, "Printing... (2/3)");
  // The test requires kQueuePrinting to encode as 2. Offsets 181 to 183 take copies, current copy
  // and flags, and the two flags together encode as 3.
  put(bytes, 180, 2, 1);
  put(bytes, 181, 3, 1);
  put(bytes, 182, 0xFE, 1);
  put(bytes, 183, 3, 1);
  put(bytes, 184, 0xF0000001u, 4);
  put(bytes, 188, 0x00012345u, 4);
  put(bytes, 192, static_cast<std::uint32_t>(-0x12345678), 4);
  put(bytes, 196, 1, 1);
  put(bytes, 197, 1, 1);
  put(bytes, 198, 250, 1);
  put(bytes, 200, 12, 4);
  put(bytes, 204, static_cast<std::uint32_t>(-3), 4);
  put(bytes, 208, 0x01020304, 4);
  put(bytes, 212, 14173, 4);
  put(bytes, 216, 25512, 4);
  put(bytes, 220, 5, 4);
  put(bytes, 224, 6, 4);
  put(bytes, 228, static_cast<std::uint32_t>(-7), 4);
  // The statistics block starts at 232 with a 4-byte level count. Then come 16 two-byte drop sizes
  // at 236 + 2 × level, so level 1 sits at 238 = 232 + 6.
  put(bytes, 232, 3, 4);            // level count
  put(bytes, 232 + 6, 7, 2);        // drop size of level 1
  put(bytes, 232 + 8, 14, 2);
  put(bytes, 232 + 10, 21, 2);
  put(bytes, 232 + 34, 0xFFFB, 2);  // level 15: -5
  // Dot counts start 40 bytes into the block, after the count, the 32 bytes of drop sizes and a
  // 4-byte gap. Channel c, level l lies at 272 + 128c + 8l, since each channel holds 16 levels of
  // 8 bytes.
  put(bytes, 232 + 48, 0x0102030405060708, 8);          // channel 0, level 1
  put(bytes, 232 + 40 + 128 * 7 + 8 * 3, 99, 8);        // channel 7, level 3
  // 272 + 128 × 15 + 8 × 15 = 2312, the last 8 bytes before the 32-byte customer at 2320, which
  // ends the record at 2352.
  put(bytes, 2312, 0xFFFFFFFFFFFFFFFFull, 8);           // channel 15, level 15
  putText(bytes, 2320, "Tessitura Brennick");
  return bytes;
}

TEST(QueueEntryCodec, MatchesARecordBuiltByteByByte) {
  const QueueEntry entry = sampleEntry();
  const std::vector<std::uint8_t> expected = sampleEntryBytes();
  const std::vector<std::uint8_t> encoded = asVector(entry.encode());
  ASSERT_EQ(encoded.size(), expected.size());
  // ASSERT_EQ leaves the test at the first differing byte, so one message names where the
  // encodings part.
  for (std::size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(encoded[i], expected[i]) << "byte " << i;

  // Decoding the hand-built bytes must give back every field, so the round trip also checks
  // QueueEntry's equality.
  EXPECT_EQ(QueueEntry::decode(std::span<const std::uint8_t, 2352>(expected.data(), 2352)), entry);
}

TEST(QueueEntryCodec, EncodingOverwritesEveryByteOfTheRecord) {
  // Bytes the fields do not own (the reserved byte, the statistics' gap) become 0 too.
  std::vector<std::uint8_t> record(2352, 0xAA);
  // The overload that writes into a caller's 2352-byte span.
  sampleEntry().encode(std::span<std::uint8_t, 2352>(record.data(), 2352));
  EXPECT_EQ(record, sampleEntryBytes());
}

// Each text field keeps one byte for its NUL, except customer. jobName keeps 19 of 20 bytes, and
// description and statusText keep 79 of 80. A two-byte é that would pass the limit is dropped
// whole: 78 d's plus é is 80 bytes, so é goes, while 77 s's plus é is 79 and fits, losing only the
// x.
TEST(QueueEntryCodec, TextsAreCutAtACharacterBoundary) {
  const std::string e = "\xC3\xA9";  // é, two bytes
  struct Case {
    // A member pointer, so one table covers all four text fields.
    std::string QueueEntry::*field;
    std::string text;
    std::string stored;
  } cases[] = {
      {&QueueEntry::jobName, std::string(25, 'j'), std::string(19, 'j')},
      {&QueueEntry::description, std::string(100, 'd'), std::string(79, 'd')},
      {&QueueEntry::description, std::string(78, 'd') + e, std::string(78, 'd')},
      {&QueueEntry::statusText, std::string(77, 's') + e + "x", std::string(77, 's') + e},
      // The customer may fill its 32 bytes without a NUL.
      {&QueueEntry::customer, std::string(40, 'c'), std::string(32, 'c')},
      {&QueueEntry::customer, std::string(31, 'c') + e, std::string(31, 'c')},
  };
  for (const Case& c : cases) {
    QueueEntry entry;
    entry.*(c.field) = c.text;
    const QueueEntryBytes bytes = entry.encode();
    EXPECT_EQ(QueueEntry::decode(bytes).*(c.field), c.stored) << c.text;
  }
  QueueEntry full;
  full.customer = std::string(32, 'c');
  const QueueEntryBytes bytes = full.encode();
  // Byte 2351, the record's last, holds the 32nd customer character, so no NUL is forced there.
  EXPECT_EQ(bytes[2351], 'c');
}

TEST(QueueDotStatistics, InkUseSumsDotsTimesDropSizes) {
  DotStatistics statistics;
  statistics.levelCount = 2;
  statistics.dropSizes[1] = 4;
  statistics.dropSizes[2] = 8;
  statistics.dotCounts[0][1] = 1000000;
  statistics.dotCounts[0][2] = 500000;
  statistics.dotCounts[5][1] = 2000000;
  // Ink is the sum of dots times drop size: 1,000,000 × 4 + 500,000 × 8 = 8,000,000 units, read as
  // 0.008 mL, so each unit counts as 1e-9 mL.
  EXPECT_NEAR(statistics.inkMillilitres(0), 0.008f, 1e-9f);

  // Channel 5 holds 2,000,000 × 4 = 8,000,000 units as well, but with an ink count of 4 only
  // channels 0 to 3 are reported.
  const std::array<float, 16> inkUse = InkUsePerChannel(statistics, 4);
  EXPECT_NEAR(inkUse[0], 0.008f, 1e-9f);
  EXPECT_EQ(inkUse[5], 0.0f);  // beyond the job's ink count
  EXPECT_NEAR(InkUsePerChannel(statistics, 6)[5], 0.008f, 1e-9f);
}

// Every slot has 1,000,000 dots of size 10, that is 0.01 mL per level. The sums still equal levels
// × 0.01, never more, so slot 0 is not counted, and levels() keeps the count within 0 to 15: 16
// and a million give 15, and zero or a negative count gives none.
TEST(QueueDotStatistics, LevelCountFromARecordIsBounded) {
  DotStatistics statistics;
  for (int level = 0; level < DotStatistics::kLevelSlots; ++level) {
    statistics.dropSizes[static_cast<std::size_t>(level)] = 10;
    statistics.dotCounts[15][static_cast<std::size_t>(level)] = 1000000;
  }
  struct Case {
    std::int32_t levelCount;
    int levels;
  } cases[] = {{1, 1}, {15, 15}, {16, 15}, {1000000, 15}, {0, 0}, {-3, 0}};
  for (const Case& c : cases) {
    statistics.levelCount = c.levelCount;
    EXPECT_EQ(statistics.levels(), c.levels) << c.levelCount;
    EXPECT_NEAR(statistics.inkMillilitres(15), 0.01f * static_cast<float>(c.levels), 1e-6f) << c.levelCount;
  }
  // Counts too large for a 64-bit product still give a finite sum.
  statistics.levelCount = 1;
  // int64 max dots times a drop size of 10 overflows a 64-bit integer, yet the result must still
  // be a finite, positive number.
  statistics.dotCounts[15][1] = std::numeric_limits<std::int64_t>::max();
  EXPECT_TRUE(std::isfinite(statistics.inkMillilitres(15)));
  EXPECT_GT(statistics.inkMillilitres(15), 0.0f);
}

JobLogRecord sampleLogRecord() {
  JobLogRecord record;
  record.jobName = "65A1B2C30";
  record.description = "Paisley silk";
  record.result = "Aborted";
  record.calibrationName = "Silk 720 6C";
  record.startTime = 1705000000;
  // -2 is stored as 0xFFFFFFFE.
  record.endTime = -2;
  record.inkUse[0] = 0.008f;
  record.inkUse[15] = 12.5f;
  record.width = 254.0f;
  record.height = 35.2777f;
  // 32 characters fill the customer field with no NUL.
  record.customer = std::string(32, 'Z');
  return record;
}

TEST(JobLogRecordCodec, MatchesARecordBuiltByteByByte) {
  // Log record layout: texts at 0 (20 bytes), 20 (80), 100 (80) and 180 (44), then start and end
  // times at 224 and 228. Sixteen floats of ink use follow at 232, so channel 15 is at 232 + 60,
  // with width at 296, height at 300 and customer at 304 to 335; the rest of the 384 bytes stays
  // 0.
  std::vector<std::uint8_t> expected(384, 0);
  putText(expected, 0, "65A1B2C30");
  putText(expected, 20, "Paisley silk");
  putText(expected, 100, "Aborted");
  putText(expected, 180, "Silk 720 6C");
  put(expected, 224, 1705000000, 4);
  put(expected, 228, 0xFFFFFFFE, 4);
  put(expected, 232, floatBits(0.008f), 4);
  put(expected, 232 + 60, floatBits(12.5f), 4);
  put(expected, 296, floatBits(254.0f), 4);
  put(expected, 300, floatBits(35.2777f), 4);
  putText(expected, 304, std::string(32, 'Z'));  // no NUL; the reserved bytes follow

  const JobLogRecord record = sampleLogRecord();
  EXPECT_EQ(asVector(record.encode()), expected);
  EXPECT_EQ(JobLogRecord::decode(std::span<const std::uint8_t, 384>(expected.data(), 384)), record);

  JobLogRecord longCalibration;
  longCalibration.calibrationName = std::string(50, 'k');
  // The 44-byte calibration field keeps 43 characters and its NUL.
  EXPECT_EQ(JobLogRecord::decode(longCalibration.encode()).calibrationName, std::string(43, 'k'));
}

class JobLogFile : public testing::Test {
 protected:
  // Distinct names and start times per index, so order and identity can be checked.
  JobLogRecord record(int index) {
    JobLogRecord r = sampleLogRecord();
    r.jobName = "job" + std::to_string(index);
    r.startTime = index;
    return r;
  }
  std::vector<std::string> names(const std::vector<JobLogRecord>& records) {
    std::vector<std::string> result;
    for (const JobLogRecord& r : records) result.push_back(r.jobName);
    return result;
  }

  test_support::ScratchFolder data;
  // Built from data in its initializer, so data must stay declared before path.
  std::string path = joblog::JobLogPath(data.str());
  // Appending needs the Done folder to exist; the test below shows an append fails without its
  // folder.
  void SetUp() override { std::filesystem::create_directories(queuefiles::DoneFolder(data.str())); }
};

TEST_F(JobLogFile, AppendedRecordsReadBackInOrder) {
  EXPECT_EQ(path, data.str() + "/Que/Done/log2");
  // A log file that does not exist yet reads as an empty list, not as an error.
  platform::Result<std::vector<JobLogRecord>> none = joblog::ReadJobLog(path);
  ASSERT_TRUE(none) << none.error();
  EXPECT_TRUE(none->empty());

  for (int i = 0; i < 3; ++i) ASSERT_TRUE(joblog::AppendJobLogRecord(path, record(i)));
  // The log is the records one after another, with nothing around them.
  EXPECT_EQ(std::filesystem::file_size(path), 3u * 384);
  platform::Result<std::vector<JobLogRecord>> read = joblog::ReadJobLog(path);
  ASSERT_TRUE(read) << read.error();
  ASSERT_EQ(read->size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ((*read)[static_cast<std::size_t>(i)], record(i));

  // A record cut short (a crash while appending) is not read as a record.
  std::ofstream(path, std::ios::binary | std::ios::app) << std::string(100, 'x');
  EXPECT_EQ(joblog::ReadJobLog(path)->size(), 3u);
}

TEST_F(JobLogFile, RewriteKeepsWhatTheEditKeeps) {
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(joblog::AppendJobLogRecord(path, record(i)));
  // The edit receives every record and the file is written back with what remains; erasing index 1
  // drops job1.
  ASSERT_TRUE(joblog::RewriteJobLog(path, [](std::vector<JobLogRecord>& records) { records.erase(records.begin() + 1); }));
  EXPECT_EQ(names(*joblog::ReadJobLog(path)), (std::vector<std::string>{"job0", "job2", "job3"}));
  ASSERT_TRUE(joblog::RewriteJobLog(path, [](std::vector<JobLogRecord>& records) { records.clear(); }));
  // Clearing all records leaves an empty file rather than no file.
  EXPECT_EQ(std::filesystem::file_size(path), 0u);
}

TEST_F(JobLogFile, AppendWithoutTheFolderIsReported) {
  const std::string elsewhere = data.str() + "/missing/log2";
  platform::Status appended = joblog::AppendJobLogRecord(elsewhere, record(0));
  EXPECT_FALSE(appended);
  // The error text names the path it could not append to.
  EXPECT_NE(appended.error().find(elsewhere), std::string::npos) << appended.error();
}

// Forked children append while the parent keeps rewriting. In the end all 100 records must be
// there, none twice, so a rewrite neither loses nor repeats an append made during it. Names w ×
// 100 + i are unique because i stays below 100.
TEST_F(JobLogFile, AppendsFromOtherProcessesSurviveRewrites) {
  constexpr int kWriters = 4;
  constexpr int kRecordsEach = 25;
  std::vector<pid_t> writers;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = fork();
    if (pid == 0) {
      bool ok = true;
      // After the first failure the && stops further appends, and the exit code reports it.
      for (int i = 0; i < kRecordsEach; ++i) ok = ok && joblog::AppendJobLogRecord(path, record(w * 100 + i)).ok();
      // _exit skips atexit handlers and static destructors, so the child does not run the test
      // framework's teardown a second time.
      _exit(ok ? 0 : 1);
    }
    writers.push_back(pid);
  }
  // Meanwhile the workstation rewrites the log over and over, keeping every record.
  for (int i = 0; i < 30; ++i) {
    // An edit that changes nothing still rewrites the whole file.
    platform::Status rewritten = joblog::RewriteJobLog(path, [](std::vector<JobLogRecord>&) {});
    ASSERT_TRUE(rewritten) << rewritten.error();
  }
  for (pid_t pid : writers) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::vector<std::string> logged = names(*joblog::ReadJobLog(path));
  EXPECT_EQ(logged.size(), static_cast<std::size_t>(kWriters * kRecordsEach));
  EXPECT_EQ(std::set<std::string>(logged.begin(), logged.end()).size(), logged.size());
}

class QueueFiles : public testing::Test {
 protected:
  test_support::ScratchFolder folder;
  // Each test starts with a queue file holding "old".
  std::string path = folder.writeFile("Que/printer.que", "old").string();
};

TEST_F(QueueFiles, NamesThatAreNoSingleFileNameAreRefused) {
  // Refused names: empty, the two dot names, and any name with a slash or backslash. Each would
  // not name one file inside the queue folder.
  for (const char* name : {"", ".", "..", "../escape", "a/b", "a\\b"}) {
    EXPECT_FALSE(queuefiles::QueueFilePath("/data", name)) << name;
    EXPECT_FALSE(queuefiles::ServerLockPath("/data", name)) << name;
    EXPECT_FALSE(queuefiles::JobFilePath("/data", name, "ldf")) << name;
  }
  EXPECT_EQ(*queuefiles::QueueFilePath("/data", "Mimaki JV5-160.4C"), "/data/Que/Mimaki JV5-160.4C.que");
  // Passing true places the job file under Que/Done.
  EXPECT_EQ(*queuefiles::JobFilePath("/data", "!65A1B2C30", "cfg", true), "/data/Que/Done/!65A1B2C30.cfg");
}

TEST_F(QueueFiles, ALockHeldElsewhereIsReportedAsBusy) {
  // The second duration bounds how long acquire keeps trying. With 0ms it tries once. The result
  // is an error on failure, null when another holder has the lock, and a live session when the
  // lock is taken.
  auto held = queuefiles::LockedFile::acquire(path, {1ms, 0ms}, queuefiles::CreateFile::No);
  ASSERT_TRUE(held && *held);
  auto once = queuefiles::LockedFile::acquire(path, {1ms, 0ms}, queuefiles::CreateFile::No);
  ASSERT_TRUE(once) << once.error();
  EXPECT_EQ(*once, nullptr);
  const auto start = std::chrono::steady_clock::now();
  auto waited = queuefiles::LockedFile::acquire(path, {10ms, 150ms}, queuefiles::CreateFile::No);
  // With 150ms it kept trying at least that long before reporting the lock busy.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 150ms);
  ASSERT_TRUE(waited);
  EXPECT_EQ(*waited, nullptr);

  // With CreateFile::No a missing file is an error, not a busy lock.
  EXPECT_FALSE(queuefiles::LockedFile::acquire(folder.str() + "/Que/none.que", {1ms, 0ms}, queuefiles::CreateFile::No));
}

// How many descriptors of this process have the file now at `path` open.
int OpenDescriptorsOn(const std::string& path) {
  // Device and inode of the file now at path. A missing file counts 0.
  struct stat file {};
  if (::stat(path.c_str(), &file) != 0) return 0;
  int count = 0;
  std::error_code error;
  // Each /proc/self/fd entry is stat'ed through its link and matched against that file. If the
  // folder cannot be listed, the count stays 0.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    struct stat open {};
    if (::stat(entry.path().c_str(), &open) == 0 && open.st_dev == file.st_dev && open.st_ino == file.st_ino) ++count;
  }
  return count;
}

TEST_F(QueueFiles, AWaiterWorksOnTheFileThatReplacedTheOneItWaitedFor) {
  auto holder = queuefiles::LockedFile::acquire(path, {1ms, 0ms}, queuefiles::CreateFile::No);
  ASSERT_TRUE(holder && *holder);
  auto waiter = std::async(std::launch::async, [&] {
    // Waits up to a minute for the lock and then reads up to 1000 bytes.
    auto session = queuefiles::LockedFile::acquire(path, {5ms, 60000ms}, queuefiles::CreateFile::No);
    if (!session || !*session) return std::vector<std::uint8_t>();
    return (*session)->readAll(1000).value();
  });
  // The waiter has the old file open beside the holder and waits for its lock.
  ASSERT_TRUE(test_support::WaitFor([&] { return OpenDescriptorsOn(path) >= 2; }));
  const std::string fresh = "new content";
  // Once replace has run, the session is over: appending fails.
  ASSERT_TRUE((*holder)->replace(std::span(reinterpret_cast<const std::uint8_t*>(fresh.data()), fresh.size())));
  EXPECT_FALSE((*holder)->appendRecord(std::span(reinterpret_cast<const std::uint8_t*>("x"), 1)));  // the session has ended
  // Releasing the holder lets the waiter take the lock. It must then read the new content, not the
  // old file it opened.
  holder->reset();
  const std::vector<std::uint8_t> seen = waiter.get();
  EXPECT_EQ(std::string(seen.begin(), seen.end()), fresh);
}

// The files whose records are appended one at a time: a printer's queue, to which the
// workstation adds jobs, and the job log, to which the print server adds ended jobs.
struct RecordFileKind {
  const char* name;
  std::size_t recordSize;
  std::function<std::vector<std::uint8_t>(int index)> record;  // the bytes of record `index`
  std::function<platform::Status(const std::string& path, int index)> append;  // as the programs append
  std::function<std::vector<std::vector<std::uint8_t>>(const std::string& path)> read;  // as the programs read
};

class RecordFileAppend : public testing::Test {
 protected:
  static std::vector<RecordFileKind> kinds() {
    auto queueRecord = [](int index) {
      QueueEntry entry = sampleEntry();
      entry.jobName = "job" + std::to_string(index);
      return asVector(entry.encode());
    };
    auto logEntry = [](int index) {
      JobLogRecord record = sampleLogRecord();
      record.jobName = "job" + std::to_string(index);
      return record;
    };
    return {
        {"queue", QueueEntry::kSize, queueRecord,
         [=](const std::string& path, int index) {
           // One try at the lock. An acquire error is passed on as the append's status.
           auto session = queuefiles::LockedFile::acquire(path, {1ms, 0ms}, queuefiles::CreateFile::No);
           if (!session) return platform::Status(platform::Error{session.error()});
           return (*session)->appendRecord(queueRecord(index));
         },
         [](const std::string& path) {
           // The whole records from the file's start, as the workstation and the print server take them.
           const std::vector<std::uint8_t> bytes = queuefiles::ReadFileUnlocked(path, queuefiles::kMaxQueueBytes).value();
           std::vector<std::vector<std::uint8_t>> records;
           // Only whole records are taken; a shorter tail is left out.
           for (std::size_t at = 0; at + QueueEntry::kSize <= bytes.size(); at += QueueEntry::kSize)
             records.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                  bytes.begin() + static_cast<std::ptrdiff_t>(at + QueueEntry::kSize));
           return records;
         }},
        {"job log", JobLogRecord::kSize, [=](int index) { return asVector(logEntry(index).encode()); },
         [=](const std::string& path, int index) { return joblog::AppendJobLogRecord(path, logEntry(index)); },
         [](const std::string& path) {
           const std::vector<JobLogRecord> logged = joblog::ReadJobLog(path).value();
           std::vector<std::vector<std::uint8_t>> records;
           // Decoded log records are encoded again, so both kinds compare as bytes.
           for (const JobLogRecord& record : logged) records.push_back(asVector(record.encode()));
           return records;
         }},
    };
  }

  // A file of `count` records and, after them, the first `stray` bytes of one more: a
  // record cut short by a crash.
  std::string writeRecords(const RecordFileKind& kind, int count, std::size_t stray) const {
    // Builds count + 1 records from index 100, then cuts the bytes to count whole records plus
    // stray bytes of the next. For count 2 and stray 7 that is 2 × recordSize + 7 bytes. Starting
    // at 100 keeps these apart from the records the tests append.
    std::string bytes;
    for (int index = 0; index <= count; ++index) {
      const std::vector<std::uint8_t> record = kind.record(100 + index);
      bytes.append(record.begin(), record.end());
    }
    bytes.resize(static_cast<std::size_t>(count) * kind.recordSize + stray);
    // The file is Que/ followed by the kind's name.
    return data.writeFile(std::string("Que/") + kind.name, bytes).string();
  }

  std::vector<std::vector<std::uint8_t>> records(const RecordFileKind& kind, std::vector<int> indexes) const {
    std::vector<std::vector<std::uint8_t>> result;
    for (int index : indexes) result.push_back(kind.record(index));
    return result;
  }

  test_support::ScratchFolder data;
};

// Bytes past the last whole record would put the new record and every later one off the
// places the readers take records from: the new record goes over them instead.
TEST_F(RecordFileAppend, ANewRecordGoesAtTheEndOfTheLastWholeRecord) {
  for (const RecordFileKind& kind : kinds()) {
    for (const std::size_t stray : {std::size_t{0}, std::size_t{1}, std::size_t{7}, kind.recordSize - 1}) {
      SCOPED_TRACE(std::string(kind.name) + ", " + std::to_string(stray) + " stray bytes");
      const std::string path = writeRecords(kind, 2, stray);
      test_support::DebugLogCapture log(data.path() / "console");

      platform::Status appended = kind.append(path, 2);
      ASSERT_TRUE(appended) << appended.error();
      // The new record went over the stray bytes: the file holds exactly three records.
      EXPECT_EQ(std::filesystem::file_size(path), 3 * kind.recordSize);
      EXPECT_EQ(kind.read(path), records(kind, {100, 101, 2}));
      ASSERT_TRUE(kind.append(path, 3));
      EXPECT_EQ(kind.read(path), records(kind, {100, 101, 2, 3}));
      const std::string told = path + " ends in " + std::to_string(stray) + " stray bytes after its last whole record";
      // The message about stray bytes appears exactly when there were some.
      EXPECT_EQ(log.text().find(told) != std::string::npos, stray != 0) << log.text();
    }
  }
}

// Here a file-size limit at the file's end lets the record go over the stray bytes and
// then stops it: the file is left as it was, those bytes included.
TEST_F(RecordFileAppend, ARecordThatCannotBeWrittenWholeLeavesTheFileAsItWas) {
  for (const RecordFileKind& kind : kinds()) {
    for (const std::size_t stray : {std::size_t{0}, std::size_t{7}, kind.recordSize - 1}) {
      SCOPED_TRACE(std::string(kind.name) + ", " + std::to_string(stray) + " stray bytes");
      const std::string path = writeRecords(kind, 2, stray);
      const std::string before = test_support::FileContents(path);
      {
        // The limit is the file's current size, so writing over the stray bytes works and going
        // past them fails. It holds only until the closing brace, so the later append has room.
        const test_support::FullDisk full(before.size());
        platform::Status appended = kind.append(path, 2);
        ASSERT_FALSE(appended);
        EXPECT_NE(appended.error().find("cannot write " + path), std::string::npos) << appended.error();
      }
      // The failed append left every byte as it was, the stray bytes included.
      EXPECT_EQ(test_support::FileContents(path), before);

      // With room again the record takes its place.
      ASSERT_TRUE(kind.append(path, 2));
      EXPECT_EQ(kind.read(path), records(kind, {100, 101, 2}));
    }
  }
}

TEST(QueueServerLock, OneProcessHoldsAQueueAndOthersCanTellWhich) {
  test_support::ScratchFolder folder;
  const std::string path = folder.str() + "/printer.lock";
  // With no lock file yet there is no holder, rather than an error.
  EXPECT_EQ(*queuefiles::ServerLockHolder(path), std::nullopt);  // no file yet

  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  // The child takes the lock and sends 'L' or 'F' through the pipe. The parent checks only after
  // that byte arrives, when the child holds the lock.
  const pid_t holder = fork();
  if (holder == 0) {
    queuefiles::ServerLock lock;
    platform::Result<bool> held = lock.tryAcquire(path);
    const char byte = held && *held ? 'L' : 'F';
    (void)!write(ready[1], &byte, 1);
    // Keeps the child alive, holding the lock, until it is killed.
    pause();
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 'L');

  queuefiles::ServerLock second;
  EXPECT_FALSE(*second.tryAcquire(path));
  // The holder is reported by the child's pid.
  EXPECT_EQ(*queuefiles::ServerLockHolder(path), holder);

  kill(holder, SIGKILL);
  // Reaping the killed child lets the checks after it see the lock freed by the process's end,
  // with the lock file still in place.
  waitpid(holder, nullptr, 0);
  EXPECT_EQ(*queuefiles::ServerLockHolder(path), std::nullopt);
  EXPECT_TRUE(*second.tryAcquire(path));
  close(ready[0]);
  close(ready[1]);
}

}  // namespace
