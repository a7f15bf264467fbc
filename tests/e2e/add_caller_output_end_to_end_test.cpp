// A caller that reads `Tessaro -add`'s output through a pipe, as `out=$(Tessaro -add ...)`
// or a pipe into tee does, reads it to its end as soon as `Tessaro -add` ends, although
// the print server it started runs on: here its job waits for the printer, a FIFO port
// that no program reads yet, and prints once the test reads it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "drivers/usb_port/usb_queue_texts.h"
#include "foundation/records/queue_entry.h"
#include "platform/child_process.h"
#include "platform/settings_store.h"
#include "platform/unique_fd.h"
#include "tests/e2e/e2e_harness.h"

// The scenario's names (its printer, calibration, sizes) are its own.
namespace add_caller_output_end_to_end {
namespace {

namespace fs = std::filesystem;

constexpr const char* kModel = "Mimaki JV5-160.4C";
constexpr const char* kCalibration = "E2E Caller Output";
constexpr const char* kPortsKey = "SOFTWARE\\QVR\\Tessaro II\\Ports";
constexpr const char* kInks[] = {"Black", "Cyan", "Magenta", "Yellow"};

class AddCallerOutput : public e2e::ProgramFolderTest {
 protected:
  AddCallerOutput() : ProgramFolderTest(kModel, kCalibration, TUNDRA_DRIVER_FILE) {}

  void SetUp() override {
    ASSERT_EQ(::mkfifo(port().c_str(), 0600), 0);
    ASSERT_TRUE(
        platform::SettingsStore::fromEnvironment().setString(kPortsKey, kModel, "FILE:" + port().string()).ok());
    MakeCalibration({std::begin(kInks), std::end(kInks)});
    layout = root.writeFile("spool/Bands.ldf", e2e::ChannelBandLayout(static_cast<int>(std::size(kInks)), 10));
  }

  fs::path port() const { return root.path() / "printer.fifo"; }

  bool JobWaitsForThePrinter() const {
    const std::vector<QueueEntry> queue = Queue();
    return queue.size() == 1 && queue[0].status == kQueuePrinterNotReady &&
           queue[0].statusText == usbport::kWaitingForReaderText;
  }

  fs::path layout;
};

TEST_F(AddCallerOutput, EndsWithTheAddWhileThePrinterWaits) {
  // Standard error joins standard output in the one pipe the caller reads.
  const std::string tessaro = (bin() / "Tessaro").string();
  auto add = platform::ChildProcess::start(
      "/bin/sh", {"-c", "exec \"$0\" -add \"$1\" \"$2\" 2>&1", tessaro, kCalibration, layout.string()},
      {.pipeOutput = true});
  ASSERT_TRUE(add) << add.error();
  std::string output;
  const auto deadline = std::chrono::steady_clock::now() + e2e::kDeadline;
  while (!add->outputEnded() && std::chrono::steady_clock::now() < deadline) {
    char chunk[4096];
    auto got = add->read(chunk, sizeof chunk, std::chrono::milliseconds(200));
    ASSERT_TRUE(got) << got.error();
    output.append(chunk, *got);
  }
  ASSERT_TRUE(add->outputEnded()) << "the output still held open; so far:\n" << output;
  auto ended = add->wait(e2e::kDeadline);
  ASSERT_TRUE(ended && *ended);
  EXPECT_TRUE((*ended)->succeeded()) << output;

  // The server it started runs on, its job waiting for the printer.
  ASSERT_TRUE(e2e::WaitFor([&] { return JobWaitsForThePrinter(); }));
  EXPECT_FALSE(ServersEnded());

  // Read, the printer takes the job, and the chain of servers ends.
  const platform::UniqueFd printer(::open(port().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  ASSERT_TRUE(printer);
  ASSERT_TRUE(e2e::WaitFor([&] {
    char bytes[65536];
    while (::read(printer.get(), bytes, sizeof bytes) > 0) {
    }
    return JobLog().size() == 1 && Idle();
  }));
  EXPECT_EQ(JobLog()[0].result, "OK");
}

}  // namespace
}  // namespace add_caller_output_end_to_end
