/*
 * Tests the layout file writer: the exact text of a page, refused field texts, colour bands and
 * chart patches, the job description, remark codes and writing the file to disk. Every file is
 * formatted with demoContext, whose fixed calibration, driver and clock keep the output the same
 * from run to run. format and countOf are small helpers: most tests check a whole text or count
 * how often a record key appears in it.
 */
#include "layout/layout_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/layout/layout_scenes.h"
#include "tests/support/file_contents.h"
#include "tests/support/scratch_folder.h"

namespace {

using namespace object_options;
using layout_scenes::add;
using layout_scenes::band;
using layout_scenes::demoContext;
using layout_scenes::image;

// A formatting error fails the test and returns empty text, so the caller's comparison fails as
// well.
std::string format(const LayoutView& view, const LayoutWriteContext& context = demoContext()) {
  platform::Result<LayoutFileText> file = FormatLayoutFile(view, nullptr, true, context);
  EXPECT_TRUE(file.ok()) << file.error();
  return file.ok() ? file->text : std::string();
}

std::size_t countOf(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  // The search goes on one byte past each match, so overlapping matches are counted too.
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// With no objects, page bands and the ruler add nothing; the head ends each line with CR LF and
// takes its extra black and ink limit lines from the demo calibration.
TEST(LayoutWriter, EmptyPageHasOnlyTheHead) {
  LayoutView view;
  view.Options = kPageBands;
  view.Ruler = 1;
  EXPECT_EQ(format(view),
            "VX2_LAYOUT_V1\r\nBOTTOM_SPACE 0.000000\r\nEXTRA_BLACK 1,1,2,3,4,5,6,7,8,9,10,11,12\r\nINK_LIMIT 280\r\n");
}

// A comma or line break inside a path would split or shift the comma-separated fields, so
// formatting fails with a message instead.
TEST(LayoutWriter, RefusesRecordTextsThatWouldShiftTheFields) {
  struct Case {
    const char* what;
    std::string path, raster, curve;
  };
  const Case cases[] = {
      {"raster with a comma", "/a.tif", "/r/fine,2.rst", ""},
      {"curve with a line break", "/a.tif", "", "/c/x\n.crv"},
      {"image path with a line break", "/a\r\n.tif", "", ""},
  };
  for (const Case& c : cases) {
    LayoutView view;
    auto object = image(c.path, 0, 0, 10, 10);
    object->raster = c.raster;
    object->curve = c.curve;
    add(view, std::move(object));
    platform::Result<LayoutFileText> file = FormatLayoutFile(view, nullptr, true, demoContext());
    EXPECT_FALSE(file.ok()) << c.what;
    EXPECT_FALSE(file.error().empty()) << c.what;
  }
}

// Three ways to get no visible band: width 30 with no colours, and width 0 or 0.5 with one colour;
// the band's options line is still written once.
TEST(LayoutWriter, BandsWithoutColoursOrSizePrintNothing) {
  for (double bandWidth : {30.0, 0.0, 0.5}) {
    LayoutView view;
    auto object = image("/a.tif", 0, 0, 100, 100);
    object->options = kBands | kBandTop;
    object->bandRepeat = 1;
    object->bandWidth = bandWidth;
    if (bandWidth != 30.0) object->bandColors = {band("RGB,1,2,3", "x")};
    add(view, std::move(object));
    const std::string text = format(view);
    EXPECT_EQ(countOf(text, "OPT_COLORS "), 1u) << bandWidth;
    EXPECT_EQ(countOf(text, "COLOR:"), 0u) << bandWidth;
  }
}

// The first grid finds nothing to print: one patch is absent, one has the unknown kind 6, and the
// third lies outside the 2 × 1 grid.
TEST(LayoutWriter, ChartPagesSkipAbsentPatchesAndEmptyGrids) {
  LayoutView view;
  auto chart = std::make_unique<LayoutObject>();
  chart->kind = ObjectKind::kChartPage;
  chart->imagePath = "/charts/c.xcd";
  chart->width = chart->height = 40;
  chart->chartColumns = 2;
  chart->chartRows = 1;
  ColorPatchRecord present;
  present.setPresent(true);
  present.setDisplayColour(1, 2, 3);
  ColorPatchRecord unknownKind = present;
  unknownKind.setKind(6);
  ColorPatchRecord absent;
  chart->chartPatches = {absent, unknownKind, present};  // the third lies outside the 2 x 1 grid
  add(view, std::move(chart));
  EXPECT_EQ(countOf(format(view), "COLOR:"), 0u);

  // Zero columns gives an empty grid; with two columns both present patches are written.
  view.Object(0)->chartPatches = {present, present};
  view.Object(0)->chartColumns = 0;
  EXPECT_EQ(countOf(format(view), "COLOR:"), 0u);
  view.Object(0)->chartColumns = 2;
  EXPECT_EQ(countOf(format(view), "COLOR:"), 2u);
}

// The description uses file names without folders, split at '/' or '\', joined with '+'; a
// colourway follows '#' only when the page has a single object, and a leading '#' is not doubled.
TEST(LayoutWriter, BuildsTheJobDescription) {
  struct Case {
    const char* what;
    std::vector<std::string> images;
    std::vector<std::string> colourways;
    ObjectKind firstPage;
    const char* description;
  };
  const std::vector<std::string> manyNames(8, "a-rather-long-name.tif");
  const Case cases[] = {
      {"one image with its colourway", {"/x/a.tif"}, {"Blue"}, ObjectKind::kNone, "a.tif#Blue"},
      {"a colourway that starts with #", {"C:\\x\\a.tif"}, {"#Night"}, ObjectKind::kNone, "a.tif#Night"},
      {"no colourway with two objects", {"/a.tif", "/b.tif"}, {"Blue"}, ObjectKind::kNone, "a.tif+b.tif"},
      {"a square page first", {"/a.tif"}, {}, ObjectKind::kSquarePage, "SquareColorPages: Q7+a.tif"},
      {"a saturation page first", {}, {}, ObjectKind::kSaturationPage, "SaturationPages: X7"},
      {"long descriptions stop and are cut", manyNames, {}, ObjectKind::kNone,
       "a-rather-long-name.tif+a-rather-long-name.tif+a-rather-long-name.tif+a-rather-l"},
  };
  for (const Case& c : cases) {
    LayoutView view;
    if (c.firstPage != ObjectKind::kNone) {
      const bool square = c.firstPage == ObjectKind::kSquarePage;
      auto page = std::make_unique<LayoutObject>();
      ASSERT_TRUE(page->CreateAtlasWindow(square ? "Q7" : "X7", square ? 8 : 11, c.firstPage, view));
      add(view, std::move(page));
    }
    for (const std::string& path : c.images) {
      auto object = image(path, 0, 0, 10, 10);
      object->colorwayNames = c.colourways;
      add(view, std::move(object));
    }
    platform::Result<LayoutFileText> file = FormatLayoutFile(view, nullptr, true, demoContext());
    ASSERT_TRUE(file.ok());
    EXPECT_EQ(file->description, c.description) << c.what;
  }
}

TEST(LayoutWriter, ExpandsRemarkCodes) {
  LayoutView view;
  LayoutObject plain;
  plain.imagePath = "C:\\Designs\\flower.v2.tif";
  plain.rendering = 0;
  LayoutWriteContext context = demoContext();
  // The time is read once, so every case expands with the same clock.
  const std::tm now = context.localTime();

  struct Case {
    const char* line;
    std::function<void(LayoutWriteContext&)> change;
    const char* printed;
  };
  const Case cases[] = {
      {"$n", nullptr, "flower"},
      {"$C", nullptr, "Demo Cal - Paint - Extrablack enabled - Ink limit 280%"},
      {"$C",
       [](LayoutWriteContext& c) {
         c.calibration.extraBlack = 0;
         c.calibration.inkLimit = 0;
       },
       "Demo Cal - Paint"},
      {"$T", [](LayoutWriteContext& c) { c.calibration.transparentInk->limitationMode = 1; },
       "Transparent: curve=40 mode=MAX_LIMITED"},
      {"$T", [](LayoutWriteContext& c) { c.calibration.transparentInk.reset(); }, ""},
      {"$R$D", [](LayoutWriteContext& c) { c.driver.settings.resize(20); }, "Resx:0 Resy:0Dotsize: 0"},
      {"100$% $$ends with $", nullptr, "100 ends with "},
      {"$v$c", nullptr, "0"},
  };
  for (const Case& c : cases) {
    // Each case changes its own copy, so no change reaches the next case.
    LayoutWriteContext changed = context;
    if (c.change) c.change(changed);
    EXPECT_EQ(ExpandRemarkCodes(c.line, plain, view, changed, now), c.printed) << c.line;
  }
  const std::string longLine(600, 'x');
  // A 600-byte line comes out at 511 bytes.
  EXPECT_EQ(ExpandRemarkCodes(longLine, plain, view, context, now).size(), 511u);
}

TEST(LayoutWriterFile, WritesAtomicallyAndKeepsTheDescription) {
  test_support::ScratchFolder folder;
  LayoutView view;
  add(view, image("/images/a.tif", 0, 0, 10, 10));
  const std::string path = (folder.path() / "job.ldf").string();
  folder.writeFile("job.ldf", "old content");

  // The written bytes equal the formatted text, the view takes the job description, and the folder
  // ends up with only the one file.
  ASSERT_TRUE(WriteLayoutFile(view, path, nullptr, true, demoContext()).ok());
  EXPECT_EQ(test_support::FileContents(path), FormatLayoutFile(view, nullptr, true, demoContext())->text);
  EXPECT_EQ(view.JobDescription(), "a.tif");
  EXPECT_EQ(view.Object(0)->driverCapsBit64, 64);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);

  // A failed write is reported and changes nothing.
  const std::string missing = (folder.path() / "no such folder" / "job.ldf").string();
  // A missing folder or a folder standing in the file's place fails; the error names the target,
  // the description stays "a.tif", and no other file is left behind.
  EXPECT_FALSE(WriteLayoutFile(view, missing, "other", true, demoContext()).ok());
  std::filesystem::create_directory(folder.path() / "taken.ldf");
  platform::Status overFolder = WriteLayoutFile(view, (folder.path() / "taken.ldf").string(), "other", true, demoContext());
  EXPECT_FALSE(overFolder.ok());
  EXPECT_NE(overFolder.error().find("taken.ldf"), std::string::npos);
  EXPECT_EQ(view.JobDescription(), "a.tif");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 2);
}

// The name becomes one file in the queue folder with ".ldf" added; an empty name, "..", or any
// name with a separator is refused.
TEST(LayoutWriterFile, JobNamesAreSingleFileNames) {
  EXPECT_EQ(JobLayoutPath("/data/Que", "job 12").value(), "/data/Que/job 12.ldf");
  EXPECT_EQ(JobLayoutPath("/data/Que", "!test").value(), "/data/Que/!test.ldf");
  for (const char* name : {"", "..", "../x", "a/b", "a\\b", "/etc/passwd"}) {
    EXPECT_FALSE(JobLayoutPath("/data/Que", name).ok()) << name;
  }
}

}  // namespace
