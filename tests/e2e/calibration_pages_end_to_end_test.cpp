// Calibration pages and curves on the real print path: a density test written by the
// calibration engine is queued with `Tessaro -add` and printed by `printsrv` through the
// test plug-in, whose recorded lines must hold every ink's steps; and a job printed
// through tundra_driver into a file port lays down the dots the calibration's curves ask
// for, with and without a stored curve.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "app/printer/printer_driver.h"
#include "app/startup/add_job.h"
#include "calibration/factory/calibration_factory.h"
#include "calibration/folder/curve_records.h"
#include "calibration/object/klt_v600.h"
#include "calibration/pages/measuring_pages.h"
#include "calibration/store/calibration_store.h"
#include "drivers/tundra_driver/tundra_models.h"
#include "foundation/inks/ink_table.h"
#include "foundation/records/driver_devmode.h"
#include "platform/byte_order.h"
#include "platform/settings_store.h"
#include "tests/drivers/test_driver_support.h"
#include "caltools/simulation/tundra_stream.h"
#include "tests/e2e/e2e_harness.h"
#include "tests/support/calibration/synthetic_calibration.h"

// The scenario's names (its printer, calibration, sizes) are its own.
namespace calibration_pages_end_to_end {
namespace {

namespace fs = std::filesystem;
using test_driver::Call;

// ---- The density test through the test plug-in ---------------------------------------------

constexpr const char* kTestPrinter = "Test JV-A";
constexpr const char* kDensityCalibration = "E2E Density";
// A coarse resolution keeps the recorded lines small.
constexpr int kDpi = 50;

class DensityTestPrint : public e2e::ProgramFolderTest {
 protected:
  DensityTestPrint()
      : ProgramFolderTest(kTestPrinter, kDensityCalibration,
                          fs::path(TEST_DRIVER_DIR) / std::string(test_driver::kFullPlugin)) {}

  void SetUp() override {
    calibration_test::SyntheticCalibration::Options o;
    o.name = kDensityCalibration;
    o.recordLength = test_driver::kFullRecordLength;
    o.state = 1;  // a density test laid out, not yet measured
    calibration_test::SyntheticCalibration::Write(o);
    const fs::path cfg = calibration_test::CalibrationFolder(o.name) / "cfg";
    std::vector<std::uint8_t> record = calibration_test::ReadBytes(cfg);
    platform::storeLE(std::span(record), devmode::kHorizontalResolutionOffset, std::int16_t{kDpi});
    platform::storeLE(std::span(record), devmode::kVerticalResolutionOffset, std::int16_t{kDpi});
    calibration_test::WriteBytes(cfg, record);
  }

  test_driver::CallLog calls;
};

TEST_F(DensityTestPrint, EveryInkPrintsItsStepsAtTheirLevels) {
  // The density test as the calibration holds it, written small on a 300 mm page:
  // cells of 10 mm, rows of 20 mm.
  std::unique_ptr<KLT_CLASS> calibration = OpenCalibration(kDensityCalibration, 4);
  ASSERT_NE(calibration, nullptr) << GetCalibrationError();
  const int channels = calibration->channelCount;
  ASSERT_EQ(channels, 4);
  calibration_pages::DensityTestPageOptions options;
  options.size = 1;
  options.pageWidth = 300;
  options.testNumber = 1;
  options.calibrationName = kDensityCalibration;
  options.dateText = "Sun Dec 13 14:35:34 2026";
  options.valueCount = channels;
  std::ostringstream page;
  page << "VX2_LAYOUT_V1\r\n";
  calibration_pages::WriteDensityTestPage(page, calibration->densityTest, options);
  const DensityTest test = calibration->densityTest;
  CloseCalibration(std::move(calibration));

  ASSERT_EQ(Add(root.writeFile("spool/Density.ldf", page.str())), 0);
  ASSERT_TRUE(e2e::WaitFor([&] { return JobLog().size() == 1 && Idle(); }));
  ASSERT_EQ(JobLog()[0].result, "OK");

  // The page's lines from its top; every pixel carries one value per channel.
  std::vector<Call> lines;
  for (const Call& call : calls.calls()) {
    if (call.name == "StartPrinterPage") lines.clear();
    if (call.name == "SendPrinterLine") lines.push_back(call);
  }
  ASSERT_FALSE(lines.empty());
  auto value = [&](double x, double y, int channel) {
    const auto row = static_cast<std::size_t>(y * kDpi / 25.4);
    const auto column = static_cast<std::size_t>(x * kDpi / 25.4);
    if (row >= lines.size()) return -1;
    const std::vector<std::uint8_t> pixels = test_driver::HexBytes(lines[row].args[1]);
    const std::size_t at = column * static_cast<std::size_t>(channels) + static_cast<std::size_t>(channel);
    return at < pixels.size() ? static_cast<int>(pixels[at]) : -1;
  };
  // The middle of the patch of channel k at step s (column s, row k + 1): every channel
  // as the test's record says, the ink at its step's level and the others at 0.
  for (int k = 0; k < channels; ++k) {
    SCOPED_TRACE(k);
    for (int step = 1; step <= kDensityStepCount; ++step) {
      const double x = step * 10 + 15 + 4.5;
      const double y = 20 * (k + 1) + 7 + 10;
      const int percent = kDensityStepPercentages[static_cast<std::size_t>(step - 1)];
      for (int c = 0; c < channels; ++c) {
        const int expected = c == k ? percent * 255 / 100 : 0;
        EXPECT_EQ(value(x, y, c), expected) << "step " << percent << "%, channel " << c;
        EXPECT_EQ(test.record(k + 1, step)->inkValue(static_cast<std::size_t>(c)), expected);
      }
    }
  }
  // The paper's cell prints nothing in its middle.
  for (int c = 0; c < channels; ++c) EXPECT_EQ(value(19.5, 17, c), 0) << c;
}

// ---- Curves on the dots of a printed job ------------------------------------------------------

constexpr const char* kTundraModel = "Mimaki JV5-160.4C";
constexpr const char* kTundraCalibration = "E2E Curves";
constexpr const char* kPortsKey = "SOFTWARE\\QVR\\Tessaro II\\Ports";
constexpr const char* kInks[] = {"Black", "Cyan", "Magenta", "Yellow"};
constexpr std::uint8_t kBlackCode = 0x00;

// A 20 x 20 mm patch of half black.
std::string HalfBlackLayout() {
  return "VX2_LAYOUT_V1\r\nCOLOR:0.000000,0.000000,20.000000,20.000000,CHANNEL,128,0,0,0,\r\n";
}

class CurvesPrint : public e2e::ProgramFolderTest {
 protected:
  CurvesPrint() : ProgramFolderTest(kTundraModel, kTundraCalibration, TUNDRA_DRIVER_FILE) {}

  void SetUp() override {
    ASSERT_TRUE(platform::SettingsStore::fromEnvironment()
                    .setString(kPortsKey, kTundraModel, "FILE:" + port().string())
                    .ok());
    // Made as the calibration manager makes a new one, one drop size.
    HeadlessDriverHost host;
    PrinterDriver::Options options;
    options.programFolder = bin().string();
    PrinterDriver driver(host, options);
    ASSERT_TRUE(driver.Bind(fs::path(TUNDRA_DRIVER_FILE).filename().string(), kTundraModel));
    std::optional<std::vector<std::uint8_t>> record = driver.NewSettingsRecord(false);
    ASSERT_TRUE(record);
    DevmodeView head(*record);
    head.setCalibrationName(kTundraCalibration);
    head.setCalibrationMode(devmode::kModeNormal);
    head.setChannelCount(4);
    for (std::size_t slot = 0; slot < std::size(kInks); ++slot) head.setInkId(slot, FindInkId(kInks[slot]).value());
    head.setDotSetting(1);
    (*record)[tundra::field::kDotSize] = 0;
    std::unique_ptr<KLT_CLASS> made = CreateCalibration(*record, 681);
    ASSERT_NE(made, nullptr) << GetCalibrationError();
    CloseCalibration(std::move(made));
  }

  fs::path port() const { return root.path() / "printer.prn"; }

  // Prints the layout and counts the black dots of the stream in the file port.
  std::int64_t BlackDotsOfAJob(const fs::path& layout, std::size_t jobs) {
    fs::remove(port());
    EXPECT_EQ(Add(layout), 0);
    EXPECT_TRUE(e2e::WaitFor([&] { return JobLog().size() == jobs && Idle(); }));
    std::ifstream in(port(), std::ios::binary);
    const std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
    platform::Result<tundra_stream::DecodedStream> decoded = tundra_stream::DecodeStream(bytes);
    EXPECT_TRUE(decoded) << decoded.error();
    if (!decoded) return -1;
    const int width = static_cast<int>(std::lround(20 * 720 / 25.4)) + 8;
    return decoded->dotCounts(kBlackCode, width)[1];
  }
};

TEST_F(CurvesPrint, AStoredCurvePrintsTheInkItAsksFor) {
  const fs::path layout = root.writeFile("spool/Half.ldf", HalfBlackLayout());
  // Identity curves: half the cells of the patch get a dot.
  const std::int64_t linear = BlackDotsOfAJob(layout, 1);
  const double cells = std::pow(20 * 720 / 25.4, 2);
  EXPECT_NEAR(static_cast<double>(linear) / cells, 128.0 / 255, 0.02);

  // A stored black curve that prints every level at a quarter of the ink.
  std::vector<std::uint8_t> curves(4 * kCurveRecordLength);
  curves[0] = 1;
  for (std::size_t i = 0; i < 256; ++i)
    platform::storeLE(std::span(curves), kCurveRecordCurveOffset + 4 * i, static_cast<float>(i) * 25.0F / 255.0F);
  calibration_test::WriteBytes(calibration_test::CalibrationFolder(kTundraCalibration) / "curves", curves);
  const std::int64_t curved = BlackDotsOfAJob(layout, 2);
  EXPECT_NEAR(static_cast<double>(curved) / static_cast<double>(linear), 0.25, 0.02);
}

}  // namespace
}  // namespace calibration_pages_end_to_end
