/*
 * Keeps one progress record per process in a function-local static; the worker reports through
 * GamutCalibrationProgress, which answers 0 once abortRequested holds a nonzero value.
 */
#include "foundation/gamut/calibration_progress.h"

CalibrationProgress& GetCalibrationProgress() {
  static CalibrationProgress progress;
  return progress;
}

void ResetCalibrationProgress() {
  CalibrationProgress& progress = GetCalibrationProgress();
  progress.gamutHandle.store(0);
  progress.status.store(kProgressBusy);
  progress.percent.store(0);
  progress.abortRequested.store(0);
}

int GamutCalibrationProgress(int percent) {
  CalibrationProgress& progress = GetCalibrationProgress();
  progress.percent.store(percent);
  return progress.abortRequested.load() != 0 ? 0 : 1;
}
