#pragma once
// The result codes of the calibration steps and of the gamut they build. The calibration
// dialogs tell the operator what went wrong from these numbers.

#include <cstdint>

inline constexpr int kStepDone = 1;
// Nothing done (the base class), or the gamut step started in the background.
inline constexpr int kStepStarted = 0;
// Inside a step: the work succeeded and the step goes on to save its state.
inline constexpr int kStepGoOn = 1;
// The step's work or one of its files failed; the last-error text says what and why.
inline constexpr int kStepFailed = -1;
inline constexpr int kStepDensityTestUnmeasured = -2;
inline constexpr int kStepCalibrationPageUnmeasured = -3;
// Gamut failures: a grid colour has no patch on the calibration page; another gamut
// computation runs in this process; the gamut engine could not take the samples or no
// worker thread could be started.
inline constexpr int kGamutColourWithoutPatch = -4;
inline constexpr int kGamutBusy = -5;
inline constexpr int kGamutNotCreated = -6;
