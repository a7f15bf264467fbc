/*
 * Drives the debug log through test hooks that fix its clock, remove the close pause and send its
 * console output to a scratch file. Each test then compares that console file and the log file
 * with exact expected text. The fixture resets the log and deletes its folder before and after
 * each test, so every test starts with no log open and at the same opening moment. The first
 * message after SetDebugLogFlag(1) opens a file named from that moment, each line is stamped and
 * reaches the file at once, and LogPrintf(nullptr) writes the closing line.
 */
#include "foundation/log/debug_log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/system/system_folders.h"
#include "platform/settings_store.h"
#include "tests/support/file_contents.h"
#include "tests/support/scratch_folder.h"

namespace {

std::int64_t localSeconds(int year, int month, int day, int hour, int minute, int second) {
  std::tm calendar{};
  calendar.tm_year = year - 1900;
  calendar.tm_mon = month - 1;
  calendar.tm_mday = day;
  calendar.tm_hour = hour;
  calendar.tm_min = minute;
  calendar.tm_sec = second;
  // tm_isdst = -1 lets mktime decide whether summer time applies, so the seconds match the local
  // wall-clock time in whatever zone the test runs.
  calendar.tm_isdst = -1;
  return std::mktime(&calendar);
}

// 3 March 2026, 14:05:09.007 local time.
const std::int64_t kOpeningSeconds = localSeconds(2026, 3, 3, 14, 5, 9);
constexpr int kOpeningMilliseconds = 7;
// Atomic because every logging thread reads the clock in ManyThreadsLogWholeLines, while tests
// move it forward from the main thread.
std::atomic<std::int64_t> fakeClockMs{0};

std::chrono::system_clock::time_point fakeClock() {
  // Turns the fake millisecond count since the epoch into a time_point, so the log sees the
  // opening moment until a test advances it.
  return std::chrono::system_clock::time_point(std::chrono::milliseconds(fakeClockMs.load()));
}

// Every test logs with a fixed clock, no close pause and a file as its console.
class DebugLog : public testing::Test {
 protected:
  void SetUp() override {
    // The reset and the folder removal come first, so a log left open or a file left behind cannot
    // change the name or content of this test's log.
    platform::resetDebugLogForTesting();
    std::filesystem::remove_all(logFolder());
    fakeClockMs = kOpeningSeconds * 1000 + kOpeningMilliseconds;
    consolePath_ = scratch_.path() / "console";
    // The console file is truncated and opened write-only; O_CLOEXEC keeps the descriptor out of
    // any child process.
    console_ = ::open(consolePath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(console_, 0);
    platform::setDebugLogHooksForTesting({fakeClock, 0, console_});
  }
  void TearDown() override {
    // The log is reset before its console descriptor is closed, so nothing is written to a closed
    // descriptor.
    platform::resetDebugLogForTesting();
    ::close(console_);
    std::filesystem::remove_all(logFolder());
  }

  static std::filesystem::path logFolder() { return std::filesystem::path(GetMakerFolder()) / "VXSdebug"; }
  // The stamp every entry carries while the clock stays at the opening moment; false formats it in
  // local time.
  static std::string stamp() { return TimeStampText(kOpeningSeconds, kOpeningMilliseconds, false); }
  std::string console() const { return test_support::FileContents(consolePath_); }

 private:
  test_support::ScratchFolder scratch_;
  std::filesystem::path consolePath_;
  int console_ = -1;
};

TEST_F(DebugLog, StampIsDayFirstWithMilliseconds) {
  EXPECT_EQ(stamp(), "03/03/26 14:05:09.007 ");
  EXPECT_EQ(TimeStampText(localSeconds(2025, 7, 20, 23, 59, 58), 999, false), "20/07/25 23:59:58.999 ");
  // true reads the seconds as UTC, so this expectation does not depend on the local zone.
  EXPECT_EQ(TimeStampText(1772546709, 42, true), "03/03/26 14:05:09.042 ");  // 14:05:09 UTC
  // Seconds of 0 or below give an empty stamp.
  EXPECT_EQ(TimeStampText(0, 5, false), "");
  EXPECT_EQ(TimeStampText(-60, 5, true), "");
}

TEST_F(DebugLog, FirstMessageOpensAFileNamedFromItsMomentAndCloseCompletesIt) {
  SetDebugLogFlag(1);
  LogPrintf("Printing %s, line %d\n", "job", 12);
  fakeClockMs += 1500;
  // After 1.5 s the clock reads one second and 507 ms past the opening, which is the stamp the
  // closing line must carry.
  std::string later = TimeStampText(kOpeningSeconds + 1, 507, false);
  LogPrintf(nullptr);

  // The name is VXS followed by the day, month, hour, minute and second of the opening moment, two
  // digits each.
  std::filesystem::path file = logFolder() / "VXS0303140509";
  // File and console both start with a stamped line naming the file's path. That line ends in CR
  // LF, while each message keeps the line end it was given.
  std::string expected = stamp() + file.string() + "\r\n" + stamp() + "Printing job, line 12\n" + later +
                         "Closing log... (Wait 6 seconds)\r\n";
  EXPECT_EQ(test_support::FileContents(file), expected);
  EXPECT_EQ(console(), expected);
}

// A program killed before it closes its log (a print server ended by the workstation, the
// machine going off) keeps every line it logged.
TEST_F(DebugLog, EachLineIsInTheFileBeforeTheLogCloses) {
  SetDebugLogFlag(1);
  LogPrintf("Printing %s\r\n", "job");
  const std::filesystem::path file = logFolder() / "VXS0303140509";
  // This is read while the log is still open, so each line must already be in the file.
  EXPECT_EQ(test_support::FileContents(file), stamp() + file.string() + "\r\n" + stamp() + "Printing job\r\n");
}

// Names come from files, folders and the network and may hold line breaks; only the stamp
// may begin a line, or a line of a name would read as an entry of its own.
TEST_F(DebugLog, ALineBreakInsideAMessageIsWrittenAsABlank) {
  struct Case {
    const char* what;
    const char* format;
    const char* name;
    const char* written;
  };
  const Case cases[] = {
      {"LF in a calibration name", "Calibration %s loaded\r\n", "Cotton\nsatin", "Calibration Cotton satin loaded\r\n"},
      {"CR LF in a hot-folder file is one blank", "Hot folder: %s queued\n", "roses\r\n2026.tif",
       "Hot folder: roses 2026.tif queued\n"},
      {"a lone CR in a network file", "Received %s\r\n", "tulips\r.tif", "Received tulips .tif\r\n"},
      {"a name ending in a line break, before the message's own", "Loading %s\r\n", "lilies.tif\r\n",
       "Loading lilies.tif\r\n"},
      // The log adds no line end: a message without one runs on into the next entry.
      {"a message without a line end gets none", "Loading %s", "a\nb.tif", "Loading a b.tif"},
      {"a message that is only a line end", "%s\n", "", "\n"},
  };
  SetDebugLogFlag(1);
  // An opening message goes first, so the header line with the path is already written before each
  // case's output is measured.
  LogPrintf("open\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t before = console().size();
    LogPrintf(c.format, c.name);
    // Only the console text added by this call is compared: one stamp, then the message with the
    // line breaks of its argument turned into blanks.
    EXPECT_EQ(console().substr(before), stamp() + c.written);
  }
  LogPrintf(nullptr);
  // The file has the same lines as the console.
  EXPECT_EQ(test_support::FileContents(logFolder() / "VXS0303140509"), console());
}

TEST_F(DebugLog, ALogOpenedInTheSameSecondKeepsTheFirst) {
  SetDebugLogFlag(1);
  LogPrintf(nullptr);  // a close alone still opens the log first
  LogPrintf("second log\n");
  LogPrintf(nullptr);

  std::filesystem::path first = logFolder() / "VXS0303140509";
  // A second log opened in the same second gets _2 after its name instead of overwriting the
  // first.
  std::filesystem::path second = logFolder() / "VXS0303140509_2";
  const std::string closing = stamp() + "Closing log... (Wait 6 seconds)\r\n";
  EXPECT_EQ(test_support::FileContents(first), stamp() + first.string() + "\r\n" + closing);
  EXPECT_EQ(test_support::FileContents(second),
            stamp() + second.string() + "\r\n" + stamp() + "second log\n" + closing);
}

TEST_F(DebugLog, ALogFileThatCannotBeCreatedLeavesTheConsole) {
  // A regular file where the folder belongs stops the log folder from being created, but the
  // console still gets the header with the intended path and every line.
  std::ofstream(logFolder()) << "a file where the folder belongs";
  SetDebugLogFlag(1);
  LogPrintf("still shown\n");
  LogPrintf(nullptr);
  std::string path = (logFolder() / "VXS0303140509").string();
  EXPECT_EQ(console(),
            stamp() + path + "\r\n" + stamp() + "still shown\n" + stamp() + "Closing log... (Wait 6 seconds)\r\n");
}

TEST_F(DebugLog, FlagZeroCreatesNothing) {
  // The reset in SetUp left the flag unset and it is never set here, so these calls create no
  // folder and write nothing to the console.
  LogPrintf("nothing %d\n", 1);
  LogPrintf(nullptr);
  EXPECT_FALSE(std::filesystem::exists(logFolder()));
  EXPECT_EQ(console(), "");
}

TEST_F(DebugLog, ManyThreadsLogWholeLines) {
  constexpr int kThreads = 8;
  constexpr int kMessages = 200;
  SetDebugLogFlag(1);
  LogPrintf("start\n");
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      // The pattern below requires exactly 60 dots after the numbers, so a line that was split or
      // merged with another fails to match.
      for (int m = 0; m < kMessages; ++m) LogPrintf("thread %d message %d %s\n", t, m, std::string(60, '.').c_str());
    });
  for (std::thread& thread : threads) thread.join();
  LogPrintf(nullptr);

  std::filesystem::path file = logFolder() / "VXS0303140509";
  std::string content = test_support::FileContents(file);
  EXPECT_EQ(console(), content);

  std::istringstream lines(content);
  std::string line;
  // getline splits at LF only, so lines written with CR LF keep their CR at the end.
  std::getline(lines, line);
  EXPECT_EQ(line, stamp() + file.string() + "\r");
  std::getline(lines, line);
  EXPECT_EQ(line, stamp() + "start");
  const std::regex whole(R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d\.\d{3} thread (\d+) message (\d+) \.{60})");
  std::set<std::pair<int, int>> seen;
  int count = 0;
  // Entries are read up to the closing line. Every one must match the whole pattern, and 1600
  // distinct (thread, message) pairs must appear, so none is lost, repeated or torn.
  while (std::getline(lines, line) && line.find("Closing log") == std::string::npos) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(line, match, whole)) << line;
    seen.emplace(std::stoi(match[1]), std::stoi(match[2]));
    ++count;
  }
  EXPECT_EQ(count, kThreads * kMessages);
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kMessages));
  EXPECT_EQ(line, stamp() + "Closing log... (Wait 6 seconds)\r");
}

TEST_F(DebugLog, FlagIsReadFromTheSettingsWhateverItsType) {
  platform::SettingsStore settings = platform::SettingsStore::fromEnvironment();
  const char* key = "SOFTWARE\\QVR\\Tessaro II";
  const char* name = "VX2_ConsoleDebug";
  // The flag is set to this before each read, so a case that reads nothing leaves it showing.
  const std::uint32_t kBefore = 77;
  struct Case {
    const char* what;
    // Each case's captureless generic lambda converts to this function pointer type, with its auto
    // parameters deduced from that type.
    platform::Status (*store)(platform::SettingsStore&, const char*, const char*);
    std::uint32_t expected;
  };
  const Case cases[] = {
      {"dword", [](auto& s, auto k, auto n) { return s.setDword(k, n, 1); }, 1},
      {"dword zero", [](auto& s, auto k, auto n) { return s.setDword(k, n, 0); }, 0},
      {"binary", [](auto& s, auto k, auto n) { return s.setBinary(k, n, std::vector<std::uint8_t>{2, 1, 0, 0, 9}); },
       0x102},
      {"short binary", [](auto& s, auto k, auto n) { return s.setBinary(k, n, std::vector<std::uint8_t>{3}); }, 3},
      {"number text", [](auto& s, auto k, auto n) { return s.setString(k, n, "1"); }, 1},
      {"zero text", [](auto& s, auto k, auto n) { return s.setString(k, n, "0"); }, 0},
      {"other text", [](auto& s, auto k, auto n) { return s.setString(k, n, "yes"); }, kBefore},
      {"missing", [](auto& s, auto k, auto n) { return s.deleteValue(k, n); }, kBefore},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.store(settings, key, name));
    SetDebugLogFlag(kBefore);
    ReadDebugLogFlag();
    EXPECT_EQ(DebugLogFlag(), c.expected);
  }
}

}  // namespace
