// A job through the real print path to a simulated ZoRur with dune_driver: `Tessaro -add`
// queues a layout, `printsrv` prints it through dune_driver.drv, whose port settings name
// the simulator's status and data ports on 127.0.0.1. The received stream decodes back to
// the page's lines, each band in its own position, and the dots of each channel are the
// ink the job log reports. The calibration orders its channels by its own rules, so a band
// is found in whichever position its channel went to.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/printer/printer_driver.h"
#include "app/startup/add_job.h"
#include "calibration/factory/calibration_factory.h"
#include "calibration/store/calibration_store.h"
#include "drivers/dune_driver/dune_models.h"
#include "drivers/dune_driver/printer_address.h"
#include "foundation/inks/ink_table.h"
#include "foundation/records/driver_devmode.h"
#include "foundation/records/job_log_record.h"
#include "platform/settings_store.h"
#include "tests/drivers/dune_driver/dune_stream_decoder.h"
#include "tests/drivers/dune_driver/zorur_simulator.h"
#include "tests/e2e/e2e_harness.h"

// The scenario's names (its printer, calibration, sizes) are its own.
namespace dune_end_to_end {
namespace {

namespace fs = std::filesystem;

constexpr const char* kModel = "MS ZoRur";
constexpr const char* kCalibration = "E2E Dune";
constexpr const char* kPortsKey = R"(SOFTWARE\QVR\Tessaro II\Ports)";
constexpr const char* kInks[] = {"Cyan", "Magenta", "Yellow", "Black", "Light Cyan",
                                 "Light Magenta", "Red", "Blue", "Orange", "Grey"};
constexpr int kInkCount = 10;
constexpr double kDpi = 600;
constexpr int kPatchMm = 5;
// Print mode A: three drop levels of 4, 7 and 12 picolitres.
constexpr double kVolumes[] = {4e-12, 7e-12, 12e-12};

// One 5 mm square per channel, one under the other, each that channel alone at full.
std::string BandLayout() {
  std::string text = "VX2_LAYOUT_V1\r\n";
  for (int band = 0; band < kInkCount; ++band) {
    text += "COLOR:0.000000," + std::to_string(band * kPatchMm) + ".000000,5.000000,5.000000,CHANNEL";
    for (int channel = 0; channel < kInkCount; ++channel) text += channel == band ? ",255" : ",0";
    text += ",\r\n";
  }
  return text;
}

class DuneEndToEnd : public e2e::ProgramFolderTest {
 protected:
  DuneEndToEnd() : ProgramFolderTest(kModel, kCalibration, DUNE_DRIVER_FILE) {}

  void SetUp() override {
    printer.SetAnswer(1, dune_test::StateAnswer(7, "Ready"));
    printer.SetAnswer(8, {'I'});
    ASSERT_TRUE(dune::StorePrinterHost(kModel, "127.0.0.1"));
    platform::SettingsStore store = platform::SettingsStore::fromEnvironment();
    ASSERT_TRUE(store.setDword(kPortsKey, std::string(kModel) + " status port", printer.address().statusPort));
    ASSERT_TRUE(store.setDword(kPortsKey, std::string(kModel) + " data port", printer.address().dataPort));
    HeadlessDriverHost host;
    PrinterDriver::Options options;
    options.programFolder = bin().string();
    PrinterDriver driver(host, options);
    ASSERT_TRUE(driver.Bind(fs::path(DUNE_DRIVER_FILE).filename().string(), kModel));
    std::optional<std::vector<std::uint8_t>> record = driver.NewSettingsRecord(false);
    ASSERT_TRUE(record);
    DevmodeView head(*record);
    head.setCalibrationName(kCalibration);
    (*record)[dune::field::kPrintMode] = 'A';
    for (std::size_t slot = 0; slot < std::size(kInks); ++slot) head.setInkId(slot, FindInkId(kInks[slot]).value());
    std::unique_ptr<KLT_CLASS> made = CreateCalibration(*record, 681);
    ASSERT_NE(made, nullptr) << GetCalibrationError();
    CloseCalibration(std::move(made));
    layout = root.writeFile("spool/Bands.ldf", BandLayout());
  }

  dune_test::ZorurSimulator printer;
  fs::path layout;
};

TEST_F(DuneEndToEnd, ThePrinterReceivesEveryLineAndTheLoggedInk) {
  ASSERT_EQ(Add(layout), 0);
  ASSERT_TRUE(e2e::WaitFor([&] { return JobLog().size() == 1 && Idle(); }));
  const JobLogRecord logged = JobLog()[0];
  ASSERT_EQ(logged.result, "OK");
  const int lines = static_cast<int>(std::lround(logged.height * kDpi / 25.4));
  ASSERT_TRUE(e2e::WaitFor([&] { return printer.jobs().size() == 1; }));

  platform::Result<dune_test::DecodedJob> job = dune_test::DecodeJob(printer.jobs()[0]);
  ASSERT_TRUE(job) << job.error();
  EXPECT_EQ(job->greetingAnswer, dune::StandInGreetingResponder().Answer(printer.greeting()));
  EXPECT_EQ(job->printMode, 'A');
  EXPECT_EQ(job->ends, std::vector<int>{0});
  EXPECT_NEAR(static_cast<double>(job->rows.size()), lines, 1);
  EXPECT_EQ(job->lines, static_cast<int>(job->rows.size()));
  // The printer was asked about the job with its mode and lines.
  ASSERT_EQ(printer.jobQuestions().size(), 1u);

  // The default head order sends channel j at position j, so the stream's dots per
  // position are the ink the job log reports per channel.
  std::vector<double> millilitres(kInkCount, 0);
  for (const auto& row : job->rows)
    for (const auto& [position, data] : row)
      for (int x = 0; x < job->width; ++x)
        if (const int level = dune_test::PixelLevel(data, x); level > 0)
          millilitres[static_cast<std::size_t>(position)] += kVolumes[level - 1] * 1000;
  for (int channel = 0; channel < kInkCount; ++channel) {
    SCOPED_TRACE(channel);
    EXPECT_NEAR(logged.inkUse[static_cast<std::size_t>(channel)], millilitres[static_cast<std::size_t>(channel)],
                millilitres[static_cast<std::size_t>(channel)] * 1e-5);
  }

  // Each band is one channel alone: the middle line of a band has dots in one position
  // at most, and no two bands share a position.
  std::set<int> inked;
  const double band = static_cast<double>(job->rows.size()) / kInkCount;
  for (int b = 0; b < kInkCount; ++b) {
    std::vector<int> positions;
    for (const auto& [position, data] : job->rows[static_cast<std::size_t>((b + 0.5) * band)])
      for (int x = 0; x < job->width; ++x)
        if (dune_test::PixelLevel(data, x) > 0) {
          positions.push_back(position);
          break;
        }
    ASSERT_LE(positions.size(), 1u) << "band " << b;
    if (!positions.empty()) {
      EXPECT_TRUE(inked.insert(positions[0]).second) << "band " << b;
    }
  }
  EXPECT_GE(inked.size(), static_cast<std::size_t>(kInkCount / 2));
}

}  // namespace
}  // namespace dune_end_to_end
