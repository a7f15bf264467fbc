// The X-Rite SP series: short commands ended by CR, each answered by a line ended by CR. A
// reading arrives unasked when the operator presses the instrument onto a patch: 32 lines
// at least, one value every 22 characters.
#include <algorithm>
#include <optional>

#include "caltools/instrument_family.h"
#include "caltools/instrument_replies.h"
#include "caltools/instrument_state.h"
#include "caltools/instrument_transport.h"

namespace caltools {
namespace {

constexpr char kTerminator = '\r';
constexpr int kFirstTimeoutMs = 500;
constexpr int kTimeoutMs = 3000;
constexpr int kReadingLines = 32;

bool Ask(const char* command) {
  return SendSpectroCommand(command) == 0 && ReadSpectroReply(kTerminator, 0) > 0;
}

// Reads until a reply comes, up to the reply limit.
bool AwaitReply() {
  const ReplyDeadline deadline;
  for (;;) {
    if (ReadSpectroReply(kTerminator, 0) > 0) return true;
    if (deadline.passed()) return false;
  }
}

int Open(int port) {
  SpectroTransport& transport = spectroState().transport;
  transport.normalTimeoutMs = kFirstTimeoutMs;
  transport.longTimeoutMs = kTimeoutMs;
  if (!OpenSpectroPort(port, 0)) return 0;
  bool ready = Ask("p\r");
  if (ready) {
    // Awake, the instrument answers its settings commands more slowly.
    transport.normalTimeoutMs = kTimeoutMs;
    SetSpectroTimeouts(kTimeoutMs);
    ready = Ask("613sc\r") && Ask("10007ss\r") && Ask("04sa\r") && Ask("211sp\r");
  }
  if (!ready) CloseSpectroPort();
  return ready ? 1 : 0;
}

CalibrationOutcome Calibrate() {
  if (!Ask("3ys\r")) return {};
  return {.done = SendSpectroCommand("yw\r") == 0 && AwaitReply()};
}

// Gathers the reading's lines into the reply buffer: its length, 0 when they did not all
// come within the reply limit.
int GatherReading() {
  const ReplyDeadline deadline;
  int length = 0;
  for (;;) {
    const int got = ReadSpectroReply(kTerminator, length);
    // A read that brings nothing starts the reading again: what came is not a whole one.
    length = got > 0 ? got : 0;
    const char* text = SpectroReply();
    if (length > 0 && std::count(text, text + length, kTerminator) >= kReadingLines) return length;
    if (got < 0 || deadline.passed()) return 0;
  }
}

int Measure(float* out) {
  if (!SpectroInputPending()) return 0;
  const int length = GatherReading();
  if (length == 0) return 0;
  const std::optional<Spectrum> spectrum = ReadXriteReading(SpectroReply(), length);
  if (!spectrum) return 0;
  if (SendSpectroCommand("me\r") != 0 || !AwaitReply()) return 0;
  if (XriteErrorNumber(SpectroReply()) != 0) return 0;
  return FinishReflectanceReading(*spectrum, out);
}

// The operator starts every reading on the instrument itself.
int Trigger() { return 1; }

}  // namespace

const SpectroFamily& XriteFamily() {
  static constexpr SpectroFamily family{Open, Calibrate, Measure, Trigger, nullptr};
  return family;
}

}  // namespace caltools
