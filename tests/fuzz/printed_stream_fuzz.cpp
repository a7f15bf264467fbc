// Printed streams that a sheet is rendered from, which come from a printer's port file:
// whatever the bytes, the stream is refused or every patch of a page gets a coverage
// whose shares of one ink add up to at most the whole patch, and a sheet of reflectances
// a printer can print, for a printer of six inks and of eight (whose colour codes differ).

#include <cmath>

#include "caltools/simulation/printed_sheet.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Patches of a small page, one of them beyond any line a small input prints.
const std::vector<page_script::PatchPlace> kPlaces = {
    {0, 0, 10, 10}, {10, 0, 5, 5}, {0, 10, 0.1, 0.1}, {500, 500, 10, 10}};

void CheckCoverage(const tundra_stream::DecodedStream& stream, int inks) {
  const platform::Result<std::vector<simulation::PatchCoverage>> coverage =
      simulation::CoverageOfPatches(stream, {kPlaces, inks});
  if (!coverage) return;
  fuzz::expect(coverage->size() == kPlaces.size(), "a coverage per patch");
  for (const simulation::PatchCoverage& patch : *coverage) {
    fuzz::expect(patch.inks.size() == static_cast<std::size_t>(inks), "a coverage per ink");
    for (const simulation::InkCoverage& ink : patch.inks) {
      double total = 0;
      for (double share : ink.dropShare) {
        fuzz::expect(share >= 0 && share <= 1, "a share outside 0..1");
        total += share;
      }
      fuzz::expect(total <= 1 + 1e-9, "an ink's shares add up to more than the patch");
    }
  }
}

// Six flat inks with every mode of one to three drop sizes a stream can ask for.
simulation::PrinterModelParameters SixInkPrinter() {
  simulation::PrinterModelParameters printer;
  printer.paper.fill(88);
  printer.dropSizes = {{1.0}, {0.5, 1.0}, {1.0 / 3, 2.0 / 3, 1.0}};
  float solid = 2;
  for (const char* name : {"Black", "Cyan", "Magenta", "Yellow", "Orange", "Green"}) {
    simulation::PrinterInk& ink = printer.inks.emplace_back();
    ink.name = name;
    ink.solid.fill(solid);
    ink.gain = 0.08;
    solid += 12;
  }
  return printer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const platform::Result<tundra_stream::DecodedStream> stream = tundra_stream::DecodeStream(bytes);
  if (!stream) return 0;
  for (int inks : {6, 8}) CheckCoverage(*stream, inks);
  static const simulation::PrinterModelParameters printer = SixInkPrinter();
  const platform::Result<simulation::Sheet> sheet = simulation::SheetOfPrintedStream(bytes, {kPlaces, 6}, printer);
  if (!sheet) return 0;
  fuzz::expect(sheet->patches.size() == kPlaces.size(), "a sheet of other patches than the page's");
  for (const Spectrum& patch : sheet->patches)
    for (float value : patch) fuzz::expect(std::isfinite(value) && value >= 0 && value <= 100, "a reflectance outside 0..100");
  return 0;
}
