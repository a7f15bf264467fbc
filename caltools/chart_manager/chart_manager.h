#pragma once
// The colour chart manager's logic: the spot-colour charts of one calibration, edited in
// place in the calibration object, with the rules of the manager's controls (channel and
// range checks), the page-size text, the chip codes, the preview cells, the print layout
// and the export chart. The dialog is a thin shell over this class.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "caltools/chart_manager/chart_printer.h"
#include "caltools/chart_manager/spot_chart_def.h"
#include "foundation/colour/colour_chart_file.h"

class KLT_CLASS;

namespace chart_manager {

enum class Axis { kX, kY, kPage };
enum class RangeField { kStart, kEnd, kSteps };

// The start, end or steps of one axis of a chart definition.
std::int32_t RangeValue(const SpotChartDef& def, Axis axis, RangeField field);

inline constexpr const char* kColourAlreadySelected = "Color already selected!";
inline constexpr const char* kChartExists = "The color chart already exists!";
inline constexpr const char* kChartNameRefused = "The chart name cannot hold control characters!";
inline constexpr const char* kExportFilter = "Corvane III Color Chart (*.xcd)|*.xcd||";

// One cell of the preview: its rectangle in the preview's pixels and its display colour.
struct PreviewCell {
  int left = 0, top = 0, width = 0, height = 0;
  std::uint8_t red = 0, green = 0, blue = 0;
};

// One chip of a chart page: its place in the grid and the amount of every channel.
struct ChartChip {
  int page = 0, row = 0, column = 0;
  std::vector<std::uint8_t> amounts;  // one per channel of the calibration
  std::string code;
};

class ChartManager {
 public:
  // Reads the calibration's spot-chart list, each definition bounded to the calibration.
  // The calibration must outlive the manager.
  explicit ChartManager(KLT_CLASS& calibration);

  const std::vector<SpotChartDef>& charts() const { return charts_; }
  bool hasCharts() const { return !charts_.empty(); }
  // The chart being edited, or -1 without charts.
  int currentIndex() const { return hasCharts() ? current_ : -1; }
  // The values the controls show: the current chart, or the defaults without charts.
  const SpotChartDef& shown() const { return shown_; }
  int previewPage() const { return previewPage_; }
  std::vector<std::string> channelNames() const;

  void SelectChart(int index);
  // The parameter controls are usable only with a chart; Up and Down only with a page channel.
  bool parametersEnabled() const { return hasCharts(); }
  bool pageButtonsEnabled() const { return shown_.pageChannel != kNoPageChannel; }

  // A channel combo changed (-1 for the page axis is "None"); refused with
  // kColourAlreadySelected when another axis uses that channel.
  std::optional<std::string> ChooseChannel(Axis axis, std::int32_t channel);
  // An edit lost the focus: the value is clamped; an end below its start (or a start above
  // its end) is refused with its message and the previous value stays.
  std::optional<std::string> SetRange(Axis axis, RangeField field, std::int32_t value);
  void SetCodeMode(CodeMode mode, std::int32_t codeStart, std::int32_t codeStep);

  void PageUp();
  void PageDown();

  // New chart with the defaults; refused with a message for a duplicate or unusable name.
  std::optional<std::string> NewChart(const std::string& name);
  void DeleteChart();

  // " Paper width not enough!" or " Page size: ... - Layout size: ..." for a layout page
  // `layoutWidthMm` wide.
  std::string PageSizeText(int layoutWidthMm) const;

  // The chips of page `page` of the shown chart, rows then columns, with their codes;
  // `runningNumber` carries the numerical code from page to page; it grows by the code step
  // a chip and stays at the int32 bound it reaches.
  std::vector<ChartChip> PageChips(int page, std::int32_t& runningNumber) const;
  // The number of pages the shown chart prints: its page steps, or 1 without a page channel.
  int pageCount() const;

  // Writes the layout of pages first..last of the shown chart for a layout page
  // `layoutWidthMm` wide.
  void WriteChartPages(std::ostream& out, int first, int last, int layoutWidthMm) const;
  // The shown chart as a chart file: `base` (an existing file's chart, or empty) with the
  // grid's size and one kind-5 patch a chip.
  ColorChartFile ExportChart(ColorChartFile base) const;

  // The previewed page of the shown chart in a preview of `width` x `height` pixels: one
  // cell a chip, a pixel apart, in the colour the calibration shows for its amounts. No
  // cells without a chart or when a cell would have no pixel.
  std::vector<PreviewCell> PreviewCells(int width, int height) const;
  // The page channel's letter and the previewed page's amount ("C36"), or "--" without a
  // page channel.
  std::string PreviewPageText() const;

  // Queues pages first..last of the current chart through `printer` for its layout width;
  // false when there is no chart or nothing was queued.
  bool PrintChartPages(ChartPrinter& printer, int first, int last) const;

  // The name the export proposes: the chart's name with ".xcd".
  std::string ExportFileName() const;
  // Writes the current chart's export into `path`, over the chart already there (a file
  // that cannot be read as a chart is started afresh); the error text when it cannot be
  // written or there is no chart.
  std::optional<std::string> ExportChartFile(const std::string& path) const;

  // OK: saves the spot-chart list through the calibration's step 7; false when that fails.
  bool Save();

 private:
  void StoreShown();
  void WriteBackList();

  KLT_CLASS& calibration_;
  std::vector<SpotChartDef> charts_;
  SpotChartDef shown_;
  int current_ = 0;
  int previewPage_ = 0;
};

// A chip's code by the chart's code mode: the running number, "page.row.column" counted
// from 1, or the channel letters and amounts.
std::string ChipCode(const SpotChartDef& def, int page, int row, int column, std::int32_t runningNumber);

}  // namespace chart_manager
