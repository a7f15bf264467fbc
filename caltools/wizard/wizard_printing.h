#pragma once
// What the calibration wizard prints: the density test (through the workstation's test
// pages), the colour calibration page (standard or i1) and the evaluation test. The
// workstation's queue and test pages are reached through WizardPrinter, so tests see the
// pages and job records without a queue.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "caltools/dialogs/dialog_services.h"
#include "caltools/wizard/calibration_wizard.h"
#include "layout/page_places.h"

namespace caltools {

class WizardPrinter {
 public:
  virtual ~WizardPrinter() = default;
  // The calibration's settings record, or nothing (the printer has reported why).
  virtual std::optional<std::vector<std::uint8_t>> ReadSettings(std::string_view calibrationName) = 0;
  // Queues a page; an internal job is neither logged nor kept after printing. False when
  // the page file or the job could not be made (the printer has reported why).
  virtual bool QueuePage(std::string_view description, std::span<const std::uint8_t> settings,
                         const std::string& pageScript, bool internalJob) = 0;
  virtual void PrintDensityTest(int size, const std::string& calibrationName) = 0;
};

inline constexpr char kLessThanThreeChannelsText[] = "Less then 3 channels!";
inline constexpr char kEvaluationTestDescription[] = "Evaluation test";

// The density test: the calibration's density steps are made first unless the chart
// steps are done.
void PrintWizardDensityTest(CalibrationWizard& wizard, WizardPrinter& printer);
// The colour calibration page: the i1 page with i1 Shape, else the chart and mixing steps
// and the standard page. `date` is the title's date (PageDate).
bool PrintWizardCalibrationPage(CalibrationWizard& wizard, WizardPrinter& printer, std::string_view date);
// The evaluation test of a calibration of version 700 or later.
bool PrintWizardEvaluationTest(CalibrationWizard& wizard, WizardPrinter& printer, DialogServices& services);

// Where the patches of the pages above lie on their print, in the order the reading
// windows read them, for whoever reads a print without an operator. The density test as
// the wizard prints it on a page `pageWidthMm` wide:
std::vector<page_script::PatchPlace> WizardDensityTestPlaces(const KLT_CLASS& calibration, int pageWidthMm);
// The colour calibration page in the shape the wizard printed it last.
std::vector<page_script::PatchPlace> WizardCalibrationPagePlaces(CalibrationWizard& wizard);

}  // namespace caltools
