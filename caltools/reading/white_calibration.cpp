/*
 * Runs the mid-sheet white calibration. Both entry points play the needed signal and then repeat
 * ConfirmedAttempt, which asks the operator to confirm before calling the instrument's Calibrate.
 * CalibrateWithinFiveAttempts caps the attempts at five and reports the outcome;
 * CalibrateUntilDoneOrCancelled loops until success or Cancel.
 */
#include "caltools/reading/white_calibration.h"

#include "caltools/reading/reading_signals.h"

namespace caltools {
namespace {

constexpr int kAttempts = 5;

// One confirmed attempt: nothing when the operator cancelled, else whether it worked.
std::optional<bool> ConfirmedAttempt(DialogServices& services, ReadingInstrument& instrument) {
  if (services.ShowMessage(kWhiteCalibrationQuestion, "", MessageIcon::kQuestion, MessageButtons::kOkCancel) ==
      MessageAnswer::kCancel)
    return std::nullopt;
  // The wait cursor is created only after the operator confirmed, and it stays up for the whole
  // Calibrate call.
  WaitCursor wait(services);
  return instrument.Calibrate();
}

}  // namespace

WhiteCalibrationOutcome CalibrateWithinFiveAttempts(DialogServices& services, ReadingInstrument& instrument) {
  PlayReadingSignal(services, ReadingSignal::kWhiteCalibrationNeeded);
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const std::optional<bool> done = ConfirmedAttempt(services, instrument);
    // Cancel and success both end the loop and play the done signal; only a failed attempt goes
    // round again.
    if (!done || *done) {
      PlayReadingSignal(services, ReadingSignal::kWhiteCalibrationDone);
      return done ? WhiteCalibrationOutcome::kDone : WhiteCalibrationOutcome::kCancelled;
    }
  }
  services.ShowMessage(kWhiteCalibrationFailedText, "", MessageIcon::kError, MessageButtons::kOk);
  return WhiteCalibrationOutcome::kFailed;
}

void CalibrateUntilDoneOrCancelled(DialogServices& services, ReadingInstrument& instrument) {
  PlayReadingSignal(services, ReadingSignal::kWhiteCalibrationNeeded);
  for (;;) {
    const std::optional<bool> done = ConfirmedAttempt(services, instrument);
    // There is no attempt limit: an instrument that keeps failing keeps asking until the operator
    // cancels.
    if (!done || *done) break;
  }
  PlayReadingSignal(services, ReadingSignal::kWhiteCalibrationDone);
}

}  // namespace caltools
