// The Eye-One (kind 6) through its maker library: the options each step sets, and the
// spot, strip and emission readings.
#include <cstdio>

#include "caltools/instrument_calls.h"
#include "caltools/instrument_family.h"
#include "caltools/instrument_state.h"
#include "caltools/library/library_instrument_calls.h"
#include "caltools/library/library_state.h"

namespace caltools {
namespace {

constexpr char kMode[] = "MeasurementMode";
constexpr char kSpace[] = "ColorSpaceDescription.Type";
constexpr char kDisplayType[] = "EyeOneDisplay";
// NeedsCalibration sets the layer's readingsLeft to this count for a display instrument.
constexpr int kDisplayReadingsPerCalibration = 1000;

// Options go to the library as texts; true only when the library returns 0.
bool Set(const char* key, const char* value) { return EyeOne().SetOption(key, value) == 0; }

// The library is asked for DeviceType on each call; only this exact text counts as a display
// instrument.
bool IsDisplay() { return EyeOne().GetOption("DeviceType") == kDisplayType; }

bool Has(int bit) { return (spectroState().mode & bit) != 0; }

// The mode a reflectance calibration returns to: scanning when the strip bit is set, single
// otherwise.
const char* ReflectanceModeOfStrip() { return Has(kSpectroStrip) ? "ScanningReflectance" : "SingleReflectance"; }

// The options are reset first, so nothing set earlier carries over; a disconnected instrument
// prints the library's LastError text to standard output and the open fails with 0.
int Open(int) {
  EyeOneLibrary& library = EyeOne();
  if (!Set("Reset", "All")) return 0;
  if (library.ConnectionState() != 0) {
    std::printf("%s\n", library.GetOption("LastError").c_str());
    std::fflush(stdout);
    return 0;
  }
  // One of three modes is chosen from the layer's mode bits, emission before strip; strip mode
  // also turns on the library's Recognition option.
  bool moded = false;
  if (Has(kSpectroEmission)) {
    moded = Set(kMode, "SingleEmission");
  } else if (Has(kSpectroStrip)) {
    moded = Set(kMode, "ScanningReflectance") && Set("Recognition", "yes");
  } else {
    moded = Set(kMode, "SingleReflectance");
  }
  if (!moded) return 0;
  // Readings are Lab for illuminant D65 and the 10-degree observer; any option the library refuses
  // fails the open.
  if (!Set("Colorimetric.Illumination", "D65") || !Set("Colorimetric.Observer", "TenDegree") ||
      !Set(kSpace, "CIELab") || !Set("Beep", "yes"))
    return 0;
  // Forgets a press made before the open.
  (void)library.KeyState();
  spectroState().openMarker = -1;
  return 1;
}

// Reflectance calibrates in scanning mode, then in single mode, then restores the mode the strip
// bit asks for; the chain stops at the first failure. Emission calibrates once in the current
// mode.
CalibrationOutcome Calibrate() {
  EyeOneLibrary& library = EyeOne();
  if (Has(kSpectroEmission)) return {library.Calibrate() == 0};
  const bool done = Set(kMode, "ScanningReflectance") && library.Calibrate() == 0 &&
                    Set(kMode, "SingleReflectance") && library.Calibrate() == 0 && Set(kMode, ReflectanceModeOfStrip());
  return {done};
}

// Sample `index` of the last measurement as the layer's reading; 0 when the library fails.
int FetchSample(int index, std::array<float, 36>& raw) { return EyeOne().GetSpectrum(raw.data(), index) == 0; }

// A spectral instrument keeps its raw 36 values in the layer's reading and passes the converted
// record to KeepSpectrumReading; a display instrument fills only the reading's colour values.
int MeasureEmission(float* out) {
  EyeOneLibrary& library = EyeOne();
  if (library.TriggerMeasurement() != 0) return 0;
  SpectroReading& reading = spectroState().reading;
  if (!IsDisplay()) {
    std::array<float, 36> raw{};
    if (!FetchSample(0, raw)) return 0;
    reading.raw = raw;
    if (!KeepSpectrumReading(LibrarySpectrumToRecord(raw), out)) return 0;
    return FinishEmissionReading();
  }
  // A display instrument gives its colour, no spectrum: the caller's record stays as it is.
  float XYZ[3], xyY[3], Lab[3];
  // The library returns tristimulus values in the space the option names, so the space is switched
  // three times and ends on CIELab, the space Open set.
  if (!Set(kSpace, "CIEXYZ") || library.GetTristimulus(XYZ, 0) != 0 || !Set(kSpace, "CIExyY") ||
      library.GetTristimulus(xyY, 0) != 0 || !Set(kSpace, "CIELab") || library.GetTristimulus(Lab, 0) != 0)
    return 0;
  reading.X = XYZ[0], reading.Y = XYZ[1], reading.Z = XYZ[2];
  reading.x = xyY[0], reading.y = xyY[1];
  reading.L = Lab[0], reading.a = Lab[1], reading.b = Lab[2];
  return FinishEmissionReading();
}

// One key press and one trigger read a whole strip; later calls hand out its samples one at a time
// without triggering. A strip of 3 returns 3, 2, 1, and the next call waits for a new press.
int MeasureStrip(float* out) {
  EyeOneLibrary& library = EyeOne();
  SpectroLibraryState& strip = spectroLibraryState();
  if (strip.pendingSamples <= 0) {
    // Without a key press since the last check, nothing is measured and 0 is returned.
    if (library.KeyState() != 0) return 0;
    if (library.TriggerMeasurement() != 0) {
      spectroState().readingsLeft = 0;
      return 0;
    }
    strip.pendingSamples = library.SampleCount();
    strip.nextSample = 0;
    if (strip.pendingSamples <= 0) return 0;
  }
  std::array<float, 36> raw{};
  // A failed fetch returns before the counters move, so the next call asks for the same sample
  // again.
  if (!FetchSample(strip.nextSample, raw)) return 0;
  ++strip.nextSample;
  const int pending = strip.pendingSamples--;
  return FinishReflectanceReading(LibrarySpectrumToRecord(raw), out) ? pending : 0;
}

int MeasureSpot(float* out) {
  EyeOneLibrary& library = EyeOne();
  std::array<float, 36> raw{};
  // The conditions run in order, so without a key press the instrument is not triggered; a
  // measurement with no samples also gives 0.
  if (library.KeyState() != 0 || library.TriggerMeasurement() != 0 || library.SampleCount() == 0 ||
      !FetchSample(0, raw))
    return 0;
  return FinishReflectanceReading(LibrarySpectrumToRecord(raw), out);
}

// Emission is tested before strip, in the same order Open used to pick the mode.
int Measure(float* out) {
  if (Has(kSpectroEmission)) return MeasureEmission(out);
  if (Has(kSpectroStrip)) return MeasureStrip(out);
  return MeasureSpot(out);
}

int Trigger() { return EyeOne().TriggerMeasurement() == 0 ? 1 : 0; }

// Only a display instrument answers: it resets readingsLeft to 1000 and reports 0; any other
// Eye-One returns no answer.
std::optional<int> NeedsCalibration() {
  if (!IsDisplay()) return std::nullopt;
  spectroState().readingsLeft = kDisplayReadingsPerCalibration;
  return 0;
}

// The strip bit changes before the library is told, so it changes even when the library refuses.
// Strip mode returns the first nonzero library result, otherwise the Recognition result; in single
// mode the MeasurementMode result is ignored.
int SetScanMode(int patchesPerLine) {
  EyeOneLibrary& library = EyeOne();
  int& mode = spectroState().mode;
  if (patchesPerLine > 0) {
    mode |= kSpectroStrip;
    if (const int result = library.SetOption(kMode, "ScanningReflectance"); result != 0) return result;
    return library.SetOption("Recognition", "yes");
  }
  mode &= ~kSpectroStrip;
  (void)library.SetOption(kMode, "SingleReflectance");
  return library.SetOption("Recognition", "no");
}

}  // namespace

const SpectroFamily& EyeOneFamily() {
  static constexpr SpectroFamily family{Open, Calibrate, Measure, Trigger, nullptr, NeedsCalibration, SetScanMode};
  return family;
}

// The kind is tested first, so the library is asked for DeviceType only when the layer holds an
// Eye-One.
int IsSpectroDisplayDevice() { return spectroState().kind == kEyeOneKind && IsDisplay() ? 1 : 0; }

int SetSpectroScreenType(int type) {
  // Any type but 1 or 2, or any kind but the Eye-One, returns 1 without calling the library.
  if (spectroState().kind != kEyeOneKind || (type != 1 && type != 2)) return 1;
  return EyeOne().SetOption("ScreenType", type == 1 ? "LCD" : "CRT");
}

}  // namespace caltools
