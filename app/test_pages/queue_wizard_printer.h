#pragma once
// The calibration wizard's printer in the workstation: its pages go into the printer's
// queue the way the test pages go, and its density test is the test pages' own. Failures
// are reported through the test pages' host.

#include "app/test_pages/test_pages.h"
#include "caltools/wizard/wizard_printing.h"

namespace caltools {

class QueueWizardPrinter : public WizardPrinter {
 public:
  explicit QueueWizardPrinter(test_pages::TestPages& pages) : pages_(pages) {}

  std::optional<std::vector<std::uint8_t>> ReadSettings(std::string_view calibrationName) override;
  bool QueuePage(std::string_view description, std::span<const std::uint8_t> settings, const std::string& pageScript,
                 bool internalJob) override;
  void PrintDensityTest(int size, const std::string& calibrationName) override;

 private:
  test_pages::TestPages& pages_;
};

}  // namespace caltools
