/*
 * Prints the wizard's three sheets through WizardPrinter and reports where their patches lie.
 * Printing first brings the calibration to the state the sheet needs by running its steps, then
 * builds the page text, reads the calibration's settings record and queues both. The place
 * functions build the same layouts again and keep only the patch places, so they match what was
 * printed when the calibration and geometry are unchanged.
 */
#include "caltools/wizard/wizard_printing.h"

#include <sstream>

#include "calibration/pages/measuring_pages.h"
#include "caltools/wizard/wizard_pages.h"

namespace caltools {

namespace {

constexpr int kSmallDensityTest = 1;
constexpr int kMinimumEvaluationVersion = 700;
// The job record's colour mode and flags, as an evaluation job prints them.
constexpr std::size_t kModeOffset = 65;
constexpr std::size_t kFlagsOffset = 60;
constexpr std::uint8_t kNormalMode = 4;

ChartPageGeometry GeometryOf(const CalibrationWizard& wizard) {
  // The page geometry is read from the wizard each time, so pages and places follow its current
  // sizes.
  return {wizard.xSize(), wizard.ySize(), wizard.xMargin(), wizard.pageWidthMm()};
}

}  // namespace

void PrintWizardDensityTest(CalibrationWizard& wizard, WizardPrinter& printer) {
  KLT_CLASS& calibration = wizard.calibration();
  // Steps 1 and 2 run only while the calibration is short of the chart steps; once it has reached
  // them, the test prints from what is there.
  if (calibration.parms.state < kWizardFirstChartStep) {
    calibration.RunStep(1, 0);
    calibration.RunStep(2, 0);
  }
  printer.PrintDensityTest(kSmallDensityTest, calibration.name);
}

bool PrintWizardCalibrationPage(CalibrationWizard& wizard, WizardPrinter& printer, std::string_view date) {
  KLT_CLASS& calibration = wizard.calibration();
  const ChartPageGeometry geometry = GeometryOf(wizard);
  std::string page;
  std::string description;
  if (wizard.i1Shape) {
    page = PageScriptText(I1CalibrationPage(calibration, geometry));
    description = "(i1) Calibration Page - " + calibration.name;
  } else {
    // The chart is laid out in the shape of the detail chosen; the object in hand may have
    // been opened again after a reading, without that shape.
    const DetailPreset preset = DetailPresetFor(wizard.detail(), wizard.pageWidthMm());
    // The grid size must be set before steps 3 and 4, which make the chart and mixing from it; the
    // page is then laid out from their result.
    calibration.SetGridSize(preset.gridSize, preset.patchesPerRow);
    calibration.RunStep(3, 0);
    calibration.RunStep(4, 0);
    page = PageScriptText(StandardCalibrationPage(calibration, geometry, date));
    description = "Color Calibration Page - " + calibration.name;
  }
  const std::optional<std::vector<std::uint8_t>> settings = printer.ReadSettings(calibration.name);
  // False when the settings could not be read or the page could not be queued; in either case the
  // printer has reported why. The page is queued as an internal job.
  return settings && printer.QueuePage(description, *settings, page, true);
}

bool PrintWizardEvaluationTest(CalibrationWizard& wizard, WizardPrinter& printer, DialogServices& services) {
  KLT_CLASS& calibration = wizard.calibration();
  if (calibration.version < kMinimumEvaluationVersion) return false;
  std::optional<std::vector<std::uint8_t>> settings = printer.ReadSettings(calibration.name);
  // The record must reach the mode byte at offset 65; the four flag bytes at 60 to 63 lie below
  // it, so one check covers both.
  if (!settings || settings->size() < kModeOffset + 1) return false;
  (*settings)[kModeOffset] = kNormalMode;
  for (std::size_t b = 0; b < 4; ++b) (*settings)[kFlagsOffset + b] = 0;
  std::ostringstream page;
  // A non-zero result from MakeEvaluationPage is reported with the fewer-than-three-channels
  // message, and nothing is queued.
  if (calibration.MakeEvaluationPage(page, 0, wizard.pageWidthMm()) != 0) {
    services.ShowMessage(kLessThanThreeChannelsText, "", MessageIcon::kExclamation, MessageButtons::kOk);
    return false;
  }
  return printer.QueuePage(kEvaluationTestDescription, *settings, page.str(), false);
}

std::vector<page_script::PatchPlace> WizardDensityTestPlaces(const KLT_CLASS& calibration, int pageWidthMm) {
  calibration_pages::DensityTestPageOptions page;
  page.size = kSmallDensityTest;
  page.pageWidth = pageWidthMm;
  page.valueCount = calibration.channelCount;
  std::vector<page_script::PatchPlace> places;
  // The page text goes to a stream that is thrown away; only the places are kept. The size is the
  // same small one the printed test uses.
  std::ostringstream unused;
  calibration_pages::WriteDensityTestPage(unused, calibration.densityTest, page, &places);
  return places;
}

std::vector<page_script::PatchPlace> WizardCalibrationPagePlaces(CalibrationWizard& wizard) {
  std::vector<page_script::PatchPlace> places;
  if (wizard.i1Shape)
    I1CalibrationPage(wizard.calibration(), GeometryOf(wizard), &places);
  else
    StandardCalibrationPage(wizard.calibration(), GeometryOf(wizard), "", &places);
  return places;
}

}  // namespace caltools
