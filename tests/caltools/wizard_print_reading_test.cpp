// The wizard's run reads what was printed: its sheets are rendered from the bytes
// tundra_driver wrote for the queued pages. Printed as queued, every patch reads as its
// ink values printed on the simulated printer, and printed-sheet renders the same sheet from the
// stream in a file; a fault between the page and the print (two heads' colours swapped in
// the stream) shows in the readings and in the calibration made from them.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "calibration/colorimetry/colour_difference.h"
#include "calibration/colorimetry/reflectance_helpers.h"
#include "calibration/factory/calibration_factory.h"
#include "caltools/simulation/stacked_coverage.h"
#include "platform/child_process.h"
#include "tests/app/qt_test_application.h"
#include "tests/support/calibration/calibration_fixture.h"
#include "tests/support/instruments/printed_sheets.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wizard_run/whole_calibration_run.h"

namespace {

// The colour codes of the heads of Cyan (position 1) and Magenta (position 2) in the
// stream of a six-ink printer.
constexpr std::uint8_t kCyanCode = 0x01;
constexpr std::uint8_t kMagentaCode = 0x02;

double Difference(const Spectrum& a, const Spectrum& b) {
  colour_difference::Lab labA{};
  colour_difference::Lab labB{};
  PatchSpectrumToLab(a, labA.L, labA.a, labA.b);
  PatchSpectrumToLab(b, labB.L, labB.a, labB.b);
  return colour_difference::Ciede2000(labA, labB, {});
}

struct Agreement {
  double mean = 0;
  double worst = 0;
};

// How far each patch read lies from the patch's ink values printed on the simulated printer.
Agreement AgreementOf(const simulation::Sheet& read, const simulation::Sheet& expected) {
  Agreement agreement;
  EXPECT_EQ(read.patches.size(), expected.patches.size());
  const std::size_t count = std::min(read.patches.size(), expected.patches.size());
  for (std::size_t i = 0; i < count; ++i) {
    const double difference = Difference(read.patches[i], expected.patches[i]);
    agreement.mean += difference / static_cast<double>(count);
    agreement.worst = std::max(agreement.worst, difference);
  }
  return agreement;
}

// The mean difference between colours the inks print and the print of the calibration's
// separations of them.
double MeanSeparationDifference(KLT_CLASS& calibration) {
  const simulation::PrinterModel model = instrument_test::PrinterModelOf(calibration);
  const std::array<std::array<std::uint8_t, 6>, 6> printable = {{
      {0, 128, 0, 0, 0, 0},
      {0, 0, 128, 0, 0, 0},
      {0, 0, 0, 128, 0, 0},
      {0, 96, 96, 0, 0, 0},
      {0, 0, 96, 96, 0, 0},
      {32, 64, 64, 64, 0, 0},
  }};
  std::vector<Spectrum> wanted;
  std::vector<PatchRecord> separations;
  for (const auto& amounts : printable) {
    wanted.push_back(model.Print(simulation::StackedCoverage(amounts, model.DropLevels())));
    colour_difference::Lab lab{};
    PatchSpectrumToLab(wanted.back(), lab.L, lab.a, lab.b);
    std::array<std::uint8_t, 6> inks{};
    calibration.LabToInks(lab.L, lab.a, lab.b, inks);
    separations.emplace_back().makePatch(inks);
  }
  calibration.calibrationPage.records = separations;
  return AgreementOf(instrument_test::CalibrationPageSheet(calibration), {wanted}).mean;
}

class WizardPrintReadingTest : public calibration_test::CalibrationFolderTest {
 protected:
  void SetUp() override {
    CalibrationFolderTest::SetUp();
    qt_test::EnsureApplication();
  }
};

TEST_F(WizardPrintReadingTest, TheReadingsAreThePagesAsPrinted) {
  wizard_run::RunOptions options;
  const wizard_run::RunRecord run = wizard_run::RunWholeCalibration(options);
  ASSERT_EQ(run.failure, "");
  std::unique_ptr<KLT_CLASS> calibration = OpenCalibration(options.name, 4);
  ASSERT_NE(calibration, nullptr) << GetCalibrationError();
  // Composer, driver, screen and reading lose little: each patch is close to its ink
  // values. The printer tells drop levels apart, and the screen mixes a patch's levels
  // otherwise than the stacked table the ink values are laid down with, so mixed patches
  // of the chart stand a few units off (measured: density mean 0.2 worst 1.1, chart mean
  // 0.44 worst 4.4).
  const Agreement density = AgreementOf(run.densitySheet, instrument_test::DensityTestSheet(*calibration));
  EXPECT_LT(density.mean, 0.3);
  EXPECT_LT(density.worst, 1.5);
  const Agreement chart = AgreementOf(run.chartSheet, instrument_test::CalibrationPageSheet(*calibration));
  EXPECT_LT(chart.mean, 0.6);
  EXPECT_LT(chart.worst, 5.5);
  // The calibration made from them separates these colours within 5 on average.
  EXPECT_LT(MeanSeparationDifference(*calibration), 5.0);
  CloseCalibration(std::move(calibration));

  // printed-sheet renders the same sheet from the density test's stream in a file.
  ASSERT_EQ(run.printedStreams.size(), 2u);
  const test_support::ScratchFolder folder;
  const std::filesystem::path stream = folder.path() / "density.prn";
  const std::filesystem::path sheet = folder.path() / "density.txt";
  std::ofstream(stream, std::ios::binary)
      .write(reinterpret_cast<const char*>(run.printedStreams[0].data()),
             static_cast<std::streamsize>(run.printedStreams[0].size()));
  platform::Result<platform::ChildProcess> tool = platform::ChildProcess::start(
      PRINTED_SHEET_TOOL, {stream.string(), sheet.string(), options.name, "density-test", "1000"});
  ASSERT_TRUE(tool) << tool.error();
  platform::Result<std::optional<platform::ExitStatus>> ended = tool->wait(std::chrono::minutes(2));
  ASSERT_TRUE(ended && *ended);
  EXPECT_TRUE((*ended)->succeeded()) << (*ended)->exitCode;
  platform::Result<simulation::Sheet> rendered = simulation::ReadSheetFile(sheet);
  ASSERT_TRUE(rendered) << rendered.error();
  EXPECT_EQ(rendered->patches, run.densitySheet.patches);
}

TEST_F(WizardPrintReadingTest, TwoHeadsSwappedInThePrintShowInTheReadingsAndTheCalibration) {
  ASSERT_EQ(tundra_stream::HeadPositionOfCode(kCyanCode, 6), 1);
  ASSERT_EQ(tundra_stream::HeadPositionOfCode(kMagentaCode, 6), 2);
  wizard_run::RunOptions options;
  options.alterPrint = [](tundra_stream::DecodedStream& stream) {
    for (tundra_stream::ChannelBlock& block : stream.blocks) {
      if (block.code == kCyanCode)
        block.code = kMagentaCode;
      else if (block.code == kMagentaCode)
        block.code = kCyanCode;
    }
  };
  const wizard_run::RunRecord run = wizard_run::RunWholeCalibration(options);
  ASSERT_EQ(run.failure, "");
  std::unique_ptr<KLT_CLASS> calibration = OpenCalibration(options.name, 4);
  ASSERT_NE(calibration, nullptr) << GetCalibrationError();
  // The cyan and magenta steps read as the other ink, and so does much of the chart.
  EXPECT_GT(AgreementOf(run.densitySheet, instrument_test::DensityTestSheet(*calibration)).worst, 20.0);
  EXPECT_GT(AgreementOf(run.chartSheet, instrument_test::CalibrationPageSheet(*calibration)).mean, 5.0);
  // The calibration made from those readings separates colours that print far off: more
  // than twice what the calibration printed as queued gives.
  EXPECT_GT(MeanSeparationDifference(*calibration), 10.0);
  CloseCalibration(std::move(calibration));
}

}  // namespace
