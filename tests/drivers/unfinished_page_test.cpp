// A printer that stops taking bytes part-way through a page, against every plug-in that
// holds bytes back until the page's end (an output ring, a double buffer, a ring of lines,
// a spool file): wherever the port stops, inside the first buffer, before the last one or
// while the page's end is flushed, the plug-in refuses a line or its EndPrinterPage
// reports the failure, so the print server never logs such a page "OK".
//
// The port is a file that cannot grow past a chosen size (the file-size limit, with its
// signal ignored, as the print server runs), so it takes exactly that many bytes; or, for
// the plug-ins that write to a file port, a FIFO whose reader stops, or a full device. A
// port file holds the last job alone, never the tail of a longer one after it.

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "drivers/heron_driver/heron_models.h"
#include "drivers/heron_driver/heron_plugin.h"
#include "drivers/linden_driver/linden_models.h"
#include "drivers/linden_driver/linden_plugin.h"
#include "drivers/quill_driver/quill_models.h"
#include "drivers/quill_driver/quill_plugin.h"
#include "drivers/tundra_driver/tundra_models.h"
#include "drivers/tundra_driver/tundra_plugin.h"
#include "drivers/usb_port/usb_port_backends.h"
#include "foundation/records/driver_devmode.h"
#include "foundation/records/queue_entry.h"
#include "platform/byte_order.h"
#include "tests/drivers/test_separation.h"
#include "tests/support/fake_spooler.h"
#include "tests/support/file_contents.h"
#include "tests/support/full_disk.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wait_for.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A page whose every channel has dots on every line, so that no line is skipped as white.
struct Page {
  int width = 0;
  int inks = 0;
  int lines = 0;
  std::vector<std::uint8_t> Row(int line) const {
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width * inks));
    for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<std::uint8_t>(i * 7 + line * 13 + 64);
    return row;
  }
};

// How a page went: the first line refused (none: every line was taken), what
// EndPrinterPage returned and the reason the plug-in gives, where it gives one.
struct PageOutcome {
  std::optional<int> refusedLine;
  int endResult = 0;
  std::optional<std::string> reason;
  std::size_t portBytes = 0;  // what the printer got
};

// Prints `page` through one plug-in whose port is the file `port` (or, for the spooling
// plug-in, whose spool file is where the bytes stop), the plug-ins on the USB port layer
// with the timings `usb`; calls of a job as the print server makes them.
using PagePrinter = std::function<PageOutcome(const fs::path& port, const Page& page, const UsbPortTimings& usb)>;

// The calls of a job as the print server makes them: the mode, the status, the page's
// start, its lines and its end. `beforeStart` and `afterStart` are the calls a plug-in
// takes around the page's start (its job type, the queue record it reads copies from).
using PageCall = std::function<void(std::uint8_t* entry)>;
template <class Plugin, class Record>
PageOutcome PrintPage(Plugin& plugin, Record& record, const Page& page, const PageCall& beforeStart = {},
                      const PageCall& afterStart = {}) {
  driver_test::TestSeparation separation = driver_test::MakeSeparation(page.inks);
  std::vector<std::uint8_t> entry(QueueEntry::kSize, 0);
  PageOutcome outcome;
  plugin.SetPrinterMode(record.data(), separation.data.get());
  EXPECT_EQ(plugin.GetPrinterStatus(entry.data()), 1);
  if (beforeStart) beforeStart(entry.data());
  plugin.StartPrinterPage(0, 0, page.width, page.lines, entry.data() + driverplugin::kEntryStatisticsOffset);
  if (afterStart) afterStart(entry.data());
  for (int line = 0; line < page.lines && !outcome.refusedLine; ++line) {
    const std::vector<std::uint8_t> row = page.Row(line);
    if (plugin.SendPrinterLine(row.data()) != 0) outcome.refusedLine = line;
  }
  // After a refused line the server ends the job without ending the page.
  if (!outcome.refusedLine) outcome.endResult = plugin.EndPrinterPage();
  return outcome;
}

template <class Plugin>
std::string ExtendedError(Plugin& plugin) {
  char text[4096];
  plugin.GetExtendedError(text, sizeof text);
  return text;
}

UsbPortTimings FastUsb() {
  UsbPortTimings usb;
  usb.writeTimeout = 200ms;
  usb.stallLimit = 500ms;
  usb.reopenPause = 1ms;
  usb.retryPause = 1ms;
  return usb;
}

PageOutcome PrintTundra(const fs::path& port, const Page& page, const UsbPortTimings& usb) {
  tundra::TundraEnvironment environment;
  environment.portBackend = [port](const std::string&) {
    return std::make_unique<usbport::FilePortBackend>(port.string());
  };
  environment.timings.usb = usb;
  environment.timings.cancelSlice = 20ms;
  environment.timings.ring.handoverPoll = 10ms;
  tundra::TundraPlugin plugin(environment);
  tundra::RecordBytes record = tundra::DefaultRecord("Mimaki JV5-320.8C");
  PageOutcome outcome = PrintPage(plugin, record, page);
  outcome.reason = ExtendedError(plugin);
  return outcome;
}

PageOutcome PrintQuill(const fs::path& port, const Page& page, const UsbPortTimings& usb) {
  quill::QuillEnvironment environment;
  environment.portBackend = [port](const std::string&) {
    return std::make_unique<usbport::FilePortBackend>(port.string());
  };
  environment.usb = usb;
  quill::QuillPlugin plugin(environment);
  quill::RecordBytes record = quill::DefaultRecord("Mimaki JV22-130.4C");
  PageOutcome outcome = PrintPage(plugin, record, page);
  outcome.reason = ExtendedError(plugin);
  return outcome;
}

PageOutcome PrintHeron(const fs::path& port, const Page& page, const UsbPortTimings&) {
  heron::HeronEnvironment environment;
  environment.port.parallelDevice = port.string();
  environment.port.sendTimeout = 500ms;
  environment.switches = heron::JobSwitches{0, 1};  // uncompressed planes, through the sender's ring
  environment.ringSlots = 16;
  heron::HeronPlugin plugin(environment);
  heron::RecordBytes record = heron::DefaultRecord("Roland FP-740.4C");
  PageOutcome outcome = PrintPage(
      plugin, record, page, [&plugin](std::uint8_t*) { plugin.SetJobType(0); },
      [&plugin](std::uint8_t* entry) { plugin.SetUpdateQFunc(entry); });
  outcome.reason = ExtendedError(plugin);
  return outcome;
}

// The spooling plug-in's port is its spool file: the printer gets what the spooler took.
PageOutcome PrintLinden(const fs::path&, const Page& page, const UsbPortTimings&) {
  fake_spooler::FakeSpooler* spooler = nullptr;
  linden::LindenEnvironment environment;
  environment.spooler = [&spooler] {
    auto fake = std::make_unique<fake_spooler::FakeSpooler>();
    spooler = fake.get();
    return fake;
  };
  environment.spooling.sleep = [](std::chrono::milliseconds) {};
  environment.spooling.lowerPriority = false;
  linden::LindenPlugin plugin(environment);
  linden::RecordBytes record = linden::DefaultRecord("Epson 4000");
  record[linden::field::kResolutionIndex] = linden::k720x720;
  const linden::Dpi dpi = linden::DpiOf(linden::k720x720);
  platform::storeLE<std::int16_t>(record, devmode::kHorizontalResolutionOffset, static_cast<std::int16_t>(dpi.horizontal));
  platform::storeLE<std::int16_t>(record, devmode::kVerticalResolutionOffset, static_cast<std::int16_t>(dpi.vertical));
  PageOutcome outcome =
      PrintPage(plugin, record, page, {}, [&plugin](std::uint8_t* entry) { plugin.SetUpdateQFunc(nullptr, entry); });
  outcome.reason = ExtendedError(plugin);
  for (const auto& [id, job] : spooler->jobs)
    if (job.finished) outcome.portBytes += job.data.size();
  return outcome;
}

TEST(UnfinishedPage, APortThatStopsTakingBytesIsNeverAFinishedPage) {
  struct Plugin {
    const char* name;
    PagePrinter print;
    Page page;  // several of the plug-in's buffers long
    bool givesReason;
  };
  const Plugin plugins[] = {
      {"tundra", PrintTundra, {20000, 8, 250}, true},  // 4 MiB ring buffers
      {"quill", PrintQuill, {8000, 4, 800}, true},     // 1 MiB double buffer
      {"heron", PrintHeron, {2000, 4, 200}, true},     // a ring of 16 lines
      {"linden", PrintLinden, {2000, 4, 200}, true},   // the whole page in a spool file
  };
  for (const Plugin& plugin : plugins) {
    SCOPED_TRACE(plugin.name);
    test_support::ScratchFolder folder;
    const fs::path port = folder.path() / "port.prn";
    std::ofstream{port};  // a parallel port is a device that exists
    // The whole page, taken by a port without a limit.
    const PageOutcome whole = plugin.print(port, plugin.page, FastUsb());
    ASSERT_FALSE(whole.refusedLine);
    ASSERT_EQ(whole.endResult, 0);
    const std::size_t total = whole.portBytes != 0 ? whole.portBytes : fs::file_size(port);
    ASSERT_GT(total, 100000u);

    const struct {
      const char* where;
      std::size_t taken;
    } stops[] = {
        {"inside the first buffer", 1000},
        {"before the last buffer", total / 2},
        {"while the page's end is flushed", total - 2},
    };
    for (const auto& stop : stops) {
      SCOPED_TRACE(stop.where);
      std::ofstream{port};
      PageOutcome outcome;
      {
        const test_support::FullDisk limit(stop.taken);
        outcome = plugin.print(port, plugin.page, FastUsb());
      }
      EXPECT_TRUE(outcome.refusedLine || outcome.endResult != 0);
      const std::size_t received = plugin.name == std::string("linden") ? outcome.portBytes : fs::file_size(port);
      EXPECT_LT(received, total);
      if (plugin.givesReason) {
        EXPECT_FALSE(outcome.reason->empty());
      }
    }
  }
}

// The plug-ins that write to a file port, with pages of some hundred kilobytes: several
// times what a FIFO holds (64 KiB); for those on the USB port layer inside one of their
// buffers, so all goes at the page's end.
struct FilePortPlugin {
  const char* name;
  PagePrinter print;
  Page page;
  bool givesReason;  // for a FIFO: heron's leaves the print server's "Connection lost"
};
const FilePortPlugin kFilePortPlugins[] = {
    {"tundra", PrintTundra, {6000, 8, 100}, true},
    {"quill", PrintQuill, {3000, 4, 300}, true},
    {"heron", PrintHeron, {3000, 4, 300}, false},  // LPT1 mapped to the FIFO or the file
};

// A program reading a port's FIFO. Its end is open from the start, so the port's open finds
// a reader at once. It reads `stopAfter` bytes (by default all, up to the writer's close);
// then it waits until the writer has put `unread` more bytes into the FIFO, and either
// closes its end or keeps it open, reading nothing, until the writer has gone. A reader
// that `reopens` is a printer program restarted after it closed: once the writer has let
// go of the FIFO (its write found no reader), it opens the FIFO again and reads what comes
// until the writer goes or the page is over. Every wait ends at a generous deadline, so a
// broken writer fails the test instead of hanging it.
class FifoReader {
 public:
  struct Plan {
    std::size_t stopAfter = std::numeric_limits<std::size_t>::max();
    std::size_t unread = 0;
    bool staysOpen = false;
    bool reopens = false;
  };

  FifoReader(const fs::path& fifo, Plan plan)
      : fifo_(fifo), fd_(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {
    EXPECT_GE(fd_, 0) << "the FIFO does not open for reading";
    thread_ = std::thread([this, plan] { run(plan); });
  }
  ~FifoReader() { received(); }
  FifoReader(const FifoReader&) = delete;
  FifoReader& operator=(const FifoReader&) = delete;

  // The page is over: waits for the reader to end, and gives the bytes it read before it
  // closed.
  std::size_t received() {
    pageOver_ = true;
    if (thread_.joinable()) thread_.join();
    return received_;
  }
  // The bytes the reader read after it opened the FIFO again.
  std::size_t receivedAfterReopening() {
    received();
    return receivedAfterReopening_;
  }

 private:
  // The events of `events` (POLLHUP: the writer has gone) within 100 ms; none on time-out.
  short poll(short events) const {
    pollfd watch{fd_, events, 0};
    return ::poll(&watch, 1, 100) > 0 ? watch.revents : 0;
  }
  int unread() const {
    int count = 0;
    return ::ioctl(fd_, FIONREAD, &count) == 0 ? count : 0;
  }

  void run(const Plan& plan) {
    const auto deadline = std::chrono::steady_clock::now() + test_support::kGenerousDeadline;
    auto inTime = [&] { return std::chrono::steady_clock::now() < deadline; };
    std::vector<char> buffer(1 << 16);
    while (received_ < plan.stopAfter && inTime()) {
      const short events = poll(POLLIN);
      if ((events & POLLIN) != 0) {
        const ssize_t got = ::read(fd_, buffer.data(), std::min(buffer.size(), plan.stopAfter - received_));
        if (got == 0) break;  // the writer closed
        if (got > 0) received_ += static_cast<std::size_t>(got);
      } else if ((events & POLLHUP) != 0) {
        break;
      }
    }
    while (plan.unread > 0 && static_cast<std::size_t>(unread()) < plan.unread && (poll(0) & POLLHUP) == 0 && inTime()) {
    }
    while (plan.staysOpen && (poll(0) & POLLHUP) == 0 && inTime()) {
    }
    ::close(fd_);
    if (plan.reopens) reopen(inTime, buffer);
  }

  // Whether a descriptor of this process (the plug-in's port: the reader has closed its
  // own) still has the FIFO open.
  bool writerHoldsFifo() const {
    std::error_code error;
    for (const fs::directory_entry& fd : fs::directory_iterator("/proc/self/fd", error))
      if (fs::read_symlink(fd.path(), error) == fifo_) return true;
    return false;
  }

  template <class InTime>
  void reopen(const InTime& inTime, std::vector<char>& buffer) {
    // The restarted program opens the FIFO only once the plug-in has let go of it.
    test_support::WaitFor([&] { return pageOver_ || !writerHoldsFifo() || !inTime(); });
    if (pageOver_) return;
    fd_ = ::open(fifo_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(fd_, 0) << "the FIFO does not open again for reading";
    // POLLHUP comes once a writer that opened the FIFO after this reader has gone.
    while (!pageOver_ && inTime()) {
      const short events = poll(POLLIN);
      if ((events & POLLIN) != 0) {
        const ssize_t got = ::read(fd_, buffer.data(), buffer.size());
        if (got == 0) break;
        if (got > 0) receivedAfterReopening_ += static_cast<std::size_t>(got);
      } else if ((events & POLLHUP) != 0) {
        break;
      }
    }
    ::close(fd_);
  }

  const fs::path fifo_;
  int fd_;
  std::size_t received_ = 0;
  std::size_t receivedAfterReopening_ = 0;
  std::atomic<bool> pageOver_ = false;
  std::thread thread_;
};

// A FIFO holds the last 64 KiB of a page until its reader takes them: the page is printed
// only once the reader has, and a reader that stops short of the end fails it.
TEST(UnfinishedPage, AFifoPortIsAFinishedPageOnlyOnceItsReaderHasReadItAll) {
  for (const FilePortPlugin& plugin : kFilePortPlugins) {
    SCOPED_TRACE(plugin.name);
    test_support::ScratchFolder folder;
    const fs::path fifo = folder.path() / "printer.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::size_t total = 0;
    {
      FifoReader reader(fifo, {});
      const PageOutcome whole = plugin.print(fifo, plugin.page, FastUsb());
      ASSERT_FALSE(whole.refusedLine);
      ASSERT_EQ(whole.endResult, 0) << *whole.reason;
      total = reader.received();
      ASSERT_GT(total, 100000u);
    }

    const struct {
      const char* reader;
      FifoReader::Plan plan;
      int endResult;
      const char* reason;
    } cases[] = {
        {"reads the page and closes before the port", {total, 0, false}, 0, ""},
        {"stops 64 bytes short and closes", {total - 64, 64, false}, 1, "Broken pipe"},
        {"stops 60000 bytes short and closes", {total - 60000, 60000, false}, 1, "Broken pipe"},
        {"stops 64 bytes short and stays", {total - 64, 64, true}, 1, "I/O error code 110"},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.reader);
      FifoReader reader(fifo, c.plan);
      const PageOutcome outcome = plugin.print(fifo, plugin.page, FastUsb());
      EXPECT_FALSE(outcome.refusedLine);
      EXPECT_EQ(outcome.endResult, c.endResult);
      EXPECT_EQ(*outcome.reason, plugin.givesReason ? c.reason : "");
      EXPECT_EQ(reader.received(), c.plan.stopAfter);
    }
  }
}

// A printer program that closes the FIFO part-way through a page and opens it again (it
// was restarted) must not get the rest of the page: what the FIFO held when it closed is
// gone, so the page has a hole and fails, wherever the program stopped. The writer still
// has bytes to write, or has written them all and waits for the reader.
TEST(UnfinishedPage, AFifoReaderThatComesBackMidPageDoesNotMakeThePageWhole) {
  for (const FilePortPlugin& plugin : kFilePortPlugins) {
    SCOPED_TRACE(plugin.name);
    test_support::ScratchFolder folder;
    const fs::path fifo = folder.path() / "printer.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::size_t total = 0;
    {
      FifoReader reader(fifo, {});
      ASSERT_EQ(plugin.print(fifo, plugin.page, FastUsb()).endResult, 0);
      total = reader.received();
      ASSERT_GT(total, 100000u);
    }

    const struct {
      const char* where;
      std::size_t stopAfter;
    } stops[] = {
        {"after the first kilobyte", 1000},
        {"half way", total / 2},
        {"with less than the FIFO holds to come", total - 30000},
    };
    for (const auto& stop : stops) {
      SCOPED_TRACE(stop.where);
      const std::size_t unread = std::min<std::size_t>(total - stop.stopAfter, 60000);
      FifoReader reader(fifo, {stop.stopAfter, unread, false, true});
      const PageOutcome outcome = plugin.print(fifo, plugin.page, FastUsb());
      EXPECT_TRUE(outcome.refusedLine || outcome.endResult != 0);
      EXPECT_EQ(*outcome.reason, plugin.givesReason ? "Broken pipe" : "");
      EXPECT_EQ(reader.received(), stop.stopAfter);
      EXPECT_EQ(reader.receivedAfterReopening(), 0u);
    }
  }
}

// A port file that cannot grow (a full disk, a file-size limit) is no stalled printer: the
// page ends at once with the system's reason, long before the stall limit, and heron too
// gives it rather than leave a "Connection lost" that would send the operator to a cable.
TEST(UnfinishedPage, APortFileThatCannotGrowEndsThePageAtOnceWithTheReason) {
  UsbPortTimings patient = FastUsb();
  patient.stallLimit = std::chrono::minutes(2);
  for (const FilePortPlugin& plugin : kFilePortPlugins) {
    SCOPED_TRACE(plugin.name);
    test_support::ScratchFolder folder;
    const struct {
      const char* port;
      fs::path path;
      rlim_t room;
      const char* reason;
    } cases[] = {
        {"a file that cannot grow at all", folder.path() / "port.prn", 0, "File too large"},
        {"a file at the file-size limit", folder.path() / "port.prn", 300000, "File too large"},
        {"a full device", "/dev/full", RLIM_INFINITY, "No space left on device"},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.port);
      if (!fs::exists(c.path)) std::ofstream{c.path};  // a parallel port is a device that exists
      const auto start = std::chrono::steady_clock::now();
      PageOutcome outcome;
      {
        const test_support::FullDisk limit(c.room);
        outcome = plugin.print(c.path, plugin.page, patient);
      }
      EXPECT_LT(std::chrono::steady_clock::now() - start, patient.stallLimit / 2);
      EXPECT_TRUE(outcome.refusedLine || outcome.endResult != 0);
      EXPECT_EQ(*outcome.reason, c.reason);
    }
  }
}

// A program that passes a port file on would send the tail of a longer job before after
// the last job's page, both logged "OK": a job's page replaces what the file held.
TEST(UnfinishedPage, APortFileHoldsTheLastJobAlone) {
  for (const FilePortPlugin& plugin : kFilePortPlugins) {
    SCOPED_TRACE(plugin.name);
    test_support::ScratchFolder folder;
    Page shortPage = plugin.page;
    shortPage.lines = 5;
    const fs::path alone = folder.path() / "alone.prn";
    const fs::path port = folder.path() / "port.prn";
    std::ofstream{alone};  // a parallel port is a device that exists
    std::ofstream{port};
    ASSERT_EQ(plugin.print(alone, shortPage, FastUsb()).endResult, 0);
    ASSERT_EQ(plugin.print(port, plugin.page, FastUsb()).endResult, 0);
    ASSERT_GT(fs::file_size(port), fs::file_size(alone));
    const PageOutcome last = plugin.print(port, shortPage, FastUsb());
    ASSERT_FALSE(last.refusedLine);
    ASSERT_EQ(last.endResult, 0);
    ASSERT_EQ(fs::file_size(port), fs::file_size(alone)) << "the port file must hold the last job alone";
    EXPECT_TRUE(test_support::FileContents(port) == test_support::FileContents(alone))
        << "the port file holds other bytes than the last job's";
  }
}

}  // namespace
