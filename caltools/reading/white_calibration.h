#pragma once
// The white calibration the reading dialogs ask for in the middle of a sheet, when the
// instrument says its last one is too old or used up: the operator puts the instrument on
// its white tile and confirms.

#include "caltools/dialogs/dialog_services.h"
#include "caltools/reading/reading_instrument.h"

namespace caltools {

inline constexpr char kWhiteCalibrationQuestion[] = "Spectrophotometer calibration";
inline constexpr char kWhiteCalibrationFailedText[] = "Unable to complete the calibration!";

enum class WhiteCalibrationOutcome { kDone, kCancelled, kFailed };

// Signal 2, then up to five confirmed attempts; Cancel ends them. After five failures
// the failure message is shown (no signal 5), else signal 5.
WhiteCalibrationOutcome CalibrateWithinFiveAttempts(DialogServices& services, ReadingInstrument& instrument);

// Signal 2, then attempts until one succeeds or the operator cancels, then signal 5.
void CalibrateUntilDoneOrCancelled(DialogServices& services, ReadingInstrument& instrument);

}  // namespace caltools
