// The cancellable port on a FIFO that stands for the printer's port, and on a file: once
// the job is cancelled, what the FIFO still holds never reaches the printer, so the page
// is cut where the printer stopped, and the page's end says whether the printer had taken
// it whole. A file cannot give bytes back.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "drivers/tundra_driver/cancellable_port.h"
#include "drivers/tundra_driver/job_signals.h"
#include "drivers/usb_port/usb_port.h"
#include "drivers/usb_port/usb_port_backends.h"
#include "tests/support/fifo_guard.h"
#include "tests/support/fifo_printer.h"
#include "tests/support/file_contents.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wait_for.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using test_support::FifoPrinter;

Bytes pageOf(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return bytes;
}

// A job's port on a FIFO or a file: the cancellable backend over the file port, open, its
// writes noticing the cancel within 20 ms.
struct JobPort {
  explicit JobPort(const fs::path& path)
      : port(tundra::MakeCancellableBackend(std::make_unique<usbport::FilePortBackend>(path.string()),
                                            signals.cancelFlag(), 20ms),
             UsbPortTimings{2s, std::chrono::minutes(1), 1ms, 1ms}) {
    EXPECT_EQ(port.OpenDataPort(UsbFlavour::A), 1);
  }

  int error() const {
    std::string text;
    return port.GetUsbError(text);
  }

  tundra::JobSignals signals;
  UsbPort port;
};

// Where the cancel finds the port.
enum class CancelMeets {
  TheDrain,  // every byte of the page is in the FIFO, and the port waits for the printer
  AWrite,    // the page is larger than the FIFO's buffer, and its write waits for room
  Nothing,   // the page is in the FIFO, and the port closes without waiting for the printer
};

struct CancelCase {
  const char* name;
  CancelMeets meets;
  std::size_t pageSize;
  std::size_t takenBeforeTheCancel;
  int pageEnd;  // DrainData or CompleteWrite, met by the cancel
  int error;    // the port's error code after it
};

constexpr std::size_t kFifoBuffer = 64 * 1024;

TEST(CancelledFifoPort, ThePrinterGetsNothingMoreOfThePageThanItHadTaken) {
  const CancelCase cases[] = {
      {"AtThePageEndNothingTaken", CancelMeets::TheDrain, 40000, 0, 0, kUsbDataClear},
      {"AtThePageEndAllButTheLastBytesTaken", CancelMeets::TheDrain, 40000, 39600, 0, kUsbDataClear},
      // The printer took the last byte before the cancel: the page is whole.
      {"AtThePageEndAllTaken", CancelMeets::TheDrain, 40000, 40000, 1, 0},
      {"InAWrite", CancelMeets::AWrite, 4 * kFifoBuffer, kFifoBuffer, 0, kUsbDataClear},
      {"BetweenWrites", CancelMeets::Nothing, 40000, 20000, 0, 0},
  };
  for (const CancelCase& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::ScratchFolder folder;
    const fs::path fifo = test_support::MakeFifo(folder.path() / "printer.fifo");
    FifoPrinter printer(fifo);
    ASSERT_TRUE(printer.open());
    JobPort job(fifo);
    const Bytes page = pageOf(c.pageSize);
    ASSERT_EQ(job.port.WriteData(page.data(), page.size()), 1);
    if (c.meets != CancelMeets::AWrite) {
      ASSERT_EQ(job.port.CompleteWrite(), 1);
    }
    ASSERT_TRUE(test_support::WaitFor([&] { return printer.takeUpTo(c.takenBeforeTheCancel); }));

    job.signals.requestCancel();
    if (c.meets == CancelMeets::TheDrain) {
      EXPECT_EQ(job.port.DrainData(), c.pageEnd);
    } else if (c.meets == CancelMeets::AWrite) {
      EXPECT_EQ(job.port.CompleteWrite(), c.pageEnd);
    }
    EXPECT_EQ(job.error(), c.error);
    job.port.CloseDataPort();

    // Reading on, the printer gets nothing more of the page; nor does a printer that opens
    // the port afterwards, while the first one holds what the port held.
    EXPECT_TRUE(printer.readOn());
    EXPECT_EQ(printer.taken().size(), c.takenBeforeTheCancel);
    EXPECT_TRUE(std::equal(printer.taken().begin(), printer.taken().end(), page.begin()));
    FifoPrinter lateReader(fifo);
    EXPECT_TRUE(lateReader.readOn());
    EXPECT_TRUE(lateReader.taken().empty());
  }
}

// A file cannot give back what was written: the page's end meeting the cancel says the
// page was cleared, as it did before bytes could be taken back, and the file keeps it.
TEST(CancelledFilePort, ThePageEndsClearedAndTheFileKeepsIt) {
  test_support::ScratchFolder folder;
  const fs::path file = folder.path() / "job.prn";
  JobPort job(file);
  const Bytes page = pageOf(40000);
  ASSERT_EQ(job.port.WriteData(page.data(), page.size()), 1);
  ASSERT_EQ(job.port.CompleteWrite(), 1);
  job.signals.requestCancel();
  EXPECT_EQ(job.port.DrainData(), 0);
  EXPECT_EQ(job.error(), kUsbDataClear);
  job.port.CloseDataPort();
  EXPECT_EQ(test_support::FileContents(file), std::string(page.begin(), page.end()));
}

}  // namespace
