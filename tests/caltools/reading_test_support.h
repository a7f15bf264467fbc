#pragma once
// Helpers of the reading dialogs' tests: a main window that records what the dialogs ask
// of it, and spectra of a chosen lightness.

#include <string>

#include "calibration/colorimetry/reflectance_helpers.h"
#include "caltools/reading/reading_host.h"
#include "tests/caltools/scripted_reading_instrument.h"

namespace caltools {

class RecordingReadingHost : public ReadingHost {
 public:
  std::string printerCalibration;
  int refills = 0;
  int reloads = 0;

  void RefillCalibrationList() override { ++refills; }
  std::string CurrentPrinterCalibration() override { return printerCalibration; }
  void ReloadPrinterCalibration() override { ++reloads; }
};

// A flat spectrum whose lightness is the smallest one not below L (to a thousandth).
inline ScriptedSpectrum SpectrumOfLightness(float L) {
  auto flat = [](float reflectance) {
    ScriptedSpectrum spectrum;
    spectrum.fill(reflectance);
    return spectrum;
  };
  auto lightness = [&](float reflectance) {
    float l = 0, a = 0, b = 0;
    PatchSpectrumToLab(flat(reflectance), l, a, b);
    return l;
  };
  float low = 0, high = 150;
  for (int i = 0; i < 60; ++i) {
    const float middle = (low + high) / 2;
    (lightness(middle) < L ? low : high) = middle;
  }
  return flat(high);
}

}  // namespace caltools
