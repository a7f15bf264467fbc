/*
 * Tests ReadLayoutText and ReadLayoutFile, which fill a LayoutView from layout-file text with the
 * help of LayoutReadHooks. The hooks import images, supply charts, measure texts and give the
 * default rendering and overlay. The tests build text by hand or with FormatLayoutFile, read it
 * back, and check positions, options, the lines kept unread, and the placeholders for images or
 * charts that cannot be loaded. The round trips hold only while the writer and the reader agree:
 * each band or remark block the writer moves an image down by, the reader takes back.
 */
#include "layout/layout_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>

#include "layout/layout_commands.h"
#include "layout/layout_file_syntax.h"
#include "layout/layout_writer.h"
#include "platform/paths.h"
#include "platform/text_lines.h"
#include "tests/layout/layout_scenes.h"
#include "tests/support/scratch_folder.h"

namespace {

using namespace object_options;

// An image import that stands in for the image files: it gives each object the image
// fields its file would give (taken from the page the file was written from) and refuses
// names it does not know.
struct FakeImages {
  // Maps a bare file name to the object whose image fields an import copies. Lookups strip the
  // folders, so any path ending in a known name imports.
  std::map<std::string, const LayoutObject*> byName;
  // Every path importImage was called with, in order, including the refused ones.
  std::vector<std::string> asked;

  // With a source page, each image object there is registered under its file name. Without one the
  // map starts empty and the test adds names itself.
  explicit FakeImages(const LayoutView* source = nullptr) {
    if (source == nullptr) return;
    for (int i = 0; i < source->ObjectCount(); ++i) {
      const LayoutObject* object = source->Object(i);
      if (object->kind == ObjectKind::kImage) byName[std::string(platform::fileNameOf(object->imagePath))] = object;
    }
  }

  LayoutReadHooks hooks(LayoutView& page) {
    LayoutReadHooks hooks;
    // The hook captures this and page by reference, so both must outlive the read it is used in.
    hooks.importImage = [this, &page](const std::string& path,
                                      std::unique_ptr<LayoutObject> object) -> platform::Result<LayoutObject*> {
      asked.push_back(path);
      const auto known = byName.find(std::string(platform::fileNameOf(path)));
      // A refused import is what turns a record into a placeholder object, as
      // ImagesThatCannotBeUsed checks.
      if (known == byName.end()) return platform::Error{"no such image"};
      const LayoutObject& image = *known->second;
      object->bandColors = image.bandColors;
      object->colorwayNames = image.colorwayNames;
      object->channelNames = image.channelNames;
      object->imageWidthMm = image.imageWidthMm;
      object->imageHeightMm = image.imageHeightMm;
      object->imageRepeatWidthMm = image.imageRepeatWidthMm;
      object->imageRepeatHeightMm = image.imageRepeatHeightMm;
      object->imageStepXMm = image.imageStepXMm;
      object->imageStepYMm = image.imageStepYMm;
      object->pixelsPerMm = image.pixelsPerMm;
      // CreateImageWindow comes after the image fields are copied, since the window is made from
      // them. The page then takes ownership through AddObject.
      object->CreateImageWindow(page);
      return page.AddObject(std::move(object));
    };
    return hooks;
  }
};

// Objects of the scenes whose settings the layout file cannot carry: they read back as
// the file has them. A repeat of 0 is written as the tile's size; the band repetition and
// layer numbers are the page's; a saturation page's rendering is not written; a
// placeholder that stands for no record writes none.
void keepOnlyWhatTheFileCarries(LayoutView& view) {
  // Walks backwards so that DeleteObject(i) does not shift the objects still to be visited.
  for (int i = view.ObjectCount() - 1; i >= 0; --i) {
    LayoutObject& object = *view.Object(i);
    if (object.kind == ObjectKind::kMissingImage) {
      ASSERT_TRUE(view.DeleteObject(i).ok());
      continue;
    }
    if (object.kind == ObjectKind::kImage) {
      if (object.repeatWidth == 0) object.repeatWidth = object.width;
      if (object.repeatHeight == 0) object.repeatHeight = object.height;
      object.bandRepeat = view.RepeatFlag;
      object.bandLayerNumbers = view.LayerNumbers;
    }
    if (object.kind == ObjectKind::kSaturationPage) object.rendering = 0;
  }
}

// The settings the file carries, emptied, so that reading must bring them back.
void forgetFileSettings(LayoutView& view) {
  view.BottomSpace = 0;
  view.WhiteManagement = 0;
  view.StretchX = view.StretchY = 0;
  ASSERT_TRUE(view.SetProofingProfile("").ok());
  view.ExtraBlackOverride = false;
  view.ExtraBlack = 0;
  view.ExtraBlackParams = {};
  view.InkLimit = 0;
}

// The chart of the objects scene: its page 1 holds the scene's patches.
LayoutReadHooks withSceneChart(LayoutReadHooks hooks, const LayoutView& source) {
  // Every chart page in the source sets readChart again, so the last one found is the hook used.
  // That hook refuses any path but its own.
  for (int i = 0; i < source.ObjectCount(); ++i) {
    const LayoutObject& object = *source.Object(i);
    if (object.kind != ObjectKind::kChartPage) continue;
    ColorChartRecord record;
    record.setColumns(object.chartColumns);
    record.setRows(object.chartRows);
    record.setColumnOrder(object.chartTransposed != 0);
    std::vector<ColorPatchRecord> patches(object.chartPatches.size());
    patches.insert(patches.end(), object.chartPatches.begin(), object.chartPatches.end());
    ColorChartFile chart = ColorChartFile::fromParts(record, patches).value();
    // The chart and its path are captured by value, so the hook stays usable after the source page
    // is gone.
    hooks.readChart = [chart, path = object.imagePath](const std::string& asked) -> platform::Result<ColorChartFile> {
      if (asked != path) return platform::Error{"no such chart"};
      return chart;
    };
  }
  return hooks;
}

TEST(LayoutReader, GoldenLayoutsReadBackToTheSameFile) {
  for (const layout_scenes::Scene& scene : layout_scenes::scenes()) {
    SCOPED_TRACE(scene.file);
    const LayoutWriteContext context = scene.context();
    const LayoutView source = scene.build();
    // Each scene is written, read into a fresh build of the same scene with its file settings
    // emptied, and written again. It is compared with the scene cut to what the file carries, so
    // any setting the reader fails to restore shows in the text.
    const std::string written = FormatLayoutFile(source, scene.description, scene.fullPaths, context).value().text;

    LayoutView read = scene.build();
    forgetFileSettings(read);
    FakeImages images(&source);
    // The chart hook is layered on top of the image hooks, which leaves the import hook in place.
    ASSERT_TRUE(ReadLayoutText(read, written, "", withSceneChart(images.hooks(read), source)).ok());

    LayoutView expected = scene.build();
    keepOnlyWhatTheFileCarries(expected);
    EXPECT_EQ(FormatLayoutFile(read, scene.description, scene.fullPaths, context).value().text,
              FormatLayoutFile(expected, scene.description, scene.fullPaths, context).value().text);
    EXPECT_EQ(read.ObjectCount(), expected.ObjectCount());
    if (read.ObjectCount() > 0) {
      // After reading, the first object is the selected one.
      EXPECT_EQ(read.SelectedObject(), read.Object(0));
    }
  }
}

TEST(LayoutReader, GoldenImagesAskForTheirPreviews) {
  // Per the golden descriptions, the second scene holds the five plain images. It is written with
  // full paths, and every image that imports has a reload pending so that its preview loads.
  const layout_scenes::Scene& scene = layout_scenes::scenes()[1];
  const LayoutView source = scene.build();
  LayoutView read;
  FakeImages images(&source);
  ASSERT_TRUE(ReadLayoutText(read, FormatLayoutFile(source, nullptr, true, scene.context()).value().text, "",
                             images.hooks(read))
                  .ok());
  ASSERT_EQ(read.ObjectCount(), 5);
  for (int i = 0; i < read.ObjectCount(); ++i) EXPECT_TRUE(read.Object(i)->reloadPending) << i;
}

constexpr const char* kHead = "VX2_LAYOUT_V1\r\n";
const std::string kImageTail = ",0.000000,0.000000,1.00,0,0,0,3,0,0, , ,0,0,0,0,0,0,0,0,0\r\n";
// Builds a DEFINE line and a 50 x 40 mm IMAGE record at (x, y) with an equal repeat size, followed
// by the tail. No END follows, and the tests read such text without error.
std::string imageRecord(const std::string& name, const std::string& x, const std::string& y, const std::string& tail = kImageTail) {
  return "DEFINE\r\nIMAGE:" + name + ",0," + x + "," + y + ",50.000000,40.000000,50.000000,40.000000" + tail;
}

// The status of the read, the page read into, and the paths the import hook was asked for.
struct Read {
  platform::Status status;
  LayoutView view;
  std::vector<std::string> asked;
};

// Reads into a fresh page where a.tif and b.tif import as empty images. A given override replaces
// those hooks and leaves asked empty.
Read read(const std::string& text, std::string_view prefix = "", const LayoutReadHooks* override = nullptr) {
  Read result;
  FakeImages images;
  // Static, so the pointer byName holds stays valid after the call returns.
  static const LayoutObject plain;
  images.byName["a.tif"] = &plain;
  images.byName["b.tif"] = &plain;
  result.status = ReadLayoutText(result.view, text, prefix, override ? *override : images.hooks(result.view));
  result.asked = images.asked;
  return result;
}

TEST(LayoutReader, ImageRecordsRestoreTheirObjects) {
  struct Case {
    const char* what;
    std::string text;
    double x, y;
    int options;
  };
  // Worked: a top band of 15 on an image written at y 115 is taken back to 100. A left band of 30
  // takes x 40 back to 10. Remarks above with height 5 over two lines take 1 + 2 x 5 = 11 from
  // 111, giving 100. An old remark with no TEXT line, height 4, and a top band of 10 take 20 back
  // to 20 - 10 - 5 = 5. An unknown side word neither moves the image nor sets a side.
  const Case cases[] = {
      {"top band moves the image back above it",
       imageRecord("a.tif", "10.000000", "115.000000") + "OPT_COLORS TOP,30.000000,15.000000,0\r\n", 10, 100,
       kBands | kBandTop},
      {"left band moves it back left", imageRecord("a.tif", "40.000000", "5.000000") + "OPT_COLORS LEFT,30,15,1\r\n",
       10, 5, kBands | kBandLeft},
      {"a second band record does not move the image again",
       imageRecord("a.tif", "10.000000", "115.000000") + "OPT_COLORS TOP,30,15,0\r\nOPT_COLORS TOP,30,15,0\r\n", 10, 100,
       kBands | kBandTop},
      {"unknown side word sets no side", imageRecord("a.tif", "40.000000", "5.000000") + "OPT_COLORS MIDDLE,30,15,0\r\n",
       40, 5, 0},
      {"remarks above (height 5, two lines) take back their block",
       imageRecord("a.tif", "0", "111", ",0,0,1.00,0,0,0,3,131136,0, , ,0,0,0,0,0,0,0,0,0\r\n") +
           "OPT_REMARKS one\r\nTEXT:0,100,0,5,0,LEFT,one\r\nOPT_REMARKS two\r\nTEXT:0,105,0,5,0,LEFT,two\r\n",
       0, 100, kRemarks | kRemarksAbove},
      {"every remark line takes the height of the first",
       imageRecord("a.tif", "0", "111", ",0,0,1.00,0,0,0,3,131136,0, , ,0,0,0,0,0,0,0,0,0\r\n") +
           "OPT_REMARKS one\r\nTEXT:0,100,0,5,0,LEFT,one\r\nOPT_REMARKS two\r\nTEXT:0,105,0,50,0,LEFT,two\r\n",
       0, 100, kRemarks | kRemarksAbove},
      {"remarks below leave the position",
       imageRecord("a.tif", "0", "111", ",0,0,1.00,0,0,0,3,262208,0, , ,0,0,0,0,0,0,0,0,0\r\n") +
           "OPT_REMARKS one\r\nTEXT:0,152,0,5,0,LEFT,one\r\n",
       0, 111, kRemarks | kRemarksBelow},
      // An older writer put no TEXT line after a remark: the next record is not taken for one.
      {"remark without its printed line",
       imageRecord("a.tif", "0", "20", ",0,0,1.00,0,0,0,3,131136,0, , ,0,0,0,0,0,0,0,0,0\r\n") +
           "OPT_REMARKS #04#old\r\nOPT_COLORS TOP,30,10,0\r\n",
       0, 5, kRemarks | kRemarksAbove | kBands | kBandTop},
      {"records before the first object are ignored",
       std::string("OPT_COLORS TOP,30,15,0\r\nOPT_REMARKS x\r\nOPT_COLORS_CODES\r\n") + imageRecord("a.tif", "1", "2"),
       1, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case is one image block after the head, so the object under test is always Object(0).
    Read r = read(kHead + c.text);
    ASSERT_TRUE(r.status.ok()) << r.status.error();
    ASSERT_EQ(r.view.ObjectCount(), 1);
    const LayoutObject& object = *r.view.Object(0);
    EXPECT_EQ(object.kind, ObjectKind::kImage);
    EXPECT_DOUBLE_EQ(object.x, c.x);
    EXPECT_DOUBLE_EQ(object.y, c.y);
    EXPECT_EQ(object.options & ~kBandCodes, c.options);
  }
}

TEST(LayoutReader, RemarksBeyondTheRemarkTextAreLeftOut) {
  std::string lines;
  // 200 remark lines of height 2 hold far more text than kMaxRemarkLength, so the remarks are cut
  // to exactly that length.
  for (int i = 0; i < 200; ++i) lines += "OPT_REMARKS line\r\nTEXT:0,0,0,2,0,LEFT,line\r\n";
  Read r = read(kHead + imageRecord("a.tif", "0", "1000", ",0,0,1.00,0,0,0,3,131136,0, , ,0,0,0,0,0,0,0,0,0\r\n") + lines);
  ASSERT_TRUE(r.status.ok());
  const LayoutObject& object = *r.view.Object(0);
  EXPECT_EQ(object.remarks.size(), LayoutObject::kMaxRemarkLength);
  // Moved back by the lines the text holds, as many as the writer moves it down.
  EXPECT_DOUBLE_EQ(object.y, 1000 - 1 - 2 * RemarkLineCount(object.remarks));
}

TEST(LayoutReader, RemarksKeepTheirHeightAndRawLines) {
  // The height 6 of the first TEXT line becomes the "#06#" prefix. The OPT_REMARKS text is what is
  // kept, not the printed TEXT with its placeholders filled in, and the lines are joined by CR LF.
  Read r = read(kHead + imageRecord("a.tif", "0", "50") +
                "OPT_REMARKS $n, $d\r\nTEXT:0,91,0,6,0,LEFT,a, 02\r\nOPT_REMARKS second\r\nTEXT:0,97,0,6,0,LEFT,second\r\n");
  ASSERT_TRUE(r.status.ok());
  EXPECT_EQ(r.view.Object(0)->remarks, "#06#$n, $d\r\nsecond");
}

// Remarks above an image move it down by the block they take; reading the file takes the
// block back, so saving and opening again leaves the image where it was, also for remarks
// without text or with empty lines, which print nothing.
TEST(LayoutReader, RemarksAboveKeepTheImageInPlaceOverSaveAndOpen) {
  for (const std::string remarks : {"", "#05#one", "#05#one\r\n\r\ntwo", "#05#\r\n"}) {
    SCOPED_TRACE(remarks);
    Read first = read(kHead + imageRecord("a.tif", "0", "50"));
    ASSERT_TRUE(first.status.ok());
    LayoutObject& image = *first.view.Object(0);
    image.options |= kRemarks | kRemarksAbove;
    image.remarks = remarks;
    const double placed = image.y;
    std::string text = FormatLayoutFile(first.view, "d", false, LayoutWriteContext{}).value().text;
    // Three rounds of saving and opening show that the position does not drift by a block per
    // round.
    for (int save = 0; save < 3; ++save) {
      Read again = read(text);
      ASSERT_TRUE(again.status.ok());
      EXPECT_DOUBLE_EQ(again.view.Object(0)->y, placed) << "after save " << save + 1;
      text = FormatLayoutFile(again.view, "d", false, LayoutWriteContext{}).value().text;
    }
  }
}

TEST(LayoutReader, ImageFieldsReadAsTheWriterMeantThem) {
  struct Case {
    const char* what;
    std::string tail;  // after the repeat fields
    int gamma;
    int rendering, overlay;
    std::string raster;
    bool cropEnabled;
  };
  // Gamma is read from its factor: 1.00 gives 0, 2.00 gives 5, 0.00 gives -20, and -0.95 gives -39
  // without being clamped. Old rendering codes 2 and 4 split into a rendering and an overlay, and
  // code 4 also takes the raster name. The crop fields after a new code set cropEnabled.
  const Case cases[] = {
      {"gamma factor 0.00", ",0,0,0.00,0,0,0,3,0,0, , ,0,0,0,0,0,0,0,0,0\r\n", -20, 0, 0, "", false},
      {"gamma factor 2.00", ",0,0,2.00,0,0,0,3,0,0, , ,0,0,0,0,0,0,0,0,0\r\n", 5, 0, 0, "", false},
      {"gamma factor -0.95, below the range", ",0,0,-0.95,0,0,0,3,0,0, , ,0,0,0,0,0,0,0,0,0\r\n", -39, 0, 0, "", false},
      {"old rendering code 2", ",0,0,1.00,0,0,0,3,0,2, , ,0,0,0,0,0,0,0,0,0\r\n", 0, 0, 1, "", false},
      {"old rendering code 4", ",0,0,1.00,0,0,0,3,0,4,x.rst, ,0,0,0,0,0,0,0,0,0\r\n", 0, 1, 1, "x.rst", false},
      {"rendering 2 overlay 2", ",0,0,1.00,0,0,0,3,0,544, , ,0,0,0,1,2,30,40,0,0\r\n", 0, 2, 2, "", true},
      {"no rendering field: the calibration's", ",0,0,1.00,0,0,0\r\n", 0, 1, 2, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LayoutView view;
    FakeImages images;
    LayoutObject plain;
    images.byName["a.tif"] = &plain;
    LayoutReadHooks hooks = images.hooks(view);
    // These defaults show only in the case whose record stops before the rendering field, which is
    // the only one to expect 1 and 2 together.
    hooks.defaultRendering = 1;
    hooks.defaultOverlay = 2;
    ASSERT_TRUE(ReadLayoutText(view, kHead + imageRecord("a.tif", "0", "0", c.tail), "", hooks).ok());
    ASSERT_EQ(view.ObjectCount(), 1);
    const LayoutObject& object = *view.Object(0);
    EXPECT_EQ(object.gamma, c.gamma);
    EXPECT_EQ(object.rendering, c.rendering);
    EXPECT_EQ(object.overlay, c.overlay);
    EXPECT_EQ(object.raster, c.raster);
    EXPECT_EQ(object.cropEnabled, c.cropEnabled);
  }
}

TEST(LayoutReader, ImagesThatCannotBeUsed) {
  // A negative position or no size drops the record; an image that does not import keeps
  // its place as a placeholder that the following records still apply to.
  Read r = read(kHead + imageRecord("a.tif", "-1.000000", "0") + imageRecord("a.tif", "0", "0", ",0,0,1.00\r\n") +
                "DEFINE\r\nIMAGE:a.tif,0,5,5,0,10,0,0,0,0\r\n" + imageRecord("gone.tif", "30", "45") +
                "OPT_COLORS TOP,30,15,0\r\n");
  ASSERT_TRUE(r.status.ok());
  // Of the four records, the first (x -1) and the third (width 0) are dropped. The second reads
  // even though it stops after its gamma factor, and gone.tif, which does not import, becomes the
  // placeholder.
  ASSERT_EQ(r.view.ObjectCount(), 2);
  EXPECT_EQ(r.view.Object(0)->kind, ObjectKind::kImage);
  const LayoutObject& missing = *r.view.Object(1);
  EXPECT_EQ(missing.kind, ObjectKind::kMissingImage);
  EXPECT_EQ(missing.imagePath, "gone.tif");
  // The placeholder lands at y 30 rather than 45 because the top band record after it takes back
  // its 15, as for an image that imports.
  EXPECT_DOUBLE_EQ(missing.x, 30);
  EXPECT_DOUBLE_EQ(missing.y, 30);
}

// Opening a layout and saving it keeps every object where it was: each row is read,
// written and read back. An image or chart whose file cannot be read keeps its record
// (written back as it was read, so the object returns once its file reads again); an
// empty remark line takes no row, as the writer writes none; a length is what the
// writer will write.
TEST(LayoutReader, OpenAndSaveKeepEveryObjectInItsPlace) {
  struct Placed {
    ObjectKind kind;
    std::string path;
    double x, y, height;
    std::string remarks;
  };
  struct Case {
    const char* what;
    std::string text;
    std::vector<Placed> objects;
    bool recordsKept;  // every IMAGE, OPT_COLORS and CHARTPAGE line is written back as it was
  };
  // The image tail with the given options in place of 0.
  auto withOptions = [](int options) {
    return ",0.000000,0.000000,1.00,0,0,0,3," + std::to_string(options) + ",0, , ,0,0,0,0,0,0,0,0,0\r\n";
  };
  const std::string remarksAbove = withOptions(kRemarks | kRemarksAbove);
  // An image that does not import, with every field filled, a top band and a remark. Its band
  // takes back 15 (60 to 45), the TEXT height 5 becomes the "#05#" prefix, and every record must
  // come back as written.
  const std::string unreadable =
      "DEFINE\r\nIMAGE:/offline/gone.tif,2,30.000000,60.000000,120.000000,80.000000,240.000000,160.000000,10.000000,"
      "-1.000000,1.40,3,-2,90,4,262211,288,/data/fine.rst,/data/soft.cur,1,2,1,10,20,300,400,3,0\r\n"
      "OPT_COLORS TOP,30.000000,15.000000,1\r\n"
      "OPT_REMARKS $n note\r\nTEXT:30.000000,206.000000,0,5,0,LEFT,gone note\r\n";
  // Follows a height field: the repeat size and then kImageTail.
  const std::string tail = ",50.000000,40.000000" + kImageTail;
  // Worked: remarks between rows at y 50 give 59 - (1 + 2 x 4) = 50, and the empty line takes no
  // row. A top band of 15 plus one remark row of 4 takes a record at y 10 to 10 - 15 - 5 = -10,
  // and that image is kept. A length reads as its six-decimal written form, so 0.0000004 becomes 0
  // and drops the record while 0.0000006 becomes 0.000001.
  const Case cases[] = {
      {"an image that cannot be read", unreadable,
       {{ObjectKind::kMissingImage, "/offline/gone.tif", 30, 45, 80, "#05#$n note"}}, true},
      {"an image that cannot be read, its path holding a comma",
       imageRecord("/offline/in, out/gone.tif", "10.000000", "20.000000"),
       {{ObjectKind::kMissingImage, "/offline/in, out/gone.tif", 10, 20, 40, ""}}, true},
      {"a chart that cannot be read",
       "DEFINE\r\nCHARTPAGE /offline/Spot, chart.xcd,600.000000,10.000000,90.000000,60.000000,2,1,3,0,1\r\n",
       {{ObjectKind::kMissingImage, "/offline/Spot, chart.xcd", 600, 10, 60, ""}}, true},
      {"an empty remark line near the top",
       imageRecord("a.tif", "0.000000", "2.000000", remarksAbove) + "OPT_REMARKS\r\n",
       {{ObjectKind::kImage, "a.tif", 0, 2, 40, ""}}, true},
      {"an empty remark line between two at y = 50",
       imageRecord("a.tif", "0.000000", "59.000000", remarksAbove) +
           "OPT_REMARKS one\r\nTEXT:0.000000,50.000000,0,4,0,LEFT,one\r\nOPT_REMARKS \r\n"
           "OPT_REMARKS two\r\nTEXT:0.000000,54.000000,0,4,0,LEFT,two\r\n",
       {{ObjectKind::kImage, "a.tif", 0, 50, 40, "#04#one\r\ntwo"}}, true},
      {"bands on two sides",
       imageRecord("a.tif", "0.000000", "35.000000", withOptions(kBands | kBandTop | kBandBottom)) +
           "OPT_COLORS TOPBOTTOM,30.000000,15.000000,0\r\n",
       {{ObjectKind::kImage, "a.tif", 0, 20, 40, ""}}, true},
      {"a top band and remarks above that reach above the page",
       imageRecord("a.tif", "0.000000", "10.000000", withOptions(kBands | kBandTop | kRemarks | kRemarksAbove)) +
           "OPT_COLORS TOP,30.000000,15.000000,0\r\nOPT_REMARKS above\r\nTEXT:0.000000,-10.000000,0,4,0,LEFT,above\r\n",
       {{ObjectKind::kImage, "a.tif", 0, -10, 40, "#04#above"}}, true},
      {"a height the file writes as 0.000000", "DEFINE\r\nIMAGE:a.tif,0,10.000000,20.000000,50.000000,0.0000004" + tail,
       {}, false},
      {"a height the file writes as 0.000001", "DEFINE\r\nIMAGE:a.tif,0,10.000000,20.000000,50.000000,0.0000006" + tail,
       {{ObjectKind::kImage, "a.tif", 10, 20, 0.000001, ""}}, false},
  };
  auto expectPlaced = [](const LayoutView& view, const std::vector<Placed>& objects) {
    ASSERT_EQ(view.ObjectCount(), static_cast<int>(objects.size()));
    for (std::size_t i = 0; i < objects.size(); ++i) {
      const LayoutObject& object = *view.Object(static_cast<int>(i));
      EXPECT_EQ(object.kind, objects[i].kind);
      EXPECT_EQ(object.imagePath, objects[i].path);
      EXPECT_DOUBLE_EQ(object.x, objects[i].x);
      EXPECT_DOUBLE_EQ(object.y, objects[i].y);
      EXPECT_DOUBLE_EQ(object.height, objects[i].height);
      EXPECT_EQ(object.remarks, objects[i].remarks);
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case's text is closed with END, so the last block ends as the writer would end it.
    Read opened = read(kHead + c.text + "END\r\n");
    ASSERT_TRUE(opened.status.ok()) << opened.status.error();
    {
      SCOPED_TRACE("opened");
      expectPlaced(opened.view, c.objects);
    }
    // Written with full paths, so offline paths are saved exactly as they were read.
    const std::string saved = FormatLayoutFile(opened.view, "d", true, LayoutWriteContext{}).value().text;
    if (c.recordsKept) {
      // Walks the case text line by line and checks that each IMAGE, OPT_COLORS or CHARTPAGE line
      // appears whole, with its CR LF, in the saved file.
      for (std::string_view rest = c.text; !rest.empty();) {
        const std::size_t end = rest.find(platform::kLineEnd);
        const std::string_view line = rest.substr(0, end);
        // When no line end remains, the rest is the last line and the loop ends after it.
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + platform::kLineEnd.size());
        const std::string_view keyword = layout_file::splitKeyword(line).keyword;
        using namespace layout_file;
        if (keyword == kImage || keyword == kOptColours || keyword == kChartPage) {
          EXPECT_NE(saved.find(std::string(line) + "\r\n"), std::string::npos) << line << " is not in\n" << saved;
        }
      }
    }
    // The saved text is read again, so a placement that only the first read gets right would fail
    // here.
    Read again = read(saved);
    ASSERT_TRUE(again.status.ok()) << again.status.error();
    SCOPED_TRACE("saved and opened again");
    expectPlaced(again.view, c.objects);
  }
}

// Lines the workstation does not understand survive opening and saving: a keyword only
// the print server reads, one of another version, and an atlas page of a chip count the
// atlas lacks are written back as they were, where they were: in the head, before or
// after an object's record, after the last block (with the lines of a block whose object
// was dropped there). Lines the writer makes itself (JOB_TYPE, PageScript) are not
// doubled. A new or emptied page drops the lines with the file they came from.
TEST(LayoutReader, LinesItDoesNotUnderstandAreSavedAsTheyWere) {
  // A COLORPAGE with a chip count of 5, which the atlas lacks, so it reads as a placeholder that
  // keeps its whole block.
  const std::string atlasOfFiveChips = "COLORPAGE 10.000000,20.000000,100.000000,50.000000,5,A1/1.80,3,0,0";
  // The first image record is imageRecord without its 8-byte "DEFINE\r\n", so LATER_VERSION comes
  // before the record in its block. The last image has width 0 and is dropped, and its unknown
  // line joins the page's lines kept after the last block.
  const std::string text = std::string(kHead) +
                           "BOTTOM_LEFT_ORIGIN\r\nJOB_TYPE 1\r\n"
                           "DEFINE\r\nLATER_VERSION 1,2\r\n" +
                           imageRecord("a.tif", "0.000000", "100.000000").substr(8) +
                           "TEXT:0.000000,0.000000,0,5,0,LEFT,by hand\r\n:LATER_OPTION x\r\nEND\r\n"
                           "DEFINE\r\n" + atlasOfFiveChips + "\r\nLATER_VERSION 3\r\nEND\r\n" +
                           "DEFINE\r\nIMAGE:a.tif,0,0.000000,0.000000,0.000000,40.000000,50.000000,40.000000" +
                           kImageTail + "OF_A_DROPPED_IMAGE\r\nEND\r\nAFTER_THE_LAST_BLOCK\r\n";
  // Lines kept before and after: for the page that is the head and after the last block, and for
  // an object it is around its record.
  const LinesKept pageLines = {{"BOTTOM_LEFT_ORIGIN"}, {"OF_A_DROPPED_IMAGE", "AFTER_THE_LAST_BLOCK"}};
  const LinesKept imageLines = {{"LATER_VERSION 1,2"}, {":LATER_OPTION x"}};
  const std::vector<std::string> atlasBlock = {atlasOfFiveChips, "LATER_VERSION 3"};
  const std::string savedImageBlock = "DEFINE\r\nLATER_VERSION 1,2\r\nIMAGE:a.tif,";

  Read opened = read(text);
  ASSERT_TRUE(opened.status.ok()) << opened.status.error();
  std::string saved = FormatLayoutFile(opened.view, "d", true, LayoutWriteContext{}).value().text;
  // Pass 0 checks the opened page and its saved text. Pass 1 reopens that text, expects the same
  // page, and expects the same bytes when it is saved again.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "opened" : "saved and opened again");
    const LayoutView& view = opened.view;
    EXPECT_EQ(view.KeptLines.before, pageLines.before);
    EXPECT_EQ(view.KeptLines.after, pageLines.after);
    ASSERT_EQ(view.ObjectCount(), 2);
    EXPECT_EQ(view.Object(0)->kind, ObjectKind::kImage);
    EXPECT_EQ(view.Object(0)->keptLines.before, imageLines.before);
    EXPECT_EQ(view.Object(0)->keptLines.after, imageLines.after);
    EXPECT_EQ(view.Object(1)->kind, ObjectKind::kMissingImage);
    EXPECT_EQ(view.Object(1)->placeholderBlock.lines, atlasBlock);

    // The writer's own head follows the magic line at once. The kept head line only has to lie
    // somewhere before the first DEFINE.
    EXPECT_EQ(saved.find("VX2_LAYOUT_V1\r\nBOTTOM_SPACE 0.000000\r\n"), 0u) << saved;
    const std::size_t firstBlock = saved.find("DEFINE");
    EXPECT_NE(saved.substr(0, firstBlock).find("\r\nBOTTOM_LEFT_ORIGIN\r\n"), std::string::npos) << saved;
    EXPECT_TRUE(saved.ends_with("END\r\nOF_A_DROPPED_IMAGE\r\nAFTER_THE_LAST_BLOCK\r\n")) << saved;
    EXPECT_NE(saved.find(savedImageBlock), std::string::npos) << saved;
    EXPECT_NE(saved.find(",0\r\n:LATER_OPTION x\r\nEND\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("DEFINE\r\n" + atlasOfFiveChips + "\r\nLATER_VERSION 3\r\nEND\r\n"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("JOB_TYPE"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("by hand"), std::string::npos) << saved;

    opened = read(saved);
    ASSERT_TRUE(opened.status.ok()) << opened.status.error();
    const std::string again = FormatLayoutFile(opened.view, "d", true, LayoutWriteContext{}).value().text;
    EXPECT_EQ(again, saved);
    saved = again;
  }

  // Reads the text afresh, empties the page the given way, and reports whether the kept head line
  // is still written.
  auto keptAfter = [&](auto empty) {
    Read page = read(text);
    empty(page.view);
    const std::string written = FormatLayoutFile(page.view, "d", true, LayoutWriteContext{}).value().text;
    return written.find("BOTTOM_LEFT_ORIGIN") != std::string::npos;
  };
  // Deleting every object, whether at once or through the selection, also drops the page's kept
  // lines.
  EXPECT_FALSE(keptAfter([](LayoutView& page) { page.DeleteAllObjects(); }));
  EXPECT_FALSE(keptAfter([](LayoutView& page) {
    SelectAllObjects(page);
    DeleteSelectedObjects(page);
  }));
}

// The lines of a saved layout after the writer's head (which ends with INK_LIMIT).
std::vector<std::string> linesAfterHead(std::string_view saved) {
  // Lines are collected only after the INK_LIMIT line, which ends the writer's head and is not
  // collected itself.
  std::vector<std::string> lines;
  bool head = true;
  while (!saved.empty()) {
    const std::size_t end = saved.find(platform::kLineEnd);
    const std::string_view line = saved.substr(0, end);
    saved = end == std::string_view::npos ? std::string_view{} : saved.substr(end + platform::kLineEnd.size());
    if (!head) lines.emplace_back(line);
    if (line.starts_with(layout_file::kInkLimit)) head = false;
  }
  return lines;
}

std::string joinedLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// An image record as the writer writes it, at y.
std::string writtenImageLine(const std::string& name, const std::string& y = "0.000000") {
  // kImageTail without its final CR LF, since linesAfterHead gives lines without their line ends.
  return "IMAGE:" + name + ",0,0.000000," + y + ",50.000000,40.000000,50.000000,40.000000" +
         kImageTail.substr(0, kImageTail.size() - 2);
}

// Blocks a layout of another version or from a share that was offline holds.
const std::vector<std::string> kAtlasPlaceholder = {
    "COLORPAGE 10.000000,20.000000,100.000000,50.000000,5,A1/1.80,3,0,0",
    "TEXT:10.000000,20.000000,0,6,0,LEFT,Color Atlas (Old): A1/1.80/100 - Wed Jan 02 09:05:03 2019",
    "COLOR:10.000000,26.000000,24.000000,11.000000,RGB,255,0,0",
    "TEXT:10.500000,26.500000,0,3,0,LEFT,R255 G0 B0",
};
// A CHARTPAGE record with the title and patch PageScript the print server draws for it.
const std::vector<std::string> kChartPlaceholder = {
    "CHARTPAGE /offline/spots.xcd,600.000000,10.000000,90.000000,60.000000,2,0,3,1,1",
    "TEXT:600.000000,10.000000,0,5,0,LEFT,spots.xcd Page 1 - Old Wed Jan 02 09:05:03 2019",
    "COLOR:600.000000,16.000000,43.000000,25.000000,LAB,50.000000,10.000000,-20.000000,Navy",
    "TEXT:600.500000,16.500000,0,3,0,LEFT,Navy",
};
// An IMAGE record that does not import, followed by its top band with the chip drawn for it, an
// unknown line, and a remark with its printed line. The record's y of 15 holds the band above the
// image.
const std::vector<std::string> kImagePlaceholder = {
    "IMAGE:/offline/gone.tif,0,0.000000,15.000000,50.000000,40.000000,50.000000,40.000000,0.000000,0.000000,1.00,0,0,"
    "0,3,323,0, , ,0,0,0,0,0,0,0,0,0",
    "OPT_COLORS TOP,30.000000,15.000000,0",
    "COLOR:0.000000,0.000000,29.500000,14.500000,RGB,0,0,255,Blue",
    "LATER_OPTION 1",
    "OPT_REMARKS note",
    "TEXT:0.000000,56.500000,0,4,0,LEFT,note",
};

std::vector<std::string> concatenated(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> lines;
  for (const std::vector<std::string>& part : parts) lines.insert(lines.end(), part.begin(), part.end());
  return lines;
}
// Wraps lines in DEFINE and END as one block.
std::vector<std::string> inBlock(const std::vector<std::string>& lines) {
  return concatenated({{"DEFINE"}, lines, {"END"}});
}

// What opening and saving makes of a layout, line by line. A placeholder writes back its
// block from its record on as it was read, with the PageScript the print server draws for
// it; a line kept with an object stays before or after its record, since the print
// server reads BOTTOM_LEFT_ORIGIN for the images after it. Saving the saved layout again
// gives the same file.
TEST(LayoutReader, SavedBlocksPrintWhatTheyPrintedWithTheirLinesInPlace) {
  const std::string origin(layout_file::kBottomLeftOrigin);
  struct Case {
    const char* what;
    std::vector<std::string> read;   // after the head
    std::vector<std::string> saved;  // after the writer's head
  };
  // Between two blocks, the origin moves into the next block ahead of its record. In a dropped
  // image's block it moves with that block's lines to the next block. A remark in a block with no
  // image, and a page setting in a placeholder's block, are not written back. An image at -0
  // writes its x and its TEXT's x as 0.000000, and its options field stays.
  const Case cases[] = {
      {"an atlas page of a chip count the atlas lacks", inBlock(kAtlasPlaceholder), inBlock(kAtlasPlaceholder)},
      {"a chart page whose chart cannot be read", inBlock(kChartPlaceholder), inBlock(kChartPlaceholder)},
      {"an image that cannot be read, with its bands and remarks", inBlock(kImagePlaceholder),
       inBlock(kImagePlaceholder)},
      {"the origin before the image record", inBlock({origin, writtenImageLine("a.tif")}), inBlock({origin, writtenImageLine("a.tif")})},
      {"the origin after the image record", inBlock({writtenImageLine("a.tif"), origin}), inBlock({writtenImageLine("a.tif"), origin})},
      {"the origin in the head", concatenated({{origin}, inBlock({writtenImageLine("a.tif")})}),
       concatenated({{origin}, inBlock({writtenImageLine("a.tif")})})},
      {"the origin between two blocks",
       concatenated({inBlock({writtenImageLine("a.tif")}), {origin}, inBlock({writtenImageLine("b.tif")})}),
       concatenated({inBlock({writtenImageLine("a.tif")}), inBlock({origin, writtenImageLine("b.tif")})})},
      {"the origin in the block of a dropped image",
       concatenated({inBlock({origin, writtenImageLine("a.tif", "-1.000000")}), inBlock({writtenImageLine("b.tif")})}),
       inBlock({origin, writtenImageLine("b.tif")})},
      {"the origin after the last block", concatenated({inBlock({writtenImageLine("a.tif")}), {origin}}),
       concatenated({inBlock({writtenImageLine("a.tif")}), {origin}})},
      {"a remark record in a later block, which is no image's",
       concatenated({inBlock(kImagePlaceholder), inBlock({"OPT_REMARKS later"})}), inBlock(kImagePlaceholder)},
      {"a record left off the page in a placeholder's block, and a line after it",
       inBlock(concatenated({kAtlasPlaceholder, {writtenImageLine("a.tif", "-1.000000"), "LATER_OPTION 2"}})),
       inBlock(concatenated({kAtlasPlaceholder, {writtenImageLine("a.tif", "-1.000000"), "LATER_OPTION 2"}}))},
      {"a page setting in a placeholder's block, which the head holds",
       inBlock(concatenated({kChartPlaceholder, {"BOTTOM_SPACE 5.000000"}})), inBlock(kChartPlaceholder)},
      {"an image at -0 with a remark below it",
       inBlock({"IMAGE:a.tif,0,-0.000000,0.000000,50.000000,40.000000,50.000000,40.000000,0.000000,0.000000,1.00,0,0,0,"
                "3,64,0, , ,0,0,0,0,0,0,0,0,0",
                "OPT_REMARKS note", "TEXT:-0.000000,41.500000,0,4,0,LEFT,note"}),
       inBlock({writtenImageLine("a.tif").replace(writtenImageLine("a.tif").find(",3,0,0,"), 7, ",3,64,0,"),
                "OPT_REMARKS note", "TEXT:0.000000,41.500000,0,4,0,LEFT,note"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Read opened = read(kHead + joinedLines(c.read));
    ASSERT_TRUE(opened.status.ok()) << opened.status.error();
    const std::string saved = FormatLayoutFile(opened.view, "d", true, LayoutWriteContext{}).value().text;
    // The writer's head is cut off, so only the blocks and the kept lines are compared.
    EXPECT_EQ(linesAfterHead(saved), c.saved);
    Read again = read(saved);
    ASSERT_TRUE(again.status.ok()) << again.status.error();
    // Saving what was saved gives the same bytes, so nothing grows or moves between rounds.
    EXPECT_EQ(FormatLayoutFile(again.view, "d", true, LayoutWriteContext{}).value().text, saved);
  }
}

// A placeholder the operator moved prints its block where it now stands. Once the operator
// changes a setting its record carries (or, for an atlas page, that its chips are drawn
// for), the block no longer shows it: it writes the record its fields give (an image's or
// a chart page's) or the record it was read with (an atlas page's, moved), with the lines
// kept around it, as a placeholder made by hand would. A setting the record does not carry
// leaves the block as it was.
TEST(LayoutReader, MovedAndReshapedPlaceholders) {
  struct Case {
    const char* what;
    std::vector<std::string> read;
    std::function<void(LayoutObject&)> change;
    std::vector<std::string> saved;
  };
  // Returns a change that shifts the object by (dx, dy) mm.
  auto moveBy = [](double dx, double dy) {
    return [dx, dy](LayoutObject& object) {
      object.x += dx;
      object.y += dy;
    };
  };
  // Worked: moving an atlas by (5, 7) shifts every line of its block alike, 10,20 to 15,27 and the
  // chip at 26 to 33. A turned image or one with raised gamma writes its record from its fields
  // (gamma 5 as 2.00), drops the chip PageScript, and puts the unknown line after the remarks. A
  // chart page made taller writes only its CHARTPAGE record. Wider chips rewrite only the band
  // line.
  const Case cases[] = {
      {"an atlas page moved", kAtlasPlaceholder, moveBy(5, 7),
       {"COLORPAGE 15.000000,27.000000,100.000000,50.000000,5,A1/1.80,3,0,0",
        "TEXT:15.000000,27.000000,0,6,0,LEFT,Color Atlas (Old): A1/1.80/100 - Wed Jan 02 09:05:03 2019",
        "COLOR:15.000000,33.000000,24.000000,11.000000,RGB,255,0,0", "TEXT:15.500000,33.500000,0,3,0,LEFT,R255 G0 B0"}},
      {"an image moved", kImagePlaceholder, moveBy(-0.5, 100),
       {"IMAGE:/offline/gone.tif,0,-0.500000,115.000000,50.000000,40.000000,50.000000,40.000000,0.000000,0.000000,1.00,"
        "0,0,0,3,323,0, , ,0,0,0,0,0,0,0,0,0",
        "OPT_COLORS TOP,30.000000,15.000000,0", "COLOR:-0.500000,100.000000,29.500000,14.500000,RGB,0,0,255,Blue",
        "LATER_OPTION 1", "OPT_REMARKS note", "TEXT:-0.500000,156.500000,0,4,0,LEFT,note"}},
      {"an atlas page moved, a record left off the page in its block staying as it was",
       concatenated({{kAtlasPlaceholder[0]}, {writtenImageLine("a.tif", "-1.000000")}}), moveBy(5, 0),
       {"COLORPAGE 15.000000,20.000000,100.000000,50.000000,5,A1/1.80,3,0,0", writtenImageLine("a.tif", "-1.000000")}},
      // Its record, written as read, cannot carry the new width: the page prints as it did.
      {"an atlas page made wider", concatenated({{"UNKNOWN_BEFORE"}, kAtlasPlaceholder, {"UNKNOWN_AFTER"}}),
       [](LayoutObject& object) { object.width = 120; },
       concatenated({{"UNKNOWN_BEFORE"}, kAtlasPlaceholder, {"UNKNOWN_AFTER"}})},
      {"a chart page moved and made taller", kChartPlaceholder,
       [](LayoutObject& object) {
         object.x += 1;
         object.height = 70;
       },
       {"CHARTPAGE /offline/spots.xcd,601.000000,10.000000,90.000000,70.000000,2,0,3,1,1"}},
      {"an image turned", kImagePlaceholder, [](LayoutObject& object) { object.rotation = 90; },
       {"IMAGE:/offline/gone.tif,0,0.000000,15.000000,50.000000,40.000000,50.000000,40.000000,0.000000,0.000000,1.00,"
        "0,0,90,3,323,0, , ,0,0,0,0,0,0,0,0,0",
        "OPT_COLORS TOP,30.000000,15.000000,0", "OPT_REMARKS note", "TEXT:0.000000,56.500000,0,4,0,LEFT,note",
        "LATER_OPTION 1"}},
      // The form's tone sliders and the chip options change these for a placeholder too.
      {"an image's gamma raised", kImagePlaceholder, [](LayoutObject& object) { object.gamma = 5; },
       {"IMAGE:/offline/gone.tif,0,0.000000,15.000000,50.000000,40.000000,50.000000,40.000000,0.000000,0.000000,2.00,"
        "0,0,0,3,323,0, , ,0,0,0,0,0,0,0,0,0",
        "OPT_COLORS TOP,30.000000,15.000000,0", "OPT_REMARKS note", "TEXT:0.000000,56.500000,0,4,0,LEFT,note",
        "LATER_OPTION 1"}},
      {"an image's chips made wider", kImagePlaceholder, [](LayoutObject& object) { object.bandWidth = 40; },
       {kImagePlaceholder[0], "OPT_COLORS TOP,40.000000,15.000000,0", "OPT_REMARKS note",
        "TEXT:0.000000,56.500000,0,4,0,LEFT,note", "LATER_OPTION 1"}},
      {"a chart page given a remark, which its record does not carry", kChartPlaceholder,
       [](LayoutObject& object) { object.remarks = "later"; }, kChartPlaceholder},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case is a single block, and the change is made to the placeholder after reading and
    // before saving.
    Read opened = read(kHead + joinedLines(inBlock(c.read)));
    ASSERT_TRUE(opened.status.ok()) << opened.status.error();
    ASSERT_EQ(opened.view.ObjectCount(), 1);
    c.change(*opened.view.Object(0));
    const std::string saved = FormatLayoutFile(opened.view, "d", true, LayoutWriteContext{}).value().text;
    EXPECT_EQ(linesAfterHead(saved), inBlock(c.saved));
  }
}

// Paths that climb with ".." or start with a drive and backslashes come down to their file name
// under the prefix.
TEST(LayoutReader, PrefixKeepsImagesInsideTheFolder) {
  Read r = read(kHead + imageRecord("sub/../../a.tif", "0", "0") + imageRecord("C:\\x\\b.tif", "0", "0"), "/tmp/ex/");
  ASSERT_TRUE(r.status.ok());
  EXPECT_EQ(r.asked, (std::vector<std::string>{"/tmp/ex/a.tif", "/tmp/ex/b.tif"}));
}

TEST(LayoutReader, PagesAndTexts) {
  // The square page's chip count of 7 is missing from the atlas. The chart page has no readChart
  // hook, so it cannot read. Both become placeholders.
  const std::string text = std::string(kHead) +
                           "DEFINE\r\nCOLORPAGE 10,20,120,80,4,S12,2,4,1\r\nTEXT:10,20,0,6,0,LEFT,ICC Color Atlas (x): S12/100 - d\r\n"
                           "OPT_COLORS TOP,30,15,0\r\nOPT_REMARKS x\r\nEND\r\n"
                           "DEFINE\r\nSATURATIONPAGE 10,200,109,110,11,X3,3,5,5\r\nTEXT:10,200,0,6,0,LEFT,Saturation Atlas\r\nEND\r\n"
                           "DEFINE\r\nSQUAREPAGE 10,400,50,50,7,Q3,3\r\nEND\r\n"
                           "DEFINE\r\nCHARTPAGE /c/none.xcd,1,2,3,4,2,0,3\r\nEND\r\n"
                           "DEFINE\r\nISOLATED_TEXT 800.000000,20.000000,0.000000,12.000000,90,CENTER,Hello, world\r\nEND\r\n";
  Read r = read(text);
  ASSERT_TRUE(r.status.ok()) << r.status.error();
  ASSERT_EQ(r.view.ObjectCount(), 5);

  // Worked: the record's height of 80 plus the 6 mm title line gives 86.
  const LayoutObject& colour = *r.view.Object(0);
  EXPECT_EQ(colour.kind, ObjectKind::kAtlasPage);
  EXPECT_EQ(colour.atlasName, "S12");
  EXPECT_DOUBLE_EQ(colour.height, 86);  // the chips and the title
  // Band and remark records belong to images only.
  EXPECT_DOUBLE_EQ(colour.y, 20);
  EXPECT_EQ(colour.options, 0);
  EXPECT_EQ(colour.rendering, 2);
  EXPECT_EQ(colour.labelSize, 2);
  EXPECT_EQ(colour.atlasPage->codeFormat, 4);
  EXPECT_EQ(colour.atlasPage->secondCodeFormat, 1);

  const LayoutObject& saturation = *r.view.Object(1);
  EXPECT_EQ(saturation.kind, ObjectKind::kSaturationPage);
  EXPECT_EQ(saturation.atlasPage->chipsPerSide(), 11);

  // A chip count the atlas does not have, and a chart that does not read: placeholders.
  EXPECT_EQ(r.view.Object(2)->kind, ObjectKind::kMissingImage);
  EXPECT_EQ(r.view.Object(3)->kind, ObjectKind::kMissingImage);
  // The placeholder for the chart page still takes the label size from the record's seventh field.
  EXPECT_EQ(r.view.Object(3)->labelSize, 3);

  const LayoutObject& text9 = *r.view.Object(4);
  EXPECT_EQ(text9.kind, ObjectKind::kText);
  ASSERT_NE(text9.textData, nullptr);
  // The text is the last field and keeps the comma it holds.
  EXPECT_EQ(text9.textData->text, "Hello, world");
  EXPECT_EQ(text9.textData->angle, 90);
  EXPECT_EQ(text9.textData->size, 12);
  EXPECT_EQ(text9.textData->alignment, "CENTER");
  // With no measureText hook the reader still gives the text a width above 1 mm.
  EXPECT_GT(text9.width, 1);
}

// Measures as a font whose characters are 1.5 times as wide as high would, so that no
// estimate of the reader's own can agree with it by chance.
class WideFont : public text_measure::Measurer {
 public:
  // The width is round(1.5 x height x characters): "Banner" at 12 gives 1.5 x 12 x 6 = 108.
  text_measure::Extent MeasureText(std::string_view text, int height) override {
    return {static_cast<int>(std::lround(1.5 * height * static_cast<double>(text.size()))), height};
  }
};

// A text object is made at the size its font measures; written and read back with the
// same font, it keeps that size (the file carries no width of its own).
TEST(LayoutReader, TextsReadBackAtTheSizeTheirFontGaveThem) {
  WideFont font;
  LayoutView source;
  auto made = std::make_unique<LayoutObject>();
  made->CreateTextData();
  int width = 0, height = 0;
  // Set fills width and height from the measurer, and they become the object's size.
  made->textData->Set("Banner", 12, 0, "LEFT", 0, "Arial", &font, &width, &height);
  made->width = width;
  made->height = height;
  made->x = 30;
  made->y = 40;
  made->CreateTextWindow(source);
  ASSERT_TRUE(source.AddObject(std::move(made)));
  test_support::ScratchFolder folder;
  const std::string path = (folder.path() / "text.ldf").string();
  // The round trip goes through a real file, so ReadLayoutFile's opening and line reading are
  // tested too.
  ASSERT_TRUE(WriteLayoutFile(source, path, nullptr, true, {}).ok());

  LayoutView read;
  LayoutReadHooks hooks;
  hooks.measureText = &font;
  ASSERT_TRUE(ReadLayoutFile(read, path, "", hooks).ok());
  ASSERT_EQ(read.ObjectCount(), 1);
  EXPECT_DOUBLE_EQ(read.Object(0)->width, 108);
  EXPECT_DOUBLE_EQ(read.Object(0)->height, 12);
  EXPECT_DOUBLE_EQ(read.Object(0)->x, 30);
}

TEST(LayoutReader, ChartPageBeyondItsChartIsAPlaceholder) {
  ColorChartRecord record;
  record.setColumns(2);
  record.setRows(2);
  // A 2 x 2 chart gives 4 patches a page. Page 1 covers patches 4 to 7, so "fifth" comes first and
  // the three past the file's five are not present. Page 2 would start at patch 8, past them all,
  // so it becomes a placeholder.
  std::vector<ColorPatchRecord> patches(5);
  patches[4].setPresent(true);
  patches[4].setKind(0);
  patches[4].setName("fifth");
  const ColorChartFile chart = ColorChartFile::fromParts(record, patches).value();
  LayoutReadHooks hooks;
  // Every path gets the same chart, so only the page number tells the two records apart.
  hooks.readChart = [&chart](const std::string&) -> platform::Result<ColorChartFile> { return chart; };
  LayoutView view;
  const std::string text = std::string(kHead) + "DEFINE\r\nCHARTPAGE c.xcd,1,2,3,4,2,1,3,0,1\r\nEND\r\n" +
                           "DEFINE\r\nCHARTPAGE c.xcd,1,2,3,4,2,2,3,0,1\r\nEND\r\n";
  ASSERT_TRUE(ReadLayoutText(view, text, "", hooks).ok());
  ASSERT_EQ(view.ObjectCount(), 2);
  const LayoutObject& second = *view.Object(0);
  EXPECT_EQ(second.kind, ObjectKind::kChartPage);
  ASSERT_EQ(second.chartPatches.size(), 4u);
  EXPECT_EQ(second.chartPatches[0].name(), "fifth");
  EXPECT_FALSE(second.chartPatches[1].present());
  EXPECT_EQ(second.chartLabelsInside, 0);
  EXPECT_EQ(view.Object(1)->kind, ObjectKind::kMissingImage);
}

TEST(LayoutReader, HeadSettings) {
  // The head uses plain LF line ends and another head line. The later STRETCH wins, EXTRA_BLACK
  // gives the level and then the first parameters, the proofing path is cut to its file name, and
  // JOB_TYPE is not taken.
  Read r = read("VX2_LAYOUT_OLD\nBOTTOM_SPACE 12.5\nWHITE_MANAGEMENT 3\nEXTRA_BLACK 4,1,2\nINK_LIMIT 250\n"
                "COLOR_PROOFING:C:\\Data\\Proofing ICC\\Proof x.icc\nSTRETCH 1,2\nSTRETCH 0.5,-0.25\nJOB_TYPE 7\n");
  ASSERT_TRUE(r.status.ok()) << r.status.error();
  EXPECT_DOUBLE_EQ(r.view.BottomSpace, 12.5);
  EXPECT_EQ(r.view.WhiteManagement, 3);
  EXPECT_TRUE(r.view.ExtraBlackOverride);
  EXPECT_EQ(r.view.ExtraBlack, 4);
  EXPECT_EQ(r.view.ExtraBlackParams, (std::array<int, 12>{1, 2}));
  EXPECT_EQ(r.view.InkLimit, 250);
  EXPECT_EQ(r.view.ProofingProfile(), "Proof x.icc");
  EXPECT_DOUBLE_EQ(r.view.StretchX, 0.5);
  EXPECT_DOUBLE_EQ(r.view.StretchY, -0.25);
  EXPECT_EQ(r.view.JobType, 0);
  EXPECT_EQ(r.view.ObjectCount(), 0);
}

// A file that cannot be a layout leaves the operator's page as it was.
TEST(LayoutReader, RefusedFilesLeaveThePage) {
  std::string tooMany = kHead;
  // One ISOLATED_TEXT line more than kMaxObjects, each making an object, so the object limit is
  // passed.
  for (int i = 0; i <= LayoutView::kMaxObjects; ++i) tooMany += "ISOLATED_TEXT 1,1,0,5,0,LEFT,x\r\n";
  struct Case {
    const char* what;
    std::string text;
    const char* error;
  };
  const Case cases[] = {
      {"no head", "DEFINE\r\nIMAGE:a.tif,0,1,1,1,1\r\n", kInvalidLayoutFormatText},
      {"empty", "\r\n\r\n", kInvalidLayoutFormatText},
      {"too many objects", tooMany, kTooManyLayoutObjectsText},
      {"a line past the limit", kHead + std::string(platform::kMaxLineLength + 1, 'x'), kInvalidLayoutFormatText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LayoutView view;
    view.WhiteManagement = 2;
    // The page's one object and its white management must both survive each refused read.
    const LayoutObject* kept = &layout_scenes::add(view, layout_scenes::image("/keep.tif", 1, 1, 10, 10));
    platform::Status status = ReadLayoutText(view, c.text, "", {});
    ASSERT_FALSE(status.ok());
    // The error only has to start with the expected text.
    EXPECT_EQ(status.error().substr(0, std::string_view(c.error).size()), c.error);
    EXPECT_EQ(view.ObjectCount(), 1);
    EXPECT_EQ(view.Object(0), kept);
    EXPECT_EQ(view.WhiteManagement, 2);
  }
  LayoutView view;
  platform::Status missing = ReadLayoutFile(view, "/nonexistent/x.ldf", "", {});
  ASSERT_FALSE(missing.ok());
  // A file that does not exist fails with an error that starts with kCannotOpenFileText.
  EXPECT_EQ(missing.error().rfind(kCannotOpenFileText, 0), 0u);
}

TEST(LayoutReader, ReadsAFileFromDisk) {
  test_support::ScratchFolder folder;
  // Two empty blocks give no objects, yet the read still replaces the page: the old image is gone
  // and nothing is selected.
  const auto path = folder.writeFile("x.ldf", std::string(kHead) + "DEFINE\r\nEND\r\nDEFINE\r\nEND\r\n");
  LayoutView view;
  layout_scenes::add(view, layout_scenes::image("/old.tif", 1, 1, 10, 10));
  ASSERT_TRUE(ReadLayoutFile(view, path.string(), "", {}).ok());
  EXPECT_EQ(view.ObjectCount(), 0);
  EXPECT_EQ(view.SelectedObject(), nullptr);
}

}  // namespace
