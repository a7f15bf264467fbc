// A design of four channels with two colourways kept beside it, as a separated TIFF and
// as a Photoshop file: placed on a page, its preview shows the chosen colourway's
// colours, and printed through the real programs each channel's inks follow its colour
// in the chosen colourway. A one-object job added to the new jobs names its colourway in
// its line and in the report.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/commands/image_import.h"
#include "app/newjobs/new_job_appender.h"
#include "app/newjobs/new_jobs_report.h"
#include "layout/layout_view.h"
#include "layout/layout_writer.h"
#include "layout/preview_load.h"
#include "tests/app/pdf_tools.h"
#include "tests/drivers/test_driver_support.h"
#include "tests/e2e/e2e_harness.h"
#include "tests/pxf/design_files.h"
#include "tests/support/calibration/synthetic_calibration.h"

// The scenario's names (its printer, calibration, sizes) are its own.
namespace design_colourway_end_to_end {
namespace {

namespace fs = std::filesystem;
using e2e::WaitFor;
using test_driver::Call;

using test_driver::kPrinter;
constexpr const char* kCalibration = "E2E Design";

// Four bands of 3 x 1 pixels, one under the other: band c holds channel c alone, at full.
constexpr int kWidth = 3, kHeight = 4;
const std::vector<std::string> kChannels = {"Ground", "Leaf", "Petal", "Stem"};

std::vector<std::vector<std::uint8_t>> BandAmounts() {
  std::vector<std::vector<std::uint8_t>> planes(4, std::vector<std::uint8_t>(kWidth * kHeight, 0));
  for (int c = 0; c < 4; ++c)
    for (int x = 0; x < kWidth; ++x) planes[c][static_cast<std::size_t>(c * kWidth + x)] = 255;
  return planes;
}

// Night gives Leaf, Petal and Stem the colours Spring gives Stem, Leaf and Petal.
constexpr const char* kColourways =
    "# two colour sets of the design\n"
    "[Spring]\nGround = rgb 255 255 255\nLeaf = rgb 0 255 255\nPetal = rgb 255 0 255\nStem = rgb 255 255 0\n"
    "[Night]\nGround = rgb 255 255 255\nLeaf = rgb 255 255 0\nPetal = rgb 0 255 255\nStem = rgb 255 0 255\n";
const std::array<std::array<std::array<std::uint8_t, 3>, 4>, 2> kShown = {{
    {{{255, 255, 255}, {0, 255, 255}, {255, 0, 255}, {255, 255, 0}}},
    {{{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {255, 0, 255}}},
}};

void WriteTiffDesign(const fs::path& path) { pxf_test::writeInkTiff(path, kWidth, kHeight, kChannels, BandAmounts()); }

void WritePsdDesign(const fs::path& path) {
  pxf_test::PsdSpec spec;
  spec.mode = 7;
  spec.width = kWidth;
  spec.height = kHeight;
  spec.channelNames = kChannels;
  for (const std::vector<std::uint8_t>& amounts : BandAmounts()) {
    std::vector<std::uint16_t> plane;
    for (std::uint8_t amount : amounts) plane.push_back(static_cast<std::uint16_t>(255 - amount));  // 0 is full ink
    spec.planes.push_back(plane);
  }
  const std::vector<std::uint8_t> bytes = pxf_test::psdBytes(spec);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class DesignColourways : public e2e::ProgramFolderTest {
 protected:
  DesignColourways()
      : ProgramFolderTest(kPrinter, kCalibration, fs::path(TEST_DRIVER_DIR) / std::string(test_driver::kFullPlugin)) {
    calibration_test::SyntheticCalibration::Options calibration;
    calibration.name = kCalibration;
    calibration.recordLength = test_driver::kFullRecordLength;
    calibration_test::SyntheticCalibration::Write(calibration);
    fs::create_directories(root.path() / "designs");
    root.writeFile("designs/roses.colorways", kColourways);
    WriteTiffDesign(root.path() / "designs" / "roses.tif");
    WritePsdDesign(root.path() / "designs" / "roses.psd");
  }

  // The design placed alone on a page, in colourway `way`.
  void Place(LayoutView& page, const std::string& design, int way) {
    page.PageWidth = 1000;
    platform::Result<LayoutObject*> placed =
        ImportImage((root.path() / "designs" / design).string(), nullptr, page, ImageImportSettings{});
    ASSERT_TRUE(placed.ok()) << placed.error();
    ASSERT_EQ((*placed)->colorwayNames, (std::vector<std::string>{"Spring", "Night"}));
    (*placed)->colorway = static_cast<std::int16_t>(way);
  }

  // The distinct lines of each page the plug-in got, runs of equal lines taken once.
  std::vector<std::vector<std::string>> PageBands() const {
    std::vector<std::vector<std::string>> pages;
    for (const Call& call : calls.calls()) {
      if (call.name == "StartPrinterPage") pages.emplace_back();
      if (call.name != "SendPrinterLine" || pages.empty()) continue;
      if (pages.back().empty() || pages.back().back() != call.args[1]) pages.back().push_back(call.args[1]);
    }
    return pages;
  }

  test_driver::CallLog calls;
};

TEST_F(DesignColourways, EachColourwayShowsAndPrintsItsColours) {
  struct Job {
    const char* design;
    int way;
  };
  const Job jobs[] = {{"roses.tif", 0}, {"roses.tif", 1}, {"roses.psd", 0}, {"roses.psd", 1}};
  for (const Job& job : jobs) {
    SCOPED_TRACE(testing::Message() << job.design << " colourway " << job.way);
    LayoutView page;
    Place(page, job.design, job.way);

    // The preview, one screen pixel an image pixel, shows each band in its colourway colour.
    LayoutObject& object = *page.Object(0);
    object.pxTileWidth = kWidth;
    object.pxTileHeight = kHeight;
    platform::Result<LoadedPreview> preview = LoadPreview(SnapshotForLoad(object, page, {}), {});
    ASSERT_TRUE(preview.ok()) << preview.error();
    for (int band = 0; band < kHeight; ++band) {
      const std::uint8_t* pixel = preview->bitmap.pixel(1, band);
      EXPECT_EQ((std::array{pixel[PreviewBitmap::kRed], pixel[PreviewBitmap::kGreen], pixel[PreviewBitmap::kBlue]}),
                kShown[static_cast<std::size_t>(job.way)][static_cast<std::size_t>(band)])
          << "band " << band;
    }

    const fs::path layout = root.path() / "spool" / (std::string(job.design) + std::to_string(job.way) + ".ldf");
    fs::create_directories(layout.parent_path());
    ASSERT_TRUE(WriteLayoutFile(page, layout.string(), nullptr, true, LayoutWriteContext{}).ok());
    ASSERT_EQ(Add(layout), 0);
  }
  ASSERT_TRUE(WaitFor([&] { return JobLog().size() == 4 && Idle(); }));
  for (const JobLogRecord& record : JobLog()) EXPECT_EQ(record.result, "OK") << record.description;

  // Both formats print alike; within a page the leaf, petal and stem bands carry inks of
  // their own; and Night's bands carry what Spring's bands of the same colour carry.
  const std::vector<std::vector<std::string>> pages = PageBands();
  ASSERT_EQ(pages.size(), 4u);
  EXPECT_EQ(pages[0], pages[2]);
  EXPECT_EQ(pages[1], pages[3]);
  const std::vector<std::string>& spring = pages[0];
  const std::vector<std::string>& night = pages[1];
  ASSERT_EQ(spring.size(), 4u);
  ASSERT_EQ(night.size(), 4u);
  const std::string blank(spring[1].size(), '0');
  for (std::size_t band = 1; band < 4; ++band) {
    EXPECT_NE(spring[band], blank) << "band " << band;
    for (std::size_t other = band + 1; other < 4; ++other) EXPECT_NE(spring[band], spring[other]);
  }
  EXPECT_EQ(night[1], spring[3]);  // Leaf prints as Spring's Stem
  EXPECT_EQ(night[2], spring[1]);  // Petal as Spring's Leaf
  EXPECT_EQ(night[3], spring[2]);  // Stem as Spring's Petal
}

TEST_F(DesignColourways, TheNewJobsLineAndReportNameTheColourwayOfAOneObjectJob) {
  LayoutView page;
  Place(page, "roses.psd", 1);
  NewJobSources sources;
  sources.dataFolder = data().string();
  sources.newJobsFolder = data().string();
  sources.calibrationName = kCalibration;
  sources.customer = "_None_";
  sources.writeJobSettings = [](const std::string& path) { return static_cast<bool>(std::ofstream(path) << "settings"); };
  platform::Result<NewJobEntry> added = AddToNewJobs(page, sources);
  ASSERT_TRUE(added.ok()) << added.error();
  EXPECT_EQ(added->colourway, "(1) Night");
  EXPECT_EQ(added->design, "roses.psd#Night");

  std::ifstream list(data() / "ListaLavori.txt");
  std::string line;
  ASSERT_TRUE(std::getline(list, line));
  EXPECT_NE(line.find("|roses.psd#Night|(1) Night|"), std::string::npos) << line;

  const fs::path report = root.path() / "new-jobs.pdf";
  ASSERT_TRUE(WriteNewJobsReport({*added}, 1773826200, report.string()).ok());
  EXPECT_NE(pdf_tools::Text(report.string()).find("(1) Night"), std::string::npos);
}

}  // namespace
}  // namespace design_colourway_end_to_end
