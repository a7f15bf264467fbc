#pragma once
// The state of the one background gamut computation a process runs (the calibration's
// gamut step): the worker thread writes the percentage and the status, the dialog thread
// polls them and may ask the worker to stop. Each field is an atomic, so the two threads
// never race on a half-written value.

#include <atomic>
#include <cstdint>

// Status of the background computation.
inline constexpr std::int32_t kProgressBusy = 0;  // running, or not started
inline constexpr std::int32_t kProgressDone = 1;
inline constexpr std::int32_t kProgressCancelled = -1;
inline constexpr std::int32_t kProgressFailed = -2;

struct CalibrationProgress {
  std::atomic<std::int32_t> gamutHandle{0};     // the gamut being computed
  std::atomic<std::int32_t> status{kProgressBusy};
  std::atomic<std::int32_t> percent{0};         // the last percentage ComputeGamut reported
  std::atomic<std::int32_t> abortRequested{0};  // nonzero once a stop was asked for
};

// The process's record.
CalibrationProgress& GetCalibrationProgress();

// Every field back to 0 (also for tests).
void ResetCalibrationProgress();

// The progress callback the calibration hands to ComputeGamut: stores the percentage and
// returns 1 to go on, 0 once a stop has been requested.
int GamutCalibrationProgress(int percent);
