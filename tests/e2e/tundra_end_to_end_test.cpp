// A job through the real print path into a file: `Tessaro -add` queues a layout,
// `printsrv` prints it through tundra_driver.drv, whose data port the settings turn into
// a file (a file port answers the status queries as a ready printer). The file is then
// decoded back into dots and held against the page, the job log and the queue folder.
// A FIFO in place of the file stands for a port that a program reads, or that a printer
// which stopped taking data holds open.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "app/printer/printer_driver.h"
#include "app/queue_view/queue_view_model.h"
#include "app/startup/add_job.h"
#include "calibration/factory/calibration_factory.h"
#include "calibration/store/calibration_store.h"
#include "drivers/tundra_driver/tundra_models.h"
#include "foundation/inks/ink_table.h"
#include "foundation/records/driver_devmode.h"
#include "foundation/records/job_log_record.h"
#include "foundation/records/queue_entry.h"
#include "platform/settings_store.h"
#include "caltools/simulation/tundra_stream.h"
#include "tests/e2e/e2e_harness.h"
#include "tests/e2e/fifo_port_reader.h"
#include "tests/e2e/tundra_fifo_printer.h"
#include "tests/support/fifo_guard.h"

// The scenario's names (its printer, calibration, sizes) are its own.
namespace tundra_end_to_end {
namespace {

namespace fs = std::filesystem;

// The printers' colour codes of head positions 0..3 when four channels print; the
// plug-in's default head order prints channel n at position n.
constexpr std::uint8_t kChannelCodes[kInkCount] = {0x00, 0x01, 0x02, 0x04};

// The calibration orders its channels black first, then the colours by hue (yellow,
// cyan, magenta), and the layout names channels: the calibration channel of each ink.
constexpr int kChannelOfInk[kInkCount] = {0, 2, 3, 1};

class TundraEndToEnd : public TundraProgramFolder, public testing::WithParamInterface<DotSizeCase> {
 protected:
  void SetUp() override { SetUpPrinter(port(), GetParam()); }

  fs::path port() const { return root.path() / "printer.prn"; }

  std::vector<std::uint8_t> PortBytes() const {
    std::ifstream in(port(), std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_P(TundraEndToEnd, TheStreamInTheFilePortHoldsThePageAndTheLoggedInk) {
  const DotSizeCase& c = GetParam();
  ASSERT_EQ(Add(layout), 0);
  ASSERT_TRUE(e2e::WaitFor([&] { return JobLog().size() == 1 && Idle(); }));
  const JobLogRecord logged = JobLog()[0];
  ASSERT_EQ(logged.result, "OK");
  EXPECT_EQ(logged.description, "Bands.ldf");
  EXPECT_NEAR(logged.width, 3 * kPatchMm, 0.1);
  EXPECT_NEAR(logged.height, kInkCount * kPatchMm, 0.2);
  const int width = static_cast<int>(std::lround(logged.width * kDpi / 25.4));
  const int lines = static_cast<int>(std::lround(logged.height * kDpi / 25.4));

  // The stream decodes whole: a job from its start to QE, every page line ended, the
  // last by the end's own QR 1.
  const std::vector<std::uint8_t> bytes = PortBytes();
  platform::Result<tundra_stream::DecodedStream> decoded = tundra_stream::DecodeStream(bytes);
  ASSERT_TRUE(decoded) << decoded.error();
  ASSERT_FALSE(decoded->commands.empty());
  EXPECT_EQ(decoded->commands.front().letters, "QK");
  EXPECT_TRUE(decoded->ended);
  EXPECT_EQ(decoded->pageLines, lines + 1);

  // Each ink prints the band of its channel, on every line of it, at the dot size's depth.
  const double band = lines / static_cast<double>(kInkCount);
  for (int ink = 0; ink < kInkCount; ++ink) {
    std::set<int> inked;
    for (const tundra_stream::ChannelBlock& block : decoded->blocks)
      if (block.code == kChannelCodes[ink]) {
        EXPECT_EQ(block.bitsPerPixel, c.bitsPerPixel);
        inked.insert(block.line);
      }
    SCOPED_TRACE(kInks[ink]);
    ASSERT_FALSE(inked.empty());
    const int channel = kChannelOfInk[ink];
    EXPECT_NEAR(*inked.begin(), channel * band, 2);
    EXPECT_NEAR(*inked.rbegin(), (channel + 1) * band - 1, 2);
    EXPECT_EQ(static_cast<int>(inked.size()), *inked.rbegin() - *inked.begin() + 1);
  }
  std::size_t known = 0;
  for (const tundra_stream::ChannelBlock& block : decoded->blocks)
    known += std::count(std::begin(kChannelCodes), std::end(kChannelCodes), block.code);
  EXPECT_EQ(known, decoded->blocks.size()) << "blocks of colours the job has no ink for";

  // The ink the job log reports is the stream's dots times their drop sizes. The log sums
  // in single precision, so it may differ by a few roundings, far less than one drop.
  for (int ink = 0; ink < kInkCount; ++ink) {
    const std::array<std::int64_t, 4> dots = decoded->dotCounts(kChannelCodes[ink], width);
    double picolitres = 0;
    for (std::size_t level = 1; level < dots.size(); ++level)
      picolitres += static_cast<double>(dots[level]) * c.drops[level];
    const double millilitres = picolitres / 1e9;
    EXPECT_GT(millilitres, 0) << kInks[ink];
    EXPECT_NEAR(logged.inkUse[static_cast<std::size_t>(ink)], millilitres,
                millilitres * 4 * std::numeric_limits<float>::epsilon())
        << kInks[ink];
  }
  for (std::size_t channel = kInkCount; channel < logged.inkUse.size(); ++channel)
    EXPECT_EQ(logged.inkUse[channel], 0.0f) << "channel " << channel;

  // The job's files went to Done with its record.
  for (const char* extension : {".ldf", ".cfg"}) {
    EXPECT_TRUE(fs::exists(que() / "Done" / (logged.jobName + extension))) << extension;
    EXPECT_FALSE(fs::exists(que() / (logged.jobName + extension))) << extension;
  }
}

INSTANTIATE_TEST_SUITE_P(DotSizes, TundraEndToEnd, testing::Values(kLargeDots, kVariableDots),
                         [](const testing::TestParamInfo<DotSizeCase>& test) { return test.param.name; });

// The port is a FIFO that no program reads yet: the job waits for a reader, showing so.
// A server killed meanwhile (the machine restarted) leaves the head showing it with no
// server behind it. The next server started takes the job again and, once a program
// reads the port, prints it once, whole, and the job behind it too.
TEST_F(TundraFifoPort, AJobWhoseServerEndedWhileItWaitedForTheReaderPrintsOnce) {
  ASSERT_EQ(Add(layout), 0);
  ASSERT_TRUE(e2e::WaitFor([&] {
    const std::vector<QueueEntry> queue = Queue();
    return !queue.empty() && queue[0].status == kQueuePrinterNotReady &&
           queue[0].statusText == "Waiting for a program to read the port";
  }));
  ASSERT_EQ(Add(layout), 0);
  ASSERT_NO_FATAL_FAILURE(KillServer());
  const std::vector<QueueEntry> left = Queue();
  ASSERT_EQ(left.size(), 2u);
  ASSERT_EQ(left[0].status, kQueuePrinterNotReady);

  e2e::FifoPortReader reader(fifo());
  StartServer();
  ASSERT_TRUE(e2e::WaitFor([&] { return Idle(); }));
  const std::vector<JobLogRecord> log = JobLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].jobName, left[0].jobName);
  EXPECT_EQ(log[1].jobName, left[1].jobName);
  ASSERT_TRUE(e2e::WaitFor([&] { return reader.streams().size() == 2; }));
  for (std::size_t job = 0; job < log.size(); ++job) {
    SCOPED_TRACE(log[job].jobName);
    EXPECT_EQ(log[job].result, "OK");
    const int lines = static_cast<int>(std::lround(log[job].height * kDpi / 25.4));
    platform::Result<tundra_stream::DecodedStream> decoded = tundra_stream::DecodeStream(reader.streams()[job]);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_TRUE(decoded->ended);
    EXPECT_EQ(decoded->pageLines, lines + 1);
  }
}

bool Stopped(pid_t process) {
  std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The state follows the program's name, which is in parentheses.
  const std::size_t name = line.rfind(')');
  return name != std::string::npos && name + 2 < line.size() && line[name + 2] == 'T';
}

// Every line of the page is with the plug-in while the printer takes nothing: the server
// waits in the page's end for output that cannot drain. The workstation's Delete ends the
// job "Aborted" and moves its files to Done, whether the waiting server sees it (the
// plug-in asks about a delete while it waits, and gives the rest of the output up) or the
// waiting server is stopped, then killed (the machine went off), and the next server
// finishes the Delete with the lines the head shows, or the operator, seeing "Deleting..."
// stay while the server hangs, deletes the job again in the queue view.
enum class DeleteWay {
  kSeenByTheWaitingServer,
  kFinishedByTheNextServer,  // the waiting server stopped, then killed, and a new one started
  kDeletedAgainInTheView,    // the waiting server stopped, and the queue view's Delete pressed again
};
struct PageEndDelete {
  const char* name;
  DeleteWay way;
};

void PrintTo(const PageEndDelete& c, std::ostream* out) { *out << c.name; }

class TundraPageEndDelete : public TundraFifoPort, public testing::WithParamInterface<PageEndDelete> {
 protected:
  // Stops the server (SIGSTOP) where it holds no lock on the queue: while the page ends,
  // the plug-in's question about a delete writes the head back every second, and a server
  // stopped inside that write would keep the workstation's request out.
  void StopOutsideTheQueueLock(pid_t server) {
    ASSERT_TRUE(e2e::WaitFor([&] {
      if (::kill(server, SIGSTOP) != 0 || !e2e::WaitFor([&] { return Stopped(server); })) return false;
      auto probe = queuefiles::LockedFile::acquire(queueFile(), {}, queuefiles::CreateFile::No);
      if (probe && *probe) return true;
      ::kill(server, SIGCONT);
      return false;
    }));
  }
};

TEST_P(TundraPageEndDelete, EndsTheJobAborted) {
  StalledPrinter printer(fifo());
  ASSERT_TRUE(printer.open());
  ASSERT_EQ(Add(layout), 0);
  // The head shows every line handed over (the load's progress counts to 100 of 100, so
  // the page's own count is told by its size) and the port holds what was not taken.
  QueueEntry head;
  ASSERT_TRUE(e2e::WaitFor([&] {
    const std::vector<QueueEntry> queue = Queue();
    if (queue.empty()) return false;
    head = queue[0];
    return head.status == kQueuePrinting && head.totalLines > 100 && head.currentLine == head.totalLines &&
           printer.unread() > 0;
  }));

  if (GetParam().way == DeleteWay::kSeenByTheWaitingServer) {
    WorkstationSets(kQueueDeleteRequested, "Deleting...");
  } else {
    const std::optional<pid_t> server = Server();
    ASSERT_TRUE(server);
    ASSERT_NO_FATAL_FAILURE(StopOutsideTheQueueLock(*server));
    WorkstationSets(kQueueDeleteRequested, "Deleting...");
  }
  if (GetParam().way == DeleteWay::kFinishedByTheNextServer) {
    ASSERT_NO_FATAL_FAILURE(KillServer());
    ASSERT_EQ(Queue().at(0).status, kQueueDeleteRequested);
    StartServer();
  }
  if (GetParam().way == DeleteWay::kDeletedAgainInTheView) {
    // The operator, seeing "Deleting..." stay, deletes the job again: the view ends the
    // server that does not finish it and starts a new one, and leaves the record to it.
    OperatorView view(*this);
    view.model.Refresh(true);
    ASSERT_EQ(view.model.rows().size(), 1u);
    view.model.SelectRow(0);
    EXPECT_EQ(view.model.Run(QueueCommand::kDelete), CommandOutcome::kDone) << view.model.lastError();
  }

  ASSERT_TRUE(e2e::WaitFor([&] { return Idle(); }));
  const std::vector<JobLogRecord> log = JobLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].jobName, head.jobName);
  EXPECT_EQ(log[0].result, "Aborted");
  EXPECT_NEAR(log[0].height, head.totalLines * 25.4 / kDpi, 0.01);
  for (const char* extension : {".ldf", ".cfg"}) {
    EXPECT_TRUE(fs::exists(que() / "Done" / (head.jobName + extension))) << extension;
    EXPECT_FALSE(fs::exists(que() / (head.jobName + extension))) << extension;
  }
}

INSTANTIATE_TEST_SUITE_P(Servers, TundraPageEndDelete,
                         testing::Values(PageEndDelete{"SeenByTheWaitingServer", DeleteWay::kSeenByTheWaitingServer},
                                         PageEndDelete{"FinishedByTheNextServer", DeleteWay::kFinishedByTheNextServer},
                                         PageEndDelete{"DeletedAgainInTheView", DeleteWay::kDeletedAgainInTheView}),
                         [](const testing::TestParamInfo<PageEndDelete>& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace tundra_end_to_end
