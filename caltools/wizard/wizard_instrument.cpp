/*
 * Picks the reading set-up for the wizard's two kinds of sheet and passes it to PrepareInstrument.
 * The density test gets 385 readings between white calibrations, the table option and a white
 * calibration every time; the calibration page sets only its count of 1501.
 */
#include "caltools/wizard/wizard_instrument.h"

namespace caltools {

namespace {

// Readings between two white calibrations for each kind of sheet.
constexpr int kDensityTestReadingsPerCalibration = 385;
constexpr int kCalibrationPageReadingsPerCalibration = 1501;

}  // namespace

bool PrepareWizardInstrument(DialogServices& services, WizardInstrument& instrument, WizardReading reading) {
  InstrumentSetUp setUp;
  if (reading == WizardReading::kDensityTest) {
    setUp.readingsPerCalibration = kDensityTestReadingsPerCalibration;
    setUp.tableOption = true;
    setUp.alwaysCalibrateWhite = true;
  } else {
    setUp.readingsPerCalibration = kCalibrationPageReadingsPerCalibration;
  }
  return PrepareInstrument(services, instrument, setUp);
}

}  // namespace caltools
