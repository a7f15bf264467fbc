// The calibration wizard from end to end, offscreen and without hardware: a version-700
// calibration of six inks is created, its density test printed into a queue folder and
// read by a simulated Spectrolino from a sheet rendered from the driver's print, the
// colour calibration page printed at "Fast" detail and read by a simulated i1Pro 3 in
// strips until the profile is made, and OK pressed. Colours the simulated printer can
// print, asked for on a page printed with the calibration as an operator's job, then read
// back close to what was asked.

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <vector>

#include "calibration/colorimetry/colour_difference.h"
#include "calibration/colorimetry/reflectance_helpers.h"
#include "calibration/factory/calibration_factory.h"
#include "caltools/simulation/stacked_coverage.h"
#include "tests/app/qt_test_application.h"
#include "tests/support/calibration/calibration_fixture.h"
#include "tests/support/calibration/patch_colours.h"
#include "tests/support/instruments/printed_sheets.h"
#include "tests/support/wizard_run/colour_page_print.h"
#include "tests/support/wizard_run/whole_calibration_run.h"

namespace wizard_run {
void PrintTo(const StepDisplay& display, std::ostream* out) {
  *out << display.stage << ": " << display.working << " " << display.calibration;
}
}  // namespace wizard_run

namespace {

using wizard_run::StepDisplay;

class WizardEndToEndTest : public calibration_test::CalibrationFolderTest {
 protected:
  void SetUp() override {
    CalibrationFolderTest::SetUp();
    qt_test::EnsureApplication();
  }
};

TEST_F(WizardEndToEndTest, ASixInkCalibrationIsMadeFromItsRecordToItsProfile) {
  const wizard_run::RunOptions options;
  const wizard_run::RunRecord run = wizard_run::RunWholeCalibration(options);
  ASSERT_EQ(run.failure, "");
  // The operator confirmed the white calibration before each reading.
  EXPECT_EQ(run.messages, (std::vector<std::string>{"Spectrophotometer calibration", "Spectrophotometer calibration"}));
  EXPECT_TRUE(run.accepted);
  // The ink rows in the calibration's channel order.
  EXPECT_EQ(run.inkLabels, (std::vector<std::string>{"Black", "Orange", "Yellow", "Green", "Cyan", "Magenta"}));
  // The working step stays where the wizard opened; the calibration's step follows the
  // readings, and the profile's step 5 survives OK.
  const std::vector<StepDisplay> steps = {
      {"opened", "1", "1"},
      {"density test printed", "1", "1"},
      {"density test read", "1", "2"},
      {"colour page printed", "1", "4"},
      {"colour page read", "1", "5"},
      {"OK", "1", "5"},
  };
  EXPECT_EQ(run.steps, steps);

  // The density test and the colour page, each an internal job of the printer.
  ASSERT_EQ(run.jobs.size(), 2u);
  EXPECT_EQ(run.jobs[0].description, "Density test - Offscreen");
  EXPECT_EQ(run.jobs[1].description, "Color Calibration Page - Offscreen");
  for (const QueueEntry& job : run.jobs) EXPECT_TRUE(job.jobName.starts_with('!')) << job.jobName;
  // The paper and 24 steps of every ink; "Fast" mixes 4 levels of every ink with each of
  // the five others, 16 patches a row.
  EXPECT_EQ(run.densityPatches, 1u + 6 * 24);
  EXPECT_EQ(run.chartPatches, 4u * 4 * 4 * 5);
  EXPECT_EQ(run.chartStrips, 4 * 4 * 4 * 5 / 16);

  std::unique_ptr<KLT_CLASS> calibration = OpenCalibration(options.name, 4);
  ASSERT_NE(calibration, nullptr) << GetCalibrationError();
  EXPECT_EQ(calibration->parms.state, 5);

  // Colours the inks can print (amounts by ink position), asked for by their Lab values on
  // a chart page printed with the calibration, come back as asked. "Fast" measures four
  // levels of every ink and interpolates between them: colours of full and mixed inks come
  // back close (measured: at most 1.8); a light tint lies between the paper and an ink's
  // first level, so tints come back a little farther (at most 2.2, a light grey 0.5). A
  // tint of one colour ink takes no more than a trace of black: the darker corners of its
  // grid cell are light greys, which no pair of neighbouring colour inks prints, so they
  // hold black, and the lookup between the corners passes a share of it on.
  struct Printable {
    std::array<std::uint8_t, 6> amounts;  // Black, Cyan, Magenta, Yellow, Orange, Green
    double bound;                         // CIEDE2000
    bool tint;                            // one colour ink alone, lightly
  };
  constexpr double kMixed = 3.0, kTint = 3.5;
  const std::vector<Printable> printable = {
      {{0, 128, 0, 0, 0, 0}, kMixed, false},  {{0, 0, 128, 0, 0, 0}, kMixed, false},
      {{0, 0, 0, 128, 0, 0}, kMixed, false},  {{0, 96, 96, 0, 0, 0}, kMixed, false},
      {{0, 0, 96, 96, 0, 0}, kMixed, false},  {{0, 96, 0, 96, 0, 0}, kMixed, false},
      {{64, 0, 0, 0, 0, 0}, kMixed, false},   {{0, 0, 0, 0, 128, 0}, kMixed, false},
      {{0, 0, 0, 0, 0, 128}, kMixed, false},  {{32, 64, 64, 64, 0, 0}, kMixed, false},
      {{0, 24, 0, 0, 0, 0}, kTint, true},     {{0, 0, 24, 0, 0, 0}, kTint, true},
      {{0, 0, 0, 24, 0, 0}, kTint, true},     {{0, 0, 0, 0, 24, 0}, kTint, true},
      {{0, 0, 0, 0, 0, 24}, kTint, true},     {{8, 0, 0, 0, 0, 0}, kTint, false},
  };
  const simulation::PrinterModel model = instrument_test::PrinterModelOf(*calibration);
  std::vector<colour_difference::Lab> wanted;
  std::vector<wizard_run::PageColour> page;
  for (const Printable& colour : printable) {
    wanted.push_back(calibration_test::LabOf(model.Print(simulation::StackedCoverage(colour.amounts, model.DropLevels()))));
    page.push_back({wanted.back(), std::nullopt});
    std::array<std::uint8_t, 6> inks{};
    calibration->LabToInks(wanted.back().L, wanted.back().a, wanted.back().b, inks);
    // Black is the calibration's first channel.
    if (colour.tint) {
      EXPECT_LE(int{inks[0]}, 2) << "tint " << page.size() - 1 << " took black";
    }
  }
  CloseCalibration(std::move(calibration));
  const platform::Result<wizard_run::PrintedColourPage> printed = wizard_run::PrintColourPage(options.name, page);
  ASSERT_TRUE(printed) << printed.error();
  ASSERT_EQ(printed->sheet.patches.size(), wanted.size());
  double total = 0;
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    const colour_difference::Lab back = calibration_test::LabOf(printed->sheet.patches[i]);
    const double difference = colour_difference::Ciede2000(wanted[i], back, {});
    EXPECT_LT(difference, printable[i].bound)
        << "colour " << i << ": L " << wanted[i].L << " a " << wanted[i].a << " b " << wanted[i].b
        << " came back as L " << back.L << " a " << back.a << " b " << back.b;
    total += difference;
  }
  EXPECT_LT(total / static_cast<double>(wanted.size()), 2.0);  // measured: 1.0
}

}  // namespace
