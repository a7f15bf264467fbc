#pragma once
// The sheets a calibration's records print when every patch prints exactly its ink values:
// the density test and the calibration chart printed through the printing model of the
// calibration's inks (caltools/simulation/printing_model.h), patch by patch in the order
// the reading windows take them. Tests read these sheets with simulated instruments,
// compare what the calibration stored with the sheet, and compare the sheets rendered
// from a real print (caltools/simulation/printed_sheet.h) with them.
//
//   auto calibration = OpenCalibration(name, 4);
//   simulation::Sheet sheet = instrument_test::DensityTestSheet(*calibration);

#include "calibration/object/klt_class.h"
#include "caltools/simulation/printing_model.h"
#include "caltools/simulation/sheet.h"

namespace instrument_test {

// The model of the inks of the calibration's settings record, one per ink position.
simulation::PrintingModel PrintingModelOf(const KLT_CLASS& calibration);

// The printed density test: the fabric, then the 24 steps of every ink row, row by row.
simulation::Sheet DensityTestSheet(const KLT_CLASS& calibration);

// The printed calibration chart: its patches row by row (labels and empty cells are not
// on the sheet).
simulation::Sheet CalibrationPageSheet(const KLT_CLASS& calibration);

}  // namespace instrument_test
