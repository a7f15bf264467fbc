// What a Suspend or a Delete leaves in the printer's port, through the real programs:
// `Tessaro -add` queues a layout and `printsrv` prints it through tundra_driver into a
// FIFO port. The printer reads the page's stream up to 99 % of it and stops, holding the
// FIFO open, so the page waits at its end with its last bytes in the FIFO's buffer; the
// operator's request comes then, and the printer reads on only after the job has ended.
//
// The plug-in takes the bytes the printer had not read back out of the port, so reading on
// the printer gets nothing more: the page is cut where the printer stopped, as the job's
// end says. A suspended job is held and prints once, whole, when resumed; a deleted one is
// logged "Aborted" for a page that indeed did not reach the printer whole.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/records/queue_entry.h"
#include "tests/e2e/e2e_harness.h"
#include "tests/e2e/fifo_port_reader.h"
#include "tests/e2e/job_end_folder.h"
#include "tests/e2e/tundra_fifo_printer.h"

namespace port_buffer_end_to_end {
namespace {

namespace fs = std::filesystem;
using e2e::WaitFor;
using tundra_end_to_end::StalledPrinter;
using tundra_end_to_end::WholeTundraStream;

struct RequestCase {
  const char* name;
  std::uint8_t status;  // what the workstation's command writes into the head
  const char* text;
};

void PrintTo(const RequestCase& c, std::ostream* out) { *out << c.name; }

class TundraPortBuffer : public e2e::JobEndFolder<tundra_end_to_end::TundraFifoPort>,
                         public testing::WithParamInterface<RequestCase> {
 protected:
  // Prints a first job to a printer that takes it all: the size of the page's stream.
  void PrintWhole(std::size_t& streamSize) {
    e2e::FifoPortReader reader(fifo());
    ASSERT_EQ(Add(layout), 0);
    ASSERT_TRUE(WaitFor([&] { return JobLog().size() == 1 && Idle(); }));
    ASSERT_TRUE(WaitFor([&] { return reader.streams().size() == 1; }));
    ASSERT_TRUE(WholeTundraStream(reader.streams()[0]));
    streamSize = reader.streams()[0].size();
  }
};

TEST_P(TundraPortBuffer, ARequestAsThePageEndDrainsLeavesThePrinterThePageCutWhereItStopped) {
  std::size_t streamSize = 0;
  ASSERT_NO_FATAL_FAILURE(PrintWhole(streamSize));
  const std::size_t stoppedAt = streamSize * 99 / 100;

  QueueEntry head;
  {
    StalledPrinter printer(fifo());
    ASSERT_TRUE(printer.open());
    ASSERT_EQ(Add(layout), 0);
    ASSERT_TRUE(WaitFor([&] { return printer.takeUpTo(stoppedAt) && PageEnds(printer, head); }));
    WorkstationSets(GetParam().status, GetParam().text);
    if (GetParam().status == kQueueSuspended) {
      ASSERT_TRUE(WaitFor([&] { return HeldSuspended(head.jobName); }));
      ExpectHeldUnlogged(head.jobName);
    } else {
      ASSERT_TRUE(WaitFor([&] { return !LoggedResults(head.jobName).empty() && Idle(); }));
      EXPECT_EQ(LoggedResults(head.jobName), std::vector<std::string>{"Aborted"});
      for (const char* extension : {".ldf", ".cfg"})
        EXPECT_TRUE(fs::exists(que() / "Done" / (head.jobName + extension))) << extension;
    }

    // The job has ended and its server with it: reading on, the printer meets the end of
    // the port's stream with nothing more of the page.
    ASSERT_TRUE(WaitFor([&] { return printer.readOn(); }));
    EXPECT_EQ(printer.taken().size(), stoppedAt);
    EXPECT_FALSE(WholeTundraStream(printer.taken()));
  }

  if (GetParam().status == kQueueSuspended) {
    EXPECT_TRUE(WholeTundraStream(ResumeAndPrintOnce(head.jobName)));
  }
}

INSTANTIATE_TEST_SUITE_P(Requests, TundraPortBuffer,
                         testing::Values(RequestCase{"Suspend", kQueueSuspended, e2e::kSuspending},
                                         RequestCase{"Delete", kQueueDeleteRequested, "Deleting..."}),
                         [](const testing::TestParamInfo<RequestCase>& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace port_buffer_end_to_end
