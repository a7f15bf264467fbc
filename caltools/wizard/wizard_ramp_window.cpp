/*
 * Draws the extra-black ramps in a CurveWidget whose model shows only curves flagged for the
 * second set. ShowInks rebuilds the model from the wizard: the diagonal goes first, then one
 * three-point straight curve per ink from 1. That order makes slot k hold ink k, which is what
 * SlotOf returns. UpdateRamp and UpdateRamps only rewrite the points of slots already made, so
 * ShowInks must run first.
 */
#include "caltools/wizard/wizard_ramp_window.h"

#include <array>

namespace {

constexpr std::uint32_t kDiagonalColour = CurveColour(121, 121, 121);
// Shown, straight segments, in the second set, which is the one the window displays.
constexpr std::uint32_t kRampFlags =
    curve_flags::kVisible | curve_flags::kSecondSet | curve_flags::kStraight | curve_flags::kInUse;
constexpr int kMargin = 5;
constexpr int kGridDivisions = 4;

std::array<float, 3> ToFloats(const std::array<int, 3>& values) {
  return {static_cast<float>(values[0]), static_cast<float>(values[1]), static_cast<float>(values[2])};
}

}  // namespace

WizardRampWindow::WizardRampWindow(int width, int height, QWidget* parent) : CurveWidget(width, height, parent) {
  setObjectName(QStringLiteral("extraBlackRamps"));
  CurveModel& curves = model();
  curves.SetMargins(kMargin, kMargin);
  // Four grid divisions on both axes, over 0 to 255 on each scale.
  curves.SetGrid(true, kGridDivisions, true, kGridDivisions);
  curves.SetBackColor(CurveColour(0, 0, 0));
  curves.SetSmooth(false);
  // Curves without curve_flags::kSecondSet are not shown; kRampFlags carries that flag for every
  // curve added here.
  curves.SetDisplayMask(curve_flags::kSecondSet);
}

void WizardRampWindow::ShowInks(caltools::CalibrationWizard& wizard) {
  CurveModel& curves = model();
  curves.ClearAll();
  const std::array<float, 2> diagonal = {0, 255};
  // Slot 0: a two-point line from (0, 0) to (255, 255).
  curves.AddCurve(2, diagonal, diagonal, kDiagonalColour, kRampFlags);
  // Stored so UpdateRamp can ignore inks that have no slot.
  inkCount_ = wizard.inkCount();
  for (int ink = 1; ink < inkCount_; ++ink) {
    const std::array<std::uint8_t, 3>& rgb = wizard.calibration().channels[static_cast<std::size_t>(ink)].displayColour;
    const caltools::ExtraBlackRamp ramp = wizard.RampOf(ink);
    curves.AddCurve(3, ToFloats(ramp.x), ToFloats(ramp.y), CurveColour(rgb[0], rgb[1], rgb[2]), kRampFlags);
  }
  update();
}

void WizardRampWindow::UpdateRamp(const caltools::CalibrationWizard& wizard, int ink) {
  // Ink 0 has no ramp, and inks at or past the count from the last ShowInks have no slot.
  if (ink < 1 || ink >= inkCount_) return;
  const caltools::ExtraBlackRamp ramp = wizard.RampOf(ink);
  // Value set 0 holds the x values of the three points, and set 1 the y values.
  model().SetCurveValues(SlotOf(ink), 0, ToFloats(ramp.x));
  model().SetCurveValues(SlotOf(ink), 1, ToFloats(ramp.y));
  update();
}

void WizardRampWindow::UpdateRamps(const caltools::CalibrationWizard& wizard) {
  for (int ink = 1; ink < inkCount_; ++ink) UpdateRamp(wizard, ink);
}
