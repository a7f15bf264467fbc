#pragma once
// Ink amounts as a printer lays them down when its drop sizes are stacked: of the amount
// range 0..255, each of the L drop levels takes an equal part, so an amount a reaches
// x = a x L / 255 levels; the level above floor(x) prints on the fractional part of the
// pixels and the level floor(x) (no drop at 0) on the rest. Full amount is the largest
// drop on every pixel; with one level an amount is the share of pixels with a drop.

#include <cstdint>
#include <span>

#include "caltools/simulation/patch_coverage.h"

namespace simulation {

// One ink position per amount; dropLevels is taken within 1..kDropLevels - 1.
PatchCoverage StackedCoverage(std::span<const std::uint8_t> amounts, int dropLevels);

}  // namespace simulation
