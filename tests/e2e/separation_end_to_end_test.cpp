// A layout queued with an engraving calibration and printed through the real programs:
// the print server prints its image as a separation through the pattern the layout
// names, found in the data folder, and a pattern that is not there stops the job with
// the reason.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "layout/layout_file_syntax.h"
#include "platform/pxf/pxf.h"
#include "printsrv/patterns/pattern_record.h"
#include "tests/drivers/test_driver_support.h"
#include "tests/e2e/e2e_harness.h"
#include "tests/printsrv/pattern_test_fixtures.h"
#include "tests/support/calibration/engraving_calibration.h"

// The scenario's names (its printer, calibration, sizes) are its own.
namespace separation_end_to_end {
namespace {

namespace fs = std::filesystem;
using e2e::WaitFor;
using test_driver::Call;
using Rgba = std::array<std::uint8_t, 4>;

using test_driver::kPrinter;
constexpr const char* kCalibration = "E2E Engraving";

// Millimetres of whole pixels at the plug-in's 720 dpi (a little over, as the reader
// truncates).
constexpr double kPixelMm = 25.4 / 720 + 1e-6;

void WriteRgbaImage(const fs::path& path, const std::vector<std::vector<Rgba>>& pixels) {
  e2e::WriteRgbaImage(path, static_cast<int>(pixels[0].size()), static_cast<int>(pixels.size()),
                      [&](int x, int y) { return pixels[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]; });
}

// A 2 x 2 tile read straight at one tile pixel a device pixel: the threshold of pixel
// (x, y) is 255 - T[y % 2][x % 2], that is 255, 155 on even rows and 110, 205 on odd ones.
std::vector<std::uint8_t> StraightPattern() {
  pattern_test::TileFile file;
  file.kind = kLatticeDots;
  file.resolutionX = file.resolutionY = 28'346'457;  // 720 dpi in pixels a millimetre
  for (std::size_t i = 0; i < 256; ++i) file.levelOutput[i] = file.levelInput[i] = static_cast<std::uint8_t>(i);
  file.width = file.height = 2;
  file.tile = {0, 100, 145, 50};
  return pattern_test::bytesOf(file);
}

// An image of 4 x 2 pixels through `pattern`, and under it a patch of full ink one line high.
std::string SeparationLayout(const fs::path& image, const std::string& pattern) {
  layout_file::LineBuilder line(layout_file::kImage, ':');
  line.text(image.string()).integer(0).fixed(0).fixed(0);
  for (int i = 0; i < 2; ++i) line.fixed(4 * kPixelMm).fixed(2 * kPixelMm);  // repeat, total size
  line.fixed(0).fixed(0).fixed(1, 2);
  for (int i = 0; i < 6; ++i) line.integer(0);
  line.word(pattern).word(" ");
  for (int i = 0; i < 9; ++i) line.integer(0);
  layout_file::LineBuilder patch("COLOR", ':');
  patch.fixed(0).fixed(2 * kPixelMm).fixed(4 * kPixelMm).fixed(kPixelMm).word("CHANNEL").integer(255);
  return "VX2_LAYOUT_V1\r\n" + std::move(line).str() + "\r\n" + std::move(patch).str() + ",\r\n";
}

class SeparationEndToEnd : public e2e::ProgramFolderTest {
 protected:
  SeparationEndToEnd()
      : ProgramFolderTest(kPrinter, kCalibration, fs::path(TEST_DRIVER_DIR) / std::string(test_driver::kFullPlugin)) {
    calibration_test::SyntheticCalibration::Write(
        calibration_test::EngravingCalibrationOptions(kCalibration, test_driver::kFullRecordLength));
  }

  // The lines of each page the plug-in got, as hexadecimal.
  std::vector<std::vector<std::string>> Pages() const {
    std::vector<std::vector<std::string>> pages;
    for (const Call& call : calls.calls()) {
      if (call.name == "StartPrinterPage") pages.emplace_back();
      if (call.name == "SendPrinterLine" && !pages.empty()) pages.back().push_back(call.args[1]);
    }
    return pages;
  }

  test_driver::CallLog calls;
};

TEST_F(SeparationEndToEnd, AnImagePrintsItsDarknessThroughThePatternAsOneChannelOfDots) {
  constexpr Rgba kBlack{0, 0, 0, 255}, kWhite{255, 255, 255, 255}, kBlue{100, 150, 200, 255};  // darkness 115
  const fs::path image = root.path() / "images" / "design.tif";
  fs::create_directories(image.parent_path());
  WriteRgbaImage(image, {{kBlack, kBlack, kWhite, kBlue}, {kBlue, kBlack, kWhite, kBlue}});
  pattern_test::writeBytes(data() / "straight.efx", StraightPattern());

  ASSERT_EQ(Add(root.writeFile("spool/Engraved.ldf", SeparationLayout(image, "straight.efx"))), 0);
  ASSERT_TRUE(WaitFor([&] { return JobLog().size() == 1 && Idle(); }));
  EXPECT_EQ(JobLog()[0].result, "OK") << JobLog()[0].description;

  // One byte a pixel: a dot where the darkness exceeds the threshold, then the patch.
  const std::vector<std::vector<std::string>> pages = Pages();
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0], (std::vector<std::string>{"00ff0000", "ffff0000", "ffffffff"}));
  // A separation's source keeps its name.
  EXPECT_TRUE(fs::exists(image));
}

TEST_F(SeparationEndToEnd, AMissingPatternStopsTheJobWithTheReason) {
  const fs::path image = root.path() / "images" / "design.tif";
  fs::create_directories(image.parent_path());
  WriteRgbaImage(image, {{Rgba{0, 0, 0, 255}}});
  ASSERT_EQ(Add(root.writeFile("spool/Engraved.ldf", SeparationLayout(image, "missing.efx"))), 0);
  ASSERT_TRUE(WaitFor([&] {
    const std::vector<QueueEntry> queue = Queue();
    return !queue.empty() && queue[0].status == kQueueError && ServersEnded();
  }));
  EXPECT_EQ(Queue()[0].statusText, "Pattern missing.efx not found");
}

}  // namespace
}  // namespace separation_end_to_end
