// A calibration's spot chart list as the colour chart manager uses it: the first input
// byte gives the calibration's channel count (0 to 16), the rest is its `spot_chart_list`
// file. The list is read, or refused with a text. The manager bounds every chart to the
// calibration and draws each one whole: its page size, the layout lines of every page with
// their chips and codes, the export and the preview, whose cells lie inside it. The list
// the manager writes back reads again as the same charts.

#include <ostream>
#include <streambuf>
#include <string>

#include "calibration/folder/patch_tables.h"
#include "calibration/object/klt_class.h"
#include "caltools/chart_manager/chart_manager.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using namespace chart_manager;

constexpr int kPreviewWidth = 320, kPreviewHeight = 240;
constexpr int kLayoutWidthMm = 1000;

// The layout lines go nowhere: only their making is exercised.
class NullBuffer : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
};

void drawShownChart(const ChartManager& manager) {
  (void)manager.PageSizeText(kLayoutWidthMm);
  (void)manager.PreviewPageText();
  (void)manager.ExportChart(ColorChartFile{});
  NullBuffer nowhere;
  std::ostream layout(&nowhere);
  manager.WriteChartPages(layout, 0, manager.pageCount() - 1, kLayoutWidthMm);
  for (const PreviewCell& cell : manager.PreviewCells(kPreviewWidth, kPreviewHeight))
    fuzz::expect(cell.left >= 0 && cell.top >= 0 && cell.left + cell.width <= kPreviewWidth &&
                     cell.top + cell.height <= kPreviewHeight,
                 "a preview cell lies outside the preview");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  KLT_CLASS calibration;
  calibration.name = "Charts";
  calibration.channelCount = data[0] % (kMaxCalibrationChannels + 1);
  for (int c = 0; c < calibration.channelCount; ++c) calibration.channels[c].name = "Ink " + std::to_string(c);

  platform::Result<SpotChartList> list = DecodeSpotChartList(std::span(data + 1, size - 1));
  if (!list) {
    fuzz::expect(!list.error().empty(), "a spot chart list was refused without a text");
    return 0;
  }
  calibration.spotChartList = std::move(list).value();
  ChartManager manager(calibration);
  for (int index = 0; index < int(manager.charts().size()); ++index) {
    manager.SelectChart(index);
    drawShownChart(manager);
    // Storing the shown chart unchanged writes the whole list back.
    const SpotChartDef& shown = manager.shown();
    manager.SetCodeMode(CodeMode(shown.codeMode), shown.codeStart, shown.codeStep);
  }

  // Names are cut to the record's width when written: compare the records.
  const ChartManager reread(calibration);
  fuzz::expect(reread.charts().size() == manager.charts().size(), "the list written back holds another number of charts");
  for (std::size_t i = 0; i < manager.charts().size(); ++i)
    fuzz::expect(EncodeSpotChartDef(reread.charts()[i]) == EncodeSpotChartDef(manager.charts()[i]),
                 "a chart written back reads again as another chart");
  return 0;
}
