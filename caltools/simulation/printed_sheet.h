#pragma once
// The sheet a simulated instrument reads, rendered from what the printer was sent: the
// tundra_driver command stream of a page decoded back to its drops, each patch of the
// page averaged where the instrument sits on it (its middle, a margin inside its edges)
// into the share of its pixels that got each ink's drops, and that coverage printed
// on a simulated printer (printer_model.h) in the drop-level mode the stream prints in. Whatever happened between the page and the stream (the
// composer, the separation, the curves, the screening, the driver's head order) shows in
// the reading.
//
//   platform::Result<simulation::Sheet> sheet =
//       simulation::SheetOfPrintedStream(bytes, {places, inkCount}, printer);

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "caltools/simulation/patch_coverage.h"
#include "caltools/simulation/printer_model.h"
#include "caltools/simulation/sheet.h"
#include "caltools/simulation/tundra_stream.h"
#include "layout/page_places.h"
#include "platform/result.h"

namespace simulation {

// The largest stream read: what its decoder keeps grows with it.
inline constexpr std::size_t kMaxPrintedStreamBytes = std::size_t{512} << 20;

// The page a stream printed: where its patches lie (the stream's first line and column
// are the page's zero point) and how many inks the printer has (the stream's colour codes
// depend on it).
struct PrintedPage {
  std::vector<page_script::PatchPlace> places;  // millimetres, in reading order
  int inkCount = 0;                             // 1..8
};

// The coverage of every patch of the page, in the page's order. An error for a stream
// without its print mode, a block of a colour code no head of the printer has, a page
// with more patches than a sheet holds, or a place that is not a finite rectangle.
platform::Result<std::vector<PatchCoverage>> CoverageOfPatches(const tundra_stream::DecodedStream& stream,
                                                               const PrintedPage& page);

// The ink ids of a settings record, one per ink position.
std::vector<std::uint8_t> InkIdsOfSettings(std::span<const std::uint8_t> settings);

// The printer with the inks of a settings record, one per ink position, named as the ink
// table names them; the error names the first ink the printer does not have.
platform::Result<PrinterModelParameters> PrinterWithInksOfSettings(const PrinterModelParameters& printer,
                                                                   std::span<const std::uint8_t> settings);

// The printer of a printer file (printer_model_file.h) with the inks of a settings record;
// every error names the file.
platform::Result<PrinterModelParameters> ReadPrinterWithInksOfSettings(const std::filesystem::path& file,
                                                                       std::span<const std::uint8_t> settings);

// The number of drop levels a print mode prints: its largest level with a drop.
int DropLevelsOf(const tundra_stream::PrintMode& mode);

// The sheet of a printed page: its patches' coverage printed on `printer` (its inks by
// ink position) in the stream's drop-level mode, with measurement noise from `noiseSeed`.
// An error as CoverageOfPatches gives, or for a mode the printer does not print.
platform::Result<Sheet> SheetOfPrint(const tundra_stream::DecodedStream& stream, const PrintedPage& page,
                                     const PrinterModelParameters& printer, std::uint64_t noiseSeed = 1);

// The same from coverage already found (CoverageOfPatches) for a stream printed in `mode`.
platform::Result<Sheet> SheetOfCoverage(std::span<const PatchCoverage> coverage, const tundra_stream::PrintMode& mode,
                                        const PrinterModelParameters& printer, std::uint64_t noiseSeed = 1);

// The same from the stream's bytes, decoded first.
platform::Result<Sheet> SheetOfPrintedStream(std::span<const std::uint8_t> stream, const PrintedPage& page,
                                             const PrinterModelParameters& printer, std::uint64_t noiseSeed = 1);

}  // namespace simulation
