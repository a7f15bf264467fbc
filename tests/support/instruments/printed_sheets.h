#pragma once
// The sheets a calibration's records print when every patch prints exactly its ink values:
// the density test and the calibration chart printed on the offscreen printer
// (caltools/simulation/printers/offscreen-printer.txt) with the calibration's inks in its
// drop-level mode, ink amounts laid down as a stacked level table lays them, patch by
// patch in the order the reading windows take them. Tests read these sheets with simulated instruments,
// compare what the calibration stored with the sheet, and compare the sheets rendered
// from a real print (caltools/simulation/printed_sheet.h) with them.
//
//   auto calibration = OpenCalibration(name, 4);
//   simulation::Sheet sheet = instrument_test::DensityTestSheet(*calibration);

#include <filesystem>

#include "calibration/object/klt_class.h"
#include "caltools/simulation/printer_model.h"
#include "caltools/simulation/sheet.h"

namespace instrument_test {

// The offscreen printer's file where it lies in the source tree.
std::filesystem::path OffscreenPrinterFile();

// The printer of `printerFile` (the offscreen printer unless told) with the inks of the
// calibration's settings record, one per ink position. Throws std::runtime_error when the
// file does not read or lacks one of the inks.
simulation::PrinterModelParameters OffscreenPrinterOf(
    const KLT_CLASS& calibration, const std::filesystem::path& printerFile = OffscreenPrinterFile());

// That printer printing as many drop levels as the record's dot setting. Throws
// std::runtime_error as OffscreenPrinterOf does, or when the printer lacks that mode.
simulation::PrinterModel PrinterModelOf(const KLT_CLASS& calibration,
                                        const std::filesystem::path& printerFile = OffscreenPrinterFile());

// The printed density test: the fabric, then the 24 steps of every ink row, row by row.
simulation::Sheet DensityTestSheet(const KLT_CLASS& calibration);

// The printed calibration chart: its patches row by row (labels and empty cells are not
// on the sheet).
simulation::Sheet CalibrationPageSheet(const KLT_CLASS& calibration);

}  // namespace instrument_test
