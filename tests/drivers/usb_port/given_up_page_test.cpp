// A page the port layer gives up on a FIFO port, which holds what was written until the
// printer's program reads it: the stall limit at the page's end or in a write, or a port
// closed before the page's end, takes back what the FIFO still holds, so a printer that
// reads on later gets nothing more of the page than it had taken; and a page's end that
// gives up and finds nothing left counts the page whole.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "drivers/usb_port/usb_port.h"
#include "drivers/usb_port/usb_port_backends.h"
#include "tests/support/fifo_guard.h"
#include "tests/support/fifo_printer.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wait_for.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::FifoPrinter;
using usbport::UsbWriteOutcome;
using usbport::UsbWriteResult;

std::vector<std::uint8_t> pageBytes(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 11 + i / 257);
  return bytes;
}

// One attempt waits at most 100 ms; nothing taken for 300 ms gives the page up.
constexpr UsbPortTimings kShortStall{100ms, 300ms, 1ms, 1ms};

constexpr std::size_t kFifoBuffer = 64 * 1024;

struct PortError {
  int code = 0;
  std::string text;
};
PortError errorOf(const UsbPort& port) {
  PortError error;
  error.code = port.GetUsbError(error.text);
  return error;
}

// Where the page is given up.
enum class GivenUp {
  AtTheEnd,    // every byte of the page is in the FIFO, and its end waits for the printer
  InAWrite,    // the page is larger than the FIFO's buffer, and its write waits for room
  AtTheClose,  // the page is in the FIFO, and the port closes before the page's end
};

TEST(GivenUpFifoPage, ThePrinterGetsNothingMoreOfThePageThanItHadTaken) {
  const struct {
    const char* name;
    GivenUp where;
    std::size_t pageSize;
    std::size_t takenBeforeTheGiveUp;
    int pageEnd;  // DrainData, or the CompleteWrite of the write that waits; none at the close
    int error;
    const char* text;
  } cases[] = {
      {"at the page's end with nothing taken", GivenUp::AtTheEnd, 40000, 0, 0, kUsbIoError, "I/O error code 110"},
      {"at the page's end at 99 %", GivenUp::AtTheEnd, 40000, 39600, 0, kUsbIoError, "I/O error code 110"},
      {"at the page's end one byte short", GivenUp::AtTheEnd, 40000, 39999, 0, kUsbIoError, "I/O error code 110"},
      {"in a write", GivenUp::InAWrite, 4 * kFifoBuffer, kFifoBuffer, 0, kUsbIoError, "I/O error code 110"},
      {"at a close before the page's end", GivenUp::AtTheClose, 40000, 20000, 0, 0, ""},
      // The printer took the last byte in time: the page is whole and nothing is given up.
      {"at the page's end with every byte taken", GivenUp::AtTheEnd, 40000, 40000, 1, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::ScratchFolder folder;
    const fs::path fifo = test_support::MakeFifo(folder.path() / "printer.fifo");
    FifoPrinter printer(fifo);
    ASSERT_TRUE(printer.open());
    UsbPort port(std::make_unique<usbport::FilePortBackend>(fifo.string()), kShortStall);
    ASSERT_EQ(port.OpenDataPort(UsbFlavour::C), 1);
    const std::vector<std::uint8_t> page = pageBytes(c.pageSize);
    ASSERT_EQ(port.WriteData(page.data(), page.size()), 1);
    if (c.where != GivenUp::InAWrite) {
      ASSERT_EQ(port.CompleteWrite(), 1);
    }
    ASSERT_TRUE(test_support::WaitFor([&] { return printer.takeUpTo(c.takenBeforeTheGiveUp); }));

    if (c.where == GivenUp::AtTheEnd) {
      EXPECT_EQ(port.DrainData(), c.pageEnd);
    } else if (c.where == GivenUp::InAWrite) {
      EXPECT_EQ(port.CompleteWrite(), c.pageEnd);
    }
    const PortError error = errorOf(port);
    EXPECT_EQ(error.code, c.error);
    EXPECT_EQ(error.text, c.text);
    port.CloseDataPort();

    // Reading on, the printer gets nothing more of the page; nor does a printer that opens
    // the port afterwards.
    EXPECT_TRUE(printer.readOn());
    EXPECT_EQ(printer.taken().size(), c.takenBeforeTheGiveUp);
    EXPECT_TRUE(std::equal(printer.taken().begin(), printer.taken().end(), page.begin()));
    FifoPrinter lateReader(fifo);
    EXPECT_TRUE(lateReader.readOn());
    EXPECT_TRUE(lateReader.taken().empty());
  }
}

// The file port's channel, whose drain runs `atTimeOut` whenever it ends without a byte
// taken: the printer does something just as the layer judges the stall.
class DrainWatchingBackend final : public usbport::UsbPortBackend {
 public:
  DrainWatchingBackend(const fs::path& path, std::function<void()> atTimeOut)
      : inner_(path.string()), atTimeOut_(std::move(atTimeOut)) {}

  std::optional<std::string> findDataInterface(UsbFlavour flavour) override {
    return inner_.findDataInterface(flavour);
  }
  std::optional<std::string> findStatusInterface(UsbFlavour flavour) override {
    return inner_.findStatusInterface(flavour);
  }
  platform::Result<std::unique_ptr<usbport::UsbDataChannel>> openData(const std::string& path,
                                                                     usbport::UsbOpenMode mode) override {
    platform::Result<std::unique_ptr<usbport::UsbDataChannel>> opened = inner_.openData(path, mode);
    if (!opened) return opened;
    return std::unique_ptr<usbport::UsbDataChannel>(std::make_unique<Channel>(std::move(*opened), atTimeOut_));
  }
  platform::Result<std::unique_ptr<usbport::UsbStatusChannel>> openStatus(const std::string& path) override {
    return inner_.openStatus(path);
  }

 private:
  class Channel final : public usbport::UsbDataChannel {
   public:
    Channel(std::unique_ptr<usbport::UsbDataChannel> inner, std::function<void()> atTimeOut)
        : inner_(std::move(inner)), atTimeOut_(std::move(atTimeOut)) {}
    platform::Status control(std::uint32_t request, std::uint32_t input) override {
      return inner_->control(request, input);
    }
    UsbWriteOutcome write(const std::uint8_t* bytes, std::size_t count, std::chrono::milliseconds timeout) override {
      return inner_->write(bytes, count, timeout);
    }
    UsbWriteOutcome drain(std::chrono::milliseconds timeout) override {
      UsbWriteOutcome outcome = inner_->drain(timeout);
      if (outcome.result == UsbWriteResult::Timeout && outcome.written == 0) atTimeOut_();
      return outcome;
    }
    platform::Result<std::size_t> takeBack() override { return inner_->takeBack(); }

   private:
    std::unique_ptr<usbport::UsbDataChannel> inner_;
    std::function<void()> atTimeOut_;
  };

  usbport::FilePortBackend inner_;
  std::function<void()> atTimeOut_;
};

// A printer stopped at 99 % that reads the rest just as the stall limit passes, after the
// wait last saw the FIFO: the page's end gives up, finds nothing left to take back, and
// the page is whole, as the printer has it.
TEST(GivenUpFifoPage, APrinterThatReadsTheRestJustAtTheStallLimitHasThePageWhole) {
  test_support::ScratchFolder folder;
  const fs::path fifo = test_support::MakeFifo(folder.path() / "printer.fifo");
  FifoPrinter printer(fifo);
  ASSERT_TRUE(printer.open());
  // One attempt of the drain is the whole stall limit: its time-out is the give-up.
  UsbPort port(std::make_unique<DrainWatchingBackend>(fifo, [&] { printer.readOn(); }), {300ms, 300ms, 1ms, 1ms});
  ASSERT_EQ(port.OpenDataPort(UsbFlavour::C), 1);
  const std::vector<std::uint8_t> page = pageBytes(40000);
  ASSERT_EQ(port.WriteData(page.data(), page.size()), 1);
  ASSERT_TRUE(test_support::WaitFor([&] { return printer.takeUpTo(39600); }));

  EXPECT_EQ(port.DrainData(), 1);
  EXPECT_EQ(errorOf(port).code, 0);
  port.CloseDataPort();
  EXPECT_TRUE(printer.readOn());
  EXPECT_EQ(printer.taken(), page);
}

}  // namespace
