// The sample job of scripts/print-sample.sh through the real print path: the sample
// setup makes its measured calibration, picture and layout, `Tessaro -add` queues the
// layout and `printsrv` prints it through tundra_driver into a file. The stream, decoded
// back into dots, must show the picture's cyan, magenta and yellow stripes in those inks.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/settings_store.h"
#include "caltools/simulation/tundra_stream.h"
#include "tests/e2e/e2e_harness.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kModel = "Mimaki JV5-160.4C";
constexpr const char* kCalibration = "Sample";
constexpr double kDotsPerMm = 720 / 25.4;

// The printer's colour codes of the inks, which sit at head positions 0 to 3 in the
// order the setup gives them: black, cyan, magenta, yellow.
constexpr std::uint8_t kBlack = 0x00, kCyan = 0x01, kMagenta = 0x02, kYellow = 0x04;

class SampleEndToEnd : public e2e::ProgramFolderTest {
 protected:
  SampleEndToEnd() : ProgramFolderTest(kModel, kCalibration, TUNDRA_DRIVER_FILE) {}

  fs::path port() const { return root.path() / "sample.prn"; }
  fs::path layout() const { return root.path() / "sample.ldf"; }
};

// The share of the pixels of a page rectangle (millimetres) that carry a dot of `code`.
double Coverage(const tundra_stream::DecodedStream& stream, std::uint8_t code, double left, double top, double right,
                double bottom) {
  int inked = 0, pixels = 0;
  for (int line = static_cast<int>(top * kDotsPerMm); line < static_cast<int>(bottom * kDotsPerMm); ++line) {
    const tundra_stream::ChannelBlock* block = stream.block(line, code);
    for (int x = static_cast<int>(left * kDotsPerMm); x < static_cast<int>(right * kDotsPerMm); ++x) {
      ++pixels;
      if (block && block->level(x) > 0) ++inked;
    }
  }
  return pixels > 0 ? static_cast<double>(inked) / pixels : 0;
}

TEST_F(SampleEndToEnd, TheSamplePrintsItsStripesInTheirInks) {
  fs::copy_file(SAMPLE_SETUP_FILE, bin() / "tessaro-sample-setup");
  // The setup unloads tundra_driver before it ends, and memory the plug-in still points to
  // from its own globals then counts as leaked in sanitized builds; that is the plug-in's
  // to fix, not the sample's.
  {
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    test_driver::ScopedEnv noLeakCheck(
        "ASAN_OPTIONS", std::string(sanitizer ? sanitizer : "") + (sanitizer ? ":" : "") + "detect_leaks=0");
    ASSERT_EQ(Run("tessaro-sample-setup", {bin().string(), fs::path(TUNDRA_DRIVER_FILE).filename().string(), kModel,
                                           kCalibration, layout().string(), port().string()}),
              0);
  }
  ASSERT_EQ(Add(layout()), 0);
  ASSERT_TRUE(e2e::WaitFor([&] { return JobLog().size() == 1 && Idle(); }));
  ASSERT_EQ(JobLog()[0].result, "OK");

  std::ifstream in(port(), std::ios::binary);
  const std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
  platform::Result<tundra_stream::DecodedStream> decoded = tundra_stream::DecodeStream(bytes);
  ASSERT_TRUE(decoded) << decoded.error();

  // The picture starts under the 5 mm band of patches; its top half (15 mm) holds the
  // stripes, each a third of the 40 mm repeat, twice across. Their middles are measured.
  const struct {
    const char* stripe;
    std::uint8_t ink;
    double left;
  } stripes[] = {{"cyan", kCyan, 2}, {"magenta", kMagenta, 15.5}, {"yellow", kYellow, 29}};
  for (const auto& stripe : stripes) {
    for (double repeat : {0.0, 40.0}) {
      SCOPED_TRACE(std::string(stripe.stripe) + " at " + std::to_string(repeat) + " mm");
      const double left = stripe.left + repeat, right = left + 9, top = 7, bottom = 18;
      EXPECT_GT(Coverage(*decoded, stripe.ink, left, top, right, bottom), 0.5);
      for (std::uint8_t other : {kBlack, kYellow, kCyan, kMagenta}) {
        if (other != stripe.ink) EXPECT_LT(Coverage(*decoded, other, left, top, right, bottom), 0.25) << int{other};
      }
    }
  }
  // The patches above, four per channel: the calibration's channels are black, then the
  // colour inks by hue (yellow, cyan, magenta), so the ninth patch is cyan at full amount.
  EXPECT_GT(Coverage(*decoded, kCyan, 40.5, 0.5, 44, 4), 0.9);
  EXPECT_EQ(Coverage(*decoded, kMagenta, 40.5, 0.5, 44, 4), 0.0);
}

}  // namespace
