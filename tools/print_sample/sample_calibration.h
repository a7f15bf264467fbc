#pragma once
// A quick stand-in for measuring a calibration: a density test as a spectrophotometer would
// have read it from a print of a small printing model in memory, and the calibration's
// state moved past the density step, so that the calibration separates colours into all
// its inks. For runs that time printing, not measuring (the print server's benchmark); the
// sample job measures its calibration from real prints (printed_calibration.h).

#include <memory>

#include "platform/result.h"

class KLT_CLASS;

namespace sample {

// Writes `density_test` and `parms` (state 2) into the folder of the made calibration,
// measured for its channels and inks.
platform::Status WriteMeasuredDensityTest(const KLT_CLASS& calibration);

}  // namespace sample
