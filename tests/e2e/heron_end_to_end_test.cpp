// Jobs through the real print path with heron_driver: `Tessaro -add` queues a layout and
// `printsrv` prints it through heron_driver.drv to an XJ model. On the network its port
// settings name a raw TCP sink on 127.0.0.1, whose received stream decodes back to the
// page's lines, the dots of each channel being the ink the job log reports. On the parallel
// port, LPT1 stands for a FIFO read by a printer that stops part way through the page and
// reads on only after the server has given the page up.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "drivers/heron_driver/heron_settings.h"
#include "foundation/records/job_log_record.h"
#include "foundation/records/queue_entry.h"
#include "tests/drivers/heron_driver/loopback_printer.h"
#include "tests/drivers/heron_driver/rtl_stream_decoder.h"
#include "tests/e2e/e2e_harness.h"
#include "tests/e2e/fifo_port_reader.h"
#include "tests/e2e/heron_program_folder.h"
#include "tests/e2e/job_end_folder.h"
#include "tests/support/fifo_printer.h"

namespace heron_end_to_end {
namespace {

using namespace std::chrono_literals;
using e2e::WaitFor;

constexpr double kLargeDropLitres = 21e-12;

class HeronEndToEnd : public HeronProgramFolder {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SetUpPrinter({"127.0.0.1:" + std::to_string(printer.port()), heron::kNetworkPort}));
  }

  heron_test::LoopbackPrinter printer{heron_test::LoopbackPrinter::Kind::kRaw};
};

TEST_F(HeronEndToEnd, TheSinkReceivesEveryLineAndTheLoggedInk) {
  ASSERT_EQ(Add(layout), 0);
  ASSERT_TRUE(e2e::WaitFor([&] { return JobLog().size() == 1 && Idle(); }));
  const JobLogRecord logged = JobLog()[0];
  ASSERT_EQ(logged.result, "OK");
  const int lines = static_cast<int>(std::lround(logged.height * kDpi / 25.4));
  ASSERT_TRUE(e2e::WaitFor([&] { return printer.connections().size() == 1; }));

  platform::Result<heron_test::DecodedStream> stream = heron_test::DecodeStream(printer.connections()[0].data);
  ASSERT_TRUE(stream) << stream.error();
  EXPECT_EQ(stream->set.at("SCANRESOLUTION"), "360");
  EXPECT_EQ(stream->planes, kInkCount);
  EXPECT_TRUE(stream->rasterEnded);
  EXPECT_EQ(stream->end, heron_test::PageEnd::kReset);
  EXPECT_NEAR(static_cast<double>(stream->lines.size()), lines, 1);

  // The default head order sends channel j in plane j.
  std::vector<double> dots(kInkCount, 0);
  for (const heron_test::DecodedLine& line : stream->lines)
    for (std::size_t plane = 0; plane < line.planes.size(); ++plane)
      if (!line.planes[plane].empty())
        for (int level : heron_test::PixelLevels(line.planes[plane], stream->width, 1)) dots[plane] += level;
  EXPECT_GT(dots[0], 0);
  for (int channel = 0; channel < kInkCount; ++channel) {
    SCOPED_TRACE(channel);
    const double millilitres = dots[static_cast<std::size_t>(channel)] * kLargeDropLitres * 1000;
    EXPECT_NEAR(logged.inkUse[static_cast<std::size_t>(channel)], millilitres, millilitres * 1e-5);
  }
}

// How long heron waits for a printer that takes no byte before it gives the page up; the
// programs cannot shorten it.
constexpr auto kSendWait = 60s;

// What a FIFO holds unread at most, unless it was resized.
constexpr std::size_t kFifoBuffer = 64 * 1024;

// The printer got the whole page: the stream decodes to its end.
bool WholeHeronStream(const std::vector<std::uint8_t>& bytes) {
  const platform::Result<heron_test::DecodedStream> stream = heron_test::DecodeStream(bytes);
  return stream && stream->rasterEnded && stream->end != heron_test::PageEnd::kNone;
}

class HeronPortBuffer : public e2e::JobEndFolder<HeronFifoPort> {};

// A printer that stopped (paused, out of media) half way through the page holds the rest
// of it unread in the FIFO while the server waits in the page's end; the operator suspends
// the job meanwhile. The server gives the page up after heron's wait, and the plug-in takes
// back what the FIFO still held, so the printer, reading on after the job is held, gets
// nothing more of the page: it would otherwise print it whole behind the job's back, and
// again at the Resume.
TEST_F(HeronPortBuffer, ASuspendedPageGivenUpLeavesThePrinterThePageCutWhereItStopped) {
  // A first job, read whole: the page's stream.
  std::vector<std::uint8_t> whole;
  {
    e2e::FifoPortReader reader(fifo());
    ASSERT_EQ(Add(layout), 0);
    ASSERT_TRUE(WaitFor([&] { return JobLog().size() == 1 && Idle(); }));
    ASSERT_EQ(JobLog()[0].result, "OK");
    ASSERT_TRUE(WaitFor([&] { return reader.streams().size() == 1; }));
    whole = reader.streams()[0];
  }
  ASSERT_TRUE(WholeHeronStream(whole));
  const std::size_t stoppedAt = whole.size() / 2;
  // The page waits at its end only when the rest of it fits in the FIFO's buffer.
  ASSERT_LT(whole.size() - stoppedAt, kFifoBuffer);

  QueueEntry head;
  {
    test_support::FifoPrinter printer(fifo());
    ASSERT_TRUE(printer.open());
    ASSERT_EQ(Add(layout), 0);
    ASSERT_TRUE(WaitFor([&] { return printer.takeUpTo(stoppedAt) && PageEnds(printer, head); }));
    WorkstationSets(kQueueSuspended, e2e::kSuspending);
    ASSERT_TRUE(WaitFor([&] { return HeldSuspended(head.jobName); }, kSendWait + e2e::kDeadline));
    ExpectHeldUnlogged(head.jobName);

    // The server has ended: reading on, the printer meets the end of the port's stream
    // with nothing more of the page.
    ASSERT_TRUE(WaitFor([&] { return printer.readOn(); }));
    EXPECT_EQ(printer.taken().size(), stoppedAt);
    EXPECT_FALSE(WholeHeronStream(printer.taken()));
  }

  // Resumed, the job prints once, whole, logged "OK" once: the page as the first job's.
  EXPECT_TRUE(ResumeAndPrintOnce(head.jobName) == whole) << "the resumed page is not the page printed whole";
}

}  // namespace
}  // namespace heron_end_to_end
