#pragma once
// What one patch of a printed page holds as the printer laid it down: for every ink
// position, the share of the patch's pixels that got a drop of each level. It is what a
// simulated instrument sitting on the patch sees of the print, before any printing model
// turns it into a spectrum.

#include <array>
#include <vector>

namespace simulation {

// Drop levels a pixel can hold (0: no drop; 1 bit per pixel prints level 1 only).
inline constexpr int kDropLevels = 16;

struct InkCoverage {
  // dropShare[level]: share of the patch's pixels (0..1) with a drop of that level; index
  // 0 is unused. The shares of one ink add up to at most 1.
  std::array<double, kDropLevels> dropShare{};
};

struct PatchCoverage {
  std::vector<InkCoverage> inks;  // one per ink position
};

}  // namespace simulation
