// The print server's layout reader: the page keywords, image lines in their plain form,
// the layout writer's golden files read back and composed, and hostile files that must
// stop the load with a status text.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <fstream>
#include <sstream>

#include "foundation/log/debug_log.h"
#include "layout/layout_file_syntax.h"
#include "layout/layout_reader.h"
#include "layout/layout_writer.h"
#include "printsrv/composer/composer_queue_texts.h"
#include "tests/printsrv/composer_test_support.h"
#include "tests/support/debug_log_capture.h"
#include "tests/support/fifo_guard.h"
#include "tests/support/queue_text_match.h"

namespace {

using namespace composer_test;
using PixelBytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;
using test_support::DebugLogCapture;

std::array<std::uint8_t, 4> redThenBlue(int x, int) {
  return x % 2 == 0 ? std::array<std::uint8_t, 4>{255, 0, 0, 255} : std::array<std::uint8_t, 4>{0, 0, 255, 255};
}

class ComposerReaderTest : public ComposerFixture {
 protected:
  std::string image(const std::string& name, int width = 2, int height = 1) {
    const fs::path path = folder.path() / name;
    writeImage(path, width, height, redThenBlue);
    return path.string();
  }
  int boxHeight() const {
    int ox, oy, width, height;
    layout->GetBoundingBox(ox, oy, width, height);
    return height;
  }
};

TEST_F(ComposerReaderTest, StretchChangesTheScaleOfTheLinesAfterIt) {
  ASSERT_TRUE(load({"VX2_LAYOUT_V1", "COLOR:10,0,1,1,CHANNEL,1,", "STRETCH 10.000000,0.000000",
                    "COLOR:10,2,1,1,CHANNEL,2,", "STRETCH 10.000000,0.000000", "COLOR:10,4,1,1,CHANNEL,3,"},
                   {}, 720));
  double x = 0, y = 0;
  layout->GetResolution(x, y);
  EXPECT_DOUBLE_EQ(x, 792);
  EXPECT_DOUBLE_EQ(y, 720);
  EXPECT_EQ(layout->Object(0).x, 283);
  EXPECT_EQ(layout->Object(1).x, 311);
  // The writer repeats the stretch before every object; it does not compound.
  EXPECT_EQ(layout->Object(2).x, 311);
  EXPECT_EQ(layout->Object(2).y, 113);
}

TEST_F(ComposerReaderTest, PageKeywordsReachTheComposerAndTheCalibration) {
  ASSERT_TRUE(load({"VX2_LAYOUT_V1", "WHITE_MANAGEMENT 2", "JOB_TYPE 3", "JOB_LENGHT 11811", "BOTTOM_LEFT_ORIGIN",
                    "SOMETHING_NEW 1,2,3", "COLOR:0,0,1,1,RGB,0,0,0"}));
  EXPECT_EQ(calibration.whiteManagement, 2);
  EXPECT_EQ(layout->JobType(), 3);
  EXPECT_EQ(layout->JobLength(), 11811);
}

// A job type the reader does not know is handed on as it stands (the driver that takes it
// prints no layer for it) and noted in the debug log; the job does not fail.
TEST_F(ComposerReaderTest, AnyJobTypeIsHandedOnAndAnUnknownOneLogged) {
  struct Case {
    const char* line;
    int jobType;
    bool logged;
  };
  const Case cases[] = {
      {"JOB_TYPE 7", 7, false},
      {"JOB_TYPE 8", 8, true},
      {"JOB_TYPE 99", 99, true},
      {"JOB_TYPE -1", -1, true},
      {"JOB_TYPE 99999999999", 1'000'000'000, true},  // held like every integer field
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    DebugLogCapture log(folder.path() / "console");
    ASSERT_TRUE(load({"VX2_LAYOUT_V1", c.line, "COLOR:0,0,1,1,RGB,0,0,0"})) << lastReport();
    EXPECT_EQ(layout->JobType(), c.jobType);
    const std::string note = "Layout file line 2: the job type " + std::to_string(c.jobType) + " is none of 0 to 7\r\n";
    EXPECT_EQ(log.text().find(note) != std::string::npos, c.logged) << log.text();
  }
}

// The preview composer loads while the job composer's worker converts through the same
// calibration, which reads the white-management value on every new colour.
TEST_F(ComposerReaderTest, APreviewLeavesTheJobsCalibrationAlone) {
  calibration.whiteManagement = 1;
  ASSERT_TRUE(load({"VX2_LAYOUT_V1", "WHITE_MANAGEMENT 2", "COLOR:0,0,1,1,RGB,0,0,0"}, {}, 25.4, true));
  EXPECT_EQ(calibration.whiteManagement, 1);
  // A bad value still stops the preview.
  EXPECT_FALSE(load({"VX2_LAYOUT_V1", "WHITE_MANAGEMENT 9"}, {}, 25.4, true));
}

TEST_F(ComposerReaderTest, JobLengthMakesThePageOneRepeatLong) {
  const std::string tile = image("tile.tif", 4, 4);
  // At 2.54 dpi a tenth of a pixel a millimetre: 3000 mm of 500 mm repeats.
  ASSERT_TRUE(load({"VX2_LAYOUT_V1", imageLine(tile, 0, 0, 100, 3000, 100, 500)}, {}, 2.54)) << lastReport();
  EXPECT_EQ(boxHeight(), 300);
  ASSERT_TRUE(load({"VX2_LAYOUT_V1", "JOB_LENGHT 5000", imageLine(tile, 0, 0, 100, 3000, 100, 500)}, {}, 2.54));
  EXPECT_EQ(boxHeight(), 50);
  EXPECT_EQ(layout->JobLength(), 5000);
}

TEST_F(ComposerReaderTest, ImageOffThePageIsLeftOut) {
  const std::string rgb = image("rgb.tif");
  ASSERT_TRUE(load({"VX2_LAYOUT_V1", imageLine(rgb, -1, 0, 50, 50), "COLOR:5,5,2,2,RGB,0,0,0"}));
  EXPECT_EQ(layout->ObjectCount(), 1u);
  int ox, oy, width, height;
  layout->GetBoundingBox(ox, oy, width, height);
  EXPECT_EQ((std::vector<int>{ox, oy, width, height}), (std::vector<int>{5, 5, 7, 7}));
}

TEST_F(ComposerReaderTest, ImageIsScaledToItsRepeatAndConverted) {
  // Two pixels, red and blue, in a 4 mm repeat over 8 mm: each pixel twice, the repeat twice.
  const std::string rgb = image("rgb.tif");
  ASSERT_TRUE(load({"VX2_LAYOUT_V1", imageLine(rgb, 0, 0, 8, 2, 4, 1)}));
  EXPECT_EQ(reports, (std::vector<std::string>{"Loading rgb.tif"}));
  const Legend legend = {{{0, 255, 255}, 'R'}, {{255, 255, 0}, 'B'}};
  EXPECT_EQ(picture(*layout, legend), (std::vector<std::string>{"RRBBRRBB", "RRBBRRBB"}));
  int width = 0, height = 0;
  EXPECT_TRUE(layout->IsSimpleLayout(width, height));
  EXPECT_EQ(std::make_pair(width, height), std::make_pair(4, 1));

  // A preview copies the image's RGB.
  ASSERT_TRUE(load({"VX2_LAYOUT_V1", imageLine(rgb, 0, 0, 8, 2, 4, 1)}, {}, 25.4, true));
  EXPECT_EQ(picture(*layout, {{{255, 0, 0}, 'R'}, {{0, 0, 255}, 'B'}}),
            (std::vector<std::string>{"RRBBRRBB", "RRBBRRBB"}));

  ASSERT_TRUE(load({"VX2_LAYOUT_V1", imageLine(rgb, 0, 0, 8, 2, 4, 1), "COLOR:0,0,1,1,RGB,0,0,0"}));
  EXPECT_FALSE(layout->IsSimpleLayout(width, height));
}

TEST_F(ComposerReaderTest, LineEndsAndLocaleDoNotChangeThePage) {
  const std::vector<std::string> lines{"VX2_LAYOUT_V1", "BOTTOM_SPACE 2.5", "COLOR:1.5,2.5,3.5,1.5,RGB,10,20,30",
                                       "TEXT:0,5,0,3,0,LEFT,Line ends"};
  const Legend legend = {{{0, 0, 0}, '.'}, {{245, 235, 225}, 'P'}, {{255, 255, 255}, '#'}, {{128, 128, 128}, 'e'}};
  ASSERT_TRUE(load(lines, {}, 254));
  const std::vector<std::string> withCrLf = picture(*layout, legend);

  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  const fs::path lf = folder.writeFile("lf.ldf", text);
  ASSERT_TRUE(loadFile(lf, {}, 254));
  EXPECT_EQ(picture(*layout, legend), withCrLf);

  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no decimal-comma locale here";
  const bool loaded = loadFile(lf, {}, 254);
  const std::vector<std::string> underComma = loaded ? picture(*layout, legend) : std::vector<std::string>{};
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(underComma, withCrLf);
}

// The layout writer's golden files, their images put into the scratch folder.
TEST_F(ComposerReaderTest, WritersGoldenFilesCompose) {
  for (const char* name : {"objects.ldf", "bands_remarks.ldf", "atlas_pages.ldf", "layer_job.ldf"}) {
    std::ifstream in(std::string(LAYOUT_GOLDEN_DIR) + "/" + name, std::ios::binary);
    ASSERT_TRUE(in) << name;
    std::stringstream content;
    content << in.rdbuf();
    std::string text, line;
    std::size_t objects = 0;
    std::istringstream lines(content.str());
    while (std::getline(lines, line)) {
      const layout_file::KeywordLine split = layout_file::splitKeyword(line);
      if (split.keyword == "IMAGE" || split.keyword == "COLOR" || split.keyword == "TEXT" ||
          split.keyword == "ISOLATED_TEXT") {
        ++objects;
      }
      if (split.keyword == "IMAGE") {
        const std::vector<std::string_view> fields =
            layout_file::splitFieldsWithLeadingText(split.values, layout_file::kImageFieldCount);
        const std::string_view path = fields.front();
        const std::string copy = (folder.path() / std::string(path).substr(path.front() == '/' ? 1 : 0)).string();
        fs::create_directories(fs::path(copy).parent_path());
        if (fields[1] == "0") {
          writeImage(copy, 6, 4, redThenBlue);
        } else {
          // An image in a later colourway is a design of inks that has it.
          writeChannelImage(copy, 6, 4, 3, [](int x, int, int c) {
            return static_cast<std::uint8_t>((c == 1) == (x % 2 == 0) ? 255 : 0);
          });
          std::ofstream(fs::path(copy).replace_extension(".colorways"))
              << "[Day]\n#1 = rgb 0 255 0\n#2 = rgb 0 0 0\n[Night]\n#1 = rgb 255 0 0\n#2 = rgb 0 0 255\n";
        }
        line = "IMAGE:" + copy + line.substr(6 + path.size());
      }
      text += line + "\n";
    }
    const fs::path page = folder.writeFile(name, text);
    reports.clear();
    ASSERT_TRUE(loadFile(page, {}, 25.4)) << name << ": " << lastReport();
    EXPECT_EQ(layout->ObjectCount(), objects) << name;
    // Loading reports only, besides the clip mask and the turn some golden images ask for.
    for (const std::string& report : reports) {
      const bool known = report.starts_with("Loading ") || report.starts_with("Compute clipmask of ") ||
                         report.starts_with("Rotating ");
      EXPECT_TRUE(known) << name << ": " << report;
    }
    int ox, oy, width, height;
    layout->GetBoundingBox(ox, oy, width, height);
    for (int row = 0; row < height; ++row) ASSERT_NE(layout->GetLine(row), nullptr);
    if (std::string(name) == "objects.ldf") {
      // The red patch at 10, 1500 mm (stretched by 0.5 percent across) under its label.
      EXPECT_EQ(pixelAt(layout->GetLine(1510), 35, 3), (PixelBytes{0, 255, 255}));
    }
  }
}

// A layout the workstation opened and saved prints as it did: an atlas page of a chip
// count the atlas lacks and a chart page whose chart cannot be read keep the patches they
// print, and BOTTOM_LEFT_ORIGIN keeps applying to the image after it, which without it
// would start its repeats at the top.
TEST_F(ComposerReaderTest, ALayoutOpenedAndSavedInTheWorkstationPrintsAsItDid) {
  const fs::path tile = folder.path() / "tile.tif";
  writeImage(tile, 2, 2, [](int x, int y) {
    return std::array<std::uint8_t, 4>{std::uint8_t(x * 200), std::uint8_t(y * 200), 50, 255};
  });
  auto layoutLines = [&](bool origin) {
    std::vector<std::string> lines{"VX2_LAYOUT_V1", "DEFINE"};
    if (origin) lines.push_back("BOTTOM_LEFT_ORIGIN");
    for (const std::string& line :
         {imageLine(tile.string(), 0, 0, 4, 3, 2, 2), std::string("END"), std::string("DEFINE"),
          std::string("COLORPAGE 10.000000,0.000000,4.000000,3.000000,5,A1/1.80,3,0,0"),
          std::string("COLOR:10.000000,0.000000,2.000000,2.000000,RGB,255,0,0"),
          std::string("COLOR:12.000000,1.000000,2.000000,2.000000,RGB,0,255,0"), std::string("END"),
          std::string("DEFINE"),
          "CHARTPAGE " + (folder.path() / "offline.xcd").string() + ",20.000000,0.000000,4.000000,3.000000,0,0,3,1,1",
          std::string("COLOR:20.000000,0.000000,4.000000,3.000000,LAB,50.000000,10.000000,-20.000000"),
          std::string("END")})
      lines.push_back(line);
    return lines;
  };
  auto printed = [this] {
    int ox, oy, width, height;
    layout->GetBoundingBox(ox, oy, width, height);
    std::vector<PixelBytes> rows{{static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(height)}};
    for (int row = 0; row < height; ++row) {
      const std::uint8_t* line = layout->GetLine(row);
      rows.emplace_back(line, line + static_cast<std::ptrdiff_t>(width) * layout->BytesPerPixel());
    }
    return rows;
  };
  ASSERT_TRUE(load(layoutLines(false))) << lastReport();
  const std::vector<PixelBytes> withoutOrigin = printed();
  ASSERT_TRUE(load(layoutLines(true))) << lastReport();
  const std::vector<PixelBytes> original = printed();
  ASSERT_NE(original, withoutOrigin);

  std::string text;
  for (const std::string& line : layoutLines(true)) text += line + "\r\n";
  LayoutView page;
  page.PageWidth = 1000;
  LayoutReadHooks hooks;
  hooks.importImage = [&page](const std::string&, std::unique_ptr<LayoutObject> object) {
    object->CreateImageWindow(page);
    return page.AddObject(std::move(object));
  };
  ASSERT_TRUE(ReadLayoutText(page, text, "", hooks).ok());
  ASSERT_EQ(page.ObjectCount(), 3);
  EXPECT_EQ(page.Object(1)->kind, ObjectKind::kMissingImage);
  EXPECT_EQ(page.Object(2)->kind, ObjectKind::kMissingImage);
  const fs::path saved = folder.writeFile("saved.ldf", FormatLayoutFile(page, "d", true, {}).value().text);
  ASSERT_TRUE(loadFile(saved)) << lastReport();
  EXPECT_EQ(printed(), original);
}

TEST_F(ComposerReaderTest, MissingFilesStopTheLoadWithTheirText) {
  EXPECT_FALSE(loadFile(folder.path() / "absent.ldf"));
  EXPECT_EQ(lastReport(), "Layout file not found!");
  EXPECT_TRUE(test_support::IsQueueTableText(lastReport(), {composer::kComposerQueueTexts}));
  EXPECT_FALSE(load({"VX2_LAYOUT_V1", imageLine((folder.path() / "absent.tif").string(), 0, 0, 10, 10)}));
  EXPECT_EQ(lastReport(), "absent.tif not found");
  EXPECT_TRUE(test_support::IsQueueTableText(lastReport(), {composer::kComposerQueueTexts}));
  // A layout that is there but is no file says why it cannot be opened.
  const fs::path aFolder = folder.path() / "folder.ldf";
  fs::create_directory(aFolder);
  EXPECT_FALSE(loadFile(aFolder));
  EXPECT_EQ(lastReport(), "Cannot open the layout file " + aFolder.string() + ": not a regular file");
  EXPECT_TRUE(test_support::IsQueueTableText(lastReport(), {composer::kComposerQueueTexts}));
  if (::geteuid() != 0) {  // permissions do not stop the superuser
    const fs::path locked = folder.writeFile("locked.ldf", "VX2_LAYOUT_V1\n");
    fs::permissions(locked, fs::perms::none);
    EXPECT_FALSE(loadFile(locked));
    EXPECT_EQ(lastReport(), "Cannot open the layout file " + locked.string() + ": " + std::strerror(EACCES));
  }
}

// Layouts and the profiles they name reach the server from other computers: a FIFO in
// their place must not hold the server.
TEST_F(ComposerReaderTest, AFifoNamedAsLayoutOrProofingProfileIsRefusedAtOnce) {
  const fs::path fifo = test_support::MakeFifo(folder.path() / "pipe");
  {
    test_support::FifoGuard guard(fifo);
    EXPECT_FALSE(loadFile(fifo));
    EXPECT_FALSE(guard.stopAndTellIfReleased()) << "the layout load waited for a writer";
    EXPECT_EQ(lastReport(), "Cannot open the layout file " + fifo.string() + ": not a regular file");
  }
  test_support::FifoGuard guard(fifo);
  ASSERT_TRUE(load({"VX2_LAYOUT_V1", std::string(layout_file::kColourProofing) + " " + fifo.string(),
                    "COLOR:0,0,1,1,RGB,0,0,0"}))
      << lastReport();
  EXPECT_FALSE(guard.stopAndTellIfReleased()) << "the profile was waited for";
  EXPECT_EQ(layout->ObjectCount(), 1u);
}

// Files that must stop the load with a status text and never crash.
TEST_F(ComposerReaderTest, HostileFilesStopWithAStatusText) {
  const std::string rgb = image("rgb.tif");
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    const char* status;  // a part of the reported text
  };
  std::string longLine = "TEXT:0,0,0,3,0,LEFT,";
  longLine.append(std::size_t{1} << 20, 'x');
  std::string manyValues = "COLOR:0,0,1,1,CHANNEL,";
  for (int i = 0; i < 65; ++i) manyValues += "1,";
  const Case cases[] = {
      {"empty file", {}, "no printable area"},
      {"binary bytes", {std::string("\0\x01\xff\xfe:,,\x7f", 8)}, "no printable area"},
      {"line over 1 MiB", {"VX2_LAYOUT_V1", longLine}, "line 2: the line is longer than 1 MiB"},
      {"colour without values", {"VX2_LAYOUT_V1", "COLOR:0,0"}, "misses fields"},
      {"colour far away", {"VX2_LAYOUT_V1", "COLOR:0,2000000,1,1,RGB,1,2,3"}, "out of range"},
      {"colour wider than a page", {"VX2_LAYOUT_V1", "COLOR:0,0,900000,1,RGB,1,2,3"}, "beyond the widest page"},
      {"negative patch", {"VX2_LAYOUT_V1", "COLOR:0,0,-5,1,RGB,1,2,3"}, "negative size"},
      {"too few RGB values", {"VX2_LAYOUT_V1", "COLOR:0,0,1,1,RGB,1,2"}, "fewer than three values"},
      {"too many ink values", {"VX2_LAYOUT_V1", manyValues}, "more than 64"},
      {"text without fields", {"VX2_LAYOUT_V1", "TEXT:0,0,0"}, "misses fields"},
      {"text too high", {"VX2_LAYOUT_V1", "TEXT:0,0,0,5000,0,LEFT,x"}, "too high"},
      {"stretch to nothing", {"VX2_LAYOUT_V1", "STRETCH -100,0"}, "resolution out of range"},
      {"stretch without end", {"VX2_LAYOUT_V1", "STRETCH 1e300,0"}, "resolution out of range"},
      {"negative bottom space", {"VX2_LAYOUT_V1", "BOTTOM_SPACE -5"}, "bottom space"},
      {"unknown white rule", {"VX2_LAYOUT_V1", "WHITE_MANAGEMENT 9"}, "unknown white management"},
      {"negative job length", {"VX2_LAYOUT_V1", "JOB_LENGHT -1"}, "negative"},
      {"image short of fields", {"VX2_LAYOUT_V1", "IMAGE:" + rgb + ",0,1,2"}, "of its 28 fields"},
      {"image far away", {"VX2_LAYOUT_V1", imageLine(rgb, 0, 0, 1e12, 10)}, "out of range"},
      {"image wider than a page", {"VX2_LAYOUT_V1", imageLine(rgb, 0, 0, 900000, 10)}, "beyond the widest page"},
      {"image of negative size", {"VX2_LAYOUT_V1", imageLine(rgb, 0, 0, 10, -10)}, "negative size"},
      {"not an image",
       {"VX2_LAYOUT_V1", imageLine((folder.path() / "page.ldf").string(), 0, 0, 10, 10)},
       "page.ldf cannot be read: not a TIFF, PNG, JPEG or Photoshop image"},
  };
  for (const Case& c : cases) {
    reports.clear();
    DebugLogCapture log(folder.path() / "console");
    EXPECT_FALSE(load(c.lines, {}, 720)) << c.name;
    EXPECT_NE(lastReport().find(c.status), std::string::npos) << c.name << ": " << lastReport();
    // The queue record shows the reason only until the next status; the log keeps it.
    EXPECT_NE(log.text().find("Layout not loaded: " + lastReport() + "\r\n"), std::string::npos) << c.name;
  }
}

// Values an old or careless writer may leave print as the C readers of old read them,
// and the debug log tells each with its line.
TEST_F(ComposerReaderTest, OddValuesAreReadAsTheCLibraryReadsThemAndLogged) {
  struct Case {
    const char* name;
    std::string line;
    PixelBytes pixel;       // at 0, 0 (3 channels)
    const char* logged;
  };
  const Case cases[] = {
      {"unknown colour type", "COLOR:0,0,1,1,CMYK,1,2,3,4", {0, 0, 0},
       "line 2: the colour type \"CMYK\" is unknown: the patch has no colour of its own"},
      {"ink value over 255", "COLOR:0,0,1,1,CHANNEL,256,", {255, 0, 0},
       "line 2: a colour value \"256\" is held to 255"},
      {"integer with decimals", "COLOR:0,0,1,1,RGB,255.0,0,0", {0, 255, 255},
       "line 2: a colour value \"255.0\" is read as 255"},
      {"position not a number", "COLOR:nan,0,1,1,CHANNEL,9,", {9, 0, 0}, "line 2: x \"nan\" is read as 0.000000"},
      {"text position not a number", "TEXT:nan,0,0,3,0,LEFT,x", {0, 0, 0}, "line 2: x \"nan\" is read as 0.000000"},
  };
  for (const Case& c : cases) {
    DebugLogCapture log(folder.path() / "console");
    ASSERT_TRUE(load({"VX2_LAYOUT_V1", c.line})) << c.name << ": " << lastReport();
    EXPECT_EQ(layout->ObjectCount(), 1u) << c.name;
    EXPECT_EQ(layout->Object(0).x, 0) << c.name;
    if (c.line.rfind("COLOR", 0) == 0) {
      EXPECT_EQ(pixelAt(layout->GetLine(0), 0, 3), c.pixel) << c.name;
    }
    EXPECT_NE(log.text().find("Layout file " + std::string(c.logged) + "\r\n"), std::string::npos)
        << c.name << ": " << log.text();
  }
}

// The last nine fields of an IMAGE line (from the embedded-profile switch on) may be left
// out; they count as 0.
TEST_F(ComposerReaderTest, AnImageLineMayLeaveItsLastFieldsOut) {
  const std::string rgb = image("rgb.tif");
  const std::string full = imageLine(rgb, 0, 0, 8, 2, 4, 1);
  const Legend legend = {{{0, 255, 255}, 'R'}, {{255, 255, 0}, 'B'}};
  ASSERT_TRUE(load({"VX2_LAYOUT_V1", full}));
  const std::vector<std::string> page = picture(*layout, legend);
  std::string shorter = full;
  for (int left = 28; left > 19; --left) {
    shorter.erase(shorter.rfind(','));
    ASSERT_TRUE(load({"VX2_LAYOUT_V1", shorter})) << left - 1 << " fields: " << lastReport();
    EXPECT_EQ(picture(*layout, legend), page) << left - 1 << " fields";
  }
}

TEST_F(ComposerReaderTest, BadJobValuesStopTheLoad) {
  ColorBandBlock bands;
  bands.leftWidth = -3;
  EXPECT_FALSE(load({"VX2_LAYOUT_V1", "COLOR:0,0,1,1,RGB,0,0,0"}, bands));
  EXPECT_EQ(lastReport(), "The colour band settings are out of range");
  bands = {};
  bands.level = 300;
  EXPECT_FALSE(load({"VX2_LAYOUT_V1", "COLOR:0,0,1,1,RGB,0,0,0"}, bands));
  EXPECT_FALSE(load({"VX2_LAYOUT_V1", "COLOR:0,0,1,1,RGB,0,0,0"}, {}, 0));
  EXPECT_EQ(lastReport(), "The resolution is out of range");
  calibration.channels = 17;
  EXPECT_FALSE(load({"VX2_LAYOUT_V1", "COLOR:0,0,1,1,RGB,0,0,0"}));
}

}  // namespace
