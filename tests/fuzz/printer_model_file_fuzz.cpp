// Simulated printers' files, which testers write by hand: whatever the text, a printer is
// read within its limits or refused with the file's name, and every printer read prints
// every mode it has, with each ink alone and all of them together, as spectra no brighter
// than its paper and within the noise it declares.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "caltools/simulation/printer_model.h"
#include "caltools/simulation/printer_model_file.h"
#include "caltools/simulation/stacked_coverage.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

void ExpectPrintsWithin(const simulation::PrinterModel& model, const simulation::PatchCoverage& coverage,
                        double noiseSigma) {
  const Spectrum printed = model.Printed(coverage);
  const Spectrum read = model.Print(coverage);
  for (std::size_t i = 0; i < printed.size(); ++i) {
    fuzz::expect(std::isfinite(printed[i]) && printed[i] >= 0.0f, "a printed reflectance is no number or below 0");
    fuzz::expect(printed[i] <= model.Paper()[i] * 1.0001f + 1e-4f, "a print is brighter than its paper");
    fuzz::expect(std::abs(read[i] - printed[i]) <= 3 * noiseSigma + 1e-3, "the noise is larger than three sigmas");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::writeFile("printer.txt", std::span<const std::uint8_t>(data, size));
  const platform::Result<simulation::PrinterModelParameters> read = simulation::ReadPrinterModelFile(path);
  if (!read) {
    fuzz::expect(read.error().starts_with(path), "a refusal does not name the file");
    return 0;
  }
  fuzz::expect(!read->inks.empty() && read->inks.size() <= simulation::kMaxPrinterInks, "an ink count out of limits");
  for (const simulation::PrinterInk& ink : read->inks)
    fuzz::expect(!ink.name.empty() && ink.name.size() <= simulation::kMaxPrinterInkName, "an ink name out of limits");

  std::vector<int> modes = {1};
  for (const std::vector<double>& sizes : read->dropSizes) modes.push_back(static_cast<int>(sizes.size()));
  for (int levels : modes) {
    const platform::Result<simulation::PrinterModel> model = simulation::PrinterModel::Make(*read, levels);
    if (!model) {
      fuzz::expect(levels == 1 && !read->dropSizes.empty(), "a mode of the file cannot print");
      continue;
    }
    std::vector<std::uint8_t> amounts(read->inks.size());
    for (std::size_t ink = 0; ink < amounts.size(); ++ink) {
      std::fill(amounts.begin(), amounts.end(), 0);
      amounts[ink] = 255;
      ExpectPrintsWithin(*model, simulation::StackedCoverage(amounts, levels), read->noiseSigma);
    }
    for (std::uint8_t amount : {0, 100, 255}) {
      std::fill(amounts.begin(), amounts.end(), amount);
      ExpectPrintsWithin(*model, simulation::StackedCoverage(amounts, levels), read->noiseSigma);
    }
  }
  return 0;
}
