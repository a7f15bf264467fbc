// Writing through the data port of a simulated printer: the write that goes on while the
// caller works, the answers that let it go on, those that end it, and the bounded waits.

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "drivers/usb_port/usb_port.h"
#include "drivers/usb_port/usb_printer_simulator.h"

namespace {

using namespace std::chrono_literals;
using usbport::SimulatedUsbPrinter;
using usbport::SimulatedWrite;
using usbport::UsbWriteResult;
using Clock = std::chrono::steady_clock;

class UsbPortWrite : public testing::Test {
 protected:
  UsbPortWrite() : data_(5000) {
    for (std::size_t i = 0; i < data_.size(); ++i) data_[i] = static_cast<std::uint8_t>(i % 253);
  }

  // Opens a port on the printer whose waits are short enough for a test.
  std::unique_ptr<UsbPort> openPort(UsbPortTimings timings = fastTimings()) {
    auto port = std::make_unique<UsbPort>(printer_.backend(), timings);
    EXPECT_EQ(port->OpenDataPort(UsbFlavour::A), 1);
    return port;
  }

  static UsbPortTimings fastTimings() {
    UsbPortTimings timings;
    timings.writeTimeout = 5s;
    timings.stallLimit = 20s;
    timings.reopenPause = 1ms;
    timings.retryPause = 1ms;
    return timings;
  }

  int error(const UsbPort& port) {
    text_.clear();
    return port.GetUsbError(text_);
  }

  SimulatedUsbPrinter printer_;
  std::vector<std::uint8_t> data_;
  std::string text_;
};

TEST_F(UsbPortWrite, GoesOnWhileTheCallerWorks) {
  auto port = openPort();
  printer_.setStalled(true);
  EXPECT_EQ(port->WriteData(data_.data(), data_.size()), 1);
  EXPECT_TRUE(printer_.received().empty());
  printer_.setStalled(false);
  EXPECT_EQ(port->CompleteWrite(), 1);
  EXPECT_EQ(printer_.received(), data_);
  EXPECT_EQ(port->CompleteWrite(), 1);  // nothing pending
}

struct GoOnCase {
  const char* name;
  std::vector<SimulatedWrite> attempts;
};

// Time-outs, busy and bus-reset answers keep what was taken and send exactly the rest.
TEST_F(UsbPortWrite, SendsTheRestAfterAnswersThatGoOn) {
  const GoOnCase cases[] = {
      {"TimeoutAfterSomeBytes", {{1200, UsbWriteResult::Timeout}}},
      {"TimeoutTakingNothing", {{0, UsbWriteResult::Timeout}, {0, UsbWriteResult::Timeout}}},
      {"TargetBusy", {{0, UsbWriteResult::TargetBusy}, {700, UsbWriteResult::TargetBusy}}},
      {"BusReset", {{4999, UsbWriteResult::BusReset}}},
      {"EverythingInSmallParts",
       {{1000, UsbWriteResult::Timeout}, {1000, UsbWriteResult::BusReset}, {1000, UsbWriteResult::TargetBusy},
        {1000, UsbWriteResult::Timeout}, {999, UsbWriteResult::Timeout}}},
  };
  for (const GoOnCase& c : cases) {
    SCOPED_TRACE(c.name);
    printer_ = SimulatedUsbPrinter();
    auto port = openPort();
    printer_.scriptWrites(c.attempts);
    ASSERT_EQ(port->WriteData(data_.data(), data_.size()), 1);
    EXPECT_EQ(port->CompleteWrite(), 1);
    EXPECT_EQ(printer_.received(), data_);
    EXPECT_EQ(error(*port), 0);
  }
}

TEST_F(UsbPortWrite, DataClearEndsTheTransfer) {
  auto port = openPort();
  printer_.scriptWrites({{600, UsbWriteResult::Timeout}, {50, UsbWriteResult::DataClear}});
  ASSERT_EQ(port->WriteData(data_.data(), data_.size()), 1);
  EXPECT_EQ(port->CompleteWrite(), 0);
  EXPECT_EQ(error(*port), kUsbDataClear);
  EXPECT_EQ(text_, "Data clear from printer");
  EXPECT_EQ(printer_.received().size(), 650u);
  EXPECT_EQ(port->CompleteWrite(), 1);  // nothing is left pending
}

// Any other error closes and reopens the port (sending the opening requests again) and
// sends the rest; the error stays reported.
TEST_F(UsbPortWrite, OtherErrorReopensThePortAndSendsTheRest) {
  auto port = openPort();
  printer_.scriptWrites({{300, UsbWriteResult::Failed, EIO}});
  ASSERT_EQ(port->WriteData(data_.data(), data_.size()), 1);
  EXPECT_EQ(port->CompleteWrite(), 1);
  EXPECT_EQ(printer_.received(), data_);
  EXPECT_EQ(printer_.dataPortOpens(), 2);
  EXPECT_EQ(printer_.controls().size(), 2u);
  EXPECT_EQ(error(*port), kUsbIoError);
  EXPECT_EQ(text_, "I/O error code 5");
}

TEST_F(UsbPortWrite, PortThatDoesNotReopenFailsWithItsOpenError) {
  auto port = openPort();
  printer_.scriptWrites({{300, UsbWriteResult::Failed, ENODEV}});
  printer_.setConnected(false);  // unplugged
  ASSERT_EQ(port->WriteData(data_.data(), data_.size()), 1);
  EXPECT_EQ(port->CompleteWrite(), 0);
  EXPECT_EQ(error(*port), kUsbPrinterNotFound);
  EXPECT_EQ(text_, "Printer not found!");
  EXPECT_EQ(port->WriteData(data_.data(), data_.size()), 0);  // the port stays closed
}

TEST_F(UsbPortWrite, StalledPrinterEndsWithTheTimeoutError) {
  UsbPortTimings timings = fastTimings();
  timings.writeTimeout = 20ms;
  timings.stallLimit = 150ms;
  auto port = openPort(timings);
  printer_.setStalled(true);
  ASSERT_EQ(port->WriteData(data_.data(), data_.size()), 1);
  Clock::time_point start = Clock::now();
  EXPECT_EQ(port->CompleteWrite(), 0);
  auto took = Clock::now() - start;
  EXPECT_GE(took, 150ms);
  EXPECT_LT(took, 5s);
  EXPECT_EQ(error(*port), kUsbIoError);
  EXPECT_EQ(text_, "I/O error code 110");
  EXPECT_TRUE(printer_.received().empty());
}

// A printer that answers "busy" at once is not asked again at full speed, and it too is
// given up after the stall limit.
TEST_F(UsbPortWrite, BusyPrinterIsGivenUpAfterTheStallLimit) {
  UsbPortTimings timings = fastTimings();
  timings.stallLimit = 100ms;
  timings.retryPause = 10ms;
  auto port = openPort(timings);
  printer_.scriptWrites(std::vector<SimulatedWrite>(1000, {0, UsbWriteResult::TargetBusy}));
  ASSERT_EQ(port->WriteData(data_.data(), data_.size()), 1);
  EXPECT_EQ(port->CompleteWrite(), 0);
  EXPECT_EQ(error(*port), kUsbIoError);
  EXPECT_EQ(text_, "I/O error code 110");
}

// A write that cannot start is reported by WriteData and again by the completion that
// follows, so a caller that checks only the completion does not lose the data unnoticed.
TEST_F(UsbPortWrite, WriteThatCannotStartFailsItsCompletionToo) {
  UsbPort port(printer_.backend(), fastTimings());
  EXPECT_EQ(port.WriteData(data_.data(), data_.size()), 0);
  EXPECT_EQ(error(port), kUsbIoError);
  EXPECT_EQ(text_, "Bad file descriptor");
  EXPECT_EQ(port.CompleteWrite(), 0);
  EXPECT_EQ(port.CompleteWrite(), 1);

  ASSERT_EQ(port.OpenDataPort(UsbFlavour::C), 1);
  printer_.setStalled(true);
  ASSERT_EQ(port.WriteData(data_.data(), 10), 1);
  EXPECT_EQ(port.WriteData(data_.data() + 10, 10), 0);  // one write at a time
  EXPECT_EQ(error(port), kUsbIoError);
  EXPECT_EQ(text_, "Device or resource busy");
  printer_.setStalled(false);
  EXPECT_EQ(port.CompleteWrite(), 0);  // the refused start
  EXPECT_EQ(port.CompleteWrite(), 1);  // the first write, untouched by it
  EXPECT_EQ(printer_.received(), std::vector<std::uint8_t>(data_.begin(), data_.begin() + 10));
}

TEST_F(UsbPortWrite, EmptyWriteIsDoneAtOnce) {
  auto port = openPort();
  EXPECT_EQ(port->WriteData(data_.data(), 0), 1);
  EXPECT_EQ(port->CompleteWrite(), 1);
  EXPECT_TRUE(printer_.received().empty());
}

// Closing, or dropping the port, during a stalled write waits for that write's time-out
// and no longer; the caller's buffer is not touched afterwards.
TEST_F(UsbPortWrite, ClosingDuringAStalledWriteIsBounded) {
  UsbPortTimings timings = fastTimings();
  timings.writeTimeout = 50ms;
  auto port = openPort(timings);
  printer_.setStalled(true);
  {
    std::vector<std::uint8_t> buffer = data_;
    ASSERT_EQ(port->WriteData(buffer.data(), buffer.size()), 1);
    Clock::time_point start = Clock::now();
    port.reset();
    EXPECT_LT(Clock::now() - start, 5s);
  }
  EXPECT_TRUE(printer_.received().empty());
}

}  // namespace
