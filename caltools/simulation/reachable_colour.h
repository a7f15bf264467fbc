#pragma once
// The simulated printer's own gamut, asked colour by colour: the ink amounts (per ink
// position, laid down as a stacked level table lays them) whose print comes nearest to a Lab colour in CIEDE2000, found by a search
// over the amounts. A colour counts as printable when that nearest print lies within a
// small difference.

#include <cstdint>
#include <span>
#include <vector>

#include "calibration/colorimetry/colour_difference.h"
#include "caltools/simulation/printer_model.h"

namespace accuracy {

// Below this difference the printer prints the colour.
inline constexpr double kPrintableDifference = 1.0;

struct Reachable {
  std::vector<std::uint8_t> amounts;  // per ink position
  double difference = 0;             // CIEDE2000 of its print from the colour
};

// `hint`, amounts per position (may be empty), is one more place the search starts from:
// the calibration's own separation, so a colour it prints is never judged unprintable.
// The printer's print of ink amounts without measurement noise.
Spectrum PrintOfAmounts(const simulation::PrinterModel& model, std::span<const std::uint8_t> amounts);

Reachable NearestPrint(const simulation::PrinterModel& model, std::size_t positions,
                       const colour_difference::Lab& wanted, std::span<const std::uint8_t> hint);

}  // namespace accuracy
