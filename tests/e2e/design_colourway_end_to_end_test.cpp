// A design of four ink channels, as a separated TIFF and as a Photoshop file: with two
// colourways kept beside it, placed on a page, its preview shows the chosen colourway's
// colours, and printed through the real programs each channel's inks follow its colour in
// the chosen colourway; without a colourway file it prints in its channels' own colours.
// Every ink of the file prints, its first one too. An RGB Photoshop picture with a spot
// channel prints its picture. A design damaged after its first rows, in any format, stops
// its job naming the file and the row, and one cut short fails it when it opens, printing
// nothing; a colourway the design's file no longer holds stops it naming the colourway. A
// one-object job added to the new jobs names its colourway in its line and in the report.

#include <gtest/gtest.h>
#include <zlib.h>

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
#include "platform/byte_order.h"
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

// Four bands of 3 x 1 pixels, one under the other: band c holds the file's ink c alone, at
// full. The inks are named after their own colours, which they show without colourways.
constexpr int kWidth = 3, kHeight = 4;
const std::vector<std::string> kInks = {"Blue", "Cyan", "Magenta", "Yellow"};

std::vector<std::vector<std::uint8_t>> BandAmounts() {
  std::vector<std::vector<std::uint8_t>> planes(4, std::vector<std::uint8_t>(kWidth * kHeight, 0));
  for (int c = 0; c < 4; ++c)
    for (int x = 0; x < kWidth; ++x) planes[c][static_cast<std::size_t>(c * kWidth + x)] = 255;
  return planes;
}

// Spring shows every ink in its own colour on the fabric's white ground; Night gives the
// first ink red, and the others the colours Spring gives the ink before them.
constexpr const char* kColourways =
    "# two colour sets of the design\n"
    "[Spring]\nBlue = rgb 0 0 255\nCyan = rgb 0 255 255\nMagenta = rgb 255 0 255\nYellow = rgb 255 255 0\n"
    "[Night]\nGround = rgb 255 255 255\n#1 = rgb 255 0 0\n#2 = rgb 0 0 255\nMagenta = rgb 0 255 255\n"
    "Yellow = rgb 255 0 255\n";
// What the preview shows of each band: in Spring, in Night, and without colourways.
const std::array<std::array<std::array<std::uint8_t, 3>, 4>, 3> kShown = {{
    {{{0, 0, 255}, {0, 255, 255}, {255, 0, 255}, {255, 255, 0}}},
    {{{255, 0, 0}, {0, 0, 255}, {0, 255, 255}, {255, 0, 255}}},
    {{{0, 0, 255}, {0, 255, 255}, {255, 0, 255}, {255, 255, 0}}},
}};
constexpr int kOwnColours = 2;

void WriteTiffDesign(const fs::path& path) { pxf_test::writeInkTiff(path, kWidth, kHeight, kInks, BandAmounts()); }

void WriteBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WritePsdDesign(const fs::path& path) {
  pxf_test::PsdSpec spec;
  spec.mode = 7;
  spec.width = kWidth;
  spec.height = kHeight;
  spec.channelNames = kInks;
  for (const std::vector<std::uint8_t>& amounts : BandAmounts()) {
    std::vector<std::uint16_t> plane;
    for (std::uint8_t amount : amounts) plane.push_back(static_cast<std::uint16_t>(255 - amount));  // 0 is full ink
    spec.planes.push_back(plane);
  }
  WriteBytes(path, pxf_test::psdBytes(spec));
}

// An RGB picture of four bands (red, green, blue, grey), with a gold spot channel that
// holds no ink, or without it.
void WriteRgbPicture(const fs::path& path, bool withSpot) {
  pxf_test::PsdSpec spec;
  spec.width = kWidth;
  spec.height = kHeight;
  const std::array<std::array<std::uint16_t, 3>, 4> bands = {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {128, 128, 128}}};
  spec.planes.assign(3, std::vector<std::uint16_t>(kWidth * kHeight));
  for (std::size_t c = 0; c < 3; ++c)
    for (std::size_t i = 0; i < kWidth * kHeight; ++i) spec.planes[c][i] = bands[i / kWidth][c];
  if (withSpot) {
    spec.planes.emplace_back(kWidth * kHeight, 255);  // no gold anywhere
    spec.channelNames = {"Gold"};
    spec.display = {{0, {55000, 45000, 10000, 0}, 2}};
  }
  WriteBytes(path, pxf_test::psdBytes(spec));
}

// The Photoshop design whose second row of its last ink is coded a byte shorter than the
// row it must fill (the rows of the last ink come last, so no other row moves).
void WriteShortRowPsd(const fs::path& path) {
  WritePsdDesign(path);
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  // The header, then three sections each after its length, then the compression and the
  // coded length of every row, channel after channel.
  std::size_t at = 26;
  for (int section = 0; section < 3; ++section) at += 4 + platform::loadBE<std::uint32_t>(bytes, at);
  const std::size_t secondRow = at + 2 + 2 * ((kInks.size() - 1) * kHeight + 1);
  const auto coded = platform::loadBE<std::uint16_t>(bytes, secondRow);
  platform::storeBE<std::uint16_t>(bytes, secondRow, static_cast<std::uint16_t>(coded - 1));
  WriteBytes(path, bytes);
}

// The separated design as a transfer that lost a byte of its third row leaves it: refused
// when it opens.
void WriteCutStripTiff(const fs::path& path) {
  pxf_test::writeInkTiffWithCutStrip(path, kWidth, kHeight, kInks, BandAmounts(), 2);
}

// A grey PNG of the design's size whose compressed data ends after its first two rows, in
// whole chunks: the data is stored uncompressed, so the rows lie in it in order.
void WriteCutPng(const fs::path& path) {
  std::vector<std::uint8_t> rows;
  for (int y = 0; y < kHeight; ++y) {
    rows.push_back(0);  // no filter
    for (int x = 0; x < kWidth; ++x) rows.push_back(static_cast<std::uint8_t>(60 * y + x));
  }
  uLongf size = compressBound(static_cast<uLong>(rows.size()));
  std::vector<std::uint8_t> data(size);
  ASSERT_EQ(compress2(data.data(), &size, rows.data(), static_cast<uLong>(rows.size()), 0), Z_OK);
  // What stands after the first two rows: the last two rows and the check sum.
  data.resize(size - 4 - 2 * (kWidth + 1));

  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  auto chunk = [&png](const char* type, const std::vector<std::uint8_t>& body) {
    std::vector<std::uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    std::vector<std::uint8_t> length(4), check(4);
    platform::storeBE<std::uint32_t>(length, 0, static_cast<std::uint32_t>(body.size()));
    const uLong crc = crc32(0, typed.data(), static_cast<uInt>(typed.size()));
    platform::storeBE<std::uint32_t>(check, 0, static_cast<std::uint32_t>(crc));
    for (const auto* part : {&length, &typed, &check}) png.insert(png.end(), part->begin(), part->end());
  };
  std::vector<std::uint8_t> header(13, 0);
  platform::storeBE<std::uint32_t>(header, 0, kWidth);
  platform::storeBE<std::uint32_t>(header, 4, kHeight);
  header[8] = 8;  // bits a sample; colour type 0 is grey
  chunk("IHDR", header);
  chunk("IDAT", data);
  chunk("IEND", {});
  WriteBytes(path, png);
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
    WriteTiffDesign(root.path() / "designs" / "plain.tif");
    WritePsdDesign(root.path() / "designs" / "plain.psd");
  }

  // The design placed alone on a page, in colourway `way` when it has colourways.
  void Place(LayoutView& page, const std::string& design, int way) {
    page.PageWidth = 1000;
    platform::Result<LayoutObject*> placed =
        ImportImage((root.path() / "designs" / design).string(), nullptr, page, ImageImportSettings{});
    ASSERT_TRUE(placed.ok()) << placed.error();
    if (way == kOwnColours) {
      ASSERT_TRUE((*placed)->colorwayNames.empty());
      return;
    }
    ASSERT_EQ((*placed)->colorwayNames, (std::vector<std::string>{"Spring", "Night"}));
    (*placed)->colorway = static_cast<std::int16_t>(way);
  }

  // Writes the page as a layout and queues it.
  void QueueLayout(LayoutView& page, const std::string& name) {
    const fs::path layout = root.path() / "spool" / (name + ".ldf");
    fs::create_directories(layout.parent_path());
    ASSERT_TRUE(WriteLayoutFile(page, layout.string(), nullptr, true, LayoutWriteContext{}).ok());
    ASSERT_EQ(Add(layout), 0);
  }

  // The one job stands failed in the queue and the server has ended.
  bool JobFailed() const {
    const std::vector<QueueEntry> queue = Queue();
    return queue.size() == 1 && queue[0].status == kQueueError && ServersEnded();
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
  const Job jobs[] = {{"roses.tif", 0}, {"roses.tif", 1}, {"roses.psd", 0}, {"roses.psd", 1},
                      {"plain.tif", kOwnColours}, {"plain.psd", kOwnColours}};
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
    QueueLayout(page, std::string(job.design) + std::to_string(job.way));
  }
  ASSERT_TRUE(WaitFor([&] { return JobLog().size() == std::size(jobs) && Idle(); }));
  for (const JobLogRecord& record : JobLog()) EXPECT_EQ(record.result, "OK") << record.description;

  // Both formats print alike; within a page every band carries inks of its own, the first
  // ink's too; Night's bands carry what Spring's bands of the same colour carry, and its
  // red first band inks of its own; a design without colourways prints as Spring, which
  // gives every ink its own colour.
  const std::vector<std::vector<std::string>> pages = PageBands();
  ASSERT_EQ(pages.size(), std::size(jobs));
  EXPECT_EQ(pages[0], pages[2]);
  EXPECT_EQ(pages[1], pages[3]);
  EXPECT_EQ(pages[4], pages[5]);
  const std::vector<std::string>& spring = pages[0];
  const std::vector<std::string>& night = pages[1];
  ASSERT_EQ(spring.size(), 4u);
  ASSERT_EQ(night.size(), 4u);
  const std::string blank(spring[0].size(), '0');
  for (std::size_t band = 0; band < 4; ++band) {
    EXPECT_NE(spring[band], blank) << "band " << band;
    for (std::size_t other = band + 1; other < 4; ++other) EXPECT_NE(spring[band], spring[other]);
  }
  EXPECT_NE(night[0], blank);      // the first ink in red
  EXPECT_NE(night[0], spring[0]);  // is not the first ink in blue
  EXPECT_EQ(night[1], spring[0]);  // Cyan prints as Spring's Blue
  EXPECT_EQ(night[2], spring[1]);  // Magenta as Spring's Cyan
  EXPECT_EQ(night[3], spring[2]);  // Yellow as Spring's Magenta
  EXPECT_EQ(pages[4], spring);
}

TEST_F(DesignColourways, AnRgbPictureWithASpotChannelPrintsItsPicture) {
  WriteRgbPicture(root.path() / "designs" / "gold.psd", true);
  WriteRgbPicture(root.path() / "designs" / "picture.psd", false);
  for (const char* design : {"gold.psd", "picture.psd"}) {
    LayoutView page;
    Place(page, design, kOwnColours);
    QueueLayout(page, design);
  }
  ASSERT_TRUE(WaitFor([&] { return JobLog().size() == 2 && Idle(); }));
  for (const JobLogRecord& record : JobLog()) EXPECT_EQ(record.result, "OK") << record.description;
  const std::vector<std::vector<std::string>> pages = PageBands();
  ASSERT_EQ(pages.size(), 2u);
  ASSERT_EQ(pages[0].size(), 4u);
  for (const std::string& band : pages[0]) EXPECT_NE(band, std::string(band.size(), '0'));
  EXPECT_EQ(pages[0], pages[1]);
}

// A design whose second row is damaged: the print stops at it, the queue names the file
// to the operator, and the job is not logged as printed.
TEST_F(DesignColourways, ADamagedDesignStopsThePrintAndNamesTheFile) {
  // 5 x 3 grey pixels that code as literals, six bytes a row.
  pxf_test::PsdSpec grey;
  grey.mode = 1;
  grey.planes = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}};
  std::vector<std::uint8_t> bytes = pxf_test::psdBytes(grey);
  bytes[bytes.size() - 12] = 0x7F;  // row 1 now claims 128 literal bytes
  WriteBytes(root.path() / "designs" / "cut.psd", bytes);
  LayoutView page;
  Place(page, "cut.psd", kOwnColours);
  QueueLayout(page, "cut");

  ASSERT_TRUE(WaitFor([&] { return JobFailed(); }));
  EXPECT_EQ(Queue()[0].statusText, "cut.psd: picture row 1 is damaged");
  EXPECT_TRUE(JobLog().empty());
}

// The design lost its third colourway after the layout chose it: the job fails naming
// the colourway and what the design's file holds, instead of printing the design's own
// colours logged as printed.
TEST_F(DesignColourways, AColourwayTheDesignNoLongerHasFailsTheJobWithTheReason) {
  root.writeFile("designs/roses.colorways", std::string(kColourways) +
                                                "[Dawn]\nBlue = rgb 9 9 9\nCyan = rgb 9 9 9\nMagenta = rgb 9 9 9\n"
                                                "Yellow = rgb 9 9 9\n");
  LayoutView page;
  page.PageWidth = 1000;
  platform::Result<LayoutObject*> placed =
      ImportImage((root.path() / "designs" / "roses.psd").string(), nullptr, page, ImageImportSettings{});
  ASSERT_TRUE(placed.ok()) << placed.error();
  ASSERT_EQ((*placed)->colorwayNames.size(), 3u);
  (*placed)->colorway = 2;
  root.writeFile("designs/roses.colorways", kColourways);
  QueueLayout(page, "dawn");

  ASSERT_TRUE(WaitFor([&] { return JobFailed(); }));
  EXPECT_EQ(Queue()[0].statusText, "Colourway 2 not found: roses.colorways has 2");
  EXPECT_TRUE(JobLog().empty());
  EXPECT_TRUE(calls.calls("SendPrinterLine").empty());
}

// A design damaged inside after its first rows, in each format the print server pre-rips:
// the job stops at the row, the queue names the file and the row. A design cut short
// after it was placed fails its job when the print server opens it. Either way nothing
// prints and nothing is logged.
struct DamagedDesign {
  const char* file;
  void (*write)(const fs::path&);
  const char* status;
  void (*placed)(const fs::path&) = nullptr;  // the design as it was placed, when not as damaged
};

void PrintTo(const DamagedDesign& design, std::ostream* out) { *out << design.file; }

class DamagedDesigns : public DesignColourways, public testing::WithParamInterface<DamagedDesign> {};

TEST_P(DamagedDesigns, FailTheJobNamingTheFile) {
  const fs::path design = root.path() / "designs" / GetParam().file;
  (GetParam().placed ? GetParam().placed : GetParam().write)(design);
  LayoutView page;
  Place(page, GetParam().file, kOwnColours);
  GetParam().write(design);
  QueueLayout(page, "damaged");

  ASSERT_TRUE(WaitFor([&] { return JobFailed(); }));
  EXPECT_EQ(Queue()[0].statusText, GetParam().status);
  EXPECT_TRUE(JobLog().empty());
  EXPECT_TRUE(calls.calls("SendPrinterLine").empty());
}

INSTANTIATE_TEST_SUITE_P(
    PreRippedFormats, DamagedDesigns,
    testing::Values(DamagedDesign{"short.psd", WriteShortRowPsd, "short.psd: picture row 1 is damaged"},
                    DamagedDesign{"cut.png", WriteCutPng, "cut.png: picture row 2 is damaged"},
                    DamagedDesign{"cut.tif", WriteCutStripTiff, "cut.tif cannot be read: the TIFF file is cut short",
                                  WriteTiffDesign}),
    [](const testing::TestParamInfo<DamagedDesign>& info) {
      std::string name = info.param.file;
      name[name.find('.')] = '_';
      return name;
    });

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
