// Taking back out of a FIFO the bytes its reader has not read: neither that reader nor one
// that opens later gets any of them, and a reader reading at the same moment never gets
// the stream whole once a byte of it was taken back.

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <thread>
#include <utility>
#include <vector>

#include "platform/fifo_drain.h"
#include "tests/support/fifo_guard.h"
#include "tests/support/fifo_printer.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wait_for.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using test_support::FifoPrinter;

// Less than a FIFO's buffer: one write puts all of it in.
constexpr std::size_t kStreamSize = 60000;

Bytes streamBytes(std::size_t size, std::size_t start) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((start + i) * 131 + (start + i) / 977);
  return bytes;
}

class FifoTakeBack : public testing::Test {
 protected:
  FifoTakeBack() : fifo_(test_support::MakeFifo(folder_.path() / "printer.fifo")) {}
  ~FifoTakeBack() override {
    if (port_ >= 0) ::close(port_);
  }

  // The port opens once a printer has the FIFO open.
  void openPort(const FifoPrinter& printer) {
    ASSERT_TRUE(printer.open());
    port_ = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(port_, 0);
  }

  // Writes the `round`th stream of kStreamSize bytes into the port.
  Bytes writeStream(std::size_t round) const {
    const Bytes stream = streamBytes(kStreamSize, round * kStreamSize);
    EXPECT_EQ(::write(port_, stream.data(), stream.size()), static_cast<ssize_t>(stream.size()));
    return stream;
  }

  test_support::ScratchFolder folder_;
  std::filesystem::path fifo_;
  int port_ = -1;
};

TEST_F(FifoTakeBack, TheUnreadBytesAreTakenBackAndNoReaderGetsThemLater) {
  FifoPrinter printer(fifo_);
  ASSERT_NO_FATAL_FAILURE(openPort(printer));
  // How much of each stream the printer took before the rest was taken back.
  const std::size_t takenFirst[] = {0, 1, kStreamSize * 99 / 100, kStreamSize};
  Bytes expected;
  for (std::size_t round = 0; round < std::size(takenFirst); ++round) {
    SCOPED_TRACE(takenFirst[round]);
    const Bytes stream = writeStream(round);
    expected.insert(expected.end(), stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(takenFirst[round]));
    ASSERT_TRUE(printer.takeUpTo(expected.size()));

    const platform::Result<std::size_t> takenBack = platform::TakeBackFifo(port_);
    ASSERT_TRUE(takenBack) << takenBack.error();
    EXPECT_EQ(*takenBack, kStreamSize - takenFirst[round]);
    EXPECT_FALSE(printer.readOn());
    EXPECT_EQ(printer.taken(), expected);
    FifoPrinter lateReader(fifo_);
    EXPECT_FALSE(lateReader.readOn());
    EXPECT_TRUE(lateReader.taken().empty());
  }
  // Closed, the port shows its end and nothing before it.
  ::close(std::exchange(port_, -1));
  EXPECT_TRUE(printer.readOn());
  EXPECT_EQ(printer.taken(), expected);
}

// The printer reads in small pieces while the bytes are taken back: every byte went either
// to it or back, none to it afterwards, so its stream is cut wherever a byte was taken
// back. (The system may let its reads take part of what remains while the take-back
// reads, so its stream may miss a piece before its end.)
TEST_F(FifoTakeBack, AReaderAtTheSameMomentNeverGetsTheStreamWholeOnceBytesWereTakenBack) {
  for (std::size_t round = 0; round < 50; ++round) {
    SCOPED_TRACE(round);
    FifoPrinter printer(fifo_);
    ASSERT_NO_FATAL_FAILURE(openPort(printer));
    const Bytes stream = writeStream(round);
    std::atomic<bool> underWay{false};
    std::atomic<bool> takenBack{false};
    std::thread reader([&] {
      while (!takenBack) {
        printer.takeUpTo(printer.taken().size() + 64);
        if (!printer.taken().empty()) underWay = true;
      }
    });
    // The printer would read the whole stream within microseconds: this waits for its
    // first piece without pausing.
    const auto deadline = std::chrono::steady_clock::now() + test_support::kGenerousDeadline;
    while (!underWay && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    const platform::Result<std::size_t> taken = platform::TakeBackFifo(port_);
    takenBack = true;
    reader.join();
    ::close(std::exchange(port_, -1));

    ASSERT_TRUE(taken) << taken.error();
    const std::size_t gotFirst = printer.taken().size();
    EXPECT_TRUE(printer.readOn());
    EXPECT_EQ(printer.taken().size(), gotFirst) << "the printer got bytes after they were taken back";
    EXPECT_EQ(printer.taken().size() + *taken, kStreamSize);
    EXPECT_EQ(printer.taken() == stream, *taken == 0);
  }
}

}  // namespace
