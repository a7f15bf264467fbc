#pragma once
// What the image loader needs of the bound printer to make previews: the mode byte and the
// ink channel count of the driver settings record, and the calibration's screen colour of
// an ink combination for the channels-mode preview.

#include "layout/preview_load.h"

class PrinterDriver;

// Taken on the user-interface thread. The screen colour works on a copy of the
// calibration's settings head, made here: the loader thread calls it while the operator
// may close or change the calibration. Without a calibration, or with one that shows ink
// combinations in no colour, it is empty and channel images preview by their own colours.
PreviewEnvironment PreviewEnvironmentOf(const PrinterDriver& driver);
