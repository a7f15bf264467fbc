/*
 * Edits, prints and exports a calibration's spot colour charts. The constructor decodes the
 * calibration's chart list into charts_, and the selected chart is edited through the copy shown_.
 * Every accepted edit goes through StoreShown, which copies shown_ back into charts_ and
 * re-encodes the whole list into the calibration. PageChips generates one page's chips, with their
 * channel amounts and codes, and a running number carried across pages; the layout writer, the
 * chart-file export and the preview all build on it. Save writes the list back and runs the
 * calibration's save step.
 */
#include "caltools/chart_manager/chart_manager.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <sstream>

#include "calibration/object/klt_class.h"
#include "calibration/steps/step_results.h"
#include "calibration/store/calibration_store.h"
#include "layout/layout_file_syntax.h"
#include "platform/text_numbers.h"

namespace chart_manager {
namespace {

// Chip and page geometry of the printed charts, in millimetres.
constexpr int kChipWidth = 30, kChipHeight = 15;
// A chip plus 1 mm spacing: a 31 mm column pitch and a 16 mm row pitch.
constexpr int kColumnPitch = kChipWidth + 1, kRowPitch = kChipHeight + 1;
constexpr int kPageGap = 3;
constexpr int kFirstPageTop = 10;
// A page's chips start 7 mm below its title line; each further row of pages starts a page height
// plus 18 mm lower.
constexpr int kChipsBelowTitle = 7;
constexpr int kPageRowGap = 15 + kPageGap;
// Chart-file grid of an export: 25 x 15 mm a chip, 1 mm spacing.
constexpr int kExportChipWidth = 25, kExportChipHeight = 15;
constexpr std::uint32_t kExportFlags = 1u << 6;
constexpr std::uint8_t kChannelAmountsKind = 5;
constexpr std::size_t kExportAmountsOffset = 36;

constexpr std::int32_t kSaveSpotChartsStep = 7;

// Channel 0 is 'A', 1 is 'B', and so on.
char ChannelLetter(std::int32_t channel) { return static_cast<char>('A' + channel); }

// The number of the chip after one numbered `number`. A chart's start and step are any
// int32 its file holds, so past the int32 range the numbering stays at the bound it met.
std::int32_t NextRunningNumber(std::int32_t number, std::int32_t step) {
  // Summed in 64 bits, then clamped: number 2147483640 with step 10 gives 2147483647, and later
  // steps stay there.
  const std::int64_t next = std::int64_t{number} + step;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(next, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// The field of a chart definition, writable when the definition is.
template <typename Def>
auto& AxisValue(Def& def, Axis axis, RangeField field) {
  // The page axis, and any axis value outside the enum, takes the page fields; with a const
  // definition the reference is const.
  switch (axis) {
    case Axis::kX: return field == RangeField::kStart ? def.xStart : field == RangeField::kEnd ? def.xEnd : def.xSteps;
    case Axis::kY: return field == RangeField::kStart ? def.yStart : field == RangeField::kEnd ? def.yEnd : def.ySteps;
    case Axis::kPage:
      break;
  }
  return field == RangeField::kStart ? def.pageStart : field == RangeField::kEnd ? def.pageEnd : def.pageSteps;
}

std::string RangeMessage(Axis axis, RangeField field) {
  // E.g. Y with kEnd gives "Y end cannot be lower than Y start".
  const char* name = axis == Axis::kX ? "X" : axis == Axis::kY ? "Y" : "Page";
  return field == RangeField::kStart ? std::string(name) + " start cannot be greater than " + name + " end"
                                     : std::string(name) + " end cannot be lower than " + name + " start";
}

}  // namespace

std::int32_t RangeValue(const SpotChartDef& def, Axis axis, RangeField field) { return AxisValue(def, axis, field); }

std::string ChipCode(const SpotChartDef& def, int page, int row, int column, std::int32_t runningNumber) {
  char text[64];
  // codeMode is a stored int32; any value outside the three modes gets the running number, as
  // kNumerical does.
  switch (static_cast<CodeMode>(def.codeMode)) {
    case CodeMode::kPageRowColumn:
      // One-based and zero-padded: page 0, row 2, column 9 gives "1.03.10".
      std::snprintf(text, sizeof text, "%d.%2.2d.%2.2d", page + 1, row + 1, column + 1);
      return text;
    case CodeMode::kHeadDensity: {
      // The X channel's letter and the column's amount, then the Y channel's letter and the row's
      // amount, then the page channel's letter and amount when the chart has one.
      std::snprintf(text, sizeof text, "%c%d%c%d", ChannelLetter(def.xChannel),
                    AxisAmount(def.xStart, def.xEnd, def.xSteps, column), ChannelLetter(def.yChannel),
                    AxisAmount(def.yStart, def.yEnd, def.ySteps, row));
      std::string code = text;
      if (def.pageChannel != kNoPageChannel) {
        std::snprintf(text, sizeof text, "%c%d", ChannelLetter(def.pageChannel),
                      AxisAmount(def.pageStart, def.pageEnd, def.pageSteps, page));
        code += text;
      }
      return code;
    }
    case CodeMode::kNumerical:
      break;
  }
  return platform::formatInteger(runningNumber);
}

ChartManager::ChartManager(KLT_CLASS& calibration) : calibration_(calibration) {
  for (const auto& entry : calibration_.spotChartList.entries)
    charts_.push_back(BoundSpotChartDef(DecodeSpotChartDef(entry), calibration_.channelCount));
  SelectChart(0);
}

std::vector<std::string> ChartManager::channelNames() const {
  std::vector<std::string> names;
  for (std::int32_t c = 0; c < calibration_.channelCount; ++c) names.push_back(calibration_.channels[c].name);
  return names;
}

void ChartManager::SelectChart(int index) {
  // Any index outside the list falls back to 0, which also covers an empty list.
  if (index < 0 || index >= static_cast<int>(charts_.size())) index = 0;
  current_ = index;
  previewPage_ = 0;
  // Without charts shown_ is a default chart bounded to the channel count, so the controls still
  // have values to show.
  shown_ = hasCharts() ? charts_[current_] : BoundSpotChartDef(SpotChartDef{}, calibration_.channelCount);
}

void ChartManager::StoreShown() {
  if (!hasCharts()) return;
  // A chart without a page channel has one page, so the preview goes back to it; otherwise the
  // preview page is pulled in when the page steps shrank.
  if (shown_.pageChannel == kNoPageChannel) previewPage_ = 0;
  previewPage_ = std::min(previewPage_, pageCount() - 1);
  charts_[current_] = shown_;
  WriteBackList();
}

void ChartManager::WriteBackList() {
  calibration_.spotChartList.entries.clear();
  for (const auto& chart : charts_) calibration_.spotChartList.entries.push_back(EncodeSpotChartDef(chart));
}

std::optional<std::string> ChartManager::ChooseChannel(Axis axis, std::int32_t channel) {
  std::int32_t& target = axis == Axis::kX ? shown_.xChannel : axis == Axis::kY ? shown_.yChannel : shown_.pageChannel;
  // Only the page axis may be set to no channel, and then the name checks are skipped.
  const bool none = axis == Axis::kPage && channel == kNoPageChannel;
  if (!none && (channel < 0 || channel >= calibration_.channelCount)) return kColourAlreadySelected;
  // Channels are compared by name, as the operator sees them.
  const auto names = channelNames();
  const auto nameOf = [&](std::int32_t c) { return c >= 0 && c < static_cast<std::int32_t>(names.size()) ? names[c] : std::string(); };
  if (!none) {
    // The axis being set is left out, so choosing the channel it already has is allowed; only the
    // other two axes are compared, and a page axis without a channel not at all.
    const std::int32_t others[] = {
        axis == Axis::kX ? kNoPageChannel : shown_.xChannel,
        axis == Axis::kY ? kNoPageChannel : shown_.yChannel,
        axis == Axis::kPage ? kNoPageChannel : shown_.pageChannel,
    };
    for (std::int32_t other : others)
      if (other != kNoPageChannel && nameOf(other) == nameOf(channel)) return kColourAlreadySelected;
  }
  target = channel;
  StoreShown();
  return std::nullopt;
}

std::optional<std::string> ChartManager::SetRange(Axis axis, RangeField field, std::int32_t value) {
  std::int32_t& target = AxisValue(shown_, axis, field);
  switch (field) {
    case RangeField::kStart:
    case RangeField::kEnd: {
      // The value is clamped to 0..kMaxAmount and then checked against the axis's other end; a
      // refused value changes nothing and stores nothing.
      const std::int32_t clamped = std::clamp(value, 0, kMaxAmount);
      const std::int32_t start = field == RangeField::kStart ? clamped : AxisValue(shown_, axis, RangeField::kStart);
      const std::int32_t end = field == RangeField::kEnd ? clamped : AxisValue(shown_, axis, RangeField::kEnd);
      if (end < start) return RangeMessage(axis, field);
      target = clamped;
      break;
    }
    case RangeField::kSteps:
      // One step is the least an axis can draw; fewer would divide by zero.
      target = std::clamp(value, axis == Axis::kPage ? kMinPageSteps : 1, kMaxAxisSteps);
      break;
  }
  StoreShown();
  return std::nullopt;
}

void ChartManager::SetCodeMode(CodeMode mode, std::int32_t codeStart, std::int32_t codeStep) {
  shown_.codeMode = static_cast<std::int32_t>(mode);
  shown_.codeStart = codeStart;
  shown_.codeStep = codeStep;
  StoreShown();
}

void ChartManager::PageUp() {
  // Stops at the last page the page steps give; PageDown needs no check, since page 0 is its
  // floor.
  if (pageButtonsEnabled()) previewPage_ = std::min(previewPage_ + 1, shown_.pageSteps - 1);
}

void ChartManager::PageDown() { previewPage_ = std::max(previewPage_ - 1, 0); }

std::optional<std::string> ChartManager::NewChart(const std::string& name) {
  if (!IsAcceptableChartName(name)) return kChartNameRefused;
  if (std::any_of(charts_.begin(), charts_.end(), [&](const SpotChartDef& c) { return c.name == name; }))
    return kChartExists;
  SpotChartDef chart = BoundSpotChartDef(SpotChartDef{}, calibration_.channelCount);
  // Cut to kNameBytes - 1 bytes without splitting a character; the duplicate test compared the
  // name before this cut.
  chart.name = std::string(platform::cutAtCharBoundary(name, kNameBytes - 1));
  charts_.push_back(chart);
  SelectChart(static_cast<int>(charts_.size()) - 1);
  WriteBackList();
  return std::nullopt;
}

void ChartManager::DeleteChart() {
  if (!hasCharts()) return;
  // After a deletion the first chart is shown, or a default one when none is left.
  charts_.erase(charts_.begin() + current_);
  WriteBackList();
  SelectChart(0);
}

int ChartManager::pageCount() const { return shown_.pageChannel == kNoPageChannel ? 1 : shown_.pageSteps; }

std::string ChartManager::PageSizeText(int layoutWidthMm) const {
  // E.g. 5 by 4 chips and no page channel on a 297 mm layout: a 158 x 67 mm page, one page a row,
  // and a layout height of 10 + 7 + 64 = 81 mm.
  const int width = shown_.xSteps * kColumnPitch + kPageGap;
  const int height = shown_.ySteps * kRowPitch + kPageGap;
  if (layoutWidthMm < width) return " Paper width not enough!";
  // At least 1, since a layout narrower than one page returned above.
  const int perRow = layoutWidthMm / width;
  // The height of the page rows WriteChartPages places: from the top margin to the last
  // row's bottom chip.
  const int pageRows = (pageCount() + perRow - 1) / perRow;
  const int pageHeight = shown_.ySteps * kRowPitch;
  // With 2 pages a row and 3 pages the rows are 2, so the 4-row example needs 10 + (64 + 18) + 7 +
  // 64 = 163 mm.
  const int layoutHeight = kFirstPageTop + (pageRows - 1) * (pageHeight + kPageRowGap) + kChipsBelowTitle + pageHeight;
  char text[128];
  std::snprintf(text, sizeof text, " Page size: %dmm x %dmm - Layout size: %dmm x %dmm", width, height, width * perRow,
                layoutHeight);
  return text;
}

std::vector<ChartChip> ChartManager::PageChips(int page, std::int32_t& runningNumber) const {
  std::vector<ChartChip> chips;
  // A negative channel count is taken as none.
  const std::size_t channels = static_cast<std::size_t>(std::max(calibration_.channelCount, 0));
  for (int row = 0; row < shown_.ySteps; ++row) {
    for (int column = 0; column < shown_.xSteps; ++column) {
      ChartChip chip{page, row, column, std::vector<std::uint8_t>(channels, 0), {}};
      // A calibration without channels (its head counts no inks) has no amount to set;
      // its chips keep their places and codes.
      if (channels > 0) {
        // The page amount is set first, then Y, then X, so where two axes share a channel index
        // the X amount is kept.
        if (shown_.pageChannel != kNoPageChannel)
          chip.amounts[shown_.pageChannel] =
              static_cast<std::uint8_t>(AxisAmount(shown_.pageStart, shown_.pageEnd, shown_.pageSteps, page));
        chip.amounts[shown_.yChannel] =
            static_cast<std::uint8_t>(AxisAmount(shown_.yStart, shown_.yEnd, shown_.ySteps, row));
        chip.amounts[shown_.xChannel] =
            static_cast<std::uint8_t>(AxisAmount(shown_.xStart, shown_.xEnd, shown_.xSteps, column));
      }
      // The chip takes the current running number, which then advances by codeStep; callers pass
      // the same counter on from page to page.
      chip.code = ChipCode(shown_, page, row, column, runningNumber);
      runningNumber = NextRunningNumber(runningNumber, shown_.codeStep);
      chips.push_back(std::move(chip));
    }
  }
  return chips;
}

void ChartManager::WriteChartPages(std::ostream& out, int first, int last, int layoutWidthMm) const {
  // The names come from the calibration's files, where a line break may stand: written on,
  // it would start a layout record of its own. Each is cut there, as every layout writer
  // cuts its texts.
  const std::string chartName(platform::cutAtCharBoundary(layout_file::cutAtLineBreak(shown_.name), 40));
  out << "TEXT:0,0,400,5,0,LEFT,SPOT Color charts " << chartName << " for the \""
      << layout_file::cutAtLineBreak(calibration_.name) << "\" calibration\n";
  const int pageWidth = shown_.xSteps * kColumnPitch;
  const int pageHeight = shown_.ySteps * kRowPitch;
  int x = 0, y = kFirstPageTop;
  // Numbering starts at codeStart with the first page written, whichever page that is.
  std::int32_t runningNumber = shown_.codeStart;
  for (int page = first; page <= last; ++page) {
    // A page that would pass the layout's right edge starts a new row, except the first page of a
    // row, which is placed even when it is wider than the layout.
    if (x + pageWidth + kPageGap > layoutWidthMm && x > 0) {
      x = 0;
      y += pageHeight + kPageRowGap;
    }
    out << "TEXT:" << x << ',' << y << ',' << pageWidth << ",5,0,LEFT,Page " << page + 1 << '\n';
    for (const ChartChip& chip : PageChips(page, runningNumber)) {
      const int left = x + chip.column * kColumnPitch;
      const int top = y + kChipsBelowTitle + chip.row * kRowPitch;
      out << "COLOR:" << left << ',' << top << ',' << kChipWidth << ',' << kChipHeight << ",SPOT,";
      for (std::uint8_t amount : chip.amounts) out << int{amount} << ',';
      out << '\n';
      // The chip's code is placed 0.5 mm in from the chip's top-left corner.
      out << "TEXT:" << platform::formatFixed(left + 0.5, 6) << ',' << platform::formatFixed(top + 0.5, 6)
          << ",0,3,0,LEFT," << chip.code << '\n';
    }
    x += pageWidth + kPageGap;
  }
}

ColorChartFile ChartManager::ExportChart(ColorChartFile base) const {
  // The base record keeps its other settings; only the grid, page size, flags and spacing are set
  // here.
  ColorChartRecord record = base.record();
  record.setColumns(static_cast<std::uint8_t>(shown_.xSteps));
  record.setRows(static_cast<std::uint8_t>(shown_.ySteps));
  record.setPageWidth(static_cast<std::uint16_t>(shown_.xSteps * kExportChipWidth));
  record.setPageHeight(static_cast<std::uint16_t>(shown_.ySteps * kExportChipHeight));
  record.setFlags(kExportFlags);
  record.setSpacing(1);
  std::vector<ColorPatchRecord> patches;
  std::int32_t runningNumber = shown_.codeStart;
  // Every page is exported, numbered from codeStart across pages in the order the layout writer
  // uses.
  for (int page = 0; page < pageCount(); ++page) {
    for (const ChartChip& chip : PageChips(page, runningNumber)) {
      ColorPatchRecord patch;
      for (std::size_t c = 0; c < chip.amounts.size(); ++c)
        patch.mutableBytes()[kExportAmountsOffset + c] = chip.amounts[c];
      patch.setName(chip.code);
      patch.setKind(kChannelAmountsKind);
      patch.setPresent(true);
      int red = 0, green = 0, blue = 0;
      // The display colour is the calibration's device colour for the chip's amounts.
      calibration_.InksToDevice(chip.amounts, red, green, blue);
      patch.setDisplayColour(static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
                             static_cast<std::uint8_t>(blue));
      patches.push_back(patch);
    }
  }
  auto chart = ColorChartFile::fromParts(record, std::move(patches));
  // If the parts cannot form a chart file, an empty default file is returned.
  return chart ? std::move(chart).value() : ColorChartFile{};
}

std::vector<PreviewCell> ChartManager::PreviewCells(int width, int height) const {
  std::vector<PreviewCell> cells;
  if (!hasCharts()) return cells;
  // Each cell keeps 1 pixel of spacing: 300 pixels over 10 columns give 29-pixel cells placed
  // every 30 pixels.
  const int cellWidth = width / shown_.xSteps - 1;
  const int cellHeight = height / shown_.ySteps - 1;
  // An area too small for 1-pixel cells yields no cells.
  if (cellWidth < 1 || cellHeight < 1) return cells;
  // The preview page's codes count from codeStart, as if it were the first page.
  std::int32_t runningNumber = shown_.codeStart;
  for (const ChartChip& chip : PageChips(previewPage_, runningNumber)) {
    int red = 0, green = 0, blue = 0;
    calibration_.InksToDevice(chip.amounts, red, green, blue);
    // Device colours are clamped to 0..255 before narrowing to a byte.
    const auto byte = [](int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); };
    cells.push_back({chip.column * (cellWidth + 1), chip.row * (cellHeight + 1), cellWidth, cellHeight, byte(red),
                     byte(green), byte(blue)});
  }
  return cells;
}

std::string ChartManager::PreviewPageText() const {
  if (shown_.pageChannel == kNoPageChannel) return "--";
  return ChannelLetter(shown_.pageChannel) +
         platform::formatInteger(AxisAmount(shown_.pageStart, shown_.pageEnd, shown_.pageSteps, previewPage_));
}

bool ChartManager::PrintChartPages(ChartPrinter& printer, int first, int last) const {
  // The range is clamped to the chart's pages; nothing is queued for an empty range or when there
  // is no chart.
  first = std::max(first, 0);
  last = std::min(last, pageCount() - 1);
  if (!hasCharts() || first > last) return false;
  std::ostringstream layout;
  // The whole layout is built in memory at the printer's layout width, then queued under the
  // calibration's name.
  WriteChartPages(layout, first, last, printer.LayoutWidthMm());
  return printer.QueueChartPages(calibration_.name, layout.str());
}

std::string ChartManager::ExportFileName() const { return shown_.name + ".xcd"; }

std::optional<std::string> ChartManager::ExportChartFile(const std::string& path) const {
  if (!hasCharts()) return "There is no color chart to export!";
  // The chart record of a file already there keeps its other settings; its patches go.
  platform::Result<ColorChartFile> existing = ReadColorChart(path);
  const ColorChartFile chart = ExportChart(existing ? std::move(existing).value() : ColorChartFile{});
  if (platform::Status written = WriteColorChart(path, chart); !written)
    return "Cannot write " + path + ": " + written.error();
  return std::nullopt;
}

bool ChartManager::Save() {
  // Written back first, so the save step stores the current charts.
  WriteBackList();
  // The reason of a failure is read afterwards; an older one must not stand in for it.
  ClearCalibrationError();
  // Success only when the save step reports kStepDone.
  return calibration_.RunStep(kSaveSpotChartsStep, 0) == kStepDone;
}

}  // namespace chart_manager
