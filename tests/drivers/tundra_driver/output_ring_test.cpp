// The output ring and its sender against the simulated printer: handovers at 4 MiB, the
// padding of the last buffer, a full ring waiting for a stalled printer, and a sender
// that ends early (a failed write, a cancelled job).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "drivers/tundra_driver/cancellable_port.h"
#include "drivers/tundra_driver/job_signals.h"
#include "drivers/tundra_driver/output_ring.h"
#include "drivers/usb_port/usb_port.h"
#include "drivers/usb_port/usb_printer_simulator.h"
#include "tests/support/wait_for.h"

namespace {

using namespace std::chrono_literals;
using tundra::OutputRing;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kMiB = std::size_t{1} << 20;

Bytes pattern(std::size_t size, std::size_t start = 0) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((start + i) * 131 + (start + i) / 977);
  return bytes;
}

// Waits (bounded) until the printer holds `size` bytes.
bool receivedReaches(const usbport::SimulatedUsbPrinter& printer, std::size_t size) {
  return test_support::WaitFor([&] { return printer.received().size() >= size; });
}

// A ring over an open data port of the simulated printer.
struct RingFixture {
  explicit RingFixture(UsbPortTimings timings = {200ms, 10s, 10ms, 1ms})
      : port(tundra::MakeCancellableBackend(printer.backend(), signals.cancelFlag(), 20ms), timings) {
    EXPECT_EQ(port.OpenDataPort(UsbFlavour::A), 1);
    EXPECT_TRUE(ring.start().ok());
  }

  usbport::SimulatedUsbPrinter printer;
  tundra::JobSignals signals;
  UsbPort port;
  OutputRing ring{port, signals, tundra::RingTimings{10ms, 20ms}};
};

TEST(OutputRing, HandsOverExactlyFourMebibytesAndCarriesTheRest) {
  RingFixture f;
  const Bytes first = pattern(3 * kMiB), second = pattern(2 * kMiB, 3 * kMiB);
  EXPECT_EQ(f.ring.append(first.data(), first.size()), 1);
  EXPECT_EQ(f.ring.append(second.data(), second.size()), 1);
  ASSERT_TRUE(receivedReaches(f.printer, 4 * kMiB));
  EXPECT_EQ(f.printer.received().size(), 4 * kMiB);  // the rest waits for the next handover

  f.ring.flush();
  f.ring.stop();
  Bytes expected = first;
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_EQ(f.printer.received(), expected);
  EXPECT_TRUE(f.signals.aborted());  // the sender sets it whenever it ends
  EXPECT_EQ(f.signals.errorText(), "");
}

TEST(OutputRing, TheLastBufferIsPaddedToWholeWords) {
  for (std::size_t size : {5u, 6u, 7u, 8u}) {
    RingFixture f;
    const Bytes bytes = pattern(size);
    f.ring.append(bytes.data(), bytes.size());
    f.ring.flush();
    f.ring.stop();
    Bytes expected = bytes;
    expected.resize((size + 3) / 4 * 4, 0);
    EXPECT_EQ(f.printer.received(), expected) << size << " bytes";
  }
}

TEST(OutputRing, AFullRingWaitsForAStalledPrinter) {
  // The printer is not given up while the ring fills, however slowly that goes.
  RingFixture f(UsbPortTimings{200ms, std::chrono::minutes(10), 10ms, 1ms});
  f.printer.setStalled(true);
  constexpr std::size_t kTotal = 20 * 4 * kMiB;
  const Bytes chunk = pattern(kMiB);
  std::atomic<std::size_t> appended{0};
  std::thread writer([&] {
    while (appended < kTotal) {
      f.ring.append(chunk.data(), chunk.size());
      appended += chunk.size();
    }
  });
  // One buffer is being sent and sixteen wait: the writer stops in the eighteenth.
  EXPECT_TRUE(test_support::WaitFor([&] { return appended >= 18 * 4 * kMiB; }));
  EXPECT_EQ(appended.load(), 18 * 4 * kMiB);  // the writer waits in the full ring
  EXPECT_TRUE(f.printer.received().empty());

  f.printer.setStalled(false);
  writer.join();
  f.ring.flush();
  f.ring.stop();
  const Bytes received = f.printer.received();
  ASSERT_EQ(received.size(), kTotal);
  for (std::size_t offset = 0; offset < kTotal; offset += kMiB)
    ASSERT_TRUE(std::equal(chunk.begin(), chunk.end(), received.begin() + static_cast<std::ptrdiff_t>(offset)))
        << "at " << offset;
  EXPECT_EQ(f.signals.errorText(), "");
}

TEST(OutputRing, ASenderThatEndedStopsTheWriterAtOnce) {
  RingFixture f;
  f.printer.scriptWrites({{100, usbport::UsbWriteResult::DataClear, 0}});
  const Bytes chunk = pattern(kMiB);
  const Clock::time_point start = Clock::now();
  int taken = 1;
  // Enough for the whole ring: the writer sees the end either way.
  for (int i = 0; i < 100 && taken == 1; ++i) taken = f.ring.append(chunk.data(), chunk.size());
  EXPECT_EQ(taken, 0);
  f.ring.flush();
  f.ring.stop();
  EXPECT_LT(Clock::now() - start, 30s);  // a writer that missed the end would wait for good
  EXPECT_TRUE(f.signals.aborted());
  EXPECT_EQ(f.signals.errorText(), "Data clear from printer");
  EXPECT_EQ(f.printer.received().size(), 100u);
  EXPECT_EQ(f.ring.append(chunk.data(), 1), 0);
}

TEST(OutputRing, ACancelledJobStopsAStalledSender) {
  RingFixture f(UsbPortTimings{200ms, std::chrono::minutes(10), 10ms, 1ms});
  f.printer.setStalled(true);
  const Bytes chunk = pattern(5 * kMiB);
  f.ring.append(chunk.data(), chunk.size());
  f.ring.flush();
  // The sender may be in its stalled write or not there yet: a cancel ends the job either way.

  const Clock::time_point start = Clock::now();
  int questions = 0;
  f.ring.stop([&] { return ++questions >= 2; });
  EXPECT_LT(Clock::now() - start, 30s);  // not the ten minutes a stalled printer is given
  EXPECT_GE(questions, 2);
  EXPECT_TRUE(f.signals.aborted());
  EXPECT_TRUE(f.signals.failed());  // the printer did not take the job whole
  EXPECT_EQ(f.signals.errorText(), "Printing stopped at the operator's request");
  EXPECT_TRUE(f.printer.received().empty());
}

// A port whose write takes the whole buffer only once the job is cancelled (the printer
// took the last bytes as the operator asked to stop) and which holds nothing back after:
// its drain finds nothing left to take back.
class LateWriteBackend final : public usbport::UsbPortBackend {
 public:
  LateWriteBackend(std::shared_ptr<const std::atomic<bool>> cancel, std::shared_ptr<std::atomic<std::size_t>> taken)
      : cancel_(std::move(cancel)), taken_(std::move(taken)) {}

  std::optional<std::string> findDataInterface(UsbFlavour) override { return "data"; }
  std::optional<std::string> findStatusInterface(UsbFlavour) override { return "status"; }
  platform::Result<std::unique_ptr<usbport::UsbDataChannel>> openData(const std::string&,
                                                                     usbport::UsbOpenMode) override {
    return std::unique_ptr<usbport::UsbDataChannel>(std::make_unique<Channel>(cancel_, taken_));
  }
  platform::Result<std::unique_ptr<usbport::UsbStatusChannel>> openStatus(const std::string&) override {
    return platform::Error{"no status here"};
  }

 private:
  class Channel final : public usbport::UsbDataChannel {
   public:
    Channel(std::shared_ptr<const std::atomic<bool>> cancel, std::shared_ptr<std::atomic<std::size_t>> taken)
        : cancel_(std::move(cancel)), taken_(std::move(taken)) {}
    platform::Status control(std::uint32_t, std::uint32_t) override { return platform::Status::success(); }
    usbport::UsbWriteOutcome write(const std::uint8_t*, std::size_t count, std::chrono::milliseconds) override {
      if (!test_support::WaitFor([this] { return cancel_->load(); })) return {0, usbport::UsbWriteResult::Timeout, 0, {}};
      *taken_ += count;
      return {count, usbport::UsbWriteResult::Done, 0, {}};
    }
    usbport::UsbWriteOutcome drain(std::chrono::milliseconds) override { return {}; }
    platform::Result<std::size_t> takeBack() override { return std::size_t{0}; }

   private:
    std::shared_ptr<const std::atomic<bool>> cancel_;
    std::shared_ptr<std::atomic<std::size_t>> taken_;
  };

  std::shared_ptr<const std::atomic<bool>> cancel_;
  std::shared_ptr<std::atomic<std::size_t>> taken_;
};

// The cancel comes while the last buffer is being written, and the write completes after
// it: with every buffer written, the sender goes on to the port's drain, which finds that
// the printer had taken them all, and the page is whole. A sender that gave up at the
// cancel would call the printed page cut.
TEST(OutputRing, AWriteThatCompletesAfterTheCancelLeavesThePageToTheDrain) {
  tundra::JobSignals signals;
  auto taken = std::make_shared<std::atomic<std::size_t>>(0);
  UsbPort port(tundra::MakeCancellableBackend(std::make_unique<LateWriteBackend>(signals.cancelFlag(), taken),
                                              signals.cancelFlag(), 20ms),
               UsbPortTimings{200ms, std::chrono::minutes(10), 10ms, 1ms});
  ASSERT_EQ(port.OpenDataPort(UsbFlavour::A), 1);
  OutputRing ring{port, signals, tundra::RingTimings{10ms, 20ms}};
  ASSERT_TRUE(ring.start().ok());
  const Bytes page = pattern(kMiB);
  ASSERT_EQ(ring.append(page.data(), page.size()), 1);
  ring.flush();
  // The end marker is handed over before the first question, and the answer cancels.
  ring.stop([] { return true; });
  EXPECT_TRUE(signals.cancelRequested());
  EXPECT_EQ(taken->load(), page.size());
  EXPECT_FALSE(signals.failed());
  EXPECT_EQ(signals.errorText(), "");
}

}  // namespace
