// A calibration whose colour calibration is not finished, through the real programs: its
// colour pages were measured but its gamut is gone, so it separates no colour. A job with
// an RGB picture fails before anything reaches the printer, the record naming the
// calibration; a job of ink patches and a text, and the calibration's own density test,
// print as they always did.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "calibration/factory/calibration_factory.h"
#include "calibration/pages/measuring_pages.h"
#include "calibration/store/calibration_store.h"
#include "foundation/records/driver_devmode.h"
#include "platform/byte_order.h"
#include "tests/drivers/test_driver_support.h"
#include "tests/e2e/e2e_harness.h"
#include "tests/printsrv/composer_test_support.h"
#include "tests/support/calibration/synthetic_calibration.h"

// The scenario's names (its printer, calibration, sizes) are its own.
namespace colour_calibration_end_to_end {
namespace {

namespace fs = std::filesystem;
using e2e::WaitFor;
using test_driver::Call;

using test_driver::kPrinter;
constexpr const char* kCalibration = "E2E Unfinished";
// A coarse resolution keeps the density test's lines few.
constexpr int kDpi = 50;

class UnfinishedColourCalibration : public e2e::ProgramFolderTest {
 protected:
  UnfinishedColourCalibration()
      : ProgramFolderTest(kPrinter, kCalibration, fs::path(TEST_DRIVER_DIR) / std::string(test_driver::kFullPlugin)) {
    // Through the gamut step, but without the gamut that step wrote.
    calibration_test::SyntheticCalibration::Options o;
    o.name = kCalibration;
    o.version = 700;
    o.state = 5;
    o.calibrationPageGrid = 3;
    o.recordLength = test_driver::kFullRecordLength;
    calibration_test::SyntheticCalibration::Write(o);
    const fs::path cfg = calibration_test::CalibrationFolder(kCalibration) / "cfg";
    std::vector<std::uint8_t> record = calibration_test::ReadBytes(cfg);
    platform::storeLE(std::span(record), devmode::kHorizontalResolutionOffset, std::int16_t{kDpi});
    platform::storeLE(std::span(record), devmode::kVerticalResolutionOffset, std::int16_t{kDpi});
    calibration_test::WriteBytes(cfg, record);
  }

  // Every byte of every line the plug-in was sent.
  std::vector<std::uint8_t> BytesSent() const {
    std::vector<std::uint8_t> bytes;
    for (const Call& call : calls.calls("SendPrinterLine")) {
      const std::vector<std::uint8_t> line = test_driver::HexBytes(call.args[1]);
      bytes.insert(bytes.end(), line.begin(), line.end());
    }
    return bytes;
  }

  test_driver::CallLog calls;
};

TEST_F(UnfinishedColourCalibration, AnRgbPictureFailsItsJobBeforeAnythingPrints) {
  // 40 x 30 mm of RGB.
  const fs::path picture = root.path() / "pictures" / "roses.tif";
  fs::create_directories(picture.parent_path());
  composer_test::writeImage(picture, 80, 60, [](int x, int y) {
    return std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(3 * x), 120, static_cast<std::uint8_t>(4 * y), 255};
  });
  const std::string page = "VX2_LAYOUT_V1\r\n" + composer_test::imageLine(picture.string(), 0, 0, 40, 30) + "\r\n";
  ASSERT_EQ(Add(root.writeFile("spool/Roses.ldf", page)), 0);
  ASSERT_TRUE(WaitFor([&] {
    const std::vector<QueueEntry> queue = Queue();
    return queue.size() == 1 && queue[0].status == kQueueError && ServersEnded();
  }));
  EXPECT_EQ(Queue()[0].statusText,
            std::string("Calibration ") + kCalibration + ": its colour calibration is not finished");
  EXPECT_TRUE(JobLog().empty());
  EXPECT_TRUE(calls.calls("StartPrinterPage").empty());
  EXPECT_TRUE(calls.calls("SendPrinterLine").empty());
}

TEST_F(UnfinishedColourCalibration, InkPatchesTextsAndItsDensityTestPrint) {
  std::unique_ptr<KLT_CLASS> calibration = OpenCalibration(kCalibration, 4);
  ASSERT_NE(calibration, nullptr) << GetCalibrationError();
  std::ostringstream density;
  density << "VX2_LAYOUT_V1\r\n";
  calibration_pages::DensityTestPageOptions options;
  options.size = 1;
  options.pageWidth = 300;
  options.testNumber = 1;
  options.calibrationName = kCalibration;
  options.dateText = "Sun Dec 13 14:35:34 2026";
  options.valueCount = calibration->channelCount;
  calibration_pages::WriteDensityTestPage(density, calibration->densityTest, options);
  CloseCalibration(std::move(calibration));

  const std::string bands = e2e::ChannelBandLayout(4, 10) + "TEXT:0,40,40,6,0,LEFT,Roses\r\n";
  ASSERT_EQ(Add(root.writeFile("spool/Bands.ldf", bands)), 0);
  ASSERT_TRUE(WaitFor([&] { return JobLog().size() == 1 && Idle(); }));
  ASSERT_EQ(Add(root.writeFile("spool/Density.ldf", density.str())), 0);
  ASSERT_TRUE(WaitFor([&] { return JobLog().size() == 2 && Idle(); }));
  for (const JobLogRecord& record : JobLog()) EXPECT_EQ(record.result, "OK") << record.description;
  EXPECT_EQ(calls.calls("StartPrinterPage").size(), 2u);
  const std::vector<std::uint8_t> bytes = BytesSent();
  EXPECT_TRUE(std::any_of(bytes.begin(), bytes.end(), [](std::uint8_t value) { return value != 0; }));
}

}  // namespace
}  // namespace colour_calibration_end_to_end
