// The Gretag instruments (SPM, Spectrolino, SpectroScan, SpectroEye): lines "; <numbers>"
// ended by CR LF, each answered by one line of numbers ended by LF. The first number of a
// reply is its code; replies are scanned from their second character.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <optional>
#include <utility>

#include "caltools/c_locale_scan.h"
#include "caltools/instrument_calls.h"
#include "caltools/instrument_family.h"
#include "caltools/instrument_replies.h"
#include "caltools/instrument_state.h"
#include "caltools/instrument_transport.h"

namespace caltools {
namespace {

using std::chrono::milliseconds;

constexpr int kSpm = 0;
constexpr int kSpectroScan = 2;
constexpr int kSpectroEye = 7;
constexpr char kTerminator = '\n';

constexpr int kNormalTimeoutMs = 500;
constexpr int kScanTableNormalTimeoutMs = 5000;
constexpr int kLongTimeoutMs = 3000;
constexpr int kTableMoveTimeoutMs = 10000;
constexpr milliseconds kSpectroEyeWakeUp{5500};
constexpr milliseconds kCalibrationSettle{2000};

// Reply codes.
constexpr int kReadyCode = 11;
constexpr int kParameterCode = 31;
constexpr int kMeasuredCode = 37;
constexpr int kStatusCode = 18;

const char* Numbers() { return SpectroReply() + 1; }

// Sends a command and reads its one reply: true when a reply came.
bool Ask(const char* command) {
  return SendSpectroCommand(command) == 0 && ReadSpectroReply(kTerminator, 0) > 0;
}

int ReplyCode() { return GretagReplyCode(SpectroReply()); }

bool AskFor(const char* command, int code) { return Ask(command) && ReplyCode() == code; }

// Repeats a command (with a pause before each read) until a reply comes, up to the reply
// limit: true when one came.
bool AskUntilAnswered(const char* command, milliseconds pause = milliseconds(0)) {
  const ReplyDeadline deadline;
  for (;;) {
    if (SendSpectroCommand(command) == 0) {
      if (pause.count() > 0) spectroState().clock.sleep(pause);
      if (ReadSpectroReply(kTerminator, 0) > 0) return true;
    }
    if (deadline.passed()) return false;
  }
}

bool MeasuredWhite() {
  const std::optional<std::pair<int, int>> reply = GretagCodeAndStatus(SpectroReply());
  return reply && reply->first == kMeasuredCode && (reply->second == 0 || reply->second == 19);
}

// The white tile reading and the status read after it; true when the white was taken.
bool MeasureWhiteTile(const char* command) {
  if (!AskUntilAnswered(command, kCalibrationSettle)) return false;
  const bool measured = MeasuredWhite();
  (void)Ask("; 7\r\n");
  return measured;
}

bool Emission() { return (spectroState().mode & kSpectroEmission) != 0; }

int Open(int port) {
  SpectroState& state = spectroState();
  state.transport.normalTimeoutMs = state.kind == kSpectroScan ? kScanTableNormalTimeoutMs : kNormalTimeoutMs;
  state.transport.longTimeoutMs = kLongTimeoutMs;
  if (!OpenSpectroPort(port, 0)) return 0;

  bool ready = AskFor("; 0\r\n", kReadyCode) && Ask("; 90 1 4 5\r\n");
  if (ready && state.kind == kSpectroEye) state.clock.sleep(kSpectroEyeWakeUp);
  ready = ready && Ask(state.kind == kSpm || state.kind == kSpectroEye ? "; 77 31\r\n" : "; 77 30\r\n") &&
          Ask("; 22 1 1 2 1\r\n");
  ready = ready && (Emission() ? Ask("; 77 157\r\n") && Ask("; 77 158\r\n") : Ask("; 77 155\r\n"));
  if (!ready) CloseSpectroPort();
  return ready ? 1 : 0;
}

bool CalibrateEmission() {
  int code = -1, status = -1;
  if (!AskFor("; 77 155\r\n", kParameterCode)) return false;
  if (!Ask("; 34 9 1\r\n") || !MeasuredWhite()) return false;
  if (!Ask("; 0\r\n") || ScanCLocale(Numbers(), "%d %*d %*d %*d %*d %d", &code, &status) != 2 ||
      code != kReadyCode || status != 1)
    return false;
  if (!AskFor("; 77 157\r\n", kParameterCode)) return false;
  if (!Ask("; 34 9 8\r\n") || GretagCodeAndStatus(SpectroReply()) != std::pair{kMeasuredCode, 52}) return false;
  return Ask("; 77 158\r\n");
}

CalibrationOutcome CalibrateReflectance() {
  SpectroState& state = spectroState();
  const bool table = (state.mode & kSpectroTable) != 0;
  if (table) {
    // The table moves the head to its white tile: that takes longer than any reply.
    state.transport.normalTimeoutMs = state.transport.longTimeoutMs = kTableMoveTimeoutMs;
    SetSpectroTimeouts(kTableMoveTimeoutMs);
    if (!Ask("; 208 6 0 \r\n")) return {.asIs = 1};
    int code = -1, error = -1;
    if (ScanCLocale(Numbers(), "%d %*d %d", &code, &error) != 2 || error != 0) return {.asIs = error};
    SetSpectroTableMode(1);
  }
  const bool measured = MeasureWhiteTile("; 34 9 7\r\n");
  if (table) SetSpectroTableMode(0);
  return {.done = measured};
}

CalibrationOutcome Calibrate() {
  const int kind = spectroState().kind;
  if (kind == kSpm || kind == kSpectroEye) return {.done = MeasureWhiteTile("; 34 9 1\r\n")};
  if (Emission()) return {.done = CalibrateEmission()};
  return CalibrateReflectance();
}

// The spectrum of the reading just taken, in percent; false when the instrument reported
// an error or its reply could not be read.
bool FetchSpectrum(Spectrum& spectrum) {
  if (!AskUntilAnswered("; 5 9 0\r\n")) return false;
  for (;;) {
    switch (ReadGretagSpectrum(SpectroReply(), spectrum)) {
      case GretagSpectrumReply::kSpectrum:
        return true;
      case GretagSpectrumReply::kRefused:
        return false;
      case GretagSpectrumReply::kOtherLine:
        if (ReadSpectroReply(kTerminator, 0) <= 0) return false;
        break;
    }
  }
}

// One of the three colour replies of an emission reading.
bool FetchColour(const char* command, int space, float& first, float& second, float& third) {
  if (!Ask(command)) return false;
  const std::optional<std::array<float, 3>> values = ReadGretagColour(SpectroReply(), space);
  if (!values) return false;
  first = (*values)[0];
  second = (*values)[1];
  third = (*values)[2];
  return true;
}

int MeasureEmission(float* out) {
  SpectroState& state = spectroState();
  SetSpectroTimeouts(state.transport.longTimeoutMs);
  const bool measured = AskFor("; 32\r\n", kMeasuredCode);
  SetSpectroTimeouts(state.transport.normalTimeoutMs);
  Spectrum spectrum{};
  if (!measured || !FetchSpectrum(spectrum)) return 0;
  if (out != nullptr) std::copy(spectrum.begin(), spectrum.end(), out);
  SpectroReading& r = state.reading;
  if (!FetchColour("; 6 9 4\r\n", 4, r.X, r.Y, r.Z) || !FetchColour("; 6 9 0\r\n", 0, r.x, r.y, r.Y) ||
      !FetchColour("; 6 9 1\r\n", 1, r.L, r.a, r.b))
    return 0;
  return FinishEmissionReading();
}

int Measure(float* out) {
  if (Emission()) return MeasureEmission(out);
  // The instrument holds a reading once the operator has pressed it onto a patch.
  if (!AskUntilAnswered("; 7\r\n")) return 0;
  if (GretagCodeAndStatus(SpectroReply()) != std::pair{kStatusCode, 1}) return 0;
  Spectrum spectrum{};
  if (!FetchSpectrum(spectrum)) return 0;
  return FinishReflectanceReading(spectrum, out);
}

int Trigger() {
  SpectroState& state = spectroState();
  SetSpectroTimeouts(state.transport.longTimeoutMs);
  const bool answered = AskUntilAnswered("; 32\r\n");
  SetSpectroTimeouts(state.transport.normalTimeoutMs);
  return answered && ReplyCode() == kMeasuredCode ? 1 : 0;
}

// One command of the scanning table, answered like every other line.
bool AskTable(const char* command) {
  const SpectroState& state = spectroState();
  return state.openMarker != 0 && state.kind == kSpectroScan && Ask(command);
}

int TableCommand(int argument) {
  char command[32];
  std::snprintf(command, sizeof command, "; 208 %d\r\n", argument);
  if (!AskTable(command)) return 0;
  int code = 0, third = 0;
  ScanCLocale(Numbers(), "%d %*d %d", &code, &third);
  return third;
}

}  // namespace

const SpectroFamily& GretagFamily() {
  static constexpr SpectroFamily family{Open, Calibrate, Measure, Trigger, nullptr};
  return family;
}

int SetSpectroTableMode(int on) { return TableCommand(on ? 4 : 3); }

int SetSpectroTableOption(int flag) { return TableCommand(flag ? 16 : 17); }

int SpectroTableCommand0(int a, int b, int c) {
  char command[64];
  std::snprintf(command, sizeof command, "; 208 0 %d %d %d\r\n", a, b, c);
  if (!AskTable(command)) return 0;
  int code = 0, third = 0;
  ScanCLocale(Numbers(), "%d %*d %d", &code, &third);
  return third;
}

int SpectroTableCommand5(int n, int* first, int* second) {
  char command[32];
  std::snprintf(command, sizeof command, "; 208 5 %d\r\n", n);
  if (!AskTable(command)) return 0;
  int code = 0;
  ScanCLocale(Numbers(), "%d %*d %*d %*d %d %d", &code, first, second);
  return code != 209 ? 1 : 0;
}

int SpectroTableCommand20() { return AskTable("; 208 20\r\n") ? 1 : 0; }

int SpectroTableCommand21(int* first, int* second) {
  if (!AskTable("; 208 21 1\r\n")) return 0;
  int fourth = 0;
  ScanCLocale(Numbers(), "%*d %*d %*d %d %d %d", &fourth, first, second);
  return fourth;
}

int SpectroTableCommand34() {
  if (!AskTable("; 208 34\r\n")) return 0;
  int third = 0;
  ScanCLocale(Numbers(), "%*d %*d %d", &third);
  return third;
}

int SpectroTableCommand35() { return TableCommand(35); }

}  // namespace caltools
