/*
 * Tests SerialPort against a pseudo-terminal: the fixture opens a terminal and then a port on its
 * device path, and the test plays the device by writing and reading the controller side. A read
 * takes a buffer, a total time, a time between bytes, and an optional end byte. NUL bytes are
 * dropped, and what does not fit the buffer or follows the end byte stays for the next read. The
 * file also checks how COM and LPT numbers map to device paths through settings and defaults, and
 * how out-of-range numbers are refused.
 */
#include "platform/serial_port.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/port_devices.h"
#include "platform/pseudo_terminal.h"
#include "platform/settings_store.h"
#include "tests/support/wait_for.h"

namespace platform {
namespace {

using std::chrono::milliseconds;

// The terminal opens first because the port opens its device path. port_ is declared after line_,
// so the port is destroyed before the terminal.
class SerialPortTest : public testing::Test {
 protected:
  void SetUp() override {
    Result<PseudoTerminal> opened = PseudoTerminal::open();
    ASSERT_TRUE(opened) << opened.error();
    line_.emplace(std::move(*opened));
    Result<SerialPort> port = SerialPort::open(line_->devicePath(), 9600);
    ASSERT_TRUE(port) << port.error();
    port_.emplace(std::move(*port));
  }

  // Bytes written to the controller reach the port as input, as if a device had sent them.
  void deviceSends(std::string_view bytes) {
    ASSERT_EQ(::write(line_->controller(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Only the bytes the port reports are returned. A failed read records a test failure and yields
  // an empty string.
  std::string read(std::size_t room, milliseconds total, milliseconds interval,
                   std::optional<std::uint8_t> endByte = std::nullopt) {
    std::vector<std::uint8_t> buffer(room);
    Result<std::size_t> got = port_->read(buffer, total, interval, endByte);
    EXPECT_TRUE(got) << got.error();
    return got ? std::string(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(*got)) : std::string();
  }

  std::optional<PseudoTerminal> line_;
  std::optional<SerialPort> port_;
};

TEST_F(SerialPortTest, AReplyEndsWhenTheDeviceFallsSilentAndNulBytesAreDropped) {
  // The explicit length of 11 keeps the NULs. Dropping three of them leaves the 8 bytes "OK
  // 12,3\r". Waiting for pending input first means the 100 ms silence is measured after the data
  // arrived.
  deviceSends(std::string_view("\0\0OK 12\0,3\r", 11));
  ASSERT_TRUE(test_support::WaitFor([&] { return port_->inputPending(); }));
  EXPECT_EQ(read(100, milliseconds(30000), milliseconds(100)), "OK 12,3\r");
  EXPECT_FALSE(port_->inputPending());
}

TEST_F(SerialPortTest, AReadStopsWhenTheBufferIsFullAndLeavesTheRest) {
  deviceSends("abcdef");
  // A 4-byte buffer takes "abcd" and leaves "ef" queued for the next read.
  EXPECT_EQ(read(4, milliseconds(30000), milliseconds(100)), "abcd");
  EXPECT_EQ(read(4, milliseconds(30000), milliseconds(100)), "ef");
}

TEST_F(SerialPortTest, AReadWithAnEndByteStopsRightAfterItAndLeavesTheNextReply) {
  deviceSends(std::string_view(": 11\n\0: 31 0\n", 14));
  // With the silence time as long as the total time, only the end byte can end these reads early.
  // The NUL between the two replies is dropped.
  EXPECT_EQ(read(100, milliseconds(30000), milliseconds(30000), '\n'), ": 11\n");
  EXPECT_EQ(read(100, milliseconds(30000), milliseconds(30000), '\n'), ": 31 0\n");
}

TEST_F(SerialPortTest, DiscardedInputIsGoneAndWhatComesAfterIsRead) {
  deviceSends("stale");
  const Status discarded = port_->discardInput();
  ASSERT_TRUE(discarded) << discarded.error();
  EXPECT_FALSE(port_->inputPending());
  deviceSends("new");
  EXPECT_EQ(read(10, milliseconds(30000), milliseconds(100)), "new");
}

TEST_F(SerialPortTest, NothingWithinTheTotalTimeReadsAsNoBytes) {
  deviceSends(std::string_view("\0\0", 2));
  // Only NULs arrive, and they are dropped, so the read ends after its 50 ms total with no bytes
  // but no error.
  EXPECT_EQ(read(10, milliseconds(50), milliseconds(10)), "");
}

TEST_F(SerialPortTest, WhatTheProgramWritesReachesTheDevice) {
  const std::string_view command = "; 0\r\n";
  ASSERT_TRUE(port_->write(std::span(reinterpret_cast<const std::uint8_t*>(command.data()), command.size()),
                           milliseconds(5000)));
  std::string received;
  // The controller may return the command in pieces, so chunks are collected until all of it has
  // arrived.
  ASSERT_TRUE(test_support::WaitFor([&] {
    char chunk[16];
    const ssize_t got = ::read(line_->controller(), chunk, sizeof chunk);
    if (got > 0) received.append(chunk, static_cast<std::size_t>(got));
    return received.size() >= command.size();
  }));
  EXPECT_EQ(received, command);
}

TEST_F(SerialPortTest, ThePortOpensAgainAfterItWasClosed) {
  // Resetting the optional closes the port, and the same device must open again afterwards.
  port_.reset();
  Result<SerialPort> again = SerialPort::open(line_->devicePath(), 9600);
  EXPECT_TRUE(again) << again.error();
}

TEST(PortDevices, PortsMapThroughTheSettingsElseToTheirStandardDevices) {
  SettingsStore store = SettingsStore::fromEnvironment();
  // The store comes from the environment, and both entries are deleted at the end of the test.
  // COM1 with no mapping gets /dev/ttyS0, one below its number, and the empty LPT2 mapping falls
  // back to /dev/lp1.
  ASSERT_TRUE(store.setString(kPortsSettingsKey, "COM3", "/dev/pts/77").ok());
  ASSERT_TRUE(store.setString(kPortsSettingsKey, "LPT2", "").ok());
  EXPECT_EQ(SerialDevicePath(3), "/dev/pts/77");
  EXPECT_EQ(SerialDevicePath(1), "/dev/ttyS0");
  EXPECT_EQ(ParallelDevicePath(2).value(), "/dev/lp1");  // an empty mapping counts as none
  (void)store.deleteValue(kPortsSettingsKey, "COM3");
  (void)store.deleteValue(kPortsSettingsKey, "LPT2");
}

// Numbers come from settings files that anyone may edit: one that names no port is
// refused with the range, never turned into a device by arithmetic that overflows.
TEST(PortDevices, ANumberThatNamesNoPortIsRefused) {
  // Both ends of the range are accepted. Zero, one past the maximum, and both int limits are
  // refused with a message naming the range from COM1 to COM256.
  const struct {
    int number;
    const char* reason;  // empty: a port
  } cases[] = {
      {1, ""},
      {kMaxPortNumber, ""},
      {0, "COM0 names no port: they go from COM1 to COM256"},
      {kMaxPortNumber + 1, "COM257 names no port: they go from COM1 to COM256"},
      {std::numeric_limits<int>::min(), "COM-2147483648 names no port: they go from COM1 to COM256"},
      {std::numeric_limits<int>::max(), "COM2147483647 names no port: they go from COM1 to COM256"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    const Status checked = CheckPortNumber("COM", c.number);
    EXPECT_EQ(checked.error(), c.reason);
    // An empty reason marks a valid port. Every refused number also gives empty device paths.
    const bool port = *c.reason == '\0';
    EXPECT_EQ(SerialDevicePath(c.number).empty(), !port);
    EXPECT_EQ(ParallelDevicePath(c.number).value().empty(), !port);
  }
  // The highest port maps one below its number, to ttyS255.
  EXPECT_EQ(SerialDevicePath(kMaxPortNumber), "/dev/ttyS255");
}

}  // namespace
}  // namespace platform
