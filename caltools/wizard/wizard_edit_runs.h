#pragma once
// The two dialogs an ink row of the calibration wizard opens: the curve editor ("Curve")
// and the light colour options ("Mixing options"). Each takes the dialog run as a callable,
// so tests answer for the operator without a modal loop; the defaults run the real
// dialogs. User-interface thread only.

#include <functional>
#include <string>

#include "caltools/curves/curve_editor_logic.h"
#include "caltools/dialogs/dialog_services.h"
#include "caltools/wizard/calibration_wizard.h"
#include "platform/result.h"

class QWidget;

namespace caltools {

// Runs the curve editor on a logic already set up; true when the operator pressed OK.
using CurveEditorRunner = std::function<bool(CurveEditorLogic& logic)>;
CurveEditorRunner CurveEditorDialogRunner(QWidget* parent);

// "Curve" of an ink: the editor gets the ink's name, its block's type and values, its
// measured density curve and the 256 samples of its curve, and may change them only below
// working step 3. OK replaces the ink's block and writes every block to the calibration
// (a write the calibration refuses is reported with its error text). True after OK: the
// row's label and maximum density then need refreshing.
bool RunWizardCurveEdit(CalibrationWizard& wizard, int ink, DialogServices& services, const CurveEditorRunner& run);

// Runs the light colour options on one ink of the calibration: true when OK stored the
// mix, an error when the ink has no mix to edit.
using MixingRunner = std::function<platform::Result<bool>(KLT_CLASS& calibration, int ink)>;
MixingRunner LightColourDialogRunner(QWidget* parent);

// "Mixing options" of an ink: the light colour options on it (a refusal is reported).
// Whatever the end, the text the ink's maximum density field shows afterwards: its
// percentage in the density table.
std::string RunWizardMixingEdit(CalibrationWizard& wizard, int ink, DialogServices& services, const MixingRunner& run);

}  // namespace caltools
