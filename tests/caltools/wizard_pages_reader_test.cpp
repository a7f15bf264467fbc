// The wizard's colour calibration pages as the print server reads them: every page-script
// line becomes the patch or the label it stands for, at the place and with the inks the
// page gives, marker bars included.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "caltools/wizard/wizard_pages.h"
#include "printsrv/composer/colour_patch.h"
#include "printsrv/composer/layout_reader.h"
#include "printsrv/composer/text_object.h"
#include "tests/caltools/synthetic_chart.h"
#include "tests/printsrv/composer_test_support.h"
#include "tests/support/scratch_folder.h"

namespace caltools {
namespace {

using synthetic_chart::Chart;
using synthetic_chart::Label;
using synthetic_chart::Patch;

// What the reader made of one line, at one dot a millimetre.
struct ReadObject {
  char kind;  // 'C' patch, 'T' text
  int x, y, width, height;
  std::vector<int> inks;  // patches only
  bool operator==(const ReadObject&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ReadObject& object) {
  out << object.kind << " " << object.x << "," << object.y << " " << object.width << "x" << object.height;
  for (int ink : object.inks) out << " " << ink;
  return out;
}

class WizardPagesReader : public testing::Test {
 protected:
  std::vector<ReadObject> Read(const std::vector<page_script::Item>& items) {
    const std::filesystem::path file = scratch.writeFile("page.ldf", PageScriptText(items));
    composer::LayoutReadOptions options;
    options.xResolution = options.yResolution = 25.4;
    options.context.calibration = &calibration;
    options.context.bytesPerPixel = 3;
    platform::Result<composer::LayoutPage> page = composer::ReadLayoutPage(file.string(), options);
    EXPECT_TRUE(page) << page.error();
    std::vector<ReadObject> objects;
    if (!page) return objects;
    for (const std::unique_ptr<D_LayoutObj>& object : page->objects) {
      if (const auto* patch = dynamic_cast<const D_LayoutObj_COLOR*>(object.get())) {
        objects.push_back({'C', patch->x, patch->y, patch->w, patch->h,
                           {patch->colour()[0], patch->colour()[1], patch->colour()[2]}});
      } else {
        EXPECT_NE(dynamic_cast<const D_LayoutObj_TEXT*>(object.get()), nullptr);
        objects.push_back({'T', object->x, object->y, object->w, object->h, {}});
      }
    }
    return objects;
  }

  test_support::ScratchFolder scratch;
  composer_test::FakeCalibration calibration{3};
};

TEST_F(WizardPagesReader, StandardPageGivesItsLabelsPatchesAndMarkerBars) {
  // Grey 200 after a row label and 130 on a patch are light enough to be marked.
  const Chart chart(3, {Label("1"), Patch(200, {1, 2, 3}), Patch(50, {4, 5, 6}),  //
                                            Label("2"), Patch(130, {7, 8, 9}), Patch(20, {10, 11, 12})});
  const std::vector<ReadObject> objects =
      Read(StandardCalibrationPage(chart.calibration, {9, 12, 15, 1000}, "Sun Dec  3 09:05:07 2026"));
  const std::vector<int> bar = {255, 0, 0};
  const std::vector<ReadObject> expected = {
      {'T', 15, 0, 48, 4, {}},  // the title; a label's box is a whole number of 4 dots long
      {'T', 15, 11, 12, 4, {}},     {'C', 39, 7, 1, 12, bar},  {'C', 40, 7, 9, 12, {1, 2, 3}},
      {'C', 49, 7, 1, 12, bar},     {'C', 50, 7, 9, 12, {4, 5, 6}},
      {'T', 15, 24, 12, 4, {}},     {'C', 39, 20, 1, 12, bar}, {'C', 40, 20, 9, 12, {7, 8, 9}},
      {'C', 49, 20, 1, 12, bar},    {'C', 50, 20, 9, 12, {10, 11, 12}},
  };
  EXPECT_EQ(objects, expected);
}

TEST_F(WizardPagesReader, I1PageGivesThreeColumnsOfPatchesUnderTheirLetterPairs) {
  std::vector<PatchRecord> records;
  for (int i = 0; i < 40; ++i) {
    if (i % 10 == 0) records.push_back(Label("r"));
    records.push_back(Patch(i == 0 ? 200 : i == 1 ? 130 : 10, {static_cast<std::uint8_t>(i), 0, 0}));
  }
  const Chart chart(11, records);
  const std::vector<ReadObject> objects = Read(I1CalibrationPage(chart.calibration, {20, 20, 15, 1000}));

  std::vector<std::pair<int, int>> labels;
  std::map<int, int> patchesAtX;
  std::vector<ReadObject> bars;
  int firstInk = 0;
  for (const ReadObject& object : objects) {
    if (object.kind == 'T') {
      labels.emplace_back(object.x, object.y);
    } else if (object.height == 1) {
      bars.push_back(object);
    } else {
      ++patchesAtX[object.x];
      // The patches keep the chart's order, column by column.
      EXPECT_EQ(object.inks[0], firstInk++) << object;
    }
  }
  EXPECT_EQ(labels, (std::vector<std::pair<int, int>>{{15, 0}, {15, 6}, {25, 0}, {25, 6}, {35, 0}, {35, 6}}));
  EXPECT_EQ(patchesAtX, (std::map<int, int>{{15, 19}, {25, 19}, {35, 2}}));
  // Only grey 200 is marked: 130 is too dark to need a bar on this page.
  EXPECT_EQ(bars, (std::vector<ReadObject>{{'C', 15, 42, 9, 1, {255, 0, 0}}}));
}

}  // namespace
}  // namespace caltools
