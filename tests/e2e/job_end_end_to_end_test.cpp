// How a job ends when the operator suspends it while its page ends, through the real
// programs: `Tessaro -add` queues a layout and `printsrv` prints it through tundra_driver
// into a FIFO port, or through heron_driver into a FIFO that stands for its parallel port.
// A printer that stopped taking data holds the FIFO open without reading it, so the page
// waits at its end with every line handed over; a reader that reads on then stands for a
// printer that takes data again.
//
// A page the printer took whole is on the fabric: it is logged "OK" and leaves the queue,
// whatever request came too late to stop a byte of it. A page a Suspend cut short stays in
// the queue suspended, logged nowhere, and prints from its start once resumed. Whichever
// way the race between the printer and the request goes, no page reaches the printer whole
// twice and the log holds each job once.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/records/queue_entry.h"
#include "tests/drivers/heron_driver/rtl_stream_decoder.h"
#include "tests/e2e/e2e_harness.h"
#include "tests/e2e/fifo_port_reader.h"
#include "tests/e2e/heron_program_folder.h"
#include "tests/e2e/job_end_folder.h"
#include "tests/e2e/tundra_fifo_printer.h"

// The scenario's names (its printers, calibrations, sizes) are its own.
namespace job_end_end_to_end {
namespace {

using e2e::kSuspending;
using e2e::WaitFor;
using tundra_end_to_end::StalledPrinter;
using tundra_end_to_end::WholeTundraStream;
using tundra_end_to_end::WholeTundraStreams;

class TundraJobEnd : public e2e::JobEndFolder<tundra_end_to_end::TundraFifoPort> {};

// The printer takes nothing while the Suspend comes: the plug-in cancels what is left of
// the page, and the job stays suspended instead of being logged. Resumed with the printer
// taking data, it prints from its start, whole, once.
TEST_F(TundraJobEnd, SuspendedWhileThePrinterTakesNothingTheJobWaitsAndPrintsOnceWhenResumed) {
  QueueEntry head;
  ASSERT_NO_FATAL_FAILURE(SuspendAtThePageEnd(false, head));

  // What the stopped printer held went with it: the reader sees the resumed run only.
  const std::vector<std::uint8_t> stream = ResumeAndPrintOnce(head.jobName);
  EXPECT_TRUE(WholeTundraStream(stream));
}

// The Suspend comes, and the printer reads on at once: the plug-in may see the request
// before the printer took everything (the job is held, and printed again when resumed) or
// after (the page is on the fabric: the job is logged "OK" and leaves the queue). Either
// way the printer gets the page whole once, and the log has the job once. The stopped
// printer keeps the port open all along, so the port never looks gone to the plug-in.
TEST_F(TundraJobEnd, ASuspendAsThePrinterReadsOnNeverPrintsThePageWholeTwice) {
  StalledPrinter printer(fifo());
  ASSERT_TRUE(printer.open());
  ASSERT_EQ(Add(layout), 0);
  QueueEntry head;
  ASSERT_TRUE(WaitFor([&] { return PageEnds(printer, head); }));
  WorkstationSets(kQueueSuspended, kSuspending);
  e2e::FifoPortReader reader(fifo());

  const std::size_t resumed = ResumeSuspendedJobs();
  ASSERT_TRUE(WaitFor([&] { return JobLog().size() == 1 && Idle(); }));
  ExpectLoggedOkAndDone(head.jobName);
  // Each run opens the port once; a held run leaves the printer what it took before the
  // cancel, a stream of its own unless that was nothing.
  ASSERT_TRUE(WaitFor([&] { return WholeTundraStreams(reader) >= 1; }));
  EXPECT_EQ(WholeTundraStreams(reader), 1u);
  EXPECT_TRUE(WholeTundraStream(reader.streams().back()));
  EXPECT_LE(reader.streams().size(), 1 + resumed);
}

// The operator suspends the printing job and moves the next one to the top, in one write,
// while the page ends. The moved-down record still asks for the Suspend; whether the page
// got to the printer whole or was held, each job prints whole once and is logged "OK"
// once, and the queue empties.
TEST_F(TundraJobEnd, ASuspendAndAMoveToTopAsThePageEndsPrintEachJobOnce) {
  StalledPrinter printer(fifo());
  ASSERT_TRUE(printer.open());
  ASSERT_EQ(Add(layout), 0);
  ASSERT_EQ(Add(layout), 0);
  QueueEntry head;
  std::string next;
  ASSERT_TRUE(WaitFor([&] {
    const std::vector<QueueEntry> queue = Queue();
    if (queue.size() != 2 || !PageEnds(printer, head)) return false;
    next = queue[1].jobName;
    return true;
  }));
  WorkstationEdits([](std::vector<QueueEntry>& records) {
    ASSERT_EQ(records.size(), 2u);
    records[0].status = kQueueSuspended;
    records[0].statusText = kSuspending;
    std::swap(records[0], records[1]);
  });
  e2e::FifoPortReader reader(fifo());

  const std::size_t resumed = ResumeSuspendedJobs();
  ASSERT_TRUE(WaitFor([&] { return JobLog().size() == 2 && Idle(); }));
  ExpectLoggedOkAndDone(head.jobName);
  ExpectLoggedOkAndDone(next);
  ASSERT_TRUE(WaitFor([&] { return WholeTundraStreams(reader) >= 2; }));
  EXPECT_EQ(WholeTundraStreams(reader), 2u);
  EXPECT_LE(reader.streams().size(), 2 + resumed);
}

class HeronJobEnd : public e2e::JobEndFolder<heron_end_to_end::HeronFifoPort> {};

// heron asks nothing of the queue while it waits for the printer to take the page: the
// Suspend written meanwhile is met only when the wait ends, here as the stopped printer
// goes (switched off). The page was cut short, so the job ends as the operator asked, held
// suspended, not "Aborted" by the failed end; resumed with the printer taking data, it
// prints once, whole.
TEST_F(HeronJobEnd, SuspendedWhileThePrinterTakesNothingTheJobIsHeldNotAborted) {
  QueueEntry head;
  ASSERT_NO_FATAL_FAILURE(SuspendAtThePageEnd(true, head));

  const platform::Result<heron_test::DecodedStream> stream = heron_test::DecodeStream(ResumeAndPrintOnce(head.jobName));
  ASSERT_TRUE(stream) << stream.error();
  EXPECT_TRUE(stream->rasterEnded);
  EXPECT_EQ(stream->end, heron_test::PageEnd::kReset);
  EXPECT_NEAR(static_cast<double>(stream->lines.size()), head.totalLines, 1);
}

}  // namespace
}  // namespace job_end_end_to_end
