#pragma once
// What each instrument family adds to the layer's common steps. The layer has checked that
// an instrument is open before it calls any of these, and does the bookkeeping around them.

#include <optional>

#include "foundation/colour/colour_space.h"

namespace caltools {

struct CalibrationOutcome {
  bool done = false;
  // A result the family returns as it is, leaving the counters, the clock and the
  // time-outs as they are (the scanning table refusing to move).
  std::optional<int> asIs;
};

struct SpectroFamily {
  // The family's start sequence after the common open steps: 1, or 0 with the port closed.
  int (*open)(int port);
  // Runs with the long time-out in force.
  CalibrationOutcome (*calibrate)();
  // Takes a reading when one is there, ending in FinishReflectanceReading or
  // FinishEmissionReading; 0 when there is none.
  int (*measure)(float* out);
  int (*trigger)();
  // Null: the family needs no zero calibration, which then only counts as done.
  int (*zeroCalibrate)();
  // The library families' own answer to whether a white calibration is due; nothing (or a
  // null hook) leaves it to the layer's rule of readings left and age.
  std::optional<int> (*needsCalibration)() = nullptr;
  // Strip (patches per line) or spot (0) reading; null: the family reads spots only.
  int (*setScanMode)(int patchesPerLine) = nullptr;
};

// The family of a model kind; null for the kinds whose instruments this build cannot drive.
const SpectroFamily* FamilyOfKind(int kind);

const SpectroFamily& GretagFamily();
const SpectroFamily& XriteFamily();
const SpectroFamily& MinoltaFamily();
const SpectroFamily& EyeOneFamily();
const SpectroFamily& I1Pro3Family();

// The XYZ, Lab and xyY of a spectrum to the layer and the spectrum to `out` (when given),
// without using up a reading: 1, or 0 (nothing kept) when a value is not a finite number.
int KeepSpectrumReading(const Spectrum& spectrum, float* out);
// The common end of every reflectance reading: the spectrum goes to `out` (when given), its
// XYZ, Lab and xyY to the layer, one reading is used up. 1, or 0 (nothing kept) when a value
// is not a finite number.
int FinishReflectanceReading(const Spectrum& spectrum, float* out);
// The common end of an emission reading whose XYZ, xyY and Lab the instrument gave: white
// correction, one reading used up. 1.
int FinishEmissionReading();

}  // namespace caltools
