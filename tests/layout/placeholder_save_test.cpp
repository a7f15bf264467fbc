// A layout saved while an image or a chart cannot be read prints as it did: the page's
// lines (the job length, the metre marks) are those the object it stands for gives, and a
// setting the operator changes on a placeholder reaches its saved record.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "layout/layout_file_syntax.h"
#include "layout/layout_reader.h"
#include "layout/layout_writer.h"
#include "platform/text_lines.h"
#include "tests/layout/layout_scenes.h"

namespace {

using namespace object_options;
using layout_scenes::add;
using layout_scenes::demoContext;
using layout_scenes::image;

// The page's options that draw the metre marks.
void withRuler(LayoutView& view) {
  view.Options = kPageBands;
  view.Ruler = 1;
}

// A chart of one column of two patches, on one page.
ColorChartFile twoPatchChart() {
  ColorChartRecord record;
  record.setColumns(1);
  record.setRows(2);
  std::vector<ColorPatchRecord> patches(2);
  for (ColorPatchRecord& patch : patches) {
    patch.setDisplayColour(10, 20, 30);
    patch.setPresent(true);
  }
  return ColorChartFile::fromParts(record, patches).value();
}

// The layout text opened with the images and charts named in `readable` (a chart is
// twoPatchChart()); every other one stays a placeholder.
LayoutView opened(std::string_view text, const std::set<std::string>& readable) {
  LayoutView view;
  withRuler(view);
  LayoutReadHooks hooks;
  hooks.importImage = [&view, &readable](const std::string& path,
                                         std::unique_ptr<LayoutObject> object) -> platform::Result<LayoutObject*> {
    if (!readable.contains(path)) return platform::Error{"no such image"};
    object->CreateImageWindow(view);
    return view.AddObject(std::move(object));
  };
  hooks.readChart = [&readable](const std::string& path) -> platform::Result<ColorChartFile> {
    if (!readable.contains(path)) return platform::Error{"no such chart"};
    return twoPatchChart();
  };
  const platform::Status status = ReadLayoutText(view, text, "", hooks);
  EXPECT_TRUE(status.ok()) << status.error();
  return view;
}

std::vector<std::string> lines(std::string_view text) {
  std::vector<std::string> all;
  while (!text.empty()) {
    const std::size_t end = text.find(platform::kLineEnd);
    all.emplace_back(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + platform::kLineEnd.size());
  }
  return all;
}

// The lines of the page rather than of an object: the head before the first block and
// what follows the last one (the metre marks).
std::vector<std::string> pageLines(std::string_view text) {
  std::vector<std::string> page;
  int depth = 0;
  for (const std::string& line : lines(text)) {
    if (line == layout_file::kDefine) ++depth;
    if (depth == 0) page.push_back(line);
    if (line == layout_file::kEnd) --depth;
  }
  return page;
}

std::string saved(const LayoutView& view) {
  platform::Result<LayoutFileText> file = FormatLayoutFile(view, "d", true, demoContext());
  EXPECT_TRUE(file.ok()) << file.error();
  return file.ok() ? file->text : std::string();
}

// The page, saved with the image "/img/gone.tif" or the chart "/charts/gone.xcd" there and
// missing, writes the same job length and metre marks: an image placeholder's record stands
// for the image's repeat, its block draws the image's bottom band and remarks, and a chart
// page placeholder's block its patches under the title.
TEST(SavedPlaceholders, WriteThePageLinesOfTheirObject) {
  struct Case {
    const char* what;
    std::function<void(LayoutView&)> build;
    std::string pageLine;  // the end of the page line the object alone gives
  };
  const Case cases[] = {
      {"a repeat longer than its tile, the longest of the page",
       [](LayoutView& view) {
         auto gone = image("/img/gone.tif", 0, 0, 100, 500);
         gone->repeatHeight = 2000;
         add(view, std::move(gone));
         auto kept = image("/img/kept.tif", 200, 0, 100, 100);
         kept->repeatHeight = 100;
         add(view, std::move(kept));
       },
       "JOB_LENGHT 47244"},
      {"a bottom band reaching past the record's bottom",
       [](LayoutView& view) {
         auto gone = image("/img/gone.tif", 0, 900, 100, 99.5);
         gone->options = kBands | kBandBottom;
         add(view, std::move(gone));
       },
       ",LEFT,1 m"},
      {"a remark below reaching past the record's bottom",
       [](LayoutView& view) {
         auto gone = image("/img/gone.tif", 0, 950, 100, 49);
         gone->options = kRemarks | kRemarksBelow;
         gone->remarks = "#04#note\r\n\r\nsecond";
         add(view, std::move(gone));
       },
       ",LEFT,1 m"},
      {"a remark under a bottom band",
       [](LayoutView& view) {
         auto gone = image("/img/gone.tif", 0, 960, 100, 20);
         gone->options = kBands | kBandBottom | kRemarks;
         gone->bandHeight = 10;
         gone->remarks = "#05#one\r\ntwo";
         add(view, std::move(gone));
       },
       ",LEFT,1 m"},
      {"chart patches under the title reaching past the record's bottom",
       [](LayoutView& view) {
         auto chart = std::make_unique<LayoutObject>();
         chart->kind = ObjectKind::kChartPage;
         chart->imagePath = "/charts/gone.xcd";
         chart->y = 900;
         chart->width = 50;
         chart->height = 95;
         chart->chartGap = 2;
         chart->chartColumns = 1;
         chart->chartRows = 2;
         chart->chartPatches = twoPatchChart().patches();
         add(view, std::move(chart));
       },
       ",LEFT,1 m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LayoutView source;
    withRuler(source);
    c.build(source);
    const std::string original = saved(source);

    const std::vector<std::string> whole =
        pageLines(saved(opened(original, {"/img/gone.tif", "/img/kept.tif", "/charts/gone.xcd"})));
    const LayoutView missing = opened(original, {"/img/kept.tif"});
    ASSERT_EQ(missing.Object(0)->kind, ObjectKind::kMissingImage);
    const std::vector<std::string> withPlaceholder = pageLines(saved(missing));

    EXPECT_EQ(withPlaceholder, whole) << "the page saved with its file missing is not the page it was";
    EXPECT_TRUE(std::any_of(withPlaceholder.begin(), withPlaceholder.end(),
                            [&c](const std::string& line) { return line.ends_with(c.pageLine); }))
        << "the page saved with its file missing lacks its line ending in \"" << c.pageLine << "\"";
  }
}

// The field of the first line of the block with the keyword, as the record readers split it.
std::string savedField(std::string_view text, std::string_view keyword, std::size_t index) {
  for (const std::string& line : lines(text)) {
    const layout_file::KeywordLine split = layout_file::splitKeyword(line);
    if (split.keyword != keyword) continue;
    if (keyword == layout_file::kOptRemarks) return std::string(split.values);
    // A record's first field is a path that may hold commas.
    const std::size_t pathFields = keyword == layout_file::kImage       ? layout_file::kImageFieldCount
                                   : keyword == layout_file::kChartPage ? layout_file::kChartPageFieldCount
                                                                        : 0;
    const std::vector<std::string_view> fields = pathFields != 0
                                                     ? layout_file::splitFieldsWithLeadingText(split.values, pathFields)
                                                     : layout_file::splitFields(split.values);
    return index < fields.size() ? std::string(fields[index]) : "(no field " + std::to_string(index) + ")";
  }
  return "(no " + std::string(keyword) + " line)";
}

constexpr std::string_view kImageBlock =
    "VX2_LAYOUT_V1\r\nDEFINE\r\n"
    "IMAGE:/offline/gone.tif,0,0.000000,15.000000,50.000000,40.000000,50.000000,40.000000,0.000000,0.000000,1.00,0,0,"
    "0,3,323,0, , ,0,0,0,0,0,0,0,0,0\r\n"
    "OPT_COLORS TOP,30.000000,15.000000,0\r\n"
    "COLOR:0.000000,0.000000,29.500000,14.500000,RGB,0,0,255,Blue\r\n"
    "OPT_REMARKS note\r\n"
    "TEXT:0.000000,56.500000,0,4,0,LEFT,note\r\n"
    "END\r\n";
constexpr std::string_view kChartBlock =
    "VX2_LAYOUT_V1\r\nDEFINE\r\n"
    "CHARTPAGE /offline/spots.xcd,600.000000,10.000000,90.000000,60.000000,2,0,3,1,1\r\n"
    "TEXT:600.000000,10.000000,0,5,0,LEFT,spots.xcd Page 1 - Old Wed Jan 02 09:05:03 2019\r\n"
    "COLOR:600.000000,16.000000,43.000000,25.000000,LAB,50.000000,10.000000,-20.000000,Navy\r\n"
    "END\r\n";

// Every setting a placeholder's records carry, changed alone, reaches the saved record:
// the block as read, which no longer says what the operator set, is not written.
TEST(SavedPlaceholders, WriteEverySettingTheOperatorChanged) {
  struct Case {
    const char* what;
    std::string_view block;
    std::function<void(LayoutObject&)> change;
    std::string_view keyword;
    std::size_t field;
    std::string value;
  };
  const std::string_view image = layout_file::kImage, chart = layout_file::kChartPage;
  const std::string_view bands = layout_file::kOptColours, remarks = layout_file::kOptRemarks;
  const Case cases[] = {
      {"width", kImageBlock, [](LayoutObject& o) { o.width = 60; }, image, 4, "60.000000"},
      {"height", kImageBlock, [](LayoutObject& o) { o.height = 45; }, image, 5, "45.000000"},
      {"label size", kImageBlock, [](LayoutObject& o) { o.labelSize = 5; }, image, 14, "5"},
      {"repeat width", kImageBlock, [](LayoutObject& o) { o.repeatWidth = 120; }, image, 6, "120.000000"},
      {"repeat height", kImageBlock, [](LayoutObject& o) { o.repeatHeight = 90; }, image, 7, "90.000000"},
      {"brick step", kImageBlock, [](LayoutObject& o) { o.stepX = 10; }, image, 8, "10.000000"},
      {"drop step", kImageBlock, [](LayoutObject& o) { o.stepY = 20; }, image, 9, "20.000000"},
      {"options", kImageBlock, [](LayoutObject& o) { o.options |= kBandCodes; }, image, 15, "355"},
      {"rotation", kImageBlock, [](LayoutObject& o) { o.rotation = 90; }, image, 13, "90"},
      {"remarks", kImageBlock, [](LayoutObject& o) { o.remarks = "#04#other"; }, remarks, 0, "other"},
      {"colourway", kImageBlock, [](LayoutObject& o) { o.colorway = 2; }, image, 1, "2"},
      {"gamma", kImageBlock, [](LayoutObject& o) { o.gamma = 5; }, image, 10, "2.00"},
      {"contrast", kImageBlock, [](LayoutObject& o) { o.contrast = 10; }, image, 11, "10"},
      {"brightness", kImageBlock, [](LayoutObject& o) { o.brightness = -10; }, image, 12, "-10"},
      {"rendering", kImageBlock, [](LayoutObject& o) { o.rendering = 1; }, image, 16, "16"},
      {"screening", kImageBlock, [](LayoutObject& o) { o.raster = "/r/fine.rst"; }, image, 17, "/r/fine.rst"},
      {"curve", kImageBlock, [](LayoutObject& o) { o.curve = "/c/soft.crv"; }, image, 18, "/c/soft.crv"},
      {"embedded profile", kImageBlock, [](LayoutObject& o) { o.useEmbeddedProfile = 1; }, image, 19, "1"},
      {"clip mask", kImageBlock, [](LayoutObject& o) { o.clipMask = 2; }, image, 20, "2"},
      {"crop x", kImageBlock, [](LayoutObject& o) { o.cropX = 5; }, image, 22, "5"},
      {"crop y", kImageBlock, [](LayoutObject& o) { o.cropY = 6; }, image, 23, "6"},
      {"crop width", kImageBlock, [](LayoutObject& o) { o.cropWidth = 7; }, image, 24, "7"},
      {"crop height", kImageBlock, [](LayoutObject& o) { o.cropHeight = 8; }, image, 25, "8"},
      {"erosion", kImageBlock, [](LayoutObject& o) { o.erosion = 3; }, image, 26, "3"},
      {"chip width", kImageBlock, [](LayoutObject& o) { o.bandWidth = 40; }, bands, 1, "40.000000"},
      {"chip height", kImageBlock, [](LayoutObject& o) { o.bandHeight = 20; }, bands, 2, "20.000000"},
      {"out-of-gamut chips unmarked", kImageBlock, [](LayoutObject& o) { o.bandOogNotSigned = 1; }, bands, 3, "1"},
      {"chart width", kChartBlock, [](LayoutObject& o) { o.width = 95; }, chart, 3, "95.000000"},
      {"chart height", kChartBlock, [](LayoutObject& o) { o.height = 65; }, chart, 4, "65.000000"},
      {"chart gap", kChartBlock, [](LayoutObject& o) { o.chartGap = 3; }, chart, 5, "3"},
      {"chart page", kChartBlock, [](LayoutObject& o) { o.chartPage = 1; }, chart, 6, "1"},
      {"chart label size", kChartBlock, [](LayoutObject& o) { o.labelSize = 4; }, chart, 7, "4"},
      {"chart labels inside", kChartBlock, [](LayoutObject& o) { o.chartLabelsInside = 0; }, chart, 8, "0"},
      {"chart labels", kChartBlock, [](LayoutObject& o) { o.chartLabels = 0; }, chart, 9, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LayoutView view = opened(c.block, {});
    ASSERT_EQ(view.ObjectCount(), 1);
    ASSERT_EQ(view.Object(0)->kind, ObjectKind::kMissingImage);
    c.change(*view.Object(0));
    EXPECT_EQ(savedField(saved(view), c.keyword, c.field), c.value)
        << "the placeholder's " << c.what << " changed but was saved as read";
  }
}

}  // namespace
