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

#include "foundation/records/job_log_record.h"
#include "tests/drivers/linden_driver/escp2_decoder.h"
#include "tests/e2e/e2e_harness.h"
#include "tests/support/file_contents.h"
#include "tests/support/private_cupsd.h"

// The scenario's names (its printer, calibration, sizes) are its own.
namespace linden_end_to_end {
namespace {

namespace fs = std::filesystem;

constexpr const char* kModel = "Epson 4000";
constexpr const char* kCalibration = "E2E Linden";
constexpr const char* kInks[] = {"Black", "Cyan", "Magenta", "Yellow", "Red", "Green", "Blue"};
constexpr int kInkCount = 7;
constexpr int kPatchMm = 5;

class LindenEndToEnd : public e2e::ProgramFolderTest {
 protected:
  LindenEndToEnd() : ProgramFolderTest(kModel, kCalibration, LINDEN_DRIVER_FILE) {}

  void SetUp() override {
    std::string why;
    cupsd = test_support::PrivateCupsd::start({{"Proof", "EPSON Stylus Pro 4000"}}, why);
    if (cupsd == nullptr) GTEST_SKIP() << "No private CUPS scheduler: " << why;
    // The print server finds the scheduler as any CUPS program does.
    setenv("CUPS_SERVER", cupsd->socket().c_str(), 1);

    MakeCalibration({std::begin(kInks), std::end(kInks)});
    layout = root.writeFile("spool/Bands.ldf", e2e::ChannelBandLayout(kInkCount, kPatchMm));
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
    printed = test_support::FileContents(cupsd->deviceFile("Proof"));
    return !printed.empty() && printed.back() == '@';
  })) << test_support::FileContents(cupsd->errorLog());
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
}  // namespace linden_end_to_end
