// A job through the real print path into a CUPS queue with linden_driver: `Tessaro -add`
// queues a layout, `printsrv` prints it through linden_driver.drv, which hands the ESC/P2
// stream to the raw queue of a CUPS scheduler of the test's own (found by the printer's
// model); the queue's device file decodes back into the page's channel blocks. Skipped,
// with the reason, where cupsd cannot start.

#include <gtest/gtest.h>

#include <stdlib.h>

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
#include "foundation/inks/ink_table.h"
#include "foundation/records/driver_devmode.h"
#include "foundation/records/job_log_record.h"
#include "tests/drivers/linden_driver/escp2_decoder.h"
#include "tests/e2e/e2e_harness.h"
#include "tests/support/private_cupsd.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kModel = "Epson 4000";
constexpr const char* kCalibration = "E2E Linden";
constexpr const char* kInks[] = {"Black", "Cyan", "Magenta", "Yellow", "Red", "Green", "Blue"};
constexpr int kInkCount = 7;
constexpr int kPatchMm = 5;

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

class LindenEndToEnd : public e2e::ProgramFolderTest {
 protected:
  LindenEndToEnd() : ProgramFolderTest(kModel, kCalibration, LINDEN_DRIVER_FILE) {}

  void SetUp() override {
    std::string why;
    cupsd = test_support::PrivateCupsd::start({{"Proof", "EPSON Stylus Pro 4000"}}, why);
    if (cupsd == nullptr) GTEST_SKIP() << "No private CUPS scheduler: " << why;
    // The print server finds the scheduler as any CUPS program does.
    setenv("CUPS_SERVER", cupsd->socket().c_str(), 1);

    HeadlessDriverHost host;
    PrinterDriver::Options options;
    options.programFolder = bin().string();
    PrinterDriver driver(host, options);
    ASSERT_TRUE(driver.Bind(fs::path(LINDEN_DRIVER_FILE).filename().string(), kModel));
    std::optional<std::vector<std::uint8_t>> record = driver.NewSettingsRecord(false);
    ASSERT_TRUE(record);
    DevmodeView head(*record);
    head.setCalibrationName(kCalibration);
    for (std::size_t slot = 0; slot < std::size(kInks); ++slot) head.setInkId(slot, FindInkId(kInks[slot]).value());
    std::unique_ptr<KLT_CLASS> made = CreateCalibration(*record, 681);
    ASSERT_NE(made, nullptr) << GetCalibrationError();
    CloseCalibration(std::move(made));
    layout = root.writeFile("spool/Bands.ldf", BandLayout());
  }

  void TearDown() override { unsetenv("CUPS_SERVER"); }

  std::unique_ptr<test_support::PrivateCupsd> cupsd;
  fs::path layout;
};

TEST_F(LindenEndToEnd, TheQueuesDeviceHoldsEveryChannelsBand) {
  ASSERT_EQ(Add(layout), 0);
  ASSERT_TRUE(e2e::WaitFor([&] { return JobLog().size() == 1 && Idle(); }));
  ASSERT_EQ(JobLog()[0].result, "OK");

  std::string printed;
  ASSERT_TRUE(e2e::WaitFor([&] {
    printed = test_support::ReadWhole(cupsd->deviceFile("Proof"));
    return !printed.empty() && printed.back() == '@';
  })) << test_support::ReadWhole(cupsd->errorLog());
  const std::vector<std::uint8_t> bytes(printed.begin(), printed.end());
  platform::Result<linden_test::DecodedStream> decoded = linden_test::DecodeStream(bytes);
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_TRUE(decoded->ended);
  EXPECT_EQ(decoded->start.verticalUnits, 4);  // 720 dpi
  // Every head's colour code prints, each on its own band of lines, top to bottom.
  std::vector<int> codesInOrder;
  for (const linden_test::DecodedBlock& block : decoded->blocks)
    if (codesInOrder.empty() || codesInOrder.back() != block.code) codesInOrder.push_back(block.code);
  EXPECT_EQ(std::set<int>(codesInOrder.begin(), codesInOrder.end()), (std::set<int>{0, 1, 2, 4, 16, 17, 18}));
  EXPECT_EQ(codesInOrder.size(), 7u);
  EXPECT_GE(decoded->blocks.front().position, 360);  // half an inch down the page
}

}  // namespace
