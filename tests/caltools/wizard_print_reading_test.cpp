// The wizard's run reads what was printed: its sheets are rendered from the bytes
// tundra_driver wrote for the queued pages. Printed as queued, every patch reads as its
// ink values printed on the simulated printer, and printed-sheet renders the same sheet from the
// stream in a file; a fault between the page and the print (two heads' colours swapped in
// the stream) shows in the readings and in the calibration made from them. A page of
// colours printed with the made calibration as an operator's job reads back as asked, on
// another simulated printer as well when the calibration was made on it, and a fault
// between that page and its print (the ink curves skipped, two heads swapped) shows in its
// reading.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "calibration/colorimetry/colour_difference.h"
#include "calibration/colorimetry/reflectance_helpers.h"
#include "calibration/factory/calibration_factory.h"
#include "caltools/simulation/stacked_coverage.h"
#include "platform/child_process.h"
#include "tests/app/qt_test_application.h"
#include "tests/support/calibration/calibration_fixture.h"
#include "tests/support/calibration/patch_colours.h"
#include "tests/support/instruments/printed_sheets.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wizard_run/colour_page_print.h"
#include "tests/support/wizard_run/whole_calibration_run.h"

namespace {

// The colour codes of the heads of Cyan (position 1) and Magenta (position 2) in the
// stream of a six-ink printer.
constexpr std::uint8_t kCyanCode = 0x01;
constexpr std::uint8_t kMagentaCode = 0x02;

double Difference(const Spectrum& a, const Spectrum& b) {
  return colour_difference::Ciede2000(calibration_test::LabOf(a), calibration_test::LabOf(b), {});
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

// Colours the inks print, by ink position (Black, Cyan, Magenta, Yellow, Orange, Green).
constexpr std::array<std::array<std::uint8_t, 6>, 8> kPrintable = {{
    {0, 128, 0, 0, 0, 0},
    {0, 0, 128, 0, 0, 0},
    {0, 0, 0, 128, 0, 0},
    {0, 96, 96, 0, 0, 0},
    {0, 0, 96, 96, 0, 0},
    {0, 0, 0, 0, 128, 0},
    {32, 64, 64, 64, 0, 0},
    {0, 0, 0, 0, 0, 64},
}};

// kPrintable as the printer of the named calibration prints it.
std::vector<colour_difference::Lab> PrintableColours(
    const std::string& calibrationName,
    const std::filesystem::path& printerFile = instrument_test::OffscreenPrinterFile()) {
  std::unique_ptr<KLT_CLASS> calibration = OpenCalibration(calibrationName, 4);
  if (!calibration) {
    ADD_FAILURE() << GetCalibrationError();
    return {};
  }
  const simulation::PrinterModel model = instrument_test::PrinterModelOf(*calibration, printerFile);
  CloseCalibration(std::move(calibration));
  std::vector<colour_difference::Lab> colours;
  for (const auto& amounts : kPrintable)
    colours.push_back(calibration_test::LabOf(model.Print(simulation::StackedCoverage(amounts, model.DropLevels()))));
  return colours;
}

// The mean difference of the first patches of a sheet from the colours wanted of them.
double MeanDifference(const std::vector<colour_difference::Lab>& wanted, const simulation::Sheet& sheet) {
  EXPECT_GE(sheet.patches.size(), wanted.size());
  double total = 0;
  for (std::size_t i = 0; i < std::min(wanted.size(), sheet.patches.size()); ++i)
    total += colour_difference::Ciede2000(wanted[i], calibration_test::LabOf(sheet.patches[i]), {});
  return total / static_cast<double>(std::max<std::size_t>(wanted.size(), 1));
}

// The mean difference between the colours the inks print on the printer of `wantedOn`
// and their print on the printer of `printedOn` when a page asks for them, as Lab
// numbers, with the named calibration.
double MeanPrintedDifference(const std::string& calibrationName,
                             const std::filesystem::path& wantedOn = instrument_test::OffscreenPrinterFile(),
                             const std::filesystem::path& printedOn = instrument_test::OffscreenPrinterFile()) {
  const std::vector<colour_difference::Lab> wanted = PrintableColours(calibrationName, wantedOn);
  std::vector<wizard_run::PageColour> page;
  for (const colour_difference::Lab& lab : wanted) page.push_back({lab, std::nullopt});
  const platform::Result<wizard_run::PrintedColourPage> printed =
      wizard_run::PrintColourPage(calibrationName, page, {}, printedOn);
  if (!printed) {
    ADD_FAILURE() << printed.error();
    return std::nan("");
  }
  return MeanDifference(wanted, printed->sheet);
}

// Swaps the heads of Cyan and Magenta in a print.
void SwapCyanAndMagenta(tundra_stream::DecodedStream& stream) {
  for (tundra_stream::ChannelBlock& block : stream.blocks) {
    if (block.code == kCyanCode)
      block.code = kMagentaCode;
    else if (block.code == kMagentaCode)
      block.code = kCyanCode;
  }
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
  // of the chart stand a few units off (measured: density mean 0.10 worst 1.06, chart
  // mean 0.44 worst 4.4).
  const Agreement density = AgreementOf(run.densitySheet, instrument_test::DensityTestSheet(*calibration));
  EXPECT_LT(density.mean, 0.2);
  EXPECT_LT(density.worst, 1.4);
  const Agreement chart = AgreementOf(run.chartSheet, instrument_test::CalibrationPageSheet(*calibration));
  EXPECT_LT(chart.mean, 0.6);
  EXPECT_LT(chart.worst, 5.0);
  CloseCalibration(std::move(calibration));
  // A page printed with the calibration made from them asks for colours the inks print
  // and gets them within 2 on average (measured: 0.9).
  EXPECT_LT(MeanPrintedDifference(options.name), 2.0);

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

TEST_F(WizardPrintReadingTest, ACalibrationMadeOnAnotherPrinterPrintsWhatThatPrinterPrints) {
  // The pigment printer differs from the offscreen one in paper, inks and dot gain, so a
  // stage of the run or of the page that printed on the offscreen printer instead would
  // leave the calibration fitting one printer and its page read on the other.
  const std::filesystem::path pigment =
      instrument_test::OffscreenPrinterFile().parent_path() / "pigment-satin-printer.txt";
  wizard_run::RunOptions options;
  options.printerFile = pigment;
  const wizard_run::RunRecord run = wizard_run::RunWholeCalibration(options);
  ASSERT_EQ(run.failure, "");
  // Colours the inks print on the pigment printer come back from it as asked (measured:
  // 1.1; 5.1 when the run's pages print on the offscreen printer), and not from the
  // offscreen printer (measured: 5.1).
  EXPECT_LT(MeanPrintedDifference(options.name, pigment, pigment), 2.0);
  EXPECT_GT(MeanPrintedDifference(options.name, pigment, instrument_test::OffscreenPrinterFile()), 3.5);
}

TEST_F(WizardPrintReadingTest, TwoHeadsSwappedInThePrintShowInTheReadingsAndTheCalibration) {
  ASSERT_EQ(tundra_stream::HeadPositionOfCode(kCyanCode, 6), 1);
  ASSERT_EQ(tundra_stream::HeadPositionOfCode(kMagentaCode, 6), 2);
  wizard_run::RunOptions options;
  options.alterPrint = SwapCyanAndMagenta;
  const wizard_run::RunRecord run = wizard_run::RunWholeCalibration(options);
  ASSERT_EQ(run.failure, "");
  std::unique_ptr<KLT_CLASS> calibration = OpenCalibration(options.name, 4);
  ASSERT_NE(calibration, nullptr) << GetCalibrationError();
  // The cyan and magenta steps read as the other ink, and so does much of the chart
  // (measured: density worst 65, chart mean 13).
  EXPECT_GT(AgreementOf(run.densitySheet, instrument_test::DensityTestSheet(*calibration)).worst, 40.0);
  EXPECT_GT(AgreementOf(run.chartSheet, instrument_test::CalibrationPageSheet(*calibration)).mean, 8.0);
  CloseCalibration(std::move(calibration));
  // A page printed with the calibration made from those readings, on the printer as it
  // is, prints colours far off: many times what the calibration made from the print as
  // queued gives (measured: 12 against 0.9).
  EXPECT_GT(MeanPrintedDifference(options.name), 6.0);
}

TEST_F(WizardPrintReadingTest, AFaultBetweenAQueuedPageOfColoursAndItsPrintShowsInTheReading) {
  // The calibration prints through the curves measured from its density test, so a print
  // that skips them differs from the page.
  wizard_run::RunOptions options;
  options.sampledCurves = true;
  const wizard_run::RunRecord run = wizard_run::RunWholeCalibration(options);
  ASSERT_EQ(run.failure, "");

  // The printable colours asked for as Lab numbers on a chart page, and sRGB colours of a
  // picture.
  const std::vector<colour_difference::Lab> wanted = PrintableColours(options.name);
  ASSERT_EQ(wanted.size(), kPrintable.size());
  std::vector<wizard_run::PageColour> colours;
  for (const colour_difference::Lab& lab : wanted) colours.push_back({lab, std::nullopt});
  for (const std::array<std::uint8_t, 3> rgb : std::vector<std::array<std::uint8_t, 3>>{
           {128, 128, 128}, {200, 150, 110}, {100, 150, 200}, {230, 230, 230}})
    colours.push_back({{}, rgb});

  const platform::Result<wizard_run::PrintedColourPage> asQueued = wizard_run::PrintColourPage(options.name, colours);
  ASSERT_TRUE(asQueued) << asQueued.error();
  ASSERT_EQ(asQueued->sheet.patches.size(), colours.size());
  const double queuedDifference = MeanDifference(wanted, asQueued->sheet);
  EXPECT_LT(queuedDifference, 2.0);  // measured: 0.94

  // Each fault moves the page's patches, the picture's among them, far from the print as
  // queued (measured: curves skipped 3.4, heads swapped 8.2), and the Lab colours far
  // from what was asked (3.0 and 12.1).
  struct Fault {
    const char* name;
    wizard_run::PagePrintChanges changes;
    double fromQueued;  // least mean CIEDE2000 from the print as queued
  };
  const Fault faults[] = {
      {"ink curves skipped", {.alterCalibration = wizard_run::StraightenInkCurves}, 2.0},
      {"cyan and magenta heads swapped", {.alterPrint = SwapCyanAndMagenta}, 5.0},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.name);
    const platform::Result<wizard_run::PrintedColourPage> changed =
        wizard_run::PrintColourPage(options.name, colours, fault.changes);
    ASSERT_TRUE(changed) << changed.error();
    ASSERT_EQ(changed->sheet.patches.size(), colours.size());
    EXPECT_GT(AgreementOf(changed->sheet, asQueued->sheet).mean, fault.fromQueued);
    EXPECT_GT(MeanDifference(wanted, changed->sheet), 2 * queuedDifference);
  }
}

}  // namespace
