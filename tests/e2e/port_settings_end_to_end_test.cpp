// The settings file that names tundra_driver's port is there but cannot be read when a job
// comes (a folder, a named pipe or a socket in its place): the job waits at the head,
// which names the file and why, and once the file reads again the same print server finds
// the port and prints the job, whole and logged once. The workstation's and the server's
// own settings stand in the machine's file meanwhile, as a readable copy without the port,
// so that only the port's lookup meets the user's file that cannot be read. (A file the server's user may
// not read is the plug-in's test: these programs run as the superuser on CI.)

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "foundation/records/job_reason_file.h"
#include "tests/e2e/tundra_fifo_printer.h"
#include "tests/support/bound_socket.h"
#include "tests/support/fifo_guard.h"
#include "tests/support/file_contents.h"

namespace tundra_end_to_end {
namespace {

class TundraPortSettings : public TundraProgramFolder {
 protected:
  void SetUp() override { SetUpPrinter(port(), kLargeDots); }

  fs::path port() const { return root.path() / "printer.prn"; }
  fs::path userFile() const { return root.path() / "settings" / "user" / "settings.reg"; }
  fs::path machineFile() const { return root.path() / "settings" / "machine" / "settings.reg"; }
};

TEST_F(TundraPortSettings, AJobWaitsForASettingsFileThatCannotBeReadAndPrintsOnceItReads) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& file)> make;
  };
  const Case cases[] = {
      {"folder", [](const fs::path& file) { fs::create_directories(file / "inside"); }},
      {"FIFO", [](const fs::path& file) { test_support::MakeFifo(file); }},
      // A socket's file stays when its descriptor is closed.
      {"socket", [](const fs::path& file) { test_support::BindSocket(file); }},
  };
  const std::string settings = test_support::FileContents(userFile());
  ASSERT_FALSE(settings.empty());
  fs::create_directories(machineFile().parent_path());
  fs::copy_file(userFile(), machineFile());
  // The machine's file names no port: the model's default port would be USB.
  ASSERT_TRUE(platform::SettingsStore(machineFile().parent_path(), {}).deleteValue(kPortsKey, kModel).ok());

  std::size_t printed = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(port());
    fs::remove(userFile());
    c.make(userFile());
    test_support::FifoGuard guard(userFile());
    ASSERT_EQ(Add(layout), 0);
    const std::string reason = userFile().string() + " is not a regular file";
    std::optional<pid_t> waiting;
    ASSERT_TRUE(e2e::WaitFor([&] {
      const std::vector<QueueEntry> queue = Queue();
      waiting = Server();
      return queue.size() == 1 && queue[0].status == kQueuePrinterNotReady &&
             queuefiles::FullStatusText(data().string(), queue[0].jobName, queue[0].statusText) == reason;
    })) << (Queue().empty() ? std::string("no job") : Queue()[0].statusText);
    ASSERT_TRUE(waiting);
    EXPECT_FALSE(fs::exists(port())) << "the job went to the port meanwhile";
    EXPECT_FALSE(guard.stopAndTellIfReleased()) << "a program waited on the FIFO";

    fs::remove_all(userFile());
    std::ofstream(userFile(), std::ios::binary) << settings;
    ASSERT_TRUE(e2e::WaitFor([&] { return JobLog().size() == printed + 1 && Idle(); }))
        << "the waiting server " << *waiting << " did not go on: "
        << (Queue().empty() ? std::string("no job") : Queue()[0].statusText);
    ++printed;
    EXPECT_EQ(JobLog().back().result, "OK");
    std::ifstream in(port(), std::ios::binary);
    EXPECT_TRUE(WholeTundraStream(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {})));
  }
}

}  // namespace
}  // namespace tundra_end_to_end
