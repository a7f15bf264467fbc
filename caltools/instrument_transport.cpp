/*
 * Carries the layer's serial traffic. It opens the port at 9600 baud and records the port's
 * descriptor as the open marker. It sends commands after an optional pause, with the SPM's
 * lead-in. It collects replies into the state's one reply buffer until a terminator, a silence or
 * a time-out. SetSpectroTimeouts only records the time-out that later reads use. ReplyDeadline
 * takes its limit from the user's settings, or 60000 ms when none is stored.
 */
#include "caltools/instrument_transport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>
#include <vector>

#include "caltools/instrument_state.h"
#include "platform/port_devices.h"
#include "platform/settings_store.h"

namespace caltools {
namespace {

constexpr int kBaud = 9600;
// A reply is over when the instrument has been silent this long after its first byte.
constexpr std::chrono::milliseconds kReplyInterval{100};
constexpr std::chrono::milliseconds kWriteTimeout{5000};
// The Gretag SPM wakes on a run of zero bytes before every command.
constexpr std::size_t kSpmLeadIn = 100;
constexpr int kSpmKind = 0;

constexpr char kVendorKey[] = R"(SOFTWARE\QVR)";
constexpr char kReplyLimitName[] = "SpectroReplyLimitMs";
constexpr std::uint32_t kDefaultReplyLimitMs = 60000;

}  // namespace

int OpenSpectroPort(int port, int delayMs) {
  SpectroState& state = spectroState();
  platform::Result<platform::SerialPort> opened =
      platform::SerialPort::open(platform::SerialDevicePath(port), kBaud);
  if (!opened) {
    if (state.trace) std::printf("OPEN COM%d failed: %s\n\n", port, opened.error().c_str());
    return 0;
  }
  state.transport.port.emplace(std::move(*opened));
  // The descriptor becomes the open marker that the layer's open checks read.
  state.openMarker = state.transport.port->fd();
  state.transport.commandDelayMs = delayMs;
  SetSpectroTimeouts(state.transport.normalTimeoutMs);
  return 1;
}

void CloseSpectroPort() {
  SpectroState& state = spectroState();
  state.transport.port.reset();
  state.openMarker = 0;
}

int SetSpectroTimeouts(int ms) {
  // Nothing is sent to the port; the value is used by each later ReadSpectroReply.
  spectroState().transport.appliedTimeoutMs = ms;
  return 1;
}

int SendSpectroCommand(const char* text) {
  SpectroState& state = spectroState();
  if (!state.transport.port) return -1;
  const std::size_t length = std::strlen(text);
  if (state.trace) std::printf("SEND (%2d) - %s", static_cast<int>(length), text);
  // For the SPM, 100 zero bytes go before the text; for other kinds the vector starts empty.
  std::vector<std::uint8_t> bytes(state.kind == kSpmKind ? kSpmLeadIn : 0, 0);
  bytes.insert(bytes.end(), text, text + length);
  if (state.transport.commandDelayMs > 0) state.clock.sleep(std::chrono::milliseconds(state.transport.commandDelayMs));
  // 0 on success, -1 when no port is open or the write fails.
  return state.transport.port->write(bytes, kWriteTimeout) ? 0 : -1;
}

int ReadSpectroReply(char terminator, int start) {
  SpectroState& state = spectroState();
  SpectroTransport& transport = state.transport;
  if (!transport.port) return -1;
  // start lets a caller append to what the buffer already holds. It is clamped to 0..399, and the
  // returned length counts those bytes too.
  std::size_t length = static_cast<std::size_t>(std::clamp(start, 0, kSpectroReplySize - 1));
  auto* buffer = reinterpret_cast<std::uint8_t*>(transport.reply.data());
  for (;;) {
    // One byte always stays for the terminating zero; a full buffer without the terminator
    // is a reply that cannot be understood.
    const std::size_t room = kSpectroReplySize - 1 - length;
    std::size_t got = 0;
    if (room > 0) {
      platform::Result<std::size_t> read = transport.port->read(
          std::span(buffer + length, room), std::chrono::milliseconds(transport.appliedTimeoutMs), kReplyInterval,
          static_cast<std::uint8_t>(terminator));
      if (!read) {
        transport.reply[length] = '\0';
        return -1;
      }
      got = *read;
    }
    // Receiving no bytes, from silence or from a full buffer with no room left, ends with 0 and
    // keeps what has arrived, terminated.
    if (got == 0) {
      transport.reply[length] = '\0';
      if (state.trace) std::printf("RECV TIMEOUT\n\n");
      return 0;
    }
    length += got;
    // Only a chunk ending in the terminator ends the reply; otherwise reading continues after it.
    if (transport.reply[length - 1] == terminator) break;
  }
  transport.reply[length] = '\0';
  if (state.trace) std::printf("RECV (%2d) - %s\n\n", static_cast<int>(length), transport.reply.data());
  return static_cast<int>(length);
}

int SpectroInputPending() {
  const SpectroTransport& transport = spectroState().transport;
  return transport.port && transport.port->inputPending() ? 1 : 0;
}

const char* SpectroReply() { return spectroState().transport.reply.data(); }

ReplyDeadline::ReplyDeadline() {
  const std::uint32_t limit =
      platform::SettingsStore::fromEnvironment().readDword(kVendorKey, kReplyLimitName).value_or(kDefaultReplyLimitMs);
  end_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit);
}

}  // namespace caltools
