#pragma once
// Reloading the job printed last (key L): the layout file the print server kept in
// <data>/Que/Done when it logged the job replaces the page, and the job's driver settings
// are offered for its calibration (the binding asks the operator and says why it cannot).

#include "platform/result.h"

class WorkstationApp;

enum class LastJobReload {
  kNoCalibration,   // nothing is done without a current calibration
  kNothingLogged,   // no job log, or no whole record in it
  kLoaded,
};

// Fails, with the page as it was, when the log cannot be read, the logged job's name is not
// one file name, or its layout file cannot be read.
platform::Result<LastJobReload> ReloadLastPrintedJob(WorkstationApp& app);
