// A job through the real print path into a file with quill_driver: `Tessaro -add` queues
// a layout, `printsrv` prints it through quill_driver.drv, whose data port the settings
// turn into a file (a file port answers the status queries as a ready printer). The file
// decodes back into the page's lines and channel blocks.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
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
#include "platform/settings_store.h"
#include "tests/drivers/quill_driver/quill_stream_decoder.h"
#include "tests/e2e/e2e_harness.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kModel = "Mimaki JV22-160.4C";
constexpr const char* kCalibration = "E2E Quill";
constexpr const char* kPortsKey = "SOFTWARE\\QVR\\Tessaro II\\Ports";
constexpr const char* kInks[] = {"Black", "Cyan", "Magenta", "Yellow"};
constexpr int kInkCount = 4;
constexpr double kDpi = 720;
constexpr int kPatchMm = 10;
// The printers' codes of head positions 0..3 when four channels print.
constexpr int kChannelCodes[kInkCount] = {0x00, 0x02, 0x01, 0x04};

// One 10 mm square per channel, one under the other, each that channel alone at full.
std::string BandLayout() {
  std::string text = "VX2_LAYOUT_V1\r\n";
  for (int band = 0; band < kInkCount; ++band) {
    text += "COLOR:0.000000," + std::to_string(band * kPatchMm) + ".000000,10.000000,10.000000,CHANNEL";
    for (int channel = 0; channel < kInkCount; ++channel) text += channel == band ? ",255" : ",0";
    text += ",\r\n";
  }
  return text;
}

class QuillEndToEnd : public e2e::ProgramFolderTest {
 protected:
  QuillEndToEnd() : ProgramFolderTest(kModel, kCalibration, QUILL_DRIVER_FILE) {}

  void SetUp() override {
    ASSERT_TRUE(platform::SettingsStore::fromEnvironment()
                    .setString(kPortsKey, kModel, "FILE:" + port().string())
                    .ok());
    HeadlessDriverHost host;
    PrinterDriver::Options options;
    options.programFolder = bin().string();
    PrinterDriver driver(host, options);
    ASSERT_TRUE(driver.Bind(fs::path(QUILL_DRIVER_FILE).filename().string(), kModel));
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

  fs::path port() const { return root.path() / "printer.prn"; }
  fs::path layout;
};

TEST_F(QuillEndToEnd, TheFilePortHoldsEveryLineWithItsChannelsDots) {
  ASSERT_EQ(Add(layout), 0);
  ASSERT_TRUE(e2e::WaitFor([&] { return JobLog().size() == 1 && Idle(); }));
  const JobLogRecord logged = JobLog()[0];
  ASSERT_EQ(logged.result, "OK");
  const int lines = static_cast<int>(std::lround(logged.height * kDpi / 25.4));

  std::ifstream in(port(), std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  platform::Result<quill_test::DecodedStream> decoded = quill_test::DecodeStream(bytes);
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_TRUE(decoded->ended);
  EXPECT_EQ(decoded->start.verticalDpi, 720);
  EXPECT_NEAR(static_cast<double>(decoded->lines.size()), lines, 1);

  // Each band's lines carry blocks of one channel code only, and the four bands four
  // different codes.
  std::set<int> codes;
  const double band = static_cast<double>(decoded->lines.size()) / kInkCount;
  for (int b = 0; b < kInkCount; ++b) {
    const auto middle = static_cast<std::size_t>((b + 0.5) * band);
    ASSERT_EQ(decoded->lines[middle].size(), 1u) << "band " << b;
    codes.insert(decoded->lines[middle][0].code);
    EXPECT_EQ(decoded->lines[middle][0].bitsPerPixel, 1);
  }
  EXPECT_EQ(codes, std::set<int>(std::begin(kChannelCodes), std::end(kChannelCodes)));
}

}  // namespace
