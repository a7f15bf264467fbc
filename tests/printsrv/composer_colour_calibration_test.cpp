// Pictures and a calibration whose colour calibration is not finished: a calibration that
// separates colours through the gamut of its measured colour pages gives no ink for any
// colour without them, so the composer refuses every RGB, grey and palette picture that
// would go through it (a design of ink channels too, which such a calibration prints
// through its channels' colours), naming the calibration, before anything is composed.
// What prints without the separation still does: texts, ink patches and the calibration's
// own pages.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>

#include "calibration/factory/calibration_factory.h"
#include "calibration/pages/measuring_pages.h"
#include "foundation/gamut/calibration_progress.h"
#include "printsrv/composer/composer_queue_texts.h"
#include "tests/printsrv/composer_test_support.h"
#include "tests/pxf/design_files.h"
#include "tests/support/calibration/calibration_fixture.h"
#include "tests/support/wait_for.h"

namespace {

namespace fs = std::filesystem;
using calibration_test::CalibrationFolder;
using calibration_test::SyntheticCalibration;
using composer_test::imageLine;

constexpr const char* kFinished = "Finished";
constexpr const char* kWithoutGamut = "Without gamut";
constexpr const char* kWithoutPages = "Without colour pages";
constexpr const char* kDensityOnly = "Density only";

// A mixing calibration measured through its colour pages, as the calibration wizard leaves it
// after the gamut step: "Finished"; copies of it that lost their gamut, or their colour pages
// and curves; and one whose colour pages were never measured.
void WriteCalibrations() {
  SyntheticCalibration::Options options;
  options.name = kFinished;
  options.version = 700;
  options.state = 4;
  options.calibrationPageGrid = 3;
  SyntheticCalibration::Write(options);
  {
    ResetCalibrationProgress();
    std::unique_ptr<KLT_CLASS> measuring = OpenCalibration(kFinished, 4);
    ASSERT_NE(measuring, nullptr) << GetCalibrationError();
    ASSERT_EQ(measuring->RunStep(5, 0), 0) << GetCalibrationError();
    int percent = 0;
    // A gamut computed under the sanitizers takes longer than the usual deadline.
    ASSERT_TRUE(test_support::WaitFor([&] { return measuring->GetProgress(percent) != kProgressBusy; },
                                      std::chrono::minutes(3)));
    ASSERT_EQ(measuring->GetProgress(percent), kProgressDone) << GetCalibrationError();
    CloseCalibration(std::move(measuring));
  }
  ASSERT_TRUE(fs::exists(CalibrationFolder(kFinished) / "gamut"));

  fs::copy(CalibrationFolder(kFinished), CalibrationFolder(kWithoutGamut), fs::copy_options::recursive);
  fs::remove(CalibrationFolder(kWithoutGamut) / "gamut");
  fs::copy(CalibrationFolder(kFinished), CalibrationFolder(kWithoutPages), fs::copy_options::recursive);
  fs::remove(CalibrationFolder(kWithoutPages) / "calibration_page");
  fs::remove(CalibrationFolder(kWithoutPages) / "curves");

  options.name = kDensityOnly;
  options.state = 2;
  options.calibrationPageGrid = 0;
  SyntheticCalibration::Write(options);
}

// An 8-bit grey TIFF whose pixel (x, y) is grey(x, y).
void writeGreyImage(const fs::path& path, int width, int height, const std::function<std::uint8_t(int, int)>& grey) {
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(tiff, nullptr);
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) row[static_cast<std::size_t>(x)] = grey(x, y);
    TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(y), 0);
  }
  TIFFClose(tiff);
}

// The IMAGE line of a 4 x 4 mm picture converted through the calibration's ICC profile.
std::string IccImageLine(const fs::path& path) {
  layout_file::LineBuilder line(layout_file::kImage, ':');
  line.text(path.string()).integer(0).fixed(0).fixed(0);
  for (int i = 0; i < 4; ++i) line.fixed(4);  // repeat, total size
  line.fixed(0).fixed(0).fixed(1, 2);
  for (int i = 0; i < 5; ++i) line.integer(0);  // contrast, brightness, rotation, 2 unused
  line.integer(0x20);                           // colour flags: through the ICC profile
  line.word(" ").word(" ");
  for (int i = 0; i < 9; ++i) line.integer(0);
  return std::move(line).str();
}

class UnfinishedColourCalibration : public calibration_test::CalibrationFolderTest {
 protected:
  void SetUp() override {
    CalibrationFolderTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(WriteCalibrations());
    const fs::path pictures = folder.path();
    composer_test::writeImage(pictures / "rgb.tif", 4, 4, [](int x, int y) {
      return std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(60 * x), 90, static_cast<std::uint8_t>(60 * y), 255};
    });
    writeGreyImage(pictures / "grey.tif", 4, 4, [](int x, int y) { return static_cast<std::uint8_t>(30 * (x + y)); });
    composer_test::writePaletteImage(pictures / "palette.tif", 4, 4, {{200, 30, 30}, {30, 60, 200}, {90, 90, 90}},
                                     [](int x, int y) { return (x + y) % 3; });
    pxf_test::writeInkTiff(pictures / "design.tif", 2, 2, {"Leaf", "Petal"}, {{255, 0, 0, 255}, {0, 255, 255, 0}});
  }

  // Opens the calibration as the print server does for a job; the layout's lines load with it.
  bool Load(const std::string& calibrationName, const std::vector<std::string>& lines) {
    reports.clear();
    layout.reset();
    calibration.reset();
    if (klt) CloseCalibration(std::move(klt));
    klt = OpenCalibration(calibrationName, 4);
    if (klt == nullptr) {
      ADD_FAILURE() << calibrationName << ": " << GetCalibrationError();
      return false;
    }
    calibration = std::make_unique<KltComposerCalibration>(*klt);
    const fs::path path = folder.path() / "page.ldf";
    composer_test::writeLayout(path, lines);
    layout = std::make_unique<CLayout>();
    layout->SetProgressCallback([this](std::string_view text, int) { reports.emplace_back(text); });
    return layout->Load(path.string(), 25.4, 25.4, {}, *calibration, false, false) == 1;
  }

  // The ink the loaded page lays down over all its pixels.
  std::int64_t InkOfPage() {
    int x = 0, y = 0, width = 0, height = 0;
    layout->GetBoundingBox(x, y, width, height);
    std::int64_t ink = 0;
    for (int row = 0; row < height; ++row) {
      const std::uint8_t* line = layout->GetLine(row);
      for (int i = 0; i < width * layout->BytesPerPixel(); ++i) ink += line[i];
    }
    return ink;
  }

  void TearDown() override {
    layout.reset();
    calibration.reset();
    CloseCalibration(std::move(klt));
    CalibrationFolderTest::TearDown();
  }

  std::string LastReport() const { return reports.empty() ? std::string() : reports.back(); }

  test_support::ScratchFolder folder;
  std::unique_ptr<KLT_CLASS> klt;
  std::unique_ptr<KltComposerCalibration> calibration;
  std::unique_ptr<CLayout> layout;
  std::vector<std::string> reports;
};

TEST_F(UnfinishedColourCalibration, EveryPictureItWouldSeparateIsRefusedNamingIt) {
  for (const char* picture : {"rgb.tif", "grey.tif", "palette.tif", "design.tif"}) {
    const std::vector<std::string> page = {"VX2_LAYOUT_V1", imageLine((folder.path() / picture).string(), 0, 0, 4, 4)};
    SCOPED_TRACE(picture);
    // Measured to the end, the calibration prints the picture in ink.
    ASSERT_TRUE(Load(kFinished, page)) << LastReport();
    EXPECT_GT(InkOfPage(), 0);
    for (const char* unfinished : {kWithoutGamut, kWithoutPages, kDensityOnly}) {
      SCOPED_TRACE(unfinished);
      EXPECT_FALSE(Load(unfinished, page));
      EXPECT_EQ(LastReport(), FillQueueText(composer::kColourCalibrationUnfinishedText, {unfinished}));
    }
  }
}

TEST_F(UnfinishedColourCalibration, TextsInkPatchesAndItsOwnPagesStillPrint) {
  // The calibration's density test and colour page, as the calibration wizard prints them.
  std::unique_ptr<KLT_CLASS> own = OpenCalibration(kWithoutGamut, 4);
  ASSERT_NE(own, nullptr) << GetCalibrationError();
  std::ostringstream density;
  density << "VX2_LAYOUT_V1\r\n";
  calibration_pages::DensityTestPageOptions densityOptions;
  densityOptions.size = 1;
  densityOptions.pageWidth = 300;
  densityOptions.calibrationName = kWithoutGamut;
  densityOptions.dateText = "Sun Dec 13 14:35:34 2026";
  densityOptions.valueCount = own->channelCount;
  calibration_pages::WriteDensityTestPage(density, own->densityTest, densityOptions);
  std::ostringstream colours;
  colours << "VX2_LAYOUT_V1\r\n";
  calibration_pages::CalibrationPageOptions colourOptions;
  colourOptions.chipWidth = 6;
  colourOptions.chipHeight = 6;
  colourOptions.calibrationName = kWithoutGamut;
  colourOptions.dateText = densityOptions.dateText;
  colourOptions.valueCount = own->channelCount;
  calibration_pages::WriteCalibrationPage(colours, own->calibrationPage, colourOptions);
  CloseCalibration(std::move(own));

  const std::vector<std::pair<const char*, std::string>> pages = {
      {"text", "VX2_LAYOUT_V1\r\nTEXT:0,0,40,6,0,LEFT,Roses"},
      {"ink patch", "VX2_LAYOUT_V1\r\nCOLOR:0,0,10,10,CHANNEL,255,0,0,0,"},
      {"density test", density.str()},
      {"colour page", colours.str()},
  };
  for (const auto& [what, page] : pages) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(Load(kWithoutGamut, {page})) << LastReport();
    EXPECT_GT(InkOfPage(), 0);
  }
}

// A profile with the printer's own channels converts a picture straight into inks, without
// the separation: that picture prints; one separated through the calibration does not.
TEST_F(UnfinishedColourCalibration, APictureItsDeviceProfileConvertsStillPrints) {
  constexpr const char* kDeviceProfile = "Device profile";
  fs::copy(CalibrationFolder(kWithoutGamut), CalibrationFolder(kDeviceProfile), fs::copy_options::recursive);
  calibration_test::WriteDeviceProfile(CalibrationFolder(kDeviceProfile) / "profile.icc", 4);
  const fs::path picture = folder.path() / "rgb.tif";

  ASSERT_TRUE(Load(kDeviceProfile, {"VX2_LAYOUT_V1", IccImageLine(picture)})) << LastReport();
  EXPECT_GT(InkOfPage(), 0);
  EXPECT_FALSE(Load(kDeviceProfile, {"VX2_LAYOUT_V1", imageLine(picture.string(), 0, 0, 4, 4)}));
  EXPECT_EQ(LastReport(), FillQueueText(composer::kColourCalibrationUnfinishedText, {kDeviceProfile}));
}

}  // namespace
