/*
 * Between copies of a job, checks the belt controller on the model's stored COM port and sends the
 * belt home when it is not there. The port is opened for this call only, and bytes are read until
 * a state byte ('2' or '3') arrives. A '2' ends the call, while a '3' is answered with "AAAAA" and
 * a second wait for '2'.
 */
#include "drivers/tundra_driver/belt_port.h"

#include <algorithm>

#include "drivers/shared/port_names.h"
#include "drivers/shared/serial_port.h"
#include "drivers/tundra_driver/port_settings.h"
#include "foundation/log/debug_log.h"

namespace tundra {
namespace {

using driver_shared::SerialPort;

using Clock = std::chrono::steady_clock;

constexpr std::uint8_t kAtHome = '2';
constexpr std::uint8_t kNotAtHome = '3';
constexpr std::uint8_t kGoHome[] = {'A', 'A', 'A', 'A', 'A'};

}  // namespace

BeltOutcome MoveBeltToHomePosition(std::string_view model, int copies, int copyIndex, const BeltTimings& timings) {
  LogPrintf("Entering ... MoveBeltToHomePosition\r\n");
  // With 3 copies, indexes 0 and 1 go on, and index 2, the last copy, returns NotNeeded.
  if (copies <= 0 || copyIndex >= copies - 1) return BeltOutcome::NotNeeded;

  const std::string modelName(model);
  LogPrintf("Reading port number (%s)\r\n", modelName.c_str());
  const int number = BeltPortNumber(model);
  if (number <= 0) return BeltOutcome::NoPort;
  LogPrintf("hCom: COM number %d\r\n", number);
  constexpr int kBeltBaud = 9600;
  platform::Result<SerialPort> opened = SerialPort::open(driver_shared::SerialDevicePath(number), kBeltBaud);
  if (!opened) {
    LogPrintf("hCom: %s\r\n", opened.error().c_str());
    return BeltOutcome::NoPort;
  }
  SerialPort& port = *opened;
  LogPrintf("hCom: 0x%X\r\n", static_cast<unsigned>(port.fd()));

  // The controller answers with its state; other bytes before it are passed over, but
  // only for a while: a device that talks without ever giving a state is no controller.
  const Clock::time_point answerDeadline = Clock::now() + timings.homeTimeout;
  std::uint8_t state = 0;
  do {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(answerDeadline - Clock::now());
    if (left.count() <= 0) return BeltOutcome::NoAnswer;
    platform::Result<std::optional<std::uint8_t>> read = port.readByte(std::min(timings.readTimeout, left));
    // One read that stays silent for readTimeout ends the wait, while other bytes keep it going
    // until homeTimeout runs out.
    if (!read || !*read) return BeltOutcome::NoAnswer;
    state = **read;
  } while (state != kAtHome && state != kNotAtHome);
  if (state == kAtHome) return BeltOutcome::AtHome;

  // The write's result is not checked; only a later '2' shows that the belt went home.
  port.write(kGoHome, timings.writeTimeout);
  // This sets a fresh deadline, so one call can spend two full homeTimeout waits.
  const Clock::time_point deadline = Clock::now() + timings.homeTimeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    platform::Result<std::optional<std::uint8_t>> read = port.readByte(std::min(timings.readTimeout, left));
    // A read error ends the wait, but a read that times out with nothing loops again until the
    // deadline.
    if (!read) break;
    if (*read == kAtHome) return BeltOutcome::SentHome;
  }
  LogPrintf("MoveBeltToHomePosition: the belt did not report its home position\r\n");
  return BeltOutcome::HomeTimeout;
}

}  // namespace tundra
