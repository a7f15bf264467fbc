#include "drivers/shared/belt_homing.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <thread>

#include "foundation/log/debug_log.h"
#include "foundation/spooler/port_settings.h"
#include "platform/byte_order.h"
#include "platform/port_devices.h"
#include "platform/serial_port.h"

namespace driver_shared {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint8_t kReady = '1';
constexpr std::uint8_t kAtHome = '2';
constexpr std::uint8_t kNotAtHome = '3';
constexpr std::uint8_t kGoHome[] = {'A', 'A', 'A', 'A', 'A'};
constexpr std::size_t kPortNumberSize = 4;
constexpr int kBeltBaud = 9600;

std::chrono::milliseconds LeftUntil(Clock::time_point deadline) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
}

// The next byte within both the read time-out and the deadline; nothing when none came.
std::optional<std::uint8_t> ReadByte(platform::SerialPort& port, const BeltTimings& timings,
                                     Clock::time_point deadline) {
  const std::chrono::milliseconds left = LeftUntil(deadline);
  if (left.count() <= 0) return std::nullopt;
  platform::Result<std::optional<std::uint8_t>> read = port.readByte(std::min(timings.readTimeout, left));
  if (!read) return std::nullopt;
  return *read;
}

// Reads until the controller reports the home position, within the time-out.
bool WaitForHome(platform::SerialPort& port, const BeltTimings& timings) {
  const Clock::time_point deadline = Clock::now() + timings.homeTimeout;
  while (LeftUntil(deadline).count() > 0) {
    const std::optional<std::uint8_t> read = ReadByte(port, timings, deadline);
    if (read == kAtHome) return true;
  }
  LogPrintf("MoveBeltToHomePosition: the belt did not report its home position\r\n");
  return false;
}

}  // namespace

int BeltPortNumber(std::string_view model) {
  // A missing value or one of another size leaves the record cleared: no belt port.
  std::array<std::uint8_t, kPortNumberSize> data{};
  (void)ReadIOSetup(model, data);
  return platform::loadLE<std::int32_t>(data, 0);
}

platform::Status StoreBeltPortNumber(std::string_view model, int port) {
  std::array<std::uint8_t, kPortNumberSize> data{};
  platform::storeLE<std::int32_t>(data, 0, port);
  if (WriteIOSetup(model, data) != 1)
    return platform::Error{"the port settings of " + std::string(model) + " could not be stored"};
  return platform::Status::success();
}

BeltOutcome MoveBeltToHomePosition(std::string_view model, int copies, int copyIndex, BeltController controller,
                                   const BeltTimings& timings) {
  // Each plug-in's debug log has always told the routine in its own words.
  const bool readyFirst = controller == BeltController::kReadyFirst;
  if (readyFirst) LogPrintf("MoveBeltToHomePosition: tot=%d, cnt=%d\r\n", copies, copyIndex);
  else LogPrintf("Entering ... MoveBeltToHomePosition\r\n");
  if (copies <= 0 || copyIndex >= copies - 1) return BeltOutcome::NotNeeded;

  const std::string modelName(model);
  if (readyFirst) LogPrintf("MoveBeltToHomePosition\r\n");
  else LogPrintf("Reading port number (%s)\r\n", modelName.c_str());
  const int number = BeltPortNumber(model);
  if (number <= 0) return BeltOutcome::NoPort;
  LogPrintf("hCom: COM number %d\r\n", number);
  platform::Result<platform::SerialPort> opened =
      platform::SerialPort::open(platform::SerialDevicePath(number), kBeltBaud);
  if (!opened) {
    LogPrintf("hCom: %s\r\n", opened.error().c_str());
    return BeltOutcome::NoPort;
  }
  platform::SerialPort& port = *opened;
  LogPrintf("hCom: 0x%X\r\n", static_cast<unsigned>(port.fd()));

  if (readyFirst) {
    const std::optional<std::uint8_t> first = ReadByte(port, timings, Clock::now() + timings.readTimeout);
    if (!first) return BeltOutcome::NoAnswer;
    if (*first != kReady) std::this_thread::sleep_for(timings.notReadyPause);
  }

  // The controller answers with its state; other bytes before it are passed over, but
  // only for a while: a device that talks without ever giving a state is no controller.
  const Clock::time_point answerDeadline = Clock::now() + timings.homeTimeout;
  std::uint8_t state = 0;
  do {
    const std::optional<std::uint8_t> read = ReadByte(port, timings, answerDeadline);
    if (!read) return BeltOutcome::NoAnswer;
    state = *read;
  } while (state != kAtHome && state != kNotAtHome);

  if (state == kAtHome) {
    if (!readyFirst) return BeltOutcome::AtHome;
    return WaitForHome(port, timings) ? BeltOutcome::AtHome : BeltOutcome::HomeTimeout;
  }
  port.write(kGoHome, timings.writeTimeout);
  return WaitForHome(port, timings) ? BeltOutcome::SentHome : BeltOutcome::HomeTimeout;
}

}  // namespace driver_shared
