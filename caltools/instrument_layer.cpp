// Opening, calibrating and reading: the steps every family shares, and the values of the
// last reading.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "caltools/instrument_calls.h"
#include "caltools/instrument_family.h"
#include "caltools/instrument_models.h"
#include "caltools/instrument_state.h"
#include "caltools/instrument_transport.h"
#include "caltools/library/library_state.h"
#include "foundation/log/debug_log.h"

namespace caltools {
namespace {

// In emission mode a calibration grants this many readings, whatever
// SetSpectroReadingsPerCalibration set.
constexpr int kEmissionReadingsPerCalibration = 1000;
// A white calibration older than this is due again.
constexpr std::int64_t kCalibrationLifetimeSeconds = 1800;
constexpr int kMinoltaKind = 4;
constexpr float kWhiteTarget = 98.0f;

bool IsOpen() { return spectroState().openMarker != 0; }

// Every family hook is reached through this, so no hook runs while the marker is 0.
const SpectroFamily* OpenFamily() { return IsOpen() ? FamilyOfKind(spectroState().kind) : nullptr; }

// Clamped at zero, so readings taken with none left never drive the count negative.
void UseOneReading() {
  int& left = spectroState().readingsLeft;
  left = std::max(0, left - 1);
}

}  // namespace

// Kinds 0, 1, 2 and 7 share the Gretag family; a kind matching no case gives null.
const SpectroFamily* FamilyOfKind(int kind) {
  switch (kind) {
    case 0:
    case 1:
    case 2:
    case 7:
      return &GretagFamily();
    case 3:
      return &XriteFamily();
    case 4:
      return &MinoltaFamily();
    case kEyeOneKind:
      return &EyeOneFamily();
    case kI1Pro3Kind:
      return &I1Pro3Family();
    default:
      return nullptr;
  }
}

// Tracing follows SPM_DEBUG, read on every call. An instrument that is already open returns its
// marker whatever the name and mode. An unknown name leaves kind at -1, and a mode the model lacks
// fails with kind already set. A new mode empties readingsLeft so a calibration is due. The white
// is reset before the family's start sequence decides the result.
int OpenSpectro(const char* name, int port, int mode) {
  SpectroState& state = spectroState();
  state.trace = std::getenv("SPM_DEBUG") != nullptr;
  if (name == nullptr || name[0] == '\0') return 0;
  if (IsOpen()) return state.openMarker;

  state.kind = -1;
  const SpectroModel* model = FindSpectroModel(name);
  if (model == nullptr) return 0;
  state.kind = model->kind;
  if ((mode & model->capabilities) == 0) return 0;

  state.white = SpectroWhite();
  if (mode != state.mode) {
    state.readingsLeft = 0;
    state.mode = mode;
  }
  const SpectroFamily* family = FamilyOfKind(model->kind);
  if (family == nullptr) {
    LogPrintf("the instrument \"%s\" cannot be driven by this build\r\n", name);
    return 0;
  }
  return family->open(port) ? state.openMarker : 0;
}

// The i1 Pro 3 device is released whatever is open; only a positive marker, a serial port, is
// closed and reported as 1.
int CloseSpectro() {
  ReleaseI1Pro3Device();
  SpectroState& state = spectroState();
  if (state.openMarker > 0) {
    CloseSpectroPort();
    return 1;
  }
  state.openMarker = 0;
  return 0;
}

void SetSpectroReadingsPerCalibration(int readings) {
  SpectroState& state = spectroState();
  state.readingsLeft = readings;
  state.readingsPerCalibration = readings;
}

// Only kind 4 asks for one, and only while the instrument is open and zeroCalibrated is still
// false.
int NeedsSpectroZeroCalibration() {
  const SpectroState& state = spectroState();
  return IsOpen() && state.kind == kMinoltaKind && !state.zeroCalibrated ? 1 : 0;
}

// A family without a zero hook has nothing to do, so the step is marked done and succeeds.
int ZeroCalibrateSpectro() {
  const SpectroFamily* family = OpenFamily();
  if (family == nullptr) return 0;
  if (family->zeroCalibrate) return family->zeroCalibrate();
  spectroState().zeroCalibrated = true;
  return 1;
}

// A family answer wins. Without one, a calibration is due when no readings are left or the last
// one is older than 1800 s. For example, calibrated at 1000 s it is due at 2801 s but not at 2800
// s.
int NeedsSpectroCalibration() {
  const SpectroState& state = spectroState();
  const SpectroFamily* family = OpenFamily();
  if (family == nullptr) return 0;
  if (family->needsCalibration)
    if (const std::optional<int> answer = family->needsCalibration()) return *answer;
  if (state.readingsLeft <= 0) return 1;
  return state.clock.nowSeconds() - state.calibrationTime > kCalibrationLifetimeSeconds ? 1 : 0;
}

int CalibrateSpectro() {
  const SpectroFamily* family = OpenFamily();
  if (family == nullptr) return 0;
  SpectroState& state = spectroState();
  SetSpectroTimeouts(state.transport.longTimeoutMs);
  const CalibrationOutcome outcome = family->calibrate();
  // An as-is result returns before the normal time-out is restored, as the outcome's rule asks.
  if (outcome.asIs) return *outcome.asIs;
  SetSpectroTimeouts(state.transport.normalTimeoutMs);
  if (!outcome.done) return 0;
  // Example: emission mode gets 1000 readings; any other mode gets the configured count, 81 by
  // default.
  state.readingsLeft =
      (state.mode & kSpectroEmission) != 0 ? kEmissionReadingsPerCalibration : state.readingsPerCalibration;
  state.calibrationTime = state.clock.nowSeconds();
  return 1;
}

// Only the library instruments read strips; the serial ones stay as they are.
int SetSpectroScanMode(int patchesPerLine) {
  const SpectroFamily* family = OpenFamily();
  // Without a hook the request succeeds with nothing changed.
  return family != nullptr && family->setScanMode ? family->setScanMode(patchesPerLine) : 1;
}

int MeasureSpectro(float* out) {
  const SpectroFamily* family = OpenFamily();
  return family ? family->measure(out) : 0;
}

int TriggerSpectroMeasurement() {
  const SpectroFamily* family = OpenFamily();
  // With no readings left a trigger is refused until a calibration refills them.
  if (family == nullptr || spectroState().readingsLeft <= 0) return 0;
  return family->trigger();
}

// Returns the last error and clears it, so each error is reported once.
int TakeSpectroError() { return std::exchange(spectroState().lastError, 0); }

int KeepSpectrumReading(const Spectrum& spectrum, float* out) {
  // Every sample is checked before anything is copied, so a bad spectrum leaves out and the
  // reading as they were.
  if (!std::all_of(spectrum.begin(), spectrum.end(), [](float v) { return std::isfinite(v); })) return 0;
  if (out != nullptr) std::copy(spectrum.begin(), spectrum.end(), out);
  SpectroReading& reading = spectroState().reading;
  SpectrumToXYZ(spectrum, reading.X, reading.Y, reading.Z);
  XYZToLab(reading.X, reading.Y, reading.Z, reading.L, reading.a, reading.b);
  float Y = 0;
  // The Y from xyY is dropped; reading.Y keeps the value from SpectrumToXYZ.
  XYZToxyY(reading.X, reading.Y, reading.Z, reading.x, reading.y, Y);
  return 1;
}

int FinishReflectanceReading(const Spectrum& spectrum, float* out) {
  if (!KeepSpectrumReading(spectrum, out)) return 0;
  UseOneReading();
  return 1;
}

int FinishEmissionReading() {
  SpectroState& state = spectroState();
  const SpectroWhite& white = state.white;
  SpectroReading& r = state.reading;
  if (white.on) {
    // Chromaticity and Lab move towards the white's in proportion to how bright the
    // reading is against it; Y and L are scaled so that the white reads as 98.
    const float t = 1.0f - (white.Y - r.Y) / white.Y;
    // Here t equals r.Y / white.Y. A reading at Y 45 against a white at 90 gives 0.5, so half the
    // white's x and y are removed.
    r.x -= t * white.x;
    r.y -= t * white.y;
    r.Y *= white.kY;
    const float u = 1.0f - (white.L - r.L) / white.L;
    r.a -= u * white.a;
    r.b -= u * white.b;
    r.L *= white.kL;
  }
  UseOneReading();
  return 1;
}

void GetSpectroLab(float* L, float* a, float* b) {
  const SpectroReading& r = spectroState().reading;
  *L = r.L;
  *a = r.a;
  *b = r.b;
}

void GetSpectroXYZ(float* X, float* Y, float* Z) {
  const SpectroReading& r = spectroState().reading;
  *X = r.X;
  *Y = r.Y;
  *Z = r.Z;
}

void GetSpectroxyY(float* x, float* y, float* Y) {
  const SpectroReading& r = spectroState().reading;
  *x = r.x;
  *y = r.y;
  *Y = r.Y;
}

void GetSpectroRGB(int* R, int* G, int* B) {
  const SpectroReading& r = spectroState().reading;
  XYZToRGB(r.X, r.Y, r.Z, *R, *G, *B);
}

// Only the two library kinds keep a raw spectrum; for any other kind out is left untouched.
int GetSpectroRawSpectrum(float out[36]) {
  const SpectroState& state = spectroState();
  if (state.kind != kEyeOneKind && state.kind != kI1Pro3Kind) return 0;
  std::copy(state.reading.raw.begin(), state.reading.raw.end(), out);
  return 1;
}

int CaptureSpectroWhite() {
  // The white is copied from the reading whatever the measurement returned. kY and kL keep their
  // old values until SetSpectroWhiteCorrection is called again.
  const int result = MeasureSpectro(nullptr);
  SpectroState& state = spectroState();
  const SpectroReading& r = state.reading;
  SpectroWhite& white = state.white;
  white.Y = r.Y;
  white.x = r.x;
  white.y = r.y;
  white.L = r.L;
  white.a = r.a;
  white.b = r.b;
  return result;
}

int SetSpectroWhiteCorrection(int on) {
  SpectroWhite& white = spectroState().white;
  if (!on) {
    white.on = false;
    return 1;
  }
  // The factors divide by the white: a white that is no white leaves correction off.
  if (white.Y <= 0 || white.L <= 0) {
    white.on = false;
    return 0;
  }
  // Factors only scale down: a white at Y 104 gives kY = 98 / 104 ≈ 0.94, while one at 90 gives 1.
  white.kY = std::min(1.0f, kWhiteTarget / white.Y);
  white.kL = std::min(1.0f, kWhiteTarget / white.L);
  white.on = true;
  return 1;
}

}  // namespace caltools
