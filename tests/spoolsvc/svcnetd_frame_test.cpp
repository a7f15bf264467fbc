// svcnetd's command line with a service manager that records what it is asked, and its
// debug log with an injected clock and pause.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "spoolsvc/service_log.h"
#include "spoolsvc/service_manager.h"
#include "spoolsvc/svcnetd_frame.h"
#include "tests/support/file_contents.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using spoolsvc::ServeMode;

// Stands in for the service manager. It records each unit write, removal and systemctl call in
// calls, in order. It fails a systemctl call with the status mapped to its first argument.
class FakeManager : public spoolsvc::ServiceManager {
 public:
  // What Reachable returns: 0 in the reachable case, 1 in the table's unreachable manager.
  int reachable = 0;
  bool exists = false;
  std::map<std::string, int> failing;  // first systemctl argument -> its status
  std::vector<std::string> calls;
  std::string unitText;

  int Reachable() override { return reachable; }
  bool UnitExists() override { return exists; }
  // Writing marks the unit as existing, so a later UnitExists in the same run sees it.
  int WriteUnit(const std::string& text) override {
    unitText = text;
    exists = true;
    calls.push_back("write");
    return 0;
  }
  int RemoveUnit() override {
    exists = false;
    calls.push_back("remove");
    return 0;
  }
  int Systemctl(const std::vector<std::string>& arguments) override {
    std::string call;
    // Joins the arguments with single spaces, e.g. {"start", "svcnetd.service"} becomes "start
    // svcnetd.service".
    for (const std::string& argument : arguments) call += (call.empty() ? "" : " ") + argument;
    calls.push_back(call);
    // front() needs at least one argument.
    const auto found = failing.find(arguments.front());
    return found == failing.end() ? 0 : found->second;
  }
  std::string unit() const override { return "svcnetd.service"; }
};

// What one command-line run leaves behind, compared field by field against a table row.
struct Outcome {
  int result = 0;
  std::string printed;
  std::vector<std::string> calls;
  std::vector<ServeMode> served;
  bool logOn = false;
  std::string unitText;
};

// manager is taken by value, so each run starts from the given state and no run's calls leak into
// another or into the table's fakes.
Outcome RunFrame(const std::vector<std::string>& arguments, FakeManager manager) {
  Outcome outcome;
  spoolsvc::ServiceLog log;
  // Printed text goes to a temporary file that is read back after the run; only its first 512
  // bytes are kept.
  std::FILE* out = std::tmpfile();
  spoolsvc::SpoolServiceFrame frame{
      .manager = manager,
      .log = log,
      .programPath = "/opt/tessaro/bin/svcnetd",
      .out = out,
      .serve = [&outcome](ServeMode mode) {
        outcome.served.push_back(mode);
        return 0;
      },
  };
  outcome.result = spoolsvc::SpoolServiceCommandLine(arguments, frame);
  // The frame's writes leave the position at the end, so it is rewound before reading.
  std::rewind(out);
  char buffer[512] = {};
  outcome.printed = std::string(buffer, std::fread(buffer, 1, sizeof buffer, out));
  std::fclose(out);
  outcome.calls = manager.calls;
  outcome.logOn = log.on();
  outcome.unitText = manager.unitText;
  return outcome;
}

TEST(SvcnetdCommandLine, DispatchTable) {
  FakeManager installed;
  installed.exists = true;
  FakeManager missing;
  FakeManager unreachable;
  unreachable.reachable = 1;
  // Copies of installed that differ only in one systemctl verb that fails and the status it
  // returns.
  FakeManager wontStart = installed;
  wontStart.failing["start"] = 5;
  FakeManager wontStop = installed;
  wontStop.failing["stop"] = 3;
  FakeManager wontDisable = installed;
  wontDisable.failing["disable"] = 1;

  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    // A reference is enough because RunFrame copies the manager it is given.
    const FakeManager& manager;
    int result;
    std::string printed;
    std::vector<std::string> calls;
    std::vector<ServeMode> served;
    bool logOn;
  };
  const std::vector<ServeMode> foreground{ServeMode::kForeground};
  // Each row holds arguments, a manager, the expected result and printed text, the manager calls
  // in order, the serve modes and whether the log came on. A failing status reappears in both the
  // result and the message, e.g. wontStart's 5.
  const Case cases[] = {
      {"no argument serves", {"svcnetd"}, installed, 0, "", {}, foreground, false},
      {"-debug serves with the log", {"svcnetd", "-debug"}, installed, 0, "", {}, foreground, true},
      {"-debug after another argument", {"svcnetd", "-k", "-debug"}, installed, 0, "", {}, foreground, true},
      {"-debug as argument 0", {"-debug"}, installed, 0, "", {}, foreground, true},
      {"-s serves as the service", {"svcnetd", "-s"}, installed, 0, "", {}, {ServeMode::kService}, false},
      {"-x does nothing", {"svcnetd", "-x"}, installed, 0, "", {}, {}, false},
      {"-c starts an existing unit", {"svcnetd", "-c"}, installed, 0, "", {"start svcnetd.service"}, {}, false},
      {"-c creates a missing unit", {"svcnetd", "-c"}, missing, 0, "",
       {"write", "daemon-reload", "enable svcnetd.service", "start svcnetd.service"}, {}, false},
      {"-c without a manager", {"svcnetd", "-c"}, unreachable, 1,
       "Cannot open Control Manager Database on local machine (1)", {}, {}, false},
      {"-c that cannot start", {"svcnetd", "-c"}, wontStart, 5, "Cannot START the service svcnetd (error 5)",
       {"start svcnetd.service"}, {}, false},
      {"-k stops", {"svcnetd", "-k"}, installed, 0, "", {"stop svcnetd.service"}, {}, false},
      {"-k that cannot stop", {"svcnetd", "-k"}, wontStop, 3, "Cannot STOP the service svcnetd (error 3)",
       {"stop svcnetd.service"}, {}, false},
      {"-k of a missing unit", {"svcnetd", "-k"}, missing, 2, "Cannot open the service svcnetd to stop it (error 2)",
       {}, {}, false},
      {"-d removes", {"svcnetd", "-d"}, installed, 0, "",
       {"stop svcnetd.service", "disable svcnetd.service", "remove", "daemon-reload"}, {}, false},
      {"-d of a missing unit is silent", {"svcnetd", "-d"}, missing, 0, "", {}, {}, false},
      {"-d that cannot disable", {"svcnetd", "-d"}, wontDisable, 1, "Cannot delete the service svcnetd (error 1)",
       {"stop svcnetd.service", "disable svcnetd.service"}, {}, false},
  };
  for (const Case& c : cases) {
    // Names the row in any failure below.
    SCOPED_TRACE(c.what);
    const Outcome outcome = RunFrame(c.arguments, c.manager);
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(outcome.printed, c.printed);
    EXPECT_EQ(outcome.calls, c.calls);
    EXPECT_EQ(outcome.served, c.served);
    EXPECT_EQ(outcome.logOn, c.logOn);
  }

  // The unit made by -c runs this very program as the service.
  const Outcome created = RunFrame({"svcnetd", "-c"}, missing);
  // The newlines on both sides make the match a whole line of the unit text.
  EXPECT_NE(created.unitText.find("\nExecStart=/opt/tessaro/bin/svcnetd -s\n"), std::string::npos)
      << created.unitText;
  EXPECT_NE(created.unitText.find("\nRestart=on-failure\n"), std::string::npos);
}

class ServiceLogTest : public ::testing::Test {
 protected:
  // Points the log at the scratch folder and the temporary console. A fixed clock makes the file
  // name known in advance, and the sleep records pauses instead of waiting.
  spoolsvc::ServiceLog::Options Options() {
    spoolsvc::ServiceLog::Options options;
    options.folder = folder_.str();
    options.console = console_;
    options.clock = [] {
      std::tm local{};
      local.tm_year = 124;  // 2024
      // tm_mon counts from zero, so 4 appears as 05 in the file name below.
      local.tm_mon = 4;
      local.tm_mday = 20;
      local.tm_hour = 10;
      local.tm_min = 15;
      local.tm_sec = 2;
      return local;
    };
    options.sleep = [this](std::chrono::seconds pause) { pauses_.push_back(pause); };
    return options;
  }
  // Flushes first so text still buffered in console_ is read; at most 4096 bytes come back.
  std::string Console() {
    std::fflush(console_);
    std::rewind(console_);
    std::string text(4096, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), console_));
    return text;
  }
  ~ServiceLogTest() override { std::fclose(console_); }

  test_support::ScratchFolder folder_;
  // Opened for each test and closed in the destructor.
  std::FILE* console_ = std::tmpfile();
  std::vector<std::chrono::seconds> pauses_;
};

TEST_F(ServiceLogTest, MadeOnlyWhenSwitchedOnAndNamedByTheClock) {
  spoolsvc::ServiceLog off(Options());
  off.Write("svcnetd", "Listening...");
  // A log never switched on makes neither a file nor console text.
  EXPECT_TRUE(fs::is_empty(folder_.path()));
  EXPECT_EQ(Console(), "");

  spoolsvc::ServiceLog log(Options());
  log.SwitchOn();
  log.Write("svcnetd", "Listening...");
  log.Write("svcnetd", "Got command code: 5");
  // The name is the program word, then S and the clock's fields: two-digit year, month, day, hour,
  // minute and second.
  const fs::path file = folder_.path() / "svcnetd-S240520101502";
  EXPECT_EQ(log.path(), file.string());
  // In the file each entry ends with a blank line; on the console, with a single newline.
  EXPECT_EQ(test_support::FileContents(file), "svcnetd: Listening...\n\nsvcnetd: Got command code: 5\n\n");
  EXPECT_EQ(Console(), "svcnetd: Listening...\nsvcnetd: Got command code: 5\n");
}

TEST_F(ServiceLogTest, ALineBreakInAClientsNameIsABlankSoEveryLineBeginsWithItsWord) {
  spoolsvc::ServiceLog log(Options());
  log.SwitchOn();
  log.Write("svcnetd", "Calibration: Satin\nsvcnetd: forged");
  log.Write("svcnetd", "File: a\r\nb\rc.spl\r\n");
  // Each of \n, \r\n and \r in the middle becomes one blank, and a trailing break leaves nothing,
  // e.g. "a\r\nb\rc.spl\r\n" becomes "a b c.spl".
  EXPECT_EQ(test_support::FileContents(folder_.path() / "svcnetd-S240520101502"),
            "svcnetd: Calibration: Satin svcnetd: forged\n\nsvcnetd: File: a b c.spl\n\n");
}

TEST_F(ServiceLogTest, LongLinesAreCutAndClosingPausesThenStartsAFreshFile) {
  spoolsvc::ServiceLog log(Options());
  log.SwitchOn();
  log.Write("svcnetd", std::string(300, 'x'));
  const std::string first = test_support::FileContents(folder_.path() / "svcnetd-S240520101502");
  // A line is cut to 199 characters in all, so after the 9 of "svcnetd: " only 190 x's remain.
  EXPECT_EQ(first, "svcnetd: " + std::string(199 - 9, 'x') + "\n\n");

  log.Close("svcnetd");
  // Close pauses exactly once, for 10 seconds, through the injected sleep.
  EXPECT_EQ(pauses_, std::vector<std::chrono::seconds>{std::chrono::seconds(10)});
  EXPECT_TRUE(test_support::FileContents(folder_.path() / "svcnetd-S240520101502").ends_with("svcnetd: Closing log... (Wait 10 seconds)\n\n"));
  // After Close there is no file until the next Write makes one.
  EXPECT_EQ(log.path(), "");
  // The same second again: the first file is kept and the new one takes "_2".
  log.Write("svcnetd", "again");
  EXPECT_EQ(test_support::FileContents(folder_.path() / "svcnetd-S240520101502_2"), "svcnetd: again\n\n");
}

}  // namespace
