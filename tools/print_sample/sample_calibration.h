#pragma once
// The sample calibration's measurements: a density test as a spectrophotometer would have
// read it from a print of a small printing model, and the calibration's state moved past
// the density step, so that the calibration separates colours into all its inks.

#include <memory>

#include "platform/result.h"

class KLT_CLASS;

namespace sample {

// Writes `density_test` and `parms` (state 2) into the folder of the made calibration,
// measured for its channels and inks.
platform::Status WriteMeasuredDensityTest(const KLT_CLASS& calibration);

}  // namespace sample
