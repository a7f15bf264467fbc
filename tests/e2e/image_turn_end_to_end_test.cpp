// A turned, clip-masked image printed through the real programs: the print server cuts the
// image's background away, turns it, prints it through the test plug-in exactly as it
// prints the same picture already turned and cut, and leaves no scratch file behind.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "layout/layout_file_syntax.h"
#include "platform/pxf/pxf.h"
#include "tests/drivers/test_driver_support.h"
#include "tests/e2e/e2e_harness.h"
#include "tests/support/calibration/synthetic_calibration.h"

// The scenario's names (its printer, calibration, sizes) are its own.
namespace image_turn_end_to_end {
namespace {

namespace fs = std::filesystem;
using e2e::WaitFor;
using test_driver::Call;
using e2e::Rgba;
using e2e::WriteRgbaImage;

using test_driver::kPrinter;
constexpr const char* kCalibration = "E2E Silk";

// A black hook on a grey background, 6 x 4 pixels.
const std::vector<std::string> kShape = {"......", ".####.", ".#....", "......"};
constexpr int kWidth = 6, kHeight = 4;

// A layout of one image of `width` x `height` mm at the page's corner.
std::string ImageLayout(const fs::path& image, int width, int height, int rotation, int clipMode) {
  layout_file::LineBuilder line(layout_file::kImage, ':');
  line.text(image.string()).integer(0).fixed(0).fixed(0).fixed(width).fixed(height);
  line.fixed(width).fixed(height).fixed(0).fixed(0).fixed(1, 2);
  line.integer(0).integer(0).integer(rotation).integer(0).integer(0).integer(0);
  line.word(" ").word(" ");
  line.integer(0).integer(clipMode).integer(0);
  for (int i = 0; i < 4; ++i) line.integer(0);  // crop box
  line.integer(0).integer(0);                    // erosion, pre-rip
  return "VX2_LAYOUT_V1\r\n" + std::move(line).str() + "\r\n";
}

class ImageTurnEndToEnd : public e2e::ProgramFolderTest {
 protected:
  ImageTurnEndToEnd()
      : ProgramFolderTest(kPrinter, kCalibration, fs::path(TEST_DRIVER_DIR) / std::string(test_driver::kFullPlugin)),
        tmpEnv("TMPDIR", (root.path() / "tmp").string()) {
    fs::create_directories(root.path() / "tmp");
    calibration_test::SyntheticCalibration::Options calibration;
    calibration.name = kCalibration;
    calibration.recordLength = test_driver::kFullRecordLength;
    calibration_test::SyntheticCalibration::Write(calibration);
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

  // The files of the server's temporary folder, and whether a server had to delete any.
  std::vector<fs::path> ScratchFiles() const {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(root.path() / "tmp"))
      if (entry.is_regular_file()) files.push_back(entry.path());
    return files;
  }
  bool ServerDeletedLeftovers() const {
    if (!fs::exists(data() / "VXSdebug")) return false;
    for (const auto& file : fs::directory_iterator(data() / "VXSdebug")) {
      std::ifstream in(file.path());
      std::stringstream text;
      text << in.rdbuf();
      if (text.str().find("deleting ...") != std::string::npos) return true;
    }
    return false;
  }

  test_driver::ScopedEnv tmpEnv;
  test_driver::CallLog calls;
};

TEST_F(ImageTurnEndToEnd, ClipMaskedTurnedImagePrintsAsThePictureAlreadyCutAndTurned) {
  const auto opaque = [](int x, int y) {
    return kShape[y][x] == '#' ? Rgba{0, 0, 0, 255} : Rgba{128, 128, 128, 255};
  };
  // Turned clockwise: column c, row r of the turned picture is column r, row H - 1 - c.
  const auto cutAndTurned = [&](int c, int r) {
    const int x = r, y = kHeight - 1 - c;
    return kShape[y][x] == '#' ? Rgba{0, 0, 0, 255} : Rgba{0, 0, 0, 0};
  };
  const fs::path source = root.path() / "images" / "hook.tif";
  const fs::path expected = root.path() / "images" / "hook-turned.tif";
  fs::create_directories(source.parent_path());
  WriteRgbaImage(source, kWidth, kHeight, opaque);
  WriteRgbaImage(expected, kHeight, kWidth, cutAndTurned);

  ASSERT_EQ(Add(root.writeFile("spool/Turned.ldf", ImageLayout(source, kHeight, kWidth, 90, 2))), 0);
  ASSERT_EQ(Add(root.writeFile("spool/Plain.ldf", ImageLayout(expected, kHeight, kWidth, 0, 0))), 0);
  ASSERT_TRUE(WaitFor([&] { return JobLog().size() == 2 && Idle(); }));
  for (const JobLogRecord& record : JobLog()) EXPECT_EQ(record.result, "OK") << record.description;

  const std::vector<std::vector<std::string>> pages = Pages();
  ASSERT_EQ(pages.size(), 2u);
  ASSERT_FALSE(pages[0].empty());
  EXPECT_EQ(pages[0], pages[1]);
  // The background is cut away: the first line starts without ink where the hook is not,
  // and some line carries the hook's ink.
  const std::string blank(8, '0');
  EXPECT_EQ(pages[0].front().substr(0, blank.size()), blank);
  EXPECT_TRUE(std::any_of(pages[0].begin(), pages[0].end(),
                          [](const std::string& line) { return line.find_first_not_of('0') != std::string::npos; }));

  // The job removed its own scratch files; no later server had to.
  EXPECT_TRUE(ScratchFiles().empty());
  EXPECT_FALSE(ServerDeletedLeftovers());
}

TEST_F(ImageTurnEndToEnd, FailedTurnEndsTheJobWithoutLeavingScratchFiles) {
  const fs::path source = root.path() / "images" / "hook.tif";
  fs::create_directories(source.parent_path());
  WriteRgbaImage(source, kWidth, kHeight, [](int, int) { return Rgba{0, 0, 0, 255}; });
  // The clip mask makes a scratch copy before the turn by 45 degrees fails.
  ASSERT_EQ(Add(root.writeFile("spool/Skewed.ldf", ImageLayout(source, kWidth, kHeight, 45, 2))), 0);
  // The job stays queued, stopped with the reason.
  ASSERT_TRUE(WaitFor([&] {
    const std::vector<QueueEntry> queue = Queue();
    return !queue.empty() && queue[0].status == kQueueError && ServersEnded();
  }));
  EXPECT_EQ(Queue()[0].statusText, "Rotation of hook.tif failed: cannot turn by 45 degrees");
  EXPECT_TRUE(ScratchFiles().empty());
  EXPECT_FALSE(ServerDeletedLeftovers());
}

}  // namespace
}  // namespace image_turn_end_to_end
