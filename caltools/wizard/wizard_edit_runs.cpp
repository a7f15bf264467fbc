/*
 * Runs the curve editor and the mixing options on one ink of the wizard's calibration, and builds
 * the default runners that show those dialogs modally; failures are reported through
 * DialogServices as error boxes.
 */
#include "caltools/wizard/wizard_edit_runs.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "calibration/store/calibration_store.h"
#include "caltools/curves/curve_editor_dialog.h"
#include "caltools/light_colour/light_colour_dialog.h"

namespace caltools {

namespace {

// The density readings an ink's measured curve holds at most.
constexpr int kDensityReadings = 25;

void Report(DialogServices& services, const std::string& text) {
  services.ShowMessage(text, "", MessageIcon::kError, MessageButtons::kOk);
}

}  // namespace

CurveEditorRunner CurveEditorDialogRunner(QWidget* parent) {
  return [parent](CurveEditorLogic& logic) {
    CurveEditorDialog dialog(logic, parent);
    return dialog.exec() == QDialog::Accepted;
  };
}

bool RunWizardCurveEdit(CalibrationWizard& wizard, int ink, DialogServices& services, const CurveEditorRunner& run) {
  if (ink < 0 || ink >= wizard.inkCount()) return false;
  KLT_CLASS& calibration = wizard.calibration();
  std::array<float, kDensityReadings> readingsX{}, readingsY{};
  // The reported count is clamped to 0..25, so a negative or larger count never reaches past the
  // reading arrays.
  const int readings = std::clamp(calibration.GetInkDensityCurve(ink, readingsX, readingsY), 0, kDensityReadings);
  std::array<float, kCurveBlockSamples> sampled{};
  calibration.GetInkCurveSamples(ink, kCurveBlockSamples, {}, sampled);

  CurveBlock block = wizard.curveBlock(ink);
  CurveEditorLogic logic;
  logic.Setup(calibration.channels[static_cast<std::size_t>(ink)].name, block.type, readings, readingsY, readingsX,
              sampled, block.values, wizard.workingStep() < kWizardFirstChartStep);
  // A cancelled editor leaves the wizard's curve block untouched.
  if (!run(logic)) return false;

  logic.GetResult(block.type, block.values);
  // A result of 0 means the curves were not written; the calibration's error text is shown, or a
  // fixed text when that is empty.
  if (wizard.ApplyCurveEdit(ink, block) == 0) {
    const std::string reason = GetCalibrationError();
    Report(services, reason.empty() ? "The curves of the calibration could not be written." : reason);
  }
  // True means the operator confirmed an edit, even when writing it failed.
  return true;
}

MixingRunner LightColourDialogRunner(QWidget* parent) {
  return [parent](KLT_CLASS& calibration, int ink) { return RunLightColourDialog(calibration, ink, parent); };
}

std::string RunWizardMixingEdit(CalibrationWizard& wizard, int ink, DialogServices& services, const MixingRunner& run) {
  KLT_CLASS& calibration = wizard.calibration();
  const platform::Result<bool> stored = run(calibration, ink);
  // A failing store is reported, and the ink limit text is still returned.
  if (!stored) Report(services, stored.error());
  // Reads the density test's record at ink + 1, column 0; when there is no record, the text is
  // "0".
  const PatchRecord* header = calibration.densityTest.record(ink + 1, 0);
  char text[16];
  std::snprintf(text, sizeof text, "%d", header ? header->inkLimit() : 0);
  return text;
}

}  // namespace caltools
