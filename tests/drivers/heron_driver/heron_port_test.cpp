// heron_driver's output port against local stand-ins: an LPD queue and a raw sink on
// 127.0.0.1, a FIFO in place of the parallel port. The LPD print jobs are cut at their
// size, a refused connection leaves the job waiting, failed writes end the job, the
// sender thread delivers every line in order and stops on an abort that comes before the
// page's last line is handed over (one after it cuts nothing), a page given up leaves
// nothing in the port for a printer that reads on later, nor does a killed writer's, and a
// stopped printer costs one wait, however the page ends.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "drivers/heron_driver/device_port.h"
#include "drivers/heron_driver/heron_models.h"
#include "drivers/heron_driver/heron_plugin.h"
#include "drivers/heron_driver/heron_settings.h"
#include "drivers/heron_driver/rtl_commands.h"
#include "foundation/records/queue_entry.h"
#include "platform/byte_order.h"
#include "platform/unique_fd.h"
#include "tests/drivers/heron_driver/heron_test_support.h"
#include "tests/drivers/heron_driver/loopback_printer.h"
#include "tests/drivers/heron_driver/rtl_stream_decoder.h"
#include "tests/drivers/test_separation.h"
#include "tests/support/debug_log_capture.h"
#include "tests/support/fifo_guard.h"
#include "tests/support/fifo_printer.h"
#include "tests/support/full_disk.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wait_for.h"

namespace {

using heron_test::LoopbackPrinter;
using Bytes = std::vector<std::uint8_t>;

constexpr std::chrono::milliseconds kShort{2000};

// What a network printer that stopped may still get after it: what its receive buffer held.
constexpr std::size_t kPrinterBuffer = 64 * 1024;

// How many waits for a printer that takes no byte ran out, as the debug log tells each.
std::size_t GiveUps(const std::string& log) {
  constexpr std::string_view kGiveUp = ": the printer took no data for ";
  std::size_t count = 0;
  for (std::size_t at = log.find(kGiveUp); at != std::string::npos; at = log.find(kGiveUp, at + 1)) ++count;
  return count;
}

heron::PortConfig LoopbackConfig(int port) {
  heron::PortConfig config;
  config.lpdPort = port;
  config.rawPort = port;
  config.connectTimeout = config.sendTimeout = config.replyTimeout = kShort;
  return config;
}

heron::PortSettings Network() { return {"127.0.0.1", heron::kNetworkPort}; }

TEST(HeronPort, LpdPrintJobsAreCutAtTheirSize) {
  struct Case {
    std::size_t bytes;
    std::vector<std::size_t> printJobs;
  };
  // Print jobs of 64 bytes: exactly 64 stay one job; one byte more starts a second.
  const Case cases[] = {{64, {64}}, {65, {64, 1}}, {150, {64, 64, 22}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    LoopbackPrinter printer(LoopbackPrinter::Kind::kLpd);
    heron::PortConfig config = LoopbackConfig(printer.port());
    config.printJobSize = 64;
    Bytes sent(c.bytes);
    for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<std::uint8_t>(i);
    {
      heron::DevicePort port(Network(), false, config);
      std::string text;
      ASSERT_TRUE(port.Open(text)) << text;
      ASSERT_TRUE(port.StartPrintJob()) << port.error();
      // In two writes, so that a cut falls inside a write.
      ASSERT_TRUE(port.Write(std::span(sent).first(c.bytes / 2))) << port.error();
      ASSERT_TRUE(port.Write(std::span(sent).subspan(c.bytes / 2))) << port.error();
      // Undrained, the last print job would be given up as the port closes.
      ASSERT_TRUE(port.Drain()) << port.error();
    }
    ASSERT_TRUE(test_support::WaitFor([&] { return printer.connections().size() == c.printJobs.size(); }));
    Bytes received;
    const std::vector<heron_test::ReceivedConnection> jobs = printer.connections();
    for (std::size_t i = 0; i < jobs.size(); ++i) {
      EXPECT_EQ(jobs[i].queue, "AUTO");
      EXPECT_TRUE(jobs[i].dataFileLine.starts_with("64 ")) << jobs[i].dataFileLine;
      EXPECT_EQ(jobs[i].data.size(), c.printJobs[i]);
      received.insert(received.end(), jobs[i].data.begin(), jobs[i].data.end());
    }
    EXPECT_EQ(received, sent);
  }
}

TEST(HeronPort, OpeningReportsWhyThePrinterCannotBeReached) {
  test_support::ScratchFolder folder;
  const std::string unreadFifo = (folder.path() / "unread.fifo").string();
  ASSERT_EQ(::mkfifo(unreadFifo.c_str(), 0600), 0);
  struct Case {
    heron::PortSettings settings;
    std::string device;
    std::string_view text;
  };
  const Case cases[] = {
      {Network(), "", heron::kWaitingPrinterText},  // nothing listens: refused
      {{"", heron::kNetworkPort}, "", heron::kHostNotFoundText},
      {{"127.0.0.1:", heron::kNetworkPort}, "", heron::kHostNotFoundText},
      {{"127.0.0.1:70000", heron::kNetworkPort}, "", heron::kHostNotFoundText},
      {{}, (folder.path() / "no-such-lp").string(), heron::kUnableToOpenText},
      {{}, unreadFifo, heron::kUnableToOpenText},  // no program reads it: no printer there
  };
  for (const Case& c : cases) {
    heron::PortConfig config = LoopbackConfig(heron_test::UnusedLoopbackPort());
    config.parallelDevice = c.device;
    heron::DevicePort port(c.settings, false, config);
    std::string text;
    EXPECT_FALSE(port.Open(text));
    EXPECT_EQ(text, c.text);
  }
}

// A whole page through a plug-in whose model's port settings name the loopback printer.
struct NetworkJob {
  std::string model;
  std::unique_ptr<heron::HeronPlugin> plugin;
  driver_test::TestSeparation separation = driver_test::MakeSeparation(6);

  NetworkJob(std::string_view modelName, int port, std::uint32_t multiThread, std::size_t slots = 4)
      : model(modelName) {
    EXPECT_TRUE(heron::WritePortSettings(model, Network()).ok());
    heron::HeronEnvironment environment;
    environment.port = LoopbackConfig(port);
    environment.switches = heron::JobSwitches{1, multiThread};
    environment.ringSlots = slots;
    plugin = std::make_unique<heron::HeronPlugin>(environment);
  }

  heron_test::PageRun Run(int lines) {
    heron_test::PageRun run{heron::DefaultRecord(model), separation.data.get(), 40, {}};
    for (int line = 0; line < lines; ++line) run.rows.push_back(heron_test::InkedRow(40, 6, line % 6));
    return run;
  }
};

TEST(HeronPort, ModelsPrintThroughTheirNetworkProtocol) {
  struct Case {
    const char* model;
    LoopbackPrinter::Kind kind;
    std::uint32_t multiThread;
  };
  const Case cases[] = {
      {"Roland SJ-740", LoopbackPrinter::Kind::kLpd, 0},
      {"Roland FJ-540", LoopbackPrinter::Kind::kLpd, 1},
      {"Roland XJ-740", LoopbackPrinter::Kind::kRaw, 0},
      {"Roland LEC-540", LoopbackPrinter::Kind::kRaw, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    LoopbackPrinter printer(c.kind);
    NetworkJob job(c.model, printer.port(), c.multiThread);
    const heron_test::PageResult result = heron_test::PrintPage(*job.plugin, job.Run(25));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.lineResults, std::vector<int>(25, 0));
    ASSERT_TRUE(test_support::WaitFor([&] { return printer.connections().size() == 1; }));
    const heron_test::ReceivedConnection received = printer.connections()[0];
    // A raw stream begins with the job's first byte; the LPD queue was announced first.
    EXPECT_EQ(received.queue, c.kind == LoopbackPrinter::Kind::kLpd ? "AUTO" : "");
    EXPECT_FALSE(received.reset);  // the printer acknowledged the page whole: it ends in order
    platform::Result<heron_test::DecodedStream> stream = heron_test::DecodeStream(received.data);
    ASSERT_TRUE(stream) << stream.error();
    ASSERT_EQ(stream->lines.size(), 25u);
    for (std::size_t line = 0; line < 25; ++line)
      EXPECT_FALSE(stream->lines[line].planes[line % 6].empty()) << line;  // in order
    EXPECT_EQ(stream->end, heron_test::PageEnd::kReset);
  }
}

// A page of uncompressed lines, far longer than any buffer on the way to the printer.
heron_test::PageRun LongPage(const char* model, ColorSepData* separation) {
  heron_test::PageRun run{heron::DefaultRecord(model), separation, 4000, {}};
  for (int line = 0; line < 800; ++line) run.rows.push_back(heron_test::InkedRow(4000, 6, line % 6));
  return run;
}

// The long page of `model`, whose settings name the network port.
heron_test::PageRun NetworkLongPage(const char* model, ColorSepData* separation) {
  EXPECT_TRUE(heron::WritePortSettings(model, Network()).ok()) << model;
  return LongPage(model, separation);
}

heron_test::PageResult PrintUncompressed(const heron_test::PageRun& run, const heron::PortConfig& port,
                                         std::uint32_t multiThread = 0) {
  heron::HeronEnvironment environment;
  environment.port = port;
  environment.switches = heron::JobSwitches{0, multiThread};
  environment.ringSlots = 4;
  heron::HeronPlugin plugin(environment);
  return heron_test::PrintPage(plugin, run);
}

bool PageCut(const heron_test::PageResult& result) {
  return result.pageEnd != 0 || std::ranges::count(result.lineResults, 0) != std::ssize(result.lineResults);
}

// The two network printers: one on the raw port, one behind an LPD queue.
struct NetworkModel {
  const char* name;
  LoopbackPrinter::Kind kind;
};
constexpr NetworkModel kNetworkModels[] = {{"Roland XJ-740", LoopbackPrinter::Kind::kRaw},
                                           {"Roland SJ-740", LoopbackPrinter::Kind::kLpd}};

// The page's bytes as a printer that reads it whole receives them.
Bytes WholePage(const heron_test::PageRun& run, LoopbackPrinter::Kind kind) {
  LoopbackPrinter printer(kind);
  const heron_test::PageResult whole = PrintUncompressed(run, LoopbackConfig(printer.port()));
  EXPECT_EQ(whole.pageEnd, 0);
  if (!test_support::WaitFor([&] { return printer.connections().size() == 1; })) return {};
  const heron_test::ReceivedConnection received = printer.connections()[0];
  EXPECT_FALSE(received.reset);  // acknowledged whole: closed in order
  return received.data;
}

// A send returns once its bytes are in the socket's send queue, where a printer that
// stopped taking bytes leaves the page's last ones: the page counts only once the printer
// has acknowledged every byte.
TEST(HeronPort, APageCountsOnlyOnceThePrinterHasTakenItsLastByte) {
  driver_test::TestSeparation separation = driver_test::MakeSeparation(6);
  for (const NetworkModel& model : kNetworkModels) {
    SCOPED_TRACE(model.name);
    const heron_test::PageRun run = NetworkLongPage(model.name, separation.data.get());
    auto print = [&](const LoopbackPrinter& printer) { return PrintUncompressed(run, LoopbackConfig(printer.port())); };
    const std::size_t total = WholePage(run, model.kind).size();
    ASSERT_GT(total, 400000u);

    // A printer that closes may do so while lines are still being written: then a line
    // fails instead of the page's end.
    const struct {
      const char* printer;
      std::size_t taken;
      LoopbackPrinter::Drop drop;
      bool printed;
    } cases[] = {
        {"reads the page whole", total, LoopbackPrinter::Drop::kClose, true},
        {"stops 20000 bytes short and stays", total - 20000, LoopbackPrinter::Drop::kStopReading, false},
        {"stops 60000 bytes short and stays", total - 60000, LoopbackPrinter::Drop::kStopReading, false},
        {"stops 20000 bytes short and closes", total - 20000, LoopbackPrinter::Drop::kClose, false},
        {"stops 60000 bytes short and closes", total - 60000, LoopbackPrinter::Drop::kClose, false},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.printer);
      LoopbackPrinter printer(model.kind, 0, c.taken, c.drop);
      EXPECT_EQ(!PageCut(print(printer)), c.printed);
    }
  }
}

// A printer that only stopped reading (paused, out of media) reads on later. A page given
// up (a line's write or the page end's wait ran out) must not reach it then, or it would
// print a page counted as not printed, or print it twice after a Resume: the connection is
// reset, which drops what the printer had not taken, and only the LPD print jobs of the
// page it acknowledged whole end in order.
TEST(HeronPort, APrinterThatReadsOnAfterTheGiveUpNeverGetsTheRestOfThePage) {
  struct Case {
    const char* model;
    LoopbackPrinter::Kind kind;
    int percentRead;  // of the page, before the printer stops
    std::uint32_t multiThread;
    std::size_t printJobs;  // LPD print jobs the page is cut into
  };
  const Case cases[] = {
      {"Roland XJ-740", LoopbackPrinter::Kind::kRaw, 10, 0, 1},
      {"Roland LEC-540", LoopbackPrinter::Kind::kRaw, 50, 1, 1},
      {"Roland SJ-740", LoopbackPrinter::Kind::kLpd, 10, 1, 1},
      {"Roland FJ-540", LoopbackPrinter::Kind::kLpd, 50, 0, 3},  // stops in the second print job
  };
  driver_test::TestSeparation separation = driver_test::MakeSeparation(6);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    const heron_test::PageRun run = NetworkLongPage(c.model, separation.data.get());
    const Bytes whole = WholePage(run, c.kind);
    ASSERT_GT(whole.size(), 400000u);

    const std::size_t stop = whole.size() * static_cast<std::size_t>(c.percentRead) / 100;
    LoopbackPrinter printer(c.kind, 0, stop, LoopbackPrinter::Drop::kStopReading);
    heron::PortConfig config = LoopbackConfig(printer.port());
    config.printJobSize = whole.size() / c.printJobs + 1;
    EXPECT_TRUE(PageCut(PrintUncompressed(run, config, c.multiThread)));

    printer.ReadOn();
    const std::size_t stoppedIn = stop / config.printJobSize;
    ASSERT_TRUE(test_support::WaitFor([&] { return printer.connections().size() == stoppedIn + 1; }));
    const std::vector<heron_test::ReceivedConnection> jobs = printer.connections();
    Bytes received;
    for (std::size_t job = 0; job < jobs.size(); ++job) {
      SCOPED_TRACE(job);
      const bool givenUp = job == stoppedIn;
      EXPECT_EQ(jobs[job].reset, givenUp);
      if (!givenUp) {
        EXPECT_EQ(jobs[job].data.size(), config.printJobSize);
      }
      received.insert(received.end(), jobs[job].data.begin(), jobs[job].data.end());
    }
    EXPECT_GE(received.size(), stop);
    EXPECT_LE(received.size(), stop + kPrinterBuffer);
    ASSERT_LE(received.size(), whole.size());
    EXPECT_TRUE(std::equal(received.begin(), received.end(), whole.begin()));
  }
}

TEST(HeronPort, ARefusedConnectionLeavesTheJobWaiting) {
  NetworkJob job("Roland SJ-740", heron_test::UnusedLoopbackPort(), 0);
  const heron_test::PageRun run = job.Run(1);
  std::vector<std::uint8_t> entry(QueueEntry::kSize, 0);
  job.plugin->SetPrinterMode(run.record.data(), run.separation);
  EXPECT_EQ(job.plugin->GetPrinterStatus(entry.data()), 0);
  EXPECT_EQ(platform::loadFixedText(entry, 100, 80), heron::kWaitingPrinterText);
  EXPECT_EQ(entry[180], 4);
}

TEST(HeronPort, AQueueThatRefusesTheJobEndsIt) {
  for (std::uint32_t multiThread : {0u, 1u}) {
    LoopbackPrinter printer(LoopbackPrinter::Kind::kLpd, 1);
    NetworkJob job("Roland SJ-740", printer.port(), multiThread);
    const heron_test::PageResult result = heron_test::PrintPage(*job.plugin, job.Run(3));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.lineResults, std::vector<int>(3, 1)) << multiThread;
  }
}

TEST(HeronPort, AFailedWriteEndsTheJob) {
  // The printer goes away during the page: a later line fails instead of being lost.
  for (std::uint32_t multiThread : {0u, 1u}) {
    SCOPED_TRACE(multiThread);
    LoopbackPrinter printer(LoopbackPrinter::Kind::kRaw, 0, 2000);
    NetworkJob job("Roland XJ-740", printer.port(), multiThread, 2);
    heron_test::PageRun run = job.Run(1);
    std::vector<std::uint8_t> entry(QueueEntry::kSize, 0);
    job.plugin->SetPrinterMode(run.record.data(), run.separation);
    ASSERT_EQ(job.plugin->GetPrinterStatus(entry.data()), 1);
    job.plugin->SetJobType(0);
    job.plugin->StartPrinterPage(0, 0, run.width, 1000000, entry.data() + 232);
    int result = 0;
    for (int line = 0; line < 1000000 && result == 0; ++line) result = job.plugin->SendPrinterLine(run.rows[0].data());
    EXPECT_EQ(result, 1);
    EXPECT_EQ(job.plugin->EndPrinterPage(), 1);  // the page was not taken whole
    // No refusal: the plug-in gives no reason, and the print server shows its "Connection
    // lost", which sends the operator to the cable.
    char text[80] = "stale";
    EXPECT_EQ(job.plugin->GetExtendedError(text, sizeof text), 1);
    EXPECT_STREQ(text, "");
  }
}

TEST(HeronPort, AFifoStandsForTheParallelPort) {
  test_support::ScratchFolder folder;
  const std::filesystem::path fifo = folder.path() / "lp0";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The reader's end is open before the plug-in looks for it, which finds no port without
  // a reader; a writer of the test's own keeps the reader from seeing the end of the data
  // before the plug-in has opened the port, and lets it see that end, whatever the page
  // did, once both writers are gone.
  platform::UniqueFd readEnd(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  ASSERT_TRUE(readEnd);
  platform::UniqueFd heldWriter(::open(fifo.c_str(), O_WRONLY | O_CLOEXEC));
  ASSERT_TRUE(heldWriter);
  ASSERT_EQ(::fcntl(readEnd.get(), F_SETFL, ::fcntl(readEnd.get(), F_GETFL) & ~O_NONBLOCK), 0);
  Bytes received;
  std::thread reader([&] {
    std::uint8_t buffer[4096];
    for (ssize_t got; (got = ::read(readEnd.get(), buffer, sizeof buffer)) > 0;)
      received.insert(received.end(), buffer, buffer + got);
  });
  {
    heron::HeronEnvironment environment;
    environment.port.parallelDevice = fifo.string();
    environment.switches = heron::JobSwitches{2, 1};
    environment.ringSlots = 2;
    heron::HeronPlugin plugin(environment);
    driver_test::TestSeparation separation = driver_test::MakeSeparation(4);
    heron_test::PageRun run{heron::DefaultRecord("Roland FP-740.4C"), separation.data.get(), 64, {}};
    for (int line = 0; line < 12; ++line) run.rows.push_back(heron_test::InkedRow(64, 4, line % 4));
    const heron_test::PageResult result = heron_test::PrintPage(plugin, run);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.lineResults, std::vector<int>(12, 0));
  }
  heldWriter.close();
  reader.join();
  platform::Result<heron_test::DecodedStream> stream = heron_test::DecodeStream(received);
  ASSERT_TRUE(stream) << stream.error();
  EXPECT_EQ(stream->lines.size(), 12u);
  EXPECT_EQ(stream->planes, 4);
}

// A page of some 45 KB, which a FIFO's buffer of 64 KiB holds whole.
heron_test::PageRun FifoPage(ColorSepData* separation) {
  heron_test::PageRun run{heron::DefaultRecord("Roland FP-740.4C"), separation, 800, {}};
  for (int line = 0; line < 400; ++line) run.rows.push_back(heron_test::InkedRow(800, 4, line % 4));
  return run;
}

// Sets the buffer of a FIFO that a reader holds open.
bool ResizeFifo(const std::filesystem::path& fifo, int bytes) {
  const platform::UniqueFd readEnd(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  return readEnd && ::fcntl(readEnd.get(), F_SETPIPE_SZ, bytes) >= bytes;
}

// LPT1 mapped to `fifo`, a sender thread when `multiThread` is nonzero (a ring of four
// lines), and the printer given `sendTimeout` to take data.
heron::HeronEnvironment FifoEnvironment(const std::filesystem::path& fifo, std::uint32_t multiThread,
                                        std::chrono::milliseconds sendTimeout) {
  heron::HeronEnvironment environment;
  environment.port.parallelDevice = fifo.string();
  environment.port.sendTimeout = sendTimeout;
  environment.switches = heron::JobSwitches{0, multiThread};
  environment.ringSlots = 4;
  return environment;
}

// Prints `run` on `plugin`, whose port is `printer`'s FIFO, on a thread of its own, while
// `printer` takes what comes up to `stop` bytes in all, until the page has ended.
heron_test::PageResult PrintWhileTheFifoPrinterTakes(heron::HeronPlugin& plugin, const heron_test::PageRun& run,
                                                     test_support::FifoPrinter& printer, std::size_t stop) {
  heron_test::PageResult result;
  std::atomic<bool> ended = false;
  std::thread page([&] {
    result = heron_test::PrintPage(plugin, run);
    ended = true;
  });
  EXPECT_TRUE(test_support::WaitFor([&] {
    printer.takeUpTo(stop);
    return ended.load();
  }));
  page.join();
  return result;
}

// The same uncompressed to LPT1 mapped to `fifo`.
heron_test::PageResult PrintThroughFifo(const std::filesystem::path& fifo, const heron_test::PageRun& run,
                                        std::uint32_t multiThread, test_support::FifoPrinter& printer,
                                        std::size_t stop) {
  heron::HeronPlugin plugin(FifoEnvironment(fifo, multiThread, kShort));
  return PrintWhileTheFifoPrinterTakes(plugin, run, printer, stop);
}

// The page's bytes as a printer reading `fifo` whole receives them.
Bytes WholePageThroughFifo(const std::filesystem::path& fifo, const heron_test::PageRun& run) {
  test_support::FifoPrinter printer(fifo);
  EXPECT_FALSE(PageCut(PrintThroughFifo(fifo, run, 0, printer, SIZE_MAX)));
  EXPECT_TRUE(printer.readOn());
  return printer.taken();
}

// A FIFO standing for LPT1 in a folder of its own, a page, and that page's bytes as a
// printer reading the FIFO whole receives them.
struct FifoPageSetup {
  test_support::ScratchFolder folder;
  std::filesystem::path fifo = test_support::MakeFifo(folder.path() / "lp0");
  driver_test::TestSeparation separation = driver_test::MakeSeparation(4);
  heron_test::PageRun run = FifoPage(separation.data.get());
  Bytes whole = WholePageThroughFifo(fifo, run);
};

// A FIFO keeps what was written into it until its reader takes it, and a printer that only
// stopped (paused, out of media) reads on later. A page given up (a line's write or the
// wait at the page's end ran out, an abort) takes back what the FIFO still holds as the
// port closes, so that printer gets nothing more of it: it would print a page counted as
// not printed, or print it twice after a Resume. The page is whole only when the printer
// took every byte, and a printer that stopped costs one wait at most: one that ran out
// gives the page up.
TEST(HeronPort, AFifoPrinterThatReadsOnAfterTheGiveUpNeverGetsTheRestOfThePage) {
  const FifoPageSetup setup;
  const auto& [folder, fifo, separation, run, whole] = setup;
  ASSERT_GT(whole.size(), 40000u);
  ASSERT_LT(whole.size(), 60000u);

  struct Case {
    const char* printer;
    int percentRead;          // of the page, before the printer stops
    std::ptrdiff_t andBytes;  // added to that
    int fifoSize;             // 0: the system's 64 KiB, which holds the whole page
    std::uint32_t multiThread;
    std::optional<std::size_t> abortAfter;  // lines
    std::size_t giveUps;                    // waits for the printer that ran out
  };
  const Case cases[] = {
      {"stops at 10 %", 10, 0, 0, 0, {}, 1},
      {"stops at 50 %, fed by the sender", 50, 0, 0, 1, {}, 1},
      {"stops one byte short", 100, -1, 0, 0, {}, 1},
      {"stops at 10 % of a 16 KiB FIFO: a line's write runs out", 10, 0, 16384, 1, {}, 1},
      {"stops one byte short of a 16 KiB FIFO", 100, -1, 16384, 0, {}, 1},
      // The FIFO holds what the sender wrote: the abort cuts the page without a wait.
      {"stops at 10 %, and the job is aborted at half the page", 10, 0, 0, 1, 200, 0},
      {"reads the page whole", 100, 0, 0, 1, {}, 0},
      {"reads the page whole through a 16 KiB FIFO", 100, 0, 16384, 0, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.printer);
    const test_support::DebugLogCapture log(folder.path() / "console.log");
    test_support::FifoPrinter printer(fifo);
    ASSERT_TRUE(printer.open());
    if (c.fifoSize > 0) {
      ASSERT_TRUE(ResizeFifo(fifo, c.fifoSize));
    }
    heron_test::PageRun page = run;
    page.abortAfter = c.abortAfter;
    const auto stop = static_cast<std::size_t>(
        static_cast<std::ptrdiff_t>(whole.size() * static_cast<std::size_t>(c.percentRead) / 100) + c.andBytes);
    EXPECT_EQ(PageCut(PrintThroughFifo(fifo, page, c.multiThread, printer, stop)), stop < whole.size());
    EXPECT_EQ(GiveUps(log.text()), c.giveUps) << log.text();
    const std::size_t takenAtTheEnd = printer.taken().size();
    // An abort that left lines unsent does not wait for the printer at all: it may not
    // have reached its stop yet. Every other page's end waited for it to stop.
    if (c.abortAfter) {
      EXPECT_LE(takenAtTheEnd, stop);
    } else {
      EXPECT_EQ(takenAtTheEnd, stop);
    }
    // The printer reads on, to the end of what the closed port left in the FIFO.
    ASSERT_TRUE(test_support::WaitFor([&] { return printer.readOn(); }));
    EXPECT_EQ(printer.taken(), Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(takenAtTheEnd)));
  }
}

// The descriptor of the plug-in's open port among this process's, found by `isPort`; -1
// when there is none.
int PortDescriptor(const std::function<bool(int fd)>& isPort) {
  std::error_code error;
  for (const std::filesystem::directory_entry& link : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    const std::string name = link.path().filename().string();
    int fd = -1;
    std::from_chars(name.data(), name.data() + name.size(), fd);
    if (fd >= 0 && isPort(fd)) return fd;
  }
  return -1;
}

// The plug-in's port writing `fifo`; -1 when it is not open.
int FifoPort(const std::filesystem::path& fifo) {
  return PortDescriptor([&](int fd) {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error) == fifo &&
           (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_WRONLY;
  });
}

// The plug-in's connection to the loopback printer on `port`, its send buffer cut to a
// small part of a long page, as a real connection's is; on the loopback it would grow to
// megabytes, more than the page. -1 when it is not open.
int ConnectionWithASmallSendBuffer(int port) {
  const int connection = PortDescriptor([&](int fd) {
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    return ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0 && peer.sin_family == AF_INET &&
           ntohs(peer.sin_port) == port;
  });
  constexpr int kSendBuffer = 64 * 1024;
  if (connection >= 0 && ::setsockopt(connection, SOL_SOCKET, SO_SNDBUF, &kSendBuffer, sizeof kSendBuffer) != 0)
    return -1;
  return connection;
}

// Whether the port `fd` takes no byte now: every buffer on the way to a printer that
// stopped is full, and a write waits.
bool TakesNoMore(int fd) {
  pollfd ready{fd, POLLOUT, 0};
  return ::poll(&ready, 1, 0) == 0;
}

// Starts a job of `run` on `plugin` and opens its port: GetPrinterStatus's answer.
int OpenPort(heron::HeronPlugin& plugin, const heron_test::PageRun& run, std::vector<std::uint8_t>& entry) {
  plugin.SetPrinterMode(run.record.data(), run.separation);
  return plugin.GetPrinterStatus(entry.data());
}

// A job whose sender thread has a ring slot for every line of `run`: the lines are all
// handed over at once, and only the sender waits for the printer.
heron::HeronEnvironment SenderForTheWholePage(const heron_test::PageRun& run) {
  heron::HeronEnvironment environment;
  environment.switches = heron::JobSwitches{0, 1};
  environment.ringSlots = run.rows.size();
  return environment;
}

// The same for the FIFO printer of `setup`, a write waiting at most `sendTimeout`.
heron::HeronEnvironment SenderToTheFifo(const FifoPageSetup& setup, std::chrono::milliseconds sendTimeout) {
  heron::HeronEnvironment environment = SenderForTheWholePage(setup.run);
  environment.port.parallelDevice = setup.fifo.string();
  environment.port.sendTimeout = sendTimeout;
  return environment;
}

// Hands the first `lines` rows of `run` to `plugin`, whose port is open and whose sender's
// ring takes them all, and once `stalled` tells that the printer stopped with the port
// full (the sender's write waits for it) aborts the job and ends its page, as the print
// server does for a Suspend or a Delete that came while lines were handed over. `stalled`
// is asked after every line too, so a printer that the test reads takes its bytes
// meanwhile. EndPrinterPage's answer.
int AbortOnceStalled(heron::HeronPlugin& plugin, const heron_test::PageRun& run, std::vector<std::uint8_t>& entry,
                     std::size_t lines, const std::function<bool()>& stalled) {
  plugin.SetJobType(0);
  EXPECT_EQ(plugin.StartPrinterPage(0, 0, run.width, static_cast<int>(run.rows.size()), entry.data() + 232), 0);
  for (std::size_t line = 0; line < lines; ++line) {
    EXPECT_EQ(plugin.SendPrinterLine(run.rows[line].data()), 0) << line;
    (void)stalled();
  }
  EXPECT_TRUE(test_support::WaitFor(stalled)) << "the printer never held the sender's write up";
  plugin.AbortPrinterJob();
  plugin.SetUpdateQFunc(entry.data());
  return plugin.EndPrinterPage();
}

// The operator suspends or deletes a job whose printer stopped at 10 % of the page while
// the sender's write waits for it. That write gives up at the send time-out, and the page
// with it, at once: the page's end writes nothing more to the stalled port, where it would
// wait as long again, and the port closes as given up. A FIFO gives back what it held.
TEST(HeronPort, AnAbortWhileTheSenderWaitsForAStoppedFifoPrinterCostsOneWait) {
  const FifoPageSetup setup;
  const auto& [folder, fifo, separation, run, whole] = setup;
  ASSERT_FALSE(whole.empty());
  const std::size_t stop = whole.size() / 10;
  test_support::FifoPrinter printer(fifo);
  ASSERT_TRUE(ResizeFifo(fifo, 16384));  // far less than the page after the stop
  const test_support::DebugLogCapture log(folder.path() / "console.log");
  heron::HeronPlugin plugin(SenderToTheFifo(setup, kShort));
  std::vector<std::uint8_t> entry(QueueEntry::kSize, 0);
  ASSERT_EQ(OpenPort(plugin, run, entry), 1);
  const int port = FifoPort(fifo);
  ASSERT_GE(port, 0);
  const int pageEnd = AbortOnceStalled(plugin, run, entry, run.rows.size() * 3 / 4,
                                       [&] { return printer.takeUpTo(stop) && TakesNoMore(port); });
  EXPECT_EQ(pageEnd, 1);
  EXPECT_EQ(GiveUps(log.text()), 1u) << log.text();
  ASSERT_TRUE(printer.readOn());
  EXPECT_EQ(printer.taken(), Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(stop)));
}

// The same on the network, raw and through the LPD queue: one wait, and the connection is
// reset, so the printer that reads on never gets what its buffers did not hold.
TEST(HeronPort, AnAbortWhileTheSenderWaitsForAStoppedNetworkPrinterCostsOneWait) {
  test_support::ScratchFolder folder;
  driver_test::TestSeparation separation = driver_test::MakeSeparation(6);
  for (const NetworkModel& model : kNetworkModels) {
    SCOPED_TRACE(model.name);
    const heron_test::PageRun run = NetworkLongPage(model.name, separation.data.get());
    const Bytes whole = WholePage(run, model.kind);
    const std::size_t stop = whole.size() / 10;
    LoopbackPrinter printer(model.kind, 0, stop, LoopbackPrinter::Drop::kStopReading);
    const test_support::DebugLogCapture log(folder.path() / "console.log");
    heron::HeronEnvironment environment = SenderForTheWholePage(run);
    environment.port = LoopbackConfig(printer.port());
    heron::HeronPlugin plugin(environment);
    std::vector<std::uint8_t> entry(QueueEntry::kSize, 0);
    ASSERT_EQ(OpenPort(plugin, run, entry), 1);
    const int connection = ConnectionWithASmallSendBuffer(printer.port());
    ASSERT_GE(connection, 0);
    // The printer's TCP goes on taking a little into its buffer for a while after the
    // printer stopped reading, each time letting the sender's write on: it has taken all it
    // will once nothing has moved for some time.
    int queued = -1;
    auto lastMove = std::chrono::steady_clock::now();
    const int pageEnd = AbortOnceStalled(plugin, run, entry, run.rows.size() * 3 / 4, [&] {
      int nowQueued = -1;
      (void)::ioctl(connection, SIOCOUTQ, &nowQueued);
      if (!printer.stopped() || !TakesNoMore(connection) || nowQueued != queued) {
        queued = nowQueued;
        lastMove = std::chrono::steady_clock::now();
        return false;
      }
      return std::chrono::steady_clock::now() - lastMove > std::chrono::milliseconds(500);
    });
    EXPECT_EQ(pageEnd, 1);
    // Should the printer's TCP have taken more still after the abort, the sender ends its
    // line and the page's end may go out without a wait; never with two.
    EXPECT_LE(GiveUps(log.text()), 1u) << log.text();
    printer.ReadOn();
    ASSERT_TRUE(test_support::WaitFor([&] { return printer.connections().size() == 1; }));
    const heron_test::ReceivedConnection received = printer.connections()[0];
    EXPECT_TRUE(received.reset);
    EXPECT_LE(received.data.size(), stop + kPrinterBuffer);
    ASSERT_LE(received.data.size(), whole.size());
    EXPECT_TRUE(std::equal(received.data.begin(), received.data.end(), whole.begin()));
  }
}

// A send time-out that does not run out while a test holds its printer stopped.
constexpr std::chrono::milliseconds kPatient{30000};

// The bytes of `whole` before the page's end: every line of the page.
std::size_t LineBytes(const Bytes& whole) { return whole.size() - heron::PageEnd(false).size(); }

// Hands every line of `run` to `plugin`, whose port is open and whose sender's ring takes
// them all, on a thread of its own, which once `readyToAbort` holds aborts the job and ends
// its page, as the print server does for a Suspend or a Delete met at its write-back after
// the page's last line. `readyToAbort`, and `readOn` after the abort, are asked on the
// test's thread until the page has ended, so a printer the test reads takes its bytes
// meanwhile. EndPrinterPage's answer.
int AbortOnceEveryLineIsHandedOver(heron::HeronPlugin& plugin, const heron_test::PageRun& run,
                                   std::vector<std::uint8_t>& entry, const std::function<bool()>& readyToAbort,
                                   const std::function<void()>& readOn) {
  std::atomic<bool> handedOver = false;
  std::atomic<bool> abort = false;
  std::atomic<bool> ended = false;
  int pageEnd = -1;
  std::thread page([&] {
    plugin.SetJobType(0);
    EXPECT_EQ(plugin.StartPrinterPage(0, 0, run.width, static_cast<int>(run.rows.size()), entry.data() + 232), 0);
    for (const heron_test::Row& row : run.rows) EXPECT_EQ(plugin.SendPrinterLine(row.data()), 0);
    handedOver = true;
    EXPECT_TRUE(test_support::WaitFor([&] { return abort.load(); }));
    plugin.AbortPrinterJob();
    plugin.SetUpdateQFunc(entry.data());
    pageEnd = plugin.EndPrinterPage();
    ended = true;
  });
  EXPECT_TRUE(test_support::WaitFor([&] { return handedOver && readyToAbort(); }))
      << "the sender never reached the state the abort was meant to meet";
  abort = true;
  EXPECT_TRUE(test_support::WaitFor([&] {
    readOn();
    return ended.load();
  }));
  page.join();
  return pageEnd;
}

// A request meets a sender that has written every line at a moment the test cannot choose
// (still leaving its last write, or asleep): so many pages in turn that a page cut at
// either moment shows.
constexpr int kPagesForAnIdleSender = 8;

// The operator suspends or deletes a job once the page's last line was handed over: the
// print server meets the request at its write-back after that line. Nothing is left to
// cut: the page ends as it would without the request, its end written and waited for, and
// the printer has it whole, whether the sender still writes lines then (the printer had
// stopped for a while) or has written them all. The job is "OK"; cut, it would be logged
// "Aborted" or suspended and printed again, or its printer left without the page's end.
TEST(HeronPort, ARequestMetOnceEveryLineIsHandedOverLetsTheFifoPrinterTakeThePageWhole) {
  const FifoPageSetup setup;
  const auto& [folder, fifo, separation, run, whole] = setup;
  ASSERT_FALSE(whole.empty());
  for (const bool senderBusy : {true, false}) {
    SCOPED_TRACE(senderBusy ? "the sender still writes lines" : "the sender has written every line");
    for (int page = 0; page < (senderBusy ? 1 : kPagesForAnIdleSender); ++page) {
      SCOPED_TRACE(page);
      test_support::FifoPrinter printer(fifo);
      if (senderBusy) {
        ASSERT_TRUE(ResizeFifo(fifo, 16384));  // far less than the page after the stop
      }
      const test_support::DebugLogCapture log(folder.path() / "console.log");
      heron::HeronPlugin plugin(SenderToTheFifo(setup, kPatient));
      std::vector<std::uint8_t> entry(QueueEntry::kSize, 0);
      ASSERT_EQ(OpenPort(plugin, run, entry), 1);
      const int port = FifoPort(fifo);
      ASSERT_GE(port, 0);
      const int pageEnd = AbortOnceEveryLineIsHandedOver(
          plugin, run, entry,
          [&] {
            return senderBusy ? printer.takeUpTo(whole.size() / 10) && TakesNoMore(port)
                              : printer.takeUpTo(LineBytes(whole));
          },
          [&] { (void)printer.readOn(); });
      EXPECT_EQ(pageEnd, 0) << "a page whose every line was handed over before the request was cut";
      EXPECT_EQ(GiveUps(log.text()), 0u) << log.text();
      ASSERT_TRUE(test_support::WaitFor([&] { return printer.readOn(); }));
      EXPECT_TRUE(printer.taken() == whole) << "the printer has " << printer.taken().size() << " of the page's "
                                            << whole.size() << " bytes";
    }
  }
}

// The same on the network, raw and through the LPD queue: the connection ends in order,
// the printer having acknowledged the whole page.
TEST(HeronPort, ARequestMetOnceEveryLineIsHandedOverLetsTheNetworkPrinterTakeThePageWhole) {
  test_support::ScratchFolder folder;
  driver_test::TestSeparation separation = driver_test::MakeSeparation(6);
  for (const NetworkModel& model : kNetworkModels) {
    SCOPED_TRACE(model.name);
    // The busy sender's page is far longer than the connection's buffers; the idle
    // sender's a small part of it, printed again and again.
    const heron_test::PageRun longPage = NetworkLongPage(model.name, separation.data.get());
    heron_test::PageRun shortPage = longPage;
    shortPage.rows.resize(40);
    for (const bool senderBusy : {true, false}) {
      SCOPED_TRACE(senderBusy ? "the sender still writes lines" : "the sender has written every line");
      const heron_test::PageRun& run = senderBusy ? longPage : shortPage;
      const Bytes whole = WholePage(run, model.kind);
      ASSERT_GT(whole.size(), senderBusy ? 400000u : 0u);
      for (int page = 0; page < (senderBusy ? 1 : kPagesForAnIdleSender); ++page) {
        SCOPED_TRACE(page);
        // A busy sender's printer stops at 10 % until the abort; the other reads all.
        LoopbackPrinter printer(model.kind, 0, senderBusy ? whole.size() / 10 : SIZE_MAX,
                                LoopbackPrinter::Drop::kStopReading);
        const test_support::DebugLogCapture log(folder.path() / "console.log");
        heron::HeronEnvironment environment = SenderForTheWholePage(run);
        environment.port = LoopbackConfig(printer.port());
        environment.port.sendTimeout = kPatient;
        heron::HeronPlugin plugin(environment);
        std::vector<std::uint8_t> entry(QueueEntry::kSize, 0);
        ASSERT_EQ(OpenPort(plugin, run, entry), 1);
        const int connection = ConnectionWithASmallSendBuffer(printer.port());
        ASSERT_GE(connection, 0);
        bool toldToReadOn = false;
        const int pageEnd = AbortOnceEveryLineIsHandedOver(
            plugin, run, entry,
            [&] {
              return senderBusy ? printer.stopped() && TakesNoMore(connection)
                                : printer.taken() == LineBytes(whole);
            },
            [&] {
              if (senderBusy && !toldToReadOn) printer.ReadOn();
              toldToReadOn = true;
            });
        EXPECT_EQ(pageEnd, 0) << "a page whose every line was handed over before the request was cut";
        EXPECT_EQ(GiveUps(log.text()), 0u) << log.text();
        ASSERT_TRUE(test_support::WaitFor([&] { return printer.connections().size() == 1; }));
        const heron_test::ReceivedConnection received = printer.connections()[0];
        EXPECT_FALSE(received.reset);
        EXPECT_TRUE(received.data == whole) << "the printer has " << received.data.size() << " of the page's "
                                            << whole.size() << " bytes";
      }
    }
  }
}

// The sender's write gives up after the page's last line was handed over, with no abort:
// the page fails, with the port's reason where it has one for the operator (a file that
// cannot grow), and costs one wait at most: its end writes nothing more to the port. Taken
// for a page cut, it would lose the failure and its reason; taken for a page written, its
// end would wait for the stalled printer once more.
TEST(HeronPort, ASenderWriteThatGivesUpAfterTheLastLineFailsThePage) {
  const FifoPageSetup setup;
  const auto& [folder, fifo, separation, run, whole] = setup;
  ASSERT_GT(LineBytes(whole), 30000u);
  const std::filesystem::path file = folder.path() / "port.prn";
  std::ofstream{file};  // a parallel port is a device that exists
  struct Case {
    const char* port;
    bool fifoPort;  // else the file
    std::size_t giveUps;
    const char* reason;
  };
  const Case cases[] = {
      {"a printer that stops with the last lines in the ring", true, 1, ""},
      {"a file that cannot take the last line", false, 0, "File too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port);
    const test_support::DebugLogCapture log(folder.path() / "console.log");
    heron::HeronEnvironment environment = SenderForTheWholePage(run);
    environment.port.parallelDevice = (c.fifoPort ? fifo : file).string();
    environment.port.sendTimeout = kShort;
    heron::HeronPlugin plugin(environment);
    heron_test::PageResult result;
    if (c.fifoPort) {
      test_support::FifoPrinter printer(fifo);
      ASSERT_TRUE(ResizeFifo(fifo, 16384));
      // It stops where the FIFO, full, leaves the last lines in the ring: the sender's
      // write waits for it once the page's thread has handed every line over.
      result = PrintWhileTheFifoPrinterTakes(plugin, run, printer, LineBytes(whole) - 16384 - 4000);
    } else {
      const test_support::FullDisk limit(LineBytes(whole) - 1);
      result = heron_test::PrintPage(plugin, run);
    }
    ASSERT_EQ(result.lineResults, std::vector<int>(run.rows.size(), 0)) << "the write gave up before the last line";
    EXPECT_EQ(result.pageEnd, 1);
    char text[80] = "stale";
    EXPECT_EQ(plugin.GetExtendedError(text, sizeof text), 1) << "the failed write was not the job's failure";
    EXPECT_STREQ(text, c.reason);
    EXPECT_EQ(GiveUps(log.text()), c.giveUps) << "the page's end waited for the printer again: " << log.text();
  }
}

// A page an abort cut ends without waiting for the printer: its end goes out only where the
// port takes it at once. Here the sender has written every line it was given and the FIFO
// is full, as a printer that stopped leaves it: the end is left out, at once.
TEST(HeronPort, TheEndOfACutPageNeverWaitsForAFullPort) {
  const FifoPageSetup setup;
  const auto& [folder, fifo, separation, run, whole] = setup;
  ASSERT_FALSE(whole.empty());
  test_support::FifoPrinter printer(fifo);
  const test_support::DebugLogCapture log(folder.path() / "console.log");
  heron::HeronPlugin plugin(SenderToTheFifo(setup, kShort));
  std::vector<std::uint8_t> entry(QueueEntry::kSize, 0);
  ASSERT_EQ(OpenPort(plugin, run, entry), 1);
  plugin.SetJobType(0);
  // One line more than handed over: the abort cuts the page.
  ASSERT_EQ(plugin.StartPrinterPage(0, 0, run.width, static_cast<int>(run.rows.size()) + 1, entry.data() + 232), 0);
  for (const heron_test::Row& row : run.rows) EXPECT_EQ(plugin.SendPrinterLine(row.data()), 0);
  ASSERT_TRUE(test_support::WaitFor([&] { return printer.takeUpTo(LineBytes(whole)); }));
  // Another writer fills the FIFO the printer no longer reads.
  const platform::UniqueFd filler(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
  ASSERT_TRUE(filler);
  const Bytes block(4096, 0xEE);
  while (::write(filler.get(), block.data(), block.size()) > 0) {
  }
  ASSERT_TRUE(TakesNoMore(filler.get()));
  plugin.AbortPrinterJob();
  plugin.SetUpdateQFunc(entry.data());
  EXPECT_EQ(plugin.EndPrinterPage(), 1);
  EXPECT_EQ(GiveUps(log.text()), 0u) << "the cut page's end waited for the full port: " << log.text();
  EXPECT_NE(log.text().find("heron_driver: the cut page's end was left out"), std::string::npos) << log.text();
}

// The print server ends a job whose line was refused without ending its page: the write
// that failed gives the page up at once, and the FIFO keeps nothing of it.
TEST(HeronPort, ALineThatCannotBeWrittenGivesThePageUpAtOnce) {
  test_support::ScratchFolder folder;
  const std::filesystem::path fifo = test_support::MakeFifo(folder.path() / "lp0");
  driver_test::TestSeparation separation = driver_test::MakeSeparation(4);
  const heron_test::PageRun run = FifoPage(separation.data.get());
  for (std::uint32_t multiThread : {0u, 1u}) {
    SCOPED_TRACE(multiThread);
    test_support::FifoPrinter printer(fifo);  // it has stopped: it takes nothing
    ASSERT_TRUE(ResizeFifo(fifo, 16384));
    heron::HeronPlugin plugin(FifoEnvironment(fifo, multiThread, std::chrono::milliseconds(200)));
    std::vector<std::uint8_t> entry(QueueEntry::kSize, 0);
    plugin.SetPrinterMode(run.record.data(), run.separation);
    ASSERT_EQ(plugin.GetPrinterStatus(entry.data()), 1);
    plugin.SetJobType(0);
    ASSERT_EQ(plugin.StartPrinterPage(0, 0, run.width, static_cast<int>(run.rows.size()), entry.data() + 232), 0);
    int refused = 0;
    for (std::size_t line = 0; line < run.rows.size() && refused == 0; ++line)
      refused = plugin.SendPrinterLine(run.rows[line].data());
    EXPECT_EQ(refused, 1);
    // The page does not end: the printer reads on.
    EXPECT_TRUE(printer.readOn());
    EXPECT_TRUE(printer.taken().empty());
  }
}

// The wait for the printer ends at its time-out, and the printer may take the last bytes
// just after it: what the FIFO holds as the port closes decides whether the printer has
// them all, and is taken back, also when a dropped job's port closes as it goes.
TEST(HeronPort, WhatAFifoHoldsAsThePortClosesIsTakenBack) {
  test_support::ScratchFolder folder;
  const std::filesystem::path fifo = test_support::MakeFifo(folder.path() / "lp0");
  Bytes written(1000);
  for (std::size_t i = 0; i < written.size(); ++i) written[i] = static_cast<std::uint8_t>(i * 7);
  struct Case {
    std::size_t takenAfterTheWait;
    bool dropped;  // the port goes without Close()
  };
  for (const Case c : {Case{0, false}, Case{999, false}, Case{1000, false}, Case{0, true}}) {
    SCOPED_TRACE(c.takenAfterTheWait);
    SCOPED_TRACE(c.dropped);
    test_support::FifoPrinter printer(fifo);
    {
      heron::PortConfig config;
      config.parallelDevice = fifo.string();
      config.sendTimeout = std::chrono::milliseconds(50);
      heron::DevicePort port({}, false, config);
      std::string text;
      ASSERT_TRUE(port.Open(text)) << text;
      ASSERT_TRUE(port.Write(written)) << port.error();
      EXPECT_FALSE(port.Drain());  // the printer takes nothing meanwhile
      ASSERT_TRUE(printer.takeUpTo(c.takenAfterTheWait));
      if (!c.dropped) {
        EXPECT_EQ(port.Close(), c.takenAfterTheWait == written.size());
      }
    }
    EXPECT_TRUE(printer.readOn());
    EXPECT_EQ(printer.taken(), Bytes(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(c.takenAfterTheWait)));
  }
}

// The printer that the debug log's clock lets take all the FIFO holds, once: the clock is
// read as the page's thread logs that its wait for the printer ran out, right before the
// port closes.
test_support::FifoPrinter* printerTakingTheRestAtTheGiveUp = nullptr;

std::chrono::system_clock::time_point TakeTheRestAtTheGiveUp() {
  if (printerTakingTheRestAtTheGiveUp != nullptr) {
    (void)printerTakingTheRestAtTheGiveUp->readOn();
    printerTakingTheRestAtTheGiveUp = nullptr;
  }
  return std::chrono::system_clock::now();
}

// A printer that took nothing for the whole wait at the page's end reads the rest just as
// the wait runs out, before the port closes: it has the page whole, the port gives nothing
// back, and the page ends OK. Failed, it would print again at a Resume.
TEST(HeronPort, APageThePrinterTookWholeAsTheWaitRanOutEndsOk) {
  test_support::ScratchFolder folder;
  const std::filesystem::path fifo = test_support::MakeFifo(folder.path() / "lp0");
  driver_test::TestSeparation separation = driver_test::MakeSeparation(4);
  const heron_test::PageRun run = FifoPage(separation.data.get());  // the FIFO holds it whole
  for (std::uint32_t multiThread : {0u, 1u}) {
    SCOPED_TRACE(multiThread);
    test_support::FifoPrinter printer(fifo);  // stopped until the wait runs out
    const test_support::DebugLogCapture log(folder.path() / "console.log", &TakeTheRestAtTheGiveUp);
    printerTakingTheRestAtTheGiveUp = &printer;
    heron::HeronPlugin plugin(FifoEnvironment(fifo, multiThread, std::chrono::milliseconds(200)));
    const heron_test::PageResult result = heron_test::PrintPage(plugin, run);
    printerTakingTheRestAtTheGiveUp = nullptr;
    ASSERT_EQ(GiveUps(log.text()), 1u) << "the wait at the page's end did not run out: " << log.text();
    EXPECT_EQ(result.pageEnd, 0) << "a page the printer took whole at the close must end OK";
    char text[80] = "stale";
    EXPECT_EQ(plugin.GetExtendedError(text, sizeof text), 0);
    EXPECT_TRUE(printer.readOn());
    platform::Result<heron_test::DecodedStream> stream = heron_test::DecodeStream(printer.taken());
    ASSERT_TRUE(stream) << stream.error();
    EXPECT_TRUE(stream->rasterEnded);
    EXPECT_EQ(stream->lines.size(), run.rows.size());
  }
}

// A print server killed mid-page takes nothing back: the rest of its page stays in the
// FIFO for a printer that reads on, which would print it ahead of the next page. The port
// opened for that page takes it back first; on an empty FIFO the open changes nothing.
TEST(HeronPort, APortOpenedForAPageTakesBackWhatAKilledWriterLeftInTheFifo) {
  test_support::ScratchFolder folder;
  const std::filesystem::path fifo = test_support::MakeFifo(folder.path() / "lp0");
  Bytes page(1000);
  for (std::size_t i = 0; i < page.size(); ++i) page[i] = static_cast<std::uint8_t>(i * 7);
  for (const std::size_t left : {std::size_t{30000}, std::size_t{0}}) {
    SCOPED_TRACE(left);
    test_support::FifoPrinter printer(fifo);  // stopped while the killed writer wrote
    {
      const platform::UniqueFd killedWriter(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
      ASSERT_TRUE(killedWriter);
      const Bytes tail(left, 0xEE);
      ASSERT_EQ(::write(killedWriter.get(), tail.data(), tail.size()), static_cast<ssize_t>(left));
    }
    test_support::DebugLogCapture log(folder.path() / "console.log");
    heron::PortConfig config;
    config.parallelDevice = fifo.string();
    heron::DevicePort port({}, false, config);
    std::string text;
    ASSERT_TRUE(port.Open(text)) << text;
    ASSERT_TRUE(port.Write(page)) << port.error();
    printer.takeUpTo(left + page.size());
    EXPECT_TRUE(port.Close());
    EXPECT_TRUE(printer.readOn());
    EXPECT_EQ(printer.taken(), page);
    EXPECT_EQ(log.text().find("LPT1: 30000 bytes a writer before left unread were taken back") != std::string::npos,
              left > 0)
        << log.text();
  }
}

// The end of a page an abort cut goes out only where the port takes it at once: it never
// waits for the printer, not even to take a full LPD print job whole, nor opens a print
// job of its own, which the printer's queue would print, nor goes past the size the print
// job announced.
TEST(HeronPort, TheEndOfACutPageStartsNoPrintJob) {
  driver_test::TestSeparation separation = driver_test::MakeSeparation(6);
  ASSERT_TRUE(heron::WritePortSettings("Roland SJ-740", Network()).ok());
  heron_test::PageRun run{heron::DefaultRecord("Roland SJ-740"), separation.data.get(), 40, {}};
  for (int line = 0; line < 20; ++line) run.rows.push_back(heron_test::InkedRow(40, 6, line % 6));
  const Bytes whole = WholePage(run, LoopbackPrinter::Kind::kLpd);
  ASSERT_GT(whole.size(), heron::PageEnd(false).size());
  LoopbackPrinter printer(LoopbackPrinter::Kind::kLpd);
  heron::PortConfig config = LoopbackConfig(printer.port());
  // Every line handed over fills the print job: the page's end would need another.
  config.printJobSize = whole.size() - heron::PageEnd(false).size();
  heron::HeronEnvironment environment;
  environment.port = config;
  environment.switches = heron::JobSwitches{0, 1};  // the sender thread: only its abort cuts a page
  environment.ringSlots = run.rows.size();
  heron::HeronPlugin plugin(environment);
  std::vector<std::uint8_t> entry(QueueEntry::kSize, 0);
  ASSERT_EQ(OpenPort(plugin, run, entry), 1);
  plugin.SetJobType(0);
  // One line more than handed over: the abort cuts the page.
  ASSERT_EQ(plugin.StartPrinterPage(0, 0, run.width, static_cast<int>(run.rows.size()) + 1, entry.data() + 232), 0);
  for (const heron_test::Row& row : run.rows) EXPECT_EQ(plugin.SendPrinterLine(row.data()), 0);
  // The sender wrote every line it was given, filling the print job, before the abort.
  ASSERT_TRUE(test_support::WaitFor([&] { return printer.taken() == config.printJobSize; }));
  plugin.AbortPrinterJob();
  plugin.SetUpdateQFunc(entry.data());
  EXPECT_EQ(plugin.EndPrinterPage(), 1);
  // The printer serves its connections in turn: once one made after the page's end is
  // served, so is every connection of the page.
  {
    const platform::UniqueFd after(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(printer.port()));
    ASSERT_EQ(::connect(after.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  }
  ASSERT_TRUE(test_support::WaitFor([&] {
    const std::vector<heron_test::ReceivedConnection> served = printer.connections();
    return !served.empty() && served.back().queue.empty();
  }));
  const std::vector<heron_test::ReceivedConnection> served = printer.connections();
  ASSERT_EQ(served.size(), 2u) << "the cut page's end started a print job of its own";
  EXPECT_EQ(served[0].queue, "AUTO");
  EXPECT_EQ(served[0].data.size(), config.printJobSize)
      << "the cut page's end went past the print job's announced size";
}

TEST(HeronPort, AnAbortStopsTheSenderAndThePageStillEnds) {
  struct Case {
    std::uint32_t multiThread;
    bool allLinesSent;
  };
  // Without the sender an abort changes nothing: every line was written already.
  for (const Case c : {Case{0, true}, Case{1, false}}) {
    SCOPED_TRACE(c.multiThread);
    LoopbackPrinter printer(LoopbackPrinter::Kind::kRaw);
    NetworkJob job("Roland XJ-540", printer.port(), c.multiThread, 3);
    heron_test::PageRun run = job.Run(1);
    std::vector<std::uint8_t> entry(QueueEntry::kSize, 0);
    job.plugin->SetPrinterMode(run.record.data(), run.separation);
    ASSERT_EQ(job.plugin->GetPrinterStatus(entry.data()), 1);
    job.plugin->SetJobType(0);
    job.plugin->StartPrinterPage(0, 0, run.width, 30, entry.data() + 232);
    for (int line = 0; line < 10; ++line) EXPECT_EQ(job.plugin->SendPrinterLine(run.rows[0].data()), 0);
    EXPECT_EQ(job.plugin->AbortPrinterJob(), 0);
    for (int line = 10; line < 30; ++line) EXPECT_EQ(job.plugin->SendPrinterLine(run.rows[0].data()), 0);
    // Lines the abort left unsent cut the page: the printer did not take it whole.
    EXPECT_EQ(job.plugin->EndPrinterPage(), c.allLinesSent ? 0 : 1);
    ASSERT_TRUE(test_support::WaitFor([&] { return printer.connections().size() == 1; }));
    const Bytes data = printer.connections()[0].data;
    platform::Result<heron_test::DecodedStream> stream = heron_test::DecodeStream(data);
    ASSERT_TRUE(stream) << stream.error();
    EXPECT_TRUE(stream->rasterEnded);
    EXPECT_EQ(stream->lines.size() == 30u, c.allLinesSent) << stream->lines.size();
  }
}

}  // namespace
