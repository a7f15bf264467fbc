#pragma once
// How the calibration wizard gets the configured spectrophotometer ready before a reading
// window runs: the set-up every reading makes, with the wizard's counts of readings
// between white calibrations, and for the density test a white calibration every time.

#include <memory>

#include "caltools/dialogs/dialog_services.h"
#include "caltools/reading/instrument_setup.h"

namespace caltools {

using WizardInstrument = SetUpInstrument;

inline std::unique_ptr<WizardInstrument> MakeLayerWizardInstrument() { return MakeLayerSetUpInstrument(); }

enum class WizardReading { kDensityTest, kCalibrationPage };

// True when the reading window is to run, false when the operator ended the command (see
// PrepareInstrument). Closing the instrument is left to the caller.
bool PrepareWizardInstrument(DialogServices& services, WizardInstrument& instrument, WizardReading reading);

}  // namespace caltools
