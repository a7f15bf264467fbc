#include "caltools/simulation/reachable_colour.h"

#include <algorithm>
#include <array>

#include "calibration/colorimetry/reflectance_helpers.h"
#include "caltools/simulation/stacked_coverage.h"

namespace accuracy {

Spectrum PrintOfAmounts(const simulation::PrinterModel& model, std::span<const std::uint8_t> amounts) {
  return model.Printed(simulation::StackedCoverage(amounts, model.DropLevels()));
}

namespace {

double DifferenceOf(const simulation::PrinterModel& model, const colour_difference::Lab& wanted,
                    const std::vector<std::uint8_t>& amounts) {
  colour_difference::Lab printed{};
  PatchSpectrumToLab(PrintOfAmounts(model, amounts), printed.L, printed.a, printed.b);
  return colour_difference::Ciede2000(wanted, printed, {});
}

// Coordinate descent on the amounts with halving steps: each ink in turn moves up or
// down while that brings the print nearer.
Reachable Descend(const simulation::PrinterModel& model, const colour_difference::Lab& wanted,
                  std::vector<std::uint8_t> amounts) {
  double best = DifferenceOf(model, wanted, amounts);
  for (int step = 64; step >= 1; step /= 2) {
    bool moved = true;
    while (moved) {
      moved = false;
      for (std::size_t ink = 0; ink < amounts.size(); ++ink)
        for (int direction : {step, -step}) {
          const int next = amounts[ink] + direction;
          if (next < 0 || next > 255) continue;
          std::vector<std::uint8_t> trial = amounts;
          trial[ink] = static_cast<std::uint8_t>(next);
          const double difference = DifferenceOf(model, wanted, trial);
          if (difference < best) {
            best = difference;
            amounts = std::move(trial);
            moved = true;
          }
        }
    }
  }
  return {std::move(amounts), best};
}

}  // namespace

Reachable NearestPrint(const simulation::PrinterModel& model, std::size_t positions,
                       const colour_difference::Lab& wanted, std::span<const std::uint8_t> hint) {
  // Starts: paper, every ink alone and every pair of inks at half, and the hint; the
  // model's colours lie in valleys that one start alone does not always reach.
  std::vector<std::vector<std::uint8_t>> starts;
  starts.emplace_back(positions, std::uint8_t{0});
  for (std::size_t first = 0; first < positions; ++first)
    for (std::size_t second = first; second < positions; ++second) {
      std::vector<std::uint8_t> start(positions, 0);
      start[first] = 128;
      start[second] = 128;
      starts.push_back(std::move(start));
    }
  if (hint.size() == positions) starts.emplace_back(hint.begin(), hint.end());

  Reachable best{{}, 1e9};
  for (std::vector<std::uint8_t>& start : starts) {
    Reachable found = Descend(model, wanted, std::move(start));
    if (found.difference < best.difference) best = std::move(found);
    if (best.difference < 0.05) break;
  }
  return best;
}

}  // namespace accuracy
