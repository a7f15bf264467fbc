// A job through the real print path to a network printer with heron_driver: `Tessaro -add`
// queues a layout, `printsrv` prints it through heron_driver.drv to an XJ model, whose port
// settings name a raw TCP sink on 127.0.0.1. The received stream decodes back to the page's
// lines, and the dots of each channel are the ink the job log reports.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "drivers/heron_driver/heron_settings.h"
#include "foundation/records/job_log_record.h"
#include "tests/drivers/heron_driver/loopback_printer.h"
#include "tests/drivers/heron_driver/rtl_stream_decoder.h"
#include "tests/e2e/e2e_harness.h"

// The scenario's names (its printer, calibration, sizes) are its own.
namespace heron_end_to_end {
namespace {

namespace fs = std::filesystem;

constexpr const char* kModel = "Roland XJ-740";
constexpr const char* kCalibration = "E2E Heron";
constexpr const char* kInks[] = {"Cyan", "Magenta", "Yellow", "Black", "Light Cyan", "Light Magenta"};
constexpr int kInkCount = 6;
constexpr double kDpi = 360;
constexpr int kPatchMm = 10;
constexpr double kLargeDropLitres = 21e-12;

class HeronEndToEnd : public e2e::ProgramFolderTest {
 protected:
  HeronEndToEnd() : ProgramFolderTest(kModel, kCalibration, HERON_DRIVER_FILE) {}

  void SetUp() override {
    ASSERT_TRUE(heron::WritePortSettings(kModel, {"127.0.0.1:" + std::to_string(printer.port()), heron::kNetworkPort})
                    .ok());
    MakeCalibration({std::begin(kInks), std::end(kInks)});
    layout = root.writeFile("spool/Bands.ldf", e2e::ChannelBandLayout(kInkCount, kPatchMm));
  }

  heron_test::LoopbackPrinter printer{heron_test::LoopbackPrinter::Kind::kRaw};
  fs::path layout;
};

TEST_F(HeronEndToEnd, TheSinkReceivesEveryLineAndTheLoggedInk) {
  ASSERT_EQ(Add(layout), 0);
  ASSERT_TRUE(e2e::WaitFor([&] { return JobLog().size() == 1 && Idle(); }));
  const JobLogRecord logged = JobLog()[0];
  ASSERT_EQ(logged.result, "OK");
  const int lines = static_cast<int>(std::lround(logged.height * kDpi / 25.4));
  ASSERT_TRUE(e2e::WaitFor([&] { return printer.connections().size() == 1; }));

  platform::Result<heron_test::DecodedStream> stream = heron_test::DecodeStream(printer.connections()[0].data);
  ASSERT_TRUE(stream) << stream.error();
  EXPECT_EQ(stream->set.at("SCANRESOLUTION"), "360");
  EXPECT_EQ(stream->planes, kInkCount);
  EXPECT_TRUE(stream->rasterEnded);
  EXPECT_EQ(stream->end, heron_test::PageEnd::kReset);
  EXPECT_NEAR(static_cast<double>(stream->lines.size()), lines, 1);

  // The default head order sends channel j in plane j.
  std::vector<double> dots(kInkCount, 0);
  for (const heron_test::DecodedLine& line : stream->lines)
    for (std::size_t plane = 0; plane < line.planes.size(); ++plane)
      if (!line.planes[plane].empty())
        for (int level : heron_test::PixelLevels(line.planes[plane], stream->width, 1)) dots[plane] += level;
  EXPECT_GT(dots[0], 0);
  for (int channel = 0; channel < kInkCount; ++channel) {
    SCOPED_TRACE(channel);
    const double millilitres = dots[static_cast<std::size_t>(channel)] * kLargeDropLitres * 1000;
    EXPECT_NEAR(logged.inkUse[static_cast<std::size_t>(channel)], millilitres, millilitres * 1e-5);
  }
}

}  // namespace
}  // namespace heron_end_to_end
