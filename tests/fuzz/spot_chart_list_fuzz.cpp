// A calibration's spot chart list as the colour chart manager uses it: the first input
// byte gives the calibration's channel count (0 to 16), the rest is its `spot_chart_list`
// file. The list is read, or refused with a text. The manager bounds every chart to the
// calibration and draws each one whole: its page size, the layout lines of every page with
// their chips and codes, the export and the preview, whose cells lie inside it. The layout
// holds the records the manager meant and no other (a name from the file never starts a
// record of its own). The list the manager writes back reads again as the same charts.

#include <cstddef>
#include <ostream>
#include <streambuf>
#include <string>

#include "calibration/folder/patch_tables.h"
#include "calibration/object/klt_class.h"
#include "caltools/chart_manager/chart_manager.h"
#include "layout/layout_file_syntax.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using namespace chart_manager;

constexpr int kPreviewWidth = 320, kPreviewHeight = 240;
constexpr int kLayoutWidthMm = 1000;

// Reads the layout lines as they are written, one line held at a time (a chart of many
// pages writes megabytes): each is a text or a chip record of the fields a reader
// expects, and the records are counted.
class LayoutLineCheck : public std::streambuf {
 public:
  explicit LayoutLineCheck(std::size_t channels) : channels_(channels) {}

  std::size_t texts = 0, chips = 0;
  bool ended() const { return line_.empty(); }

 protected:
  int_type overflow(int_type c) override {
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    if (c != '\n') {
      line_ += traits_type::to_char_type(c);
      return c;
    }
    fuzz::expect(line_.find('\r') == std::string::npos, "a layout line holds a line break");
    const layout_file::KeywordLine record = layout_file::splitKeyword(line_);
    const std::size_t fields = layout_file::splitFields(record.values).size();
    if (record.keyword == "TEXT") {
      // x, y, width, size, angle, alignment and the text, which may hold commas.
      fuzz::expect(fields >= 7, "a text record of the layout lacks fields");
      ++texts;
    } else {
      // Left, top, width, height, SPOT, an amount a channel and the empty field after the
      // last comma.
      fuzz::expect(record.keyword == "COLOR" && fields == 5 + channels_ + 1,
                   "a layout line is neither a text nor a chip record");
      ++chips;
    }
    line_.clear();
    return c;
  }

 private:
  std::size_t channels_;
  std::string line_;
};

void drawShownChart(const ChartManager& manager, std::size_t channels) {
  (void)manager.PageSizeText(kLayoutWidthMm);
  (void)manager.PreviewPageText();
  (void)manager.ExportChart(ColorChartFile{});
  LayoutLineCheck check(channels);
  std::ostream layout(&check);
  manager.WriteChartPages(layout, 0, manager.pageCount() - 1, kLayoutWidthMm);
  // A title, a caption a page, a chip and its code a chip: nothing more.
  const std::size_t chips =
      std::size_t(manager.pageCount()) * std::size_t(manager.shown().xSteps) * std::size_t(manager.shown().ySteps);
  fuzz::expect(check.ended() && check.chips == chips && check.texts == 1 + std::size_t(manager.pageCount()) + chips,
               "the layout holds other records than the chart's title, pages and chips");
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
    drawShownChart(manager, std::size_t(calibration.channelCount));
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
