// The i1Pro 3 (kind 8) through its maker library: one device held from the open to
// CloseSpectro, the library's own calibration expiry, and spot and strip readings (it has
// no emission reading).
#include <cstdlib>
#include <string>

#include "caltools/instrument_calls.h"
#include "caltools/instrument_family.h"
#include "caltools/instrument_state.h"
#include "caltools/library/library_instrument_calls.h"
#include "caltools/library/library_state.h"
#include "foundation/log/debug_log.h"

namespace caltools {
namespace {

constexpr char kMode[] = "MeasurementMode";
constexpr char kRecognition[] = "RecognitionKey";
// Open tells the library its text buffer holds this many bytes; NeedsCalibration narrows it to
// kExpiryTextSize.
constexpr int kDeviceListTextSize = 65000;
constexpr int kExpiryTextSize = 1024;
// The library is not asked again within this many seconds of a calibration.
constexpr std::int64_t kQuietAfterCalibrationSeconds = 600;
// A calibration that expires within this many seconds is due now.
constexpr int kDueWithinSeconds = 900;

SpectroLibraryState& Library() { return spectroLibraryState(); }

// Options are set on the held device; the library's result, 0 for success.
int Set(const char* key, const char* value) { return I1Pro3().SetOption(Library().device, key, value); }

// Reads an option into the layer's text buffer: the library's result.
int Read(const char* key) {
  // The buffer is emptied first, so a read that writes nothing leaves an empty text, and its last
  // byte is forced to zero so the text ends even when the library fills the buffer.
  SpectroLibraryState& state = Library();
  state.optionText[0] = '\0';
  state.lastResult = I1Pro3().GetOption(state.device, key, state.optionText.data(), &state.optionSize);
  state.optionText.back() = '\0';
  return state.lastResult;
}

bool Has(int bit) { return (spectroState().mode & bit) != 0; }

// Takes the first listed device, and fails with 0 when no device is listed or one is still held.
int Open(int) {
  I1Pro3Library& library = I1Pro3();
  SpectroLibraryState& state = Library();
  state.optionSize = kDeviceListTextSize;
  const std::vector<I1Pro3Device> devices = library.GetDevices();
  // A device still held from a failed open stays until CloseSpectro releases it.
  if (devices.empty() || state.device != 0) return 0;
  state.device = devices.front();
  // The open's result is only logged; if the device did not open, the option sets that follow fail
  // and so fail the open.
  LogPrintf("Open result: %d (0 = OK)\r\n", library.OpenDevice(state.device));
  Read("SerialNumber");
  LogPrintf("i1Pro3 Serial: %s\r\n", state.optionText.data());

  // One of three modes is chosen from the mode bits, emission before strip; strip mode also sets
  // dark position recognition.
  bool moded = false;
  if (Has(kSpectroEmission)) {
    moded = Set(kMode, "EmissionSpot") == 0;
  } else if (Has(kSpectroStrip)) {
    moded = Set(kMode, "ReflectanceScan") == 0 && Set(kRecognition, "RecognitionPositionDark") == 0;
  } else {
    moded = Set(kMode, "ReflectanceSpot") == 0;
  }
  if (!moded) return 0;
  // The illuminants the instrument offers are logged before D65 is set.
  Read("AvailableIlluminationsKey");
  LogPrintf("i1Pro3 available illuminants: %s\r\n", state.optionText.data());
  if (Set("Colorimetric.Illumination", "D65") != 0 || Set("Colorimetric.Observer", "TenDegree") != 0 ||
      Set("ColorSpaceDescription.Type", "CIELab") != 0)
    return 0;
  // From here the library's device events reach OnSpectroDeviceEvent, which beeps on the button
  // event.
  library.RegisterDeviceEventHandler(&OnSpectroDeviceEvent);
  spectroState().openMarker = -1;
  return 1;
}

// A calibration that passes stores the layer clock's seconds, which NeedsCalibration uses to stay
// quiet for the next 600 seconds.
CalibrationOutcome Calibrate() {
  I1Pro3Library& library = I1Pro3();
  SpectroLibraryState& state = Library();
  if (Has(kSpectroEmission)) {
    if (library.Calibrate(state.device) != 0) return {false};
  } else {
    // Both reflectance modes are calibrated; their results are kept but do not fail it.
    if (Set(kMode, "ReflectanceSpot") != 0) return {false};
    // lastResult keeps the spot calibration's result until the scan calibration overwrites it; the
    // device is left in scan mode.
    state.lastResult = library.Calibrate(state.device);
    if (Set(kMode, "ReflectanceScan") != 0) return {false};
    state.lastResult = library.Calibrate(state.device);
  }
  state.i1Pro3CalibrationTime = spectroState().clock.nowSeconds();
  return {true};
}

int ReadSample(int index, float* out) {
  std::array<float, 36> raw{};
  SpectroLibraryState& state = Library();
  state.lastResult = I1Pro3().GetSpectrum(state.device, raw.data(), index);
  if (state.lastResult != 0) return 0;
  return FinishReflectanceReading(LibrarySpectrumToRecord(raw), out);
}

// Like the Eye-One strip: one button press and one trigger read a strip, and each call hands out
// one sample. Scan mode is set again for each strip, since a spot reading or the expiry check may
// have changed it.
int MeasureStrip(float* out) {
  I1Pro3Library& library = I1Pro3();
  SpectroLibraryState& state = Library();
  if (state.pendingSamples <= 0) {
    if (library.GetButtonStatusD(state.device) != kI1Pro3ButtonPressed) return 0;
    if (Set(kMode, "ReflectanceScan") != 0) return 0;
    if (const int code = library.TriggerMeasurement(state.device); code != 0) {
      // The strip is lost: the operator hears of it once, and calibrates again.
      LogPrintf("Reading error code: %d\r\n", code);
      // The library's code is stored negated, e.g. code 5 becomes lastError -5.
      spectroState().lastError = -code;
      spectroState().readingsLeft = 0;
      return 0;
    }
    state.pendingSamples = library.GetNumberOfAvailableSamples(state.device);
    state.nextSample = 0;
    if (state.pendingSamples <= 0) return 0;
  }
  std::array<float, 36> raw{};
  if (library.GetSpectrum(state.device, raw.data(), state.nextSample) != 0) return 0;
  ++state.nextSample;
  // The count before the decrement is returned: a strip of 3 gives 3, 2, 1, and the next call
  // waits for a new button press.
  const int pending = state.pendingSamples--;
  return FinishReflectanceReading(LibrarySpectrumToRecord(raw), out) ? pending : 0;
}

// Spot mode is set for each reading because Calibrate and strip reads leave scan mode set.
int MeasureSpot(float* out) {
  I1Pro3Library& library = I1Pro3();
  const I1Pro3Device device = Library().device;
  if (library.GetButtonStatusD(device) != kI1Pro3ButtonPressed || Set(kMode, "ReflectanceSpot") != 0 ||
      library.TriggerMeasurement(device) != 0 || library.GetNumberOfAvailableSamples(device) <= 0)
    return 0;
  return ReadSample(0, out);
}

// There is no emission path: with the emission bit set, a reading is taken in spot or strip mode
// as the strip bit says.
int Measure(float* out) { return Has(kSpectroStrip) ? MeasureStrip(out) : MeasureSpot(out); }

int Trigger() { return I1Pro3().TriggerMeasurement(Library().device) == 0 ? 1 : 0; }

// Within 600 seconds of a calibration it answers 0 without asking the library. Otherwise, with a
// device held, it reads the seconds until expiry: 1 when 900 or fewer remain (600 gives 1, 1200
// gives 0), 0 when the read fails; without a device, no answer.
std::optional<int> NeedsCalibration() {
  SpectroLibraryState& state = Library();
  if (state.i1Pro3CalibrationTime != 0 &&
      spectroState().clock.nowSeconds() - state.i1Pro3CalibrationTime < kQuietAfterCalibrationSeconds)
    return 0;
  if (state.device == 0) return std::nullopt;
  (void)Set(kMode, "ReflectanceSpot");
  state.optionSize = kExpiryTextSize;
  (void)Read("TimeSinceLastCalibration");
  if (Read("TimeUntilCalibrationExpire") != 0) return 0;
  // A text that is not a number reads as 0 and so counts as due.
  return std::atoi(state.optionText.data()) <= kDueWithinSeconds ? 1 : 0;
}

// Turning strip on sets scan mode, dark position recognition and the patch count; turning it off
// sets spot mode and disables recognition. The mode bit changes before any library call.
int SetScanMode(int patchesPerLine) {
  int& mode = spectroState().mode;
  if (patchesPerLine > 0) {
    mode |= kSpectroStrip;
    if (const int result = Set(kMode, "ReflectanceScan"); result != 0) return result;
    if (const int result = Set(kRecognition, "RecognitionPositionDark"); result != 0) return result;
    // The count goes as decimal text, 24 as "24"; a refusal here is reported as 1, not as the
    // library's code.
    return Set("PatchesPerLine", std::to_string(patchesPerLine).c_str()) != 0 ? 1 : 0;
  }
  mode &= ~kSpectroStrip;
  if (const int result = Set(kMode, "ReflectanceSpot"); result != 0) return result;
  return Set(kRecognition, "RecognitionDisabled") != 0 ? 1 : 0;
}

}  // namespace

const SpectroFamily& I1Pro3Family() {
  static constexpr SpectroFamily family{Open, Calibrate, Measure, Trigger, nullptr, NeedsCalibration, SetScanMode};
  return family;
}

// The library reports a press since its last call, so asking also uses up the press that a later
// MeasureSpectro would wait for.
int IsSpectroButtonPressed(I1Pro3Device device) {
  return I1Pro3().GetButtonStatusD(device) == kI1Pro3ButtonPressed ? 1 : 0;
}

}  // namespace caltools
