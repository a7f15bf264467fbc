#pragma once
// A sheet's 16-sample spectrum (400..700 nm in 20 nm steps) on an instrument's own 10 nm
// grid: values between two samples are interpolated linearly, values outside 400..700 nm
// hold the nearest end, so the instrument's samples at 400, 420, ..., 700 nm are the
// sheet's own values.

#include <vector>

#include "foundation/colour/colour_space.h"

namespace simulation {

// `count` values from `firstNm` in 10 nm steps.
std::vector<double> SpectrumOn10nmGrid(const Spectrum& spectrum, int firstNm, int count);

}  // namespace simulation
