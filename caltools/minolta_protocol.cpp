// The Minolta CM-2x00d: commands ended by CR (the zero calibration by LF), each answered by
// "OK..." or "ER<nn>". The instrument needs a pause before each command, and sends a reading
// unasked when the operator presses it onto a patch: "OK" and 39 values for 360..740 nm.
#include <cstring>
#include <optional>

#include "caltools/instrument_family.h"
#include "caltools/instrument_replies.h"
#include "caltools/instrument_state.h"
#include "caltools/instrument_transport.h"

namespace caltools {
namespace {

constexpr char kTerminator = '\r';
constexpr char kZeroTerminator = '\n';
constexpr int kNormalTimeoutMs = 500;
constexpr int kLongTimeoutMs = 25000;
constexpr int kCommandDelayMs = 200;

bool Ask(const char* command, char terminator = kTerminator) {
  return SendSpectroCommand(command) == 0 && ReadSpectroReply(terminator, 0) > 0;
}

bool Begins(const char* prefix) { return std::strncmp(SpectroReply(), prefix, std::strlen(prefix)) == 0; }

// Error 07: the instrument wants a new zero calibration, and so a new white one.
bool ZeroCalibrationLost() {
  if (!Begins("ER07")) return false;
  SpectroState& state = spectroState();
  state.zeroCalibrated = false;
  state.readingsLeft = 0;
  return true;
}

int Open(int port) {
  SpectroTransport& transport = spectroState().transport;
  transport.normalTimeoutMs = kNormalTimeoutMs;
  transport.longTimeoutMs = kLongTimeoutMs;
  if (!OpenSpectroPort(port, kCommandDelayMs)) return 0;
  bool ready = Ask("IDR\r") && Ask("SWE\r") && Ask("CPS,1,0\r");
  if (ready && Begins("ER")) {
    // Errors 00 and 25: the instrument does not take the first parameter set; the second
    // one will do.
    const std::optional<int> error = MinoltaErrorNumber(SpectroReply());
    ready = (error == 0 || error == 25) && Ask("CPS,0,0\r") && !Begins("ER");
  }
  if (!ready) CloseSpectroPort();
  return ready ? 1 : 0;
}

int ZeroCalibrate() {
  SpectroState& state = spectroState();
  SetSpectroTimeouts(state.transport.longTimeoutMs);
  const bool done = Ask("UZC\n", kZeroTerminator) && !Begins("ER");
  SetSpectroTimeouts(state.transport.normalTimeoutMs);
  if (!done) return 0;
  state.zeroCalibrated = true;
  return 1;
}

CalibrationOutcome Calibrate() {
  if (!Ask("CAL\r")) return {};
  if (ZeroCalibrationLost() || Begins("ER")) return {};
  return {.done = true};
}

int Measure(float* out) {
  if (!SpectroInputPending()) return 0;
  spectroState().transport.reply.fill('\0');
  const ReplyDeadline deadline;
  while (ReadSpectroReply(kTerminator, 0) <= 0)
    if (deadline.passed()) return 0;
  if (ZeroCalibrationLost()) return 0;
  const std::optional<Spectrum> spectrum = ReadMinoltaReading(SpectroReply());
  if (!spectrum) return 0;
  return FinishReflectanceReading(*spectrum, out);
}

// The operator starts every reading on the instrument itself.
int Trigger() { return 1; }

}  // namespace

const SpectroFamily& MinoltaFamily() {
  static constexpr SpectroFamily family{Open, Calibrate, Measure, Trigger, ZeroCalibrate};
  return family;
}

}  // namespace caltools
