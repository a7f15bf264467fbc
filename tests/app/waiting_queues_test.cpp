// The print servers a workstation starts when it opens: one for each queue whose head a
// server takes, whatever jobs stand behind it, and none for a queue that is empty, waits
// for the operator, cannot be read or names no printer.

#include "caltools/queue/waiting_queues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/queue_fakes.h"
#include "tests/app/queue_view_fakes.h"
#include "tests/support/debug_log_capture.h"
#include "tests/support/scratch_folder.h"

namespace {

TEST(WaitingQueues, EachQueueWhoseHeadAServerTakesGetsItsServer) {
  test_support::ScratchFolder data;
  const std::filesystem::path que = data.makeFolder("Que");
  const auto writeQueue = [&](const std::string& printer, const std::vector<QueueEntry>& records) {
    queue_fakes::WriteQueueFile((que / (printer + ".que")).string(), records);
  };
  const struct {
    const char* printer;
    std::uint8_t status;
    bool started;
  } heads[] = {{"Queued", kQueueQueued, true},
               {"Suspended", kQueueSuspended, false},
               {"Printing", kQueuePrinting, true},
               {"Deleting", kQueueDeleteRequested, true},
               {"Waiting for the printer", kQueuePrinterNotReady, true},
               {"Failed", kQueueError, false},
               {"Making its preview", kQueueCreatingPreview, true}};
  std::vector<std::string> expected;
  for (const auto& head : heads) {
    // The job behind the head never counts.
    writeQueue(head.printer, {queue_view_fakes::Job("A", head.status), queue_view_fakes::Job("B")});
    if (head.started) expected.push_back(head.printer);
  }
  std::sort(expected.begin(), expected.end());
  writeQueue("Empty", {});
  data.writeFile("Que/Torn.que", std::string(QueueEntry::kSize - 1, '\0'));
  writeQueue(".", {queue_view_fakes::Job("A")});  // "..que" names no printer
  data.makeFolder("Que/Unreadable.que");
  // The other files of the queue folder: a server's lock file, a job's files.
  data.writeFile("Que/Queued.lock", "");
  data.writeFile("Que/A.ldf", "VX2_LAYOUT_V1\r\n");

  test_support::DebugLogCapture log(data.path() / "console.log");
  std::vector<std::string> started;
  StartServersOfWaitingQueues(data.str(), [&](const std::string& printer) {
    started.push_back(printer);
    // A start that fails keeps none of the others from theirs.
    return started.size() == 1 ? platform::Status(platform::Error{"no program"}) : platform::Status::success();
  });
  EXPECT_EQ(started, expected);
  EXPECT_NE(log.text().find("Unreadable"), std::string::npos) << log.text();
  EXPECT_NE(log.text().find("no program"), std::string::npos) << log.text();
}

}  // namespace
