// The printer's status and the job's errors against the simulated printer: not ready,
// not found, ports that do not open, time-outs, a suspended or deleted job, and the copy handling with
// the belt controller on a pseudo-terminal.

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "drivers/shared/belt_homing.h"
#include "drivers/tundra_driver/port_settings.h"
#include "drivers/usb_port/usb_port_backends.h"
#include "foundation/log/debug_log.h"
#include "foundation/system/system_folders.h"
#include "platform/byte_order.h"
#include "platform/port_devices.h"
#include "platform/settings_store.h"
#include "platform/unique_fd.h"
#include "caltools/simulation/tundra_stream.h"
#include "tests/drivers/tundra_driver/tundra_test_support.h"
#include "tests/drivers/usb_port/stopping_fifo_printer.h"
#include "tests/support/fifo_guard.h"
#include "tests/support/scratch_folder.h"

namespace {

constexpr auto kStateFirst = driver_shared::BeltController::kStateFirst;

using namespace tundra_test;
using namespace tundra_stream;
using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

std::string statusText(const EntryBytes& entry) { return platform::loadFixedText(entry, 100, 80); }

TEST(PrinterStatus, ANotReadyPrinterIsReportedInTheQueueRecord) {
  struct Case {
    const char* name;
    std::function<void(usbport::SimulatedUsbPrinter&)> script;
    const char* text;
  };
  const Case cases[] = {
      {"not ready", [](auto& p) { p.setStatus(0); }, "Warning! Printer not ready"},
      {"lever up", [](auto& p) { p.setStatus(1); }, "Warning! Lever up"},
      {"no fabric", [](auto& p) { p.setStatus(2); }, "Warning! Fabric not present"},
      {"cover up", [](auto& p) { p.setStatus(4); }, "Warning! Cover up"},
      {"local", [](auto& p) { p.setStatus(16); }, "Warning! Printer local"},
      {"busy", [](auto& p) { p.setStatus(33); }, "Please wait: printer busy"},
      {"nozzles", [](auto& p) { p.setStatus(36); }, "Please wait! Nozzle recovering..."},
      {"unknown code", [](auto& p) { p.setStatus(99); }, "Unknown status reported"},
      {"no answer", [](auto& p) { p.setStatusQueryFails(true); }, "Unable to get printer status"},
      {"not connected", [](auto& p) { p.setConnected(false); }, "Printer not found!"},
      {"status port shut", [](auto& p) { p.setStatusPortOpens(false); }, "Cannot open status port"},
      {"data port shut", [](auto& p) { p.setDataPortOpens(false); }, "Cannot open data port"},
  };
  const RecordBytes record = MakeRecord("Mimaki JV5-160.4C", 3);
  TestSeparation separation = MakeSeparation(4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimulatedJob job;
    c.script(job.printer);
    job.plugin.SetPrinterMode(record.data(), separation.data.get());
    job.entry[180] = kQueuePrinting;
    EXPECT_EQ(job.plugin.GetPrinterStatus(job.entry.data()), 0);
    EXPECT_EQ(statusText(job.entry), c.text);
    EXPECT_EQ(job.entry[180], kQueuePrinterNotReady);
    EXPECT_EQ(job.printer.dataPortOpens(), 0);
  }
}

// A port that is a FIFO no program reads yet leaves the job waiting, and says what for,
// within seconds: a long wait inside the call would leave the job showing the text it had
// before. Once a program reads the FIFO, the job starts.
TEST(PrinterStatus, AFifoPortWithoutItsReaderLeavesTheJobWaitingForIt) {
  test_support::ScratchFolder folder;
  const std::filesystem::path fifo = folder.path() / "printer.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  tundra::TundraPlugin plugin(tundra::TundraEnvironment{
      [fifo](const std::string&) { return std::make_unique<usbport::FilePortBackend>(fifo.string()); },
      FastTimings()});
  const RecordBytes record = MakeRecord("Mimaki JV5-160.4C", 3);
  TestSeparation separation = MakeSeparation(4);
  plugin.SetPrinterMode(record.data(), separation.data.get());
  EntryBytes entry{};
  entry[180] = kQueuePrinting;
  const Clock::time_point start = Clock::now();
  EXPECT_EQ(plugin.GetPrinterStatus(entry.data()), 0);
  EXPECT_LT(Clock::now() - start, 15s);  // a port opened again mid-page waits 30 s
  EXPECT_EQ(statusText(entry), "Waiting for a program to read the port");
  EXPECT_EQ(entry[180], kQueuePrinterNotReady);

  const platform::UniqueFd reader(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  ASSERT_TRUE(reader);
  EXPECT_EQ(plugin.GetPrinterStatus(entry.data()), 1);
  plugin.EndPrinterPage();
}

TEST(PrinterStatus, TheJobStartsOnceThePrinterIsReady) {
  const RecordBytes record = MakeRecord("Mimaki JV5-160.4C", 3);
  TestSeparation separation = MakeSeparation(4);
  SimulatedJob job;
  job.printer.setStatus(4);
  job.plugin.SetPrinterMode(record.data(), separation.data.get());
  EXPECT_EQ(job.plugin.GetPrinterStatus(job.entry.data()), 0);
  job.printer.setStatus(32);
  EXPECT_EQ(job.plugin.GetPrinterStatus(job.entry.data()), 1);
  EXPECT_EQ(job.printer.dataPortOpens(), 1);
  // The data port was opened with flavour A's request.
  ASSERT_EQ(job.printer.controls().size(), 1u);
  EXPECT_EQ(job.printer.controls()[0].request, 0x22200Cu);
  EXPECT_EQ(job.printer.controls()[0].input, 30000u);
  job.plugin.EndPrinterPage();
}

TEST(PrinterErrors, WritesThatTimeOutAreSentAgainWhole) {
  const RecordBytes record = MakeRecord("MS JP5-160.6C", 3);
  TestSeparation separation = MakeSeparation(6);
  const TestPage page = MakePage(300, 6, "gg2g");
  SimulatedJob clean;
  clean.print(record, *separation.data, page);

  SimulatedJob slow;
  slow.printer.scriptWrites({{10, usbport::UsbWriteResult::Timeout, 0},
                             {0, usbport::UsbWriteResult::TargetBusy, 0},
                             {7, usbport::UsbWriteResult::BusReset, 0}});
  EXPECT_EQ(slow.print(record, *separation.data, page), 0);
  EXPECT_EQ(slow.printer.received(), clean.printer.received());
  char text[80];
  EXPECT_EQ(slow.plugin.GetExtendedError(text, sizeof text), 1);  // set as the sender ended
  EXPECT_STREQ(text, "");
}

// Sends lines of a wide page until one is refused (at most `limit`); the count sent.
int sendUntilRefused(SimulatedJob& job, const TestPage& page, int limit) {
  for (int line = 0; line < limit; ++line)
    if (job.plugin.SendPrinterLine(page.rows[static_cast<std::size_t>(line) % page.rows.size()].data()) != 0)
      return line;
  return limit;
}

TEST(PrinterErrors, AFailedTransferEndsTheJobWithTheUsbText) {
  struct Case {
    const char* name;
    std::function<void(usbport::SimulatedUsbPrinter&)> script;
    const char* text;
  };
  const Case cases[] = {
      {"printer stalls past the limit", [](auto& p) { p.setStalled(true); }, "I/O error code 110"},
      {"data cleared", [](auto& p) { p.scriptWrites({{5, usbport::UsbWriteResult::DataClear, 0}}); },
       "Data clear from printer"},
  };
  const RecordBytes record = MakeRecord("MS JP5-320.8C", 3);
  TestSeparation separation = MakeSeparation(8);
  const TestPage page = MakePage(20000, 8, "g");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tundra::TundraTimings timings = FastTimings();
    timings.usb.stallLimit = 300ms;
    SimulatedJob job(timings);
    c.script(job.printer);
    job.plugin.SetPrinterMode(record.data(), separation.data.get());
    ASSERT_EQ(job.plugin.GetPrinterStatus(job.entry.data()), 1);
    ASSERT_EQ(job.plugin.StartPrinterPage(0, 0, page.width, 100000, job.statistics()), 0);
    const int sent = sendUntilRefused(job, page, 3000);
    EXPECT_LT(sent, 3000);
    char text[80];
    EXPECT_EQ(job.plugin.GetExtendedError(text, sizeof text), 1);
    EXPECT_STREQ(text, c.text);
    // Refused lines go on being refused; the server ends the job without EndPrinterPage,
    // and the plug-in has released its port and threads already.
    EXPECT_EQ(job.plugin.SendPrinterLine(page.rows[0].data()), 1);
  }
}

// The print server's status callback: counts its calls and answers as the server's
// write-back does, with the operator's request (1 suspend, 3 delete), 0 for none, or a
// negative value when it could not write (busy, failed, no longer this job).
int gUpdateAnswer = 0;
std::atomic<int> gUpdateCalls{0};
int updateQueue(int) {
  ++gUpdateCalls;
  return gUpdateAnswer;
}

// A job of a page of several ring buffers whose lines were all handed over, at the page's
// end: the printer stops taking data from here on when `printerStops` is set; the record
// holds what the server put into it, and its write-back answers `writeBackAnswer`.
struct EndingJob {
  EndingJob(tundra::TundraTimings timings, bool printerStops, std::uint8_t recordStatus, int writeBackAnswer)
      : job(timings) {
    job.plugin.SetPrinterMode(record.data(), separation.data.get());
    EXPECT_EQ(job.plugin.GetPrinterStatus(job.entry.data()), 1);
    EXPECT_EQ(job.plugin.StartPrinterPage(0, 0, page.width, 300, job.statistics()), 0);
    for (int line = 0; line < 300; ++line) EXPECT_EQ(job.plugin.SendPrinterLine(page.rows[0].data()), 0);
    // The last buffer and the end commands wait for the page's end.
    job.printer.setStalled(printerStops);
    job.entry[180] = recordStatus;
    gUpdateAnswer = writeBackAnswer;
    gUpdateCalls = 0;
    job.plugin.SetUpdateQFunc(updateQueue, job.entry.data());
  }
  std::string errorText() {
    char text[80];
    job.plugin.GetExtendedError(text, sizeof text);
    return text;
  }

  const RecordBytes record = MakeRecord("Mimaki JV5-320.8C", 3);
  TestSeparation separation = MakeSeparation(8);
  const TestPage page = MakePage(20000, 8, "g");
  SimulatedJob job;
};

// The operator suspends or deletes the job while a stopped printer holds its page: what
// the printer has not taken is cancelled within moments, not at the port's stall limit
// (ten minutes; half a minute here), and the page is reported not taken, so that the job
// ends as the request asks.
TEST(PrinterErrors, ASuspendOrDeleteStopsAStalledSenderAndThePageIsNotTaken) {
  struct Case {
    const char* name;
    std::uint8_t recordStatus;  // what the server put into the record before the page's end
    int writeBackAnswer;
  };
  const Case cases[] = {
      {"suspend answered by the write-back", kQueuePrinting, kQueueSuspended},
      {"delete answered by the write-back", kQueuePrinting, kQueueDeleteRequested},
      // The record alone says it: the write-back answers nothing new.
      {"suspend in the record", kQueueSuspended, 0},
      {"delete in the record", kQueueDeleteRequested, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tundra::TundraTimings timings = FastTimings();
    timings.usb.stallLimit = 30s;
    EndingJob ending(timings, true, c.recordStatus, c.writeBackAnswer);
    if (c.recordStatus != kQueuePrinting) ending.job.plugin.AbortPrinterJob();  // as the server does
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(ending.job.plugin.EndPrinterPage(), 1);
    EXPECT_LT(Clock::now() - start, 15s);
    EXPECT_EQ(ending.errorText(), "Printing stopped at the operator's request");
  }
}

// A write-back that could not be made asks for nothing: the page waits for the printer as
// long as the port allows, and fails with the port's reason.
TEST(PrinterErrors, AWriteBackThatFailsIsNoRequest) {
  tundra::TundraTimings timings = FastTimings();
  timings.usb.stallLimit = 300ms;
  for (int answer : {-1, -2, -3}) {
    SCOPED_TRACE(answer);
    EndingJob ending(timings, true, kQueuePrinting, answer);
    EXPECT_EQ(ending.job.plugin.EndPrinterPage(), 1);
    EXPECT_GT(gUpdateCalls.load(), 0);
    EXPECT_EQ(ending.errorText(), "I/O error code 110");
  }
}

// The printer took the whole page before the plug-in asked about a request: the page is
// printed, whatever the operator asked too late to stop it.
TEST(PrinterErrors, APageTakenWholeIsTakenWhateverTheRequest) {
  tundra::TundraTimings timings = FastTimings();
  timings.ring.stopRequestPoll = std::chrono::hours(1);  // the sender ends long before
  for (std::uint8_t request : {kQueueSuspended, kQueueDeleteRequested}) {
    SCOPED_TRACE(static_cast<int>(request));
    EndingJob ending(timings, false, request, 0);
    ending.job.plugin.AbortPrinterJob();
    EXPECT_EQ(ending.job.plugin.EndPrinterPage(), 0);
    EXPECT_EQ(ending.errorText(), "");
    platform::Result<DecodedStream> decoded = DecodeStream(ending.job.printer.received());
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_TRUE(decoded->ended);
  }
}

// A printer that stops taking data with the end of the page still to come, and no request
// from the operator: at the stall limit the page's end gives up and takes back what the
// port's FIFO holds, so the printer, reading on later, gets nothing more and the page
// stays cut where it stopped, as the failed page's end says. Left in the FIFO, the rest
// would reach it: a whole page the server counts as not printed.
TEST(PrinterErrors, APageGivenUpAtTheStallLimitStaysCutWhereThePrinterStopped) {
  test_support::ScratchFolder folder;
  const std::filesystem::path fifo = test_support::MakeFifo(folder.path() / "printer.fifo");
  tundra::TundraTimings timings = FastTimings();
  timings.usb.stallLimit = 300ms;
  tundra::TundraPlugin plugin(tundra::TundraEnvironment{
      [fifo](const std::string&) { return std::make_unique<usbport::FilePortBackend>(fifo.string()); }, timings});
  const RecordBytes record = MakeRecord("Mimaki JV5-320.8C", 3);
  TestSeparation separation = MakeSeparation(8);
  // Some 600 kB, all in the ring's first buffer, which goes out at the page's end.
  const TestPage page = MakePage(3000, 8, "g");
  constexpr int kLines = 100;
  auto print = [&](std::size_t stopAt) {
    return usb_port_test::PrintToStoppingPrinter(plugin, record, *separation.data, page.width, page.rows[0], kLines,
                                                 fifo, stopAt);
  };

  const usb_port_test::FifoPage whole = print(SIZE_MAX);
  ASSERT_EQ(whole.endResult, 0) << whole.error;
  platform::Result<DecodedStream> decoded = DecodeStream(whole.received);
  ASSERT_TRUE(decoded) << decoded.error();
  ASSERT_TRUE(decoded->ended);
  ASSERT_GT(whole.received.size(), 200000u);

  // Half way, the buffer's write waits for room in the FIFO; at 99 %, the page is in it.
  usb_port_test::ExpectPagesCutWhereThePrinterStopped(print, whole.received);
}

TEST(DebugLog, AJobIsLoggedStepByStep) {
  const std::string_view key = R"(SOFTWARE\QVR\Tessaro II)";
  platform::SettingsStore store = platform::SettingsStore::fromEnvironment();
  ASSERT_TRUE(store.setDword(key, "VX2_ConsoleDebug", 1).ok());
  platform::UniqueFd console(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  platform::setDebugLogHooksForTesting({nullptr, 0, console.get()});

  const RecordBytes record = MakeRecord("Mimaki JV5-160.4C", 3);
  TestSeparation separation = MakeSeparation(4);
  SimulatedJob job;
  job.print(record, *separation.data, MakePage(20, 4, "wwg"));
  job.plugin.AbortPrinterJob();
  LogPrintf(nullptr);  // closes the log
  platform::resetDebugLogForTesting();
  (void)store.deleteValue(key, "VX2_ConsoleDebug");

  std::string log;
  for (const auto& file : std::filesystem::directory_iterator(std::filesystem::path(GetMakerFolder()) / "VXSdebug")) {
    std::ifstream in(file.path(), std::ios::binary);
    log.append(std::istreambuf_iterator<char>(in), {});
  }
  for (const char* line : {"StartPrinterPage Head selection: 15\n", "Dithering mode=0 noise=0\n",
                           "StartPrinterPage WhiteOptimization=1\n", "WhiteOptimization (LineToSkip = 2)\r\n",
                           "Buffer ready: 0 (", "Sending buffer: 0 (", "Buffer sent: 0 (", "AbortPrinterJob\r\n"})
    EXPECT_NE(log.find(line), std::string::npos) << line;
}

// ---- Copies and the belt controller ---------------------------------------------------

constexpr char kFlat33[] = "MS Flat33-160.4C";
constexpr int kBeltPort = 5;
using platform::kPortsSettingsKey;

// Belt timings for a controller that answers: far longer than any answer takes on a
// loaded machine; the calls end as soon as the answer is there.
driver_shared::BeltTimings PatientBelt() {
  driver_shared::BeltTimings timings;
  timings.readTimeout = 60s;
  timings.writeTimeout = 60s;
  timings.homeTimeout = 60s;
  return timings;
}

// A belt controller on the master side of a pseudo-terminal whose slave is COM5.
class BeltController {
 public:
  // Noisy: sends other bytes than its state for a minute, then nothing.
  enum class Behaviour { AtHome, NeedsHoming, NeverHome, Silent, Noisy };

  explicit BeltController(Behaviour behaviour) : behaviour_(behaviour) {
    master_ = platform::UniqueFd(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    EXPECT_TRUE(master_) << "posix_openpt";
    EXPECT_EQ(grantpt(master_.get()), 0);
    EXPECT_EQ(unlockpt(master_.get()), 0);
    slave_ = ptsname(master_.get());
    EXPECT_TRUE(driver_shared::StoreBeltPortNumber(kFlat33, kBeltPort).ok());
    EXPECT_TRUE(platform::SettingsStore::fromEnvironment().setString(kPortsSettingsKey, "COM5", slave_).ok());
    thread_ = std::thread([this] { run(); });
  }

  ~BeltController() {
    stopAnswering();
    platform::SettingsStore store = platform::SettingsStore::fromEnvironment();
    (void)store.deleteValue(kPortsSettingsKey, "COM5");
    (void)store.deleteValue(R"(SOFTWARE\QVR\Tessaro II\IOSetup)", kFlat33);
  }

  // The "AAAAA" bytes the driver sent, counted once the call has returned: the controller
  // stops answering, and what its thread had not read yet is read here. A read of the
  // pseudo-terminal takes in everything the other end wrote before, so nothing sent by
  // mistake can arrive later and go unseen.
  int homeCommandsSent() {
    stopAnswering();
    int count = homeBytes_.load();
    char bytes[256];
    for (;;) {
      pollfd entry{master_.get(), POLLIN, 0};
      if (::poll(&entry, 1, 0) <= 0 || !(entry.revents & POLLIN)) return count;
      const ssize_t got = ::read(master_.get(), bytes, sizeof bytes);
      if (got <= 0) return count;
      count += static_cast<int>(std::count(bytes, bytes + got, 'A'));
    }
  }

 private:
  void stopAnswering() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

  void send(char byte) { (void)::write(master_.get(), &byte, 1); }

  // Answers its state every 50 ms until it is sent home; then, unless it never gets
  // there, reports the home position.
  void run() {
    bool home = behaviour_ == Behaviour::AtHome;
    const Clock::time_point noiseEnds = Clock::now() + 60s;
    while (!stop_) {
      if (behaviour_ == Behaviour::Noisy) {
        if (Clock::now() < noiseEnds) send('x');
      } else if (behaviour_ != Behaviour::Silent) {
        if (home) send('2');
        else {
          send('\0');  // noise the port discards
          send('x');
          send('3');
        }
      }
      pollfd entry{master_.get(), POLLIN, 0};
      const int ready = ::poll(&entry, 1, 50);
      if (ready > 0 && !(entry.revents & POLLIN)) std::this_thread::sleep_for(10ms);  // no slave open
      if (ready > 0 && (entry.revents & POLLIN)) {
        char byte = 0;
        if (::read(master_.get(), &byte, 1) == 1 && byte == 'A' && ++homeBytes_ == 5 &&
            behaviour_ != Behaviour::NeverHome)
          home = true;
      }
    }
  }

  Behaviour behaviour_;
  platform::UniqueFd master_;
  std::string slave_;
  std::atomic<bool> stop_{false};
  std::atomic<int> homeBytes_{0};
  std::thread thread_;
};

TEST(BeltPort, BringsTheBeltHomeBetweenCopies) {
  using B = BeltController::Behaviour;
  using driver_shared::BeltOutcome;
  // What must not come is waited for until a time-out, so those are kept short: one read
  // for a silent controller, the home time-out for one that never gets there (its first
  // answer still has to come within that).
  driver_shared::BeltTimings silent = PatientBelt();
  silent.readTimeout = 300ms;
  driver_shared::BeltTimings neverHome = PatientBelt();
  neverHome.homeTimeout = 5s;
  struct Case {
    const char* name;
    B behaviour;
    int copies, copyIndex;
    driver_shared::BeltTimings timings;
    BeltOutcome outcome;
    int homeBytes;
  };
  const Case cases[] = {
      {"at home already", B::AtHome, 3, 0, PatientBelt(), BeltOutcome::AtHome, 0},
      {"sent home", B::NeedsHoming, 3, 1, PatientBelt(), BeltOutcome::SentHome, 5},
      {"never reaches home", B::NeverHome, 2, 0, neverHome, BeltOutcome::HomeTimeout, 5},
      {"silent controller", B::Silent, 2, 0, silent, BeltOutcome::NoAnswer, 0},
      {"last copy", B::NeedsHoming, 3, 2, PatientBelt(), BeltOutcome::NotNeeded, 0},
      {"no copies", B::NeedsHoming, 0, 0, PatientBelt(), BeltOutcome::NotNeeded, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BeltController controller(c.behaviour);
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(driver_shared::MoveBeltToHomePosition(kFlat33, c.copies, c.copyIndex, kStateFirst, c.timings),
              c.outcome);
    // Both waits for the controller are bounded by its time-out.
    EXPECT_LT(Clock::now() - start, 2 * c.timings.homeTimeout);
    EXPECT_EQ(controller.homeCommandsSent(), c.homeBytes);
  }
  // Without a stored port nothing is opened.
  EXPECT_EQ(driver_shared::MoveBeltToHomePosition(kFlat33, 3, 0, kStateFirst, FastTimings().belt), BeltOutcome::NoPort);
}

// A port whose other end never gives the belt's state (a wrong device on the COM port)
// must not hold the end of the job for as long as it talks.
TEST(BeltPort, AControllerThatNeverGivesItsStateIsNotWaitedForWithoutEnd) {
  BeltController controller(BeltController::Behaviour::Noisy);
  const driver_shared::BeltTimings timings = FastTimings().belt;
  const Clock::time_point start = Clock::now();
  EXPECT_EQ(driver_shared::MoveBeltToHomePosition(kFlat33, 2, 0, kStateFirst, timings),
            driver_shared::BeltOutcome::NoAnswer);
  // Far below the minute it talks for, and far above what the time-outs take on a loaded machine.
  EXPECT_LT(Clock::now() - start, timings.homeTimeout + timings.readTimeout + 20s);
  EXPECT_EQ(controller.homeCommandsSent(), 0);
}

TEST(Copies, AFlat33CopyWaitsForThePrinterAndHomesTheBelt) {
  struct Case {
    const char* name;
    int copies, copyIndex;
    std::function<void(usbport::SimulatedUsbPrinter&)> afterJob;
    int homeBytes;
    const char* entryText;  // after the job; empty: untouched
  };
  const Case cases[] = {
      {"first of two copies", 2, 0, [](auto&) {}, 5, ""},
      {"last copy", 2, 1, [](auto&) {}, 0, ""},
      {"printer stays busy", 3, 0, [](auto& p) { p.setStatus(33); }, 0, ""},
      {"status port gone", 3, 0, [](auto& p) { p.setStatusPortOpens(false); }, 0, "Cannot open status port"},
  };
  const RecordBytes record = MakeRecord(kFlat33, 3);
  TestSeparation separation = MakeSeparation(4);
  const TestPage page = MakePage(20, 4, "g");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BeltController controller(BeltController::Behaviour::NeedsHoming);
    tundra::TundraTimings timings = FastTimings();
    timings.belt = PatientBelt();
    SimulatedJob job(timings);
    job.entry[181] = static_cast<std::uint8_t>(c.copies);
    job.entry[182] = static_cast<std::uint8_t>(c.copyIndex);
    job.plugin.SetPrinterMode(record.data(), separation.data.get());
    ASSERT_EQ(job.plugin.GetPrinterStatus(job.entry.data()), 1);
    job.plugin.StartPrinterPage(0, 0, page.width, 1, job.statistics());
    job.plugin.SendPrinterLine(page.rows[0].data());
    c.afterJob(job.printer);
    job.plugin.SetUpdateQFunc(nullptr, job.entry.data());
    const Clock::time_point start = Clock::now();
    job.plugin.EndPrinterPage();
    EXPECT_LT(Clock::now() - start, 60s);  // every wait of the copy handling is bounded
    EXPECT_EQ(controller.homeCommandsSent(), c.homeBytes);
    EXPECT_EQ(statusText(job.entry), c.entryText);
    ASSERT_TRUE(DecodeStream(job.printer.received()));
  }
}

}  // namespace
