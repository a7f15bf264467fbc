// The sample job of scripts/print-sample.sh through the real print path: the sample
// setup makes its calibration from its own pages printed through the print server and
// tundra_driver and read from the sheets rendered from those bytes, then its picture and
// layout; `Tessaro -add` queues the layout and `printsrv` prints it through tundra_driver
// into a file. The stream, decoded back into dots, must show the picture's stripes in
// their inks, and the picture's flat regions, rendered on the same simulated printer and
// read where an instrument sits, must come back close to the colours asked wherever that
// printer can print them.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "calibration/colorimetry/colour_difference.h"
#include "calibration/colorimetry/reflectance_helpers.h"
#include "calibration/factory/calibration_factory.h"
#include "calibration/store/calibration_store.h"
#include "caltools/simulation/printed_sheet.h"
#include "caltools/simulation/reachable_colour.h"
#include "caltools/simulation/tundra_stream.h"
#include "foundation/colour/colour_space.h"
#include "foundation/inks/ink_table.h"
#include "tests/e2e/e2e_harness.h"
#include "tests/support/calibration/patch_colours.h"
#include "tests/support/instruments/printed_sheets.h"
#include "tools/print_sample/sample_image.h"
#include "tools/print_sample/sample_layout.h"

// The scenario's names (its printer, calibration, sizes) are its own.
namespace sample_end_to_end {
namespace {

namespace fs = std::filesystem;

constexpr const char* kModel = "Mimaki JV5-160.4C";
constexpr const char* kCalibration = "Sample";
constexpr double kDotsPerMm = 720 / 25.4;
constexpr int kInks = 4;

// The printer's colour codes of the inks, which sit at head positions 0 to 3 in the
// order the setup gives them: black, cyan, magenta, yellow.
constexpr std::uint8_t kBlack = 0x00, kCyan = 0x01, kMagenta = 0x02, kYellow = 0x04;

class SampleEndToEnd : public e2e::ProgramFolderTest {
 protected:
  SampleEndToEnd() : ProgramFolderTest(kModel, kCalibration, TUNDRA_DRIVER_FILE) {
    fs::copy_file(SAMPLE_SETUP_FILE, bin() / "tessaro-sample-setup");
  }

  fs::path port() const { return root.path() / "sample.prn"; }
  fs::path layout() const { return root.path() / "sample.ldf"; }

  // The simulated printer's file, where the setup looks for it beside the programs.
  void InstallSimulatedPrinter() {
    fs::create_directories(bin() / "printers");
    fs::copy_file(fs::path(TESSARO_SIMULATED_PRINTERS_DIR) / "offscreen-printer.txt",
                  bin() / "printers" / "offscreen-printer.txt");
  }

  int RunSetup() {
    // The setup unloads tundra_driver before it ends, and memory the plug-in still points
    // to from its own globals then counts as leaked in sanitized builds; that is the
    // plug-in's to fix, not the sample's.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    test_driver::ScopedEnv noLeakCheck(
        "ASAN_OPTIONS", std::string(sanitizer ? sanitizer : "") + (sanitizer ? ":" : "") + "detect_leaks=0");
    return Run("tessaro-sample-setup", {bin().string(), fs::path(TUNDRA_DRIVER_FILE).filename().string(), kModel,
                                        kCalibration, layout().string(), port().string()});
  }

  // The whole sample job; the stream the printer was sent, decoded.
  tundra_stream::DecodedStream PrintSample() {
    InstallSimulatedPrinter();
    EXPECT_EQ(RunSetup(), 0);
    EXPECT_EQ(Add(layout()), 0);
    EXPECT_TRUE(e2e::WaitFor([&] { return JobLog().size() == 1 && Idle(); }));
    if (JobLog().size() == 1) {
      EXPECT_EQ(JobLog()[0].result, "OK");
    }
    std::ifstream in(port(), std::ios::binary);
    const std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
    platform::Result<tundra_stream::DecodedStream> decoded = tundra_stream::DecodeStream(bytes);
    EXPECT_TRUE(decoded) << decoded.error();
    return decoded ? *std::move(decoded) : tundra_stream::DecodedStream{};
  }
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

int HueDistance(int first, int second) {
  const int d = std::abs(first - second) % 360;
  return std::min(d, 360 - d);
}

TEST_F(SampleEndToEnd, TheSamplePrintsItsStripesInTheirInks) {
  const tundra_stream::DecodedStream decoded = PrintSample();
  ASSERT_FALSE(HasFailure());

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
      EXPECT_GT(Coverage(decoded, stripe.ink, left, top, right, bottom), 0.5);
      for (std::uint8_t other : {kBlack, kYellow, kCyan, kMagenta}) {
        if (other != stripe.ink) {
          EXPECT_LT(Coverage(decoded, other, left, top, right, bottom), 0.25) << int{other};
        }
      }
    }
  }
  // The patches above, four per channel: the calibration's channels are black, then the
  // colour inks by hue (yellow, cyan, magenta), so the ninth patch is cyan at full amount.
  EXPECT_GT(Coverage(decoded, kCyan, 40.5, 0.5, 44, 4), 0.9);
  EXPECT_EQ(Coverage(decoded, kMagenta, 40.5, 0.5, 44, 4), 0.0);
}

TEST_F(SampleEndToEnd, TheMeasuredCalibrationPrintsThePicturesColoursItsPrinterReaches) {
  const tundra_stream::DecodedStream decoded = PrintSample();
  ASSERT_FALSE(HasFailure());

  std::unique_ptr<KLT_CLASS> calibration = OpenCalibration(kCalibration, 4);
  ASSERT_NE(calibration, nullptr) << GetCalibrationError();
  // The density test was read from its print: white paper, and every colour ink with the
  // hue of its colour.
  const float paperL = calibration_test::LabOf(calibration->densityTest.record(0, 0)->spectrum()).L;
  EXPECT_GT(paperL, 80.0f);
  ASSERT_EQ(calibration->channelCount, kInks);
  std::string hues;
  for (int c = 0; c < calibration->channelCount; ++c) {
    const InkChannel& channel = calibration->channels[static_cast<std::size_t>(c)];
    hues += " " + std::to_string(channel.hue);
    if (channel.group == kHueAchromatic) continue;
    EXPECT_NE(channel.hue, -1) << "channel " << c << " of hue group " << channel.group;
    EXPECT_LT(HueDistance(channel.hue, channel.group), 45) << "channel " << c << " measured at " << channel.hue;
  }

  // Each flat region of the picture, in both repeats, read a millimetre inside its edges
  // (where a resampled edge no longer reaches).
  constexpr double kMmPerPixel = sample::kImageWidthMm / sample::kImageWidth;
  constexpr double kInsideMm = 1;
  const std::vector<sample::FlatRegion> regions = sample::FlatRegions();
  std::vector<page_script::PatchPlace> places;
  std::vector<const sample::FlatRegion*> placed;
  for (int repeat = 0; repeat < sample::kRepeats; ++repeat)
    for (const sample::FlatRegion& region : regions) {
      places.push_back({repeat * sample::kImageWidthMm + region.x * kMmPerPixel + kInsideMm,
                        sample::kImageTopMm + region.y * kMmPerPixel + kInsideMm,
                        region.width * kMmPerPixel - 2 * kInsideMm, region.height * kMmPerPixel - 2 * kInsideMm});
      placed.push_back(&region);
    }
  platform::Result<simulation::Sheet> sheet =
      simulation::SheetOfPrint(decoded, {places, kInks}, instrument_test::OffscreenPrinterOf(*calibration));
  ASSERT_TRUE(sheet) << sheet.error();
  ASSERT_EQ(sheet->patches.size(), places.size());

  // The paper as the density test read it stands for the sRGB white.
  std::array<float, 3> paperXyz{};
  SpectrumToXyzD65(calibration->densityTest.record(0, 0)->spectrum(), paperXyz[0], paperXyz[1], paperXyz[2]);
  const simulation::PrinterModel model = instrument_test::PrinterModelOf(*calibration);
  std::vector<double> printable;
  std::string readings;
  for (std::size_t i = 0; i < places.size(); ++i) {
    const colour_difference::Lab asked = calibration_test::SrgbOnPaperLab(placed[i]->colour, paperXyz);
    const colour_difference::Lab back = calibration_test::LabOf(sheet->patches[i]);
    const double difference = colour_difference::Ciede2000(asked, back, {});
    const bool reachable = difference < accuracy::kPrintableDifference ||
                           accuracy::NearestPrint(model, kInks, asked, {}).difference < accuracy::kPrintableDifference;
    if (reachable) printable.push_back(difference);
    char line[160];
    std::snprintf(line, sizeof line, "\n  RGB %3d %3d %3d asked %6.2f %7.2f %7.2f back %6.2f %7.2f %7.2f dE %5.2f%s",
                  placed[i]->colour[0], placed[i]->colour[1], placed[i]->colour[2], asked.L, asked.a, asked.b, back.L,
                  back.a, back.b, difference, reachable ? "" : " (out of reach)");
    readings += line;
  }
  CloseCalibration(std::move(calibration));

  // Most of the pale tiles lie within the printer's reach; a mean over a handful would say little.
  ASSERT_GE(printable.size(), 8u) << readings;
  double total = 0;
  for (double difference : printable) total += difference;
  const double mean = total / static_cast<double>(printable.size());
  EXPECT_LE(mean, 3.0) << readings;
  std::printf("The sample's calibration: paper L* %.1f, channel hues%s; its picture: %zu of %zu regions within the "
              "printer's reach, mean CIEDE2000 %.2f%s\n",
              paperL, hues.c_str(), printable.size(), places.size(), mean, readings.c_str());
}

TEST_F(SampleEndToEnd, TheSetupWithoutItsSimulatedPrinterSaysSoBeforeItPrints) {
  EXPECT_NE(RunSetup(), 0);
  EXPECT_FALSE(fs::exists(root.path() / "calibration-pages.prn"));
  EXPECT_FALSE(fs::exists(layout()));
}

}  // namespace
}  // namespace sample_end_to_end
