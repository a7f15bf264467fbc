#pragma once
// The workstation's Curves command (Ctrl+J): the calibration curves dialog on a fresh copy
// of the current calibration, which is closed again afterwards.

#include <string_view>

#include "foundation/records/printer_list.h"

class QWidget;

inline constexpr int kCurvesCommand = 32950;

// Opens the calibration by name in normal mode and runs the dialog on it. Without a
// calibration name nothing is shown; a calibration that does not open shows why.
void RunCalibrationCurves(std::string_view calibrationName, const PrinterListEntry* models, QWidget* parent);
