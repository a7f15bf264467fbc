// Ports that name a file, a FIFO or no printer at all.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "drivers/usb_port/fd_data_channel.h"
#include "drivers/usb_port/usb_port.h"
#include "drivers/usb_port/usb_port_backends.h"
#include "tests/support/debug_log_capture.h"
#include "tests/support/fifo_printer.h"
#include "tests/support/file_contents.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::vector<std::uint8_t> pattern(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return bytes;
}


int writeWhole(UsbPort& port, const std::vector<std::uint8_t>& bytes) {
  if (!port.WriteData(bytes.data(), bytes.size())) return 0;
  return port.CompleteWrite();
}

enum class Kind { Usblp, File, None };

struct NameCase {
  const char* name;
  Kind kind;
};

TEST(PortName, ChoosesTheBackend) {
  const NameCase cases[] = {
      {"USB", Kind::Usblp},
      {"usb", Kind::Usblp},
      {"", Kind::Usblp},
      {"FILE:/tmp/job.prn", Kind::File},
      {"file:/tmp/job.prn", Kind::File},
      {"/dev/usb/lp3", Kind::File},
      {"FILE:job.prn", Kind::None},  // relative: would depend on the working folder
      {"FILE:", Kind::None},
      {"USB2", Kind::None},
      {"COM1", Kind::None},
  };
  for (const NameCase& c : cases) {
    std::unique_ptr<usbport::UsbPortBackend> backend = usbport::usbPortBackendFor(c.name);
    Kind kind = !backend ? Kind::None
                : dynamic_cast<usbport::UsblpPortBackend*>(backend.get()) ? Kind::Usblp
                                                                          : Kind::File;
    EXPECT_EQ(kind, c.kind) << '"' << c.name << '"';
  }
}

TEST(PortName, ANameOfNoPrinterIsNotFound) {
  UsbPort port(usbport::usbPortBackendFor("COM1"));
  std::string text;
  EXPECT_EQ(port.OpenDataPort(UsbFlavour::A), 0);
  EXPECT_EQ(port.GetUsbError(text), kUsbPrinterNotFound);
  EXPECT_EQ(text, "Printer not found!");
  EXPECT_EQ(port.OpenStatusPort(UsbFlavour::C), 0);
  EXPECT_EQ(port.GetUsbError(text), kUsbPrinterNotFound);
}

TEST(FilePort, PrintsAJobToAFileThatIsReadyAndStartsAnewEachJob) {
  test_support::ScratchFolder folder;
  fs::path file = folder.path() / "job.prn";
  folder.writeFile("job.prn", "an older job that is longer than the new one");
  UsbPort port(usbport::usbPortBackendFor("FILE:" + file.string()));

  ASSERT_EQ(port.OpenStatusPort(UsbFlavour::A), 1);
  std::string text;
  int heads = 0;
  EXPECT_EQ(port.QueryPrinterStatus(text, &heads), 32);
  EXPECT_EQ(heads, 8);

  std::vector<std::uint8_t> first = pattern(70000), second = pattern(123);
  ASSERT_EQ(port.OpenDataPort(UsbFlavour::A), 1);
  EXPECT_EQ(writeWhole(port, first), 1);
  EXPECT_EQ(writeWhole(port, second), 1);
  port.CloseDataPort();

  std::string expected(first.begin(), first.end());
  expected.append(second.begin(), second.end());
  EXPECT_EQ(test_support::FileContents(file), expected);
  EXPECT_EQ(port.GetUsbError(text), 0);
}

TEST(FilePort, AFileThatCannotBeCreatedDoesNotOpen) {
  test_support::ScratchFolder folder;
  UsbPort port(usbport::usbPortBackendFor((folder.path() / "missing/job.prn").string()));
  std::string text;
  EXPECT_EQ(port.OpenDataPort(UsbFlavour::C), 0);
  EXPECT_EQ(port.GetUsbError(text), kUsbPortOpenFailed);
  EXPECT_EQ(text, "Cannot open data port");
}

// A port reopened after an I/O error continues the file; a new job empties it.
TEST(FileDataChannel, ResumedOpenAppendsAndFreshOpenEmpties) {
  test_support::ScratchFolder folder;
  std::string file = (folder.path() / "job.prn").string();
  auto writeText = [&](usbport::UsbOpenMode mode, const std::string& text) {
    auto channel = usbport::FdDataChannel::openFile(file, mode, 1s);
    ASSERT_TRUE(channel) << channel.error();
    usbport::UsbWriteOutcome outcome =
        (*channel)->write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), 1s);
    EXPECT_EQ(outcome.result, usbport::UsbWriteResult::Done);
    EXPECT_EQ(outcome.written, text.size());
  };
  writeText(usbport::UsbOpenMode::Fresh, "first half ");
  writeText(usbport::UsbOpenMode::Resume, "second half");
  EXPECT_EQ(test_support::FileContents(file), "first half second half");
  writeText(usbport::UsbOpenMode::Fresh, "next job");
  EXPECT_EQ(test_support::FileContents(file), "next job");
}

// A write past the file-size limit fails the port's write at once with its reason, instead
// of being sent again until the stall limit as if a printer were busy; and it does so in a
// process that leaves SIGXFSZ at its default, which would end it.
TEST(FilePort, AFileAtItsSizeLimitFailsTheWriteAtOnceWithItsReason) {
  test_support::ScratchFolder folder;
  const fs::path file = folder.path() / "job.prn";
  EXPECT_EXIT(
      {
        UsbPort port(usbport::usbPortBackendFor("FILE:" + file.string()));  // a stall limit of 10 minutes
        if (port.OpenDataPort(UsbFlavour::A) != 1) std::_Exit(2);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 4096;
        setrlimit(RLIMIT_FSIZE, &limit);
        const auto start = std::chrono::steady_clock::now();
        if (writeWhole(port, pattern(70000)) != 0) std::_Exit(3);
        if (std::chrono::steady_clock::now() - start > 60s) std::_Exit(4);
        std::string text;
        if (port.GetUsbError(text) != kUsbIoError || text != "File too large") std::_Exit(5);
        std::_Exit(fs::file_size(file) == 4096 ? 0 : 6);
      },
      testing::ExitedWithCode(0), "");
}

class FifoPort : public testing::Test {
 protected:
  FifoPort() : fifo_(folder_.path() / "printer.fifo") {
    if (::mkfifo(fifo_.c_str(), 0600) != 0) ADD_FAILURE() << "mkfifo failed";
  }

  // A port on the FIFO whose opens wait at most `fifoTimeout` for a reader.
  UsbPort makePort(std::chrono::milliseconds fifoTimeout) {
    UsbPortTimings timings;
    timings.writeTimeout = 2s;
    timings.reopenPause = 1ms;
    return UsbPort(std::make_unique<usbport::FilePortBackend>(fifo_.string(), usbport::SimulatedUsbPrinter{}, fifoTimeout),
                   timings);
  }

  test_support::ScratchFolder folder_;
  fs::path fifo_;
};

// The job is far larger than the FIFO's buffer, so the writer waits for the reader again
// and again.
TEST_F(FifoPort, ReaderThreadGetsEveryByte) {
  std::vector<std::uint8_t> job = pattern(3 << 20);
  std::string got;
  std::thread reader([&] {
    std::this_thread::sleep_for(50ms);  // the port's open waits for the reader
    std::ifstream in(fifo_, std::ios::binary);
    got.assign(std::istreambuf_iterator<char>(in), {});
  });
  UsbPort port = makePort(10s);
  ASSERT_EQ(port.OpenDataPort(UsbFlavour::C), 1);
  EXPECT_EQ(port.WriteData(job.data(), job.size()), 1);
  EXPECT_EQ(port.CompleteWrite(), 1);
  EXPECT_EQ(port.DrainData(), 1);  // the job's end: the reader has read it all
  port.CloseDataPort();            // the reader sees the end
  reader.join();
  EXPECT_EQ(got, std::string(job.begin(), job.end()));
}

// A job's first open waits for a reader only briefly, however long a port opened again
// mid-page may wait, and says that the port waits for a program to read it.
TEST_F(FifoPort, NoReaderEndsTheOpenInTimeAndSaysWhatItWaitsFor) {
  for (const std::chrono::milliseconds fifoTimeout : {100ms, 30000ms}) {
    SCOPED_TRACE(fifoTimeout.count());
    UsbPort port = makePort(fifoTimeout);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(port.OpenDataPort(UsbFlavour::A), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 15s);
    std::string text;
    EXPECT_EQ(port.GetUsbError(text), kUsbPortOpenFailed);
    EXPECT_EQ(text, "Waiting for a program to read the port");
  }
}

// A reader that leaves is an I/O error, not a signal that ends the process; what it left
// unread in the FIFO is gone, so the port is not opened again for a next reader: the write
// fails with the system's reason.
TEST_F(FifoPort, ReaderThatLeavesFailsTheWrite) {
  // The reader is there before the port opens, however late its thread would run.
  const int readEnd = ::open(fifo_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(readEnd, 0);
  UsbPort port = makePort(100ms);
  ASSERT_EQ(port.OpenDataPort(UsbFlavour::A), 1);
  std::thread reader([readEnd] {
    (void)::fcntl(readEnd, F_SETFL, ::fcntl(readEnd, F_GETFL) & ~O_NONBLOCK);
    char byte;
    (void)::read(readEnd, &byte, 1);
    ::close(readEnd);
  });
  std::vector<std::uint8_t> job = pattern(1 << 20);
  ASSERT_EQ(port.WriteData(job.data(), job.size()), 1);
  EXPECT_EQ(port.CompleteWrite(), 0);
  reader.join();
  std::string text;
  EXPECT_EQ(port.GetUsbError(text), kUsbIoError);
  EXPECT_EQ(text, "Broken pipe");
}

// A print server killed mid-page takes nothing back: the rest of its page stays in the
// FIFO for a printer that reads on, which would print it ahead of the next job. A job's
// open takes it back first; the port opened again mid-page after an error goes on after
// the bytes it held, and an empty FIFO is opened as it is.
TEST_F(FifoPort, AJobsOpenTakesBackWhatAKilledWriterLeftAndAReopenMidPageKeepsIt) {
  const std::vector<std::uint8_t> page = pattern(1000);
  const struct {
    const char* name;
    usbport::UsbOpenMode mode;
    std::size_t left;
    bool kept;
  } cases[] = {
      {"a job's open", usbport::UsbOpenMode::Fresh, 30000, false},
      {"a job's open on an empty FIFO", usbport::UsbOpenMode::Fresh, 0, false},
      {"a reopen mid-page", usbport::UsbOpenMode::Resume, 30000, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::FifoPrinter printer(fifo_);  // stopped while the writer before wrote
    const std::vector<std::uint8_t> before(c.left, 0xEE);
    {
      const int writerBefore = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      ASSERT_GE(writerBefore, 0);
      EXPECT_EQ(::write(writerBefore, before.data(), before.size()), static_cast<ssize_t>(before.size()));
      ::close(writerBefore);
    }
    test_support::DebugLogCapture log(folder_.path() / "console.log");
    {
      auto channel = usbport::FdDataChannel::openFile(fifo_.string(), c.mode, 1s);
      ASSERT_TRUE(channel) << channel.error();
      EXPECT_EQ((*channel)->write(page.data(), page.size(), 1s).result, usbport::UsbWriteResult::Done);
    }
    EXPECT_TRUE(printer.readOn());
    std::vector<std::uint8_t> expected = c.kept ? before : std::vector<std::uint8_t>{};
    expected.insert(expected.end(), page.begin(), page.end());
    EXPECT_EQ(printer.taken(), expected);
    const bool takenBack = c.left > 0 && !c.kept;
    EXPECT_EQ(log.text().find(fifo_.string() + ": 30000 bytes a writer before left unread were taken back") !=
                  std::string::npos,
              takenBack)
        << log.text();
  }
}

}  // namespace
