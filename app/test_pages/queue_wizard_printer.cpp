/*
 * Adapts the calibration wizard's printer interface to TestPages. Settings reads and page queueing
 * go through the pages' PageJobs, with the wizard's internal flag mapped to a JobKind, and the
 * density test runs TestPages' own.
 */
#include "app/test_pages/queue_wizard_printer.h"

namespace caltools {

std::optional<std::vector<std::uint8_t>> QueueWizardPrinter::ReadSettings(std::string_view calibrationName) {
  return pages_.jobs().ReadCalibrationSettings(calibrationName);
}

bool QueueWizardPrinter::QueuePage(std::string_view description, std::span<const std::uint8_t> settings,
                                   const std::string& pageScript, bool internalJob) {
  return pages_.jobs().QueuePage(description, settings, pageScript,
                                 internalJob ? test_pages::JobKind::kInternal : test_pages::JobKind::kOrdinary);
}

void QueueWizardPrinter::PrintDensityTest(int size, const std::string& calibrationName) {
  // The result is discarded. A non-null name makes TestPages read the existing calibration instead
  // of creating one.
  pages_.PrintDensityTest(size, calibrationName.c_str());
}

}  // namespace caltools
