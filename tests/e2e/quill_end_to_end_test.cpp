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

#include "foundation/records/job_log_record.h"
#include "platform/settings_store.h"
#include "tests/drivers/quill_driver/quill_stream_decoder.h"
#include "tests/e2e/e2e_harness.h"

// The scenario's names (its printer, calibration, sizes) are its own.
namespace quill_end_to_end {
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

class QuillEndToEnd : public e2e::ProgramFolderTest {
 protected:
  QuillEndToEnd() : ProgramFolderTest(kModel, kCalibration, QUILL_DRIVER_FILE) {}

  void SetUp() override {
    ASSERT_TRUE(platform::SettingsStore::fromEnvironment()
                    .setString(kPortsKey, kModel, "FILE:" + port().string())
                    .ok());
    MakeCalibration({std::begin(kInks), std::end(kInks)});
    layout = root.writeFile("spool/Bands.ldf", e2e::ChannelBandLayout(kInkCount, kPatchMm));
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
}  // namespace quill_end_to_end
