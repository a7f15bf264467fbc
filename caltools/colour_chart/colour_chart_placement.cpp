/*
 * Computes how a chart's pages are placed on the layout and creates the chart objects. Open checks
 * the chart, fills the page list and seeds the values; the dialog then edits the values and calls
 * Recalc after each change. OnOk recomputes once more and adds one LayoutObject per chosen page,
 * each holding its own copy of that page's patches.
 */
#include "caltools/colour_chart/colour_chart_placement.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "layout/layout_view.h"

ColorChart::ColorChart(LayoutView& view, caltools::DialogServices& services, ColorChartFile& chart, std::string path)
    : view_(view), services_(services), chart_(chart), path_(std::move(path)) {}

bool ColorChart::Open() {
  ColorChartRecord& record = chart_.record();
  if (record.columns() == 0 || record.rows() == 0) {
    services_.ShowMessage(kChartWithoutChips, "", caltools::MessageIcon::kError, caltools::MessageButtons::kOk);
    return false;
  }
  // Capped at 256 pages because each object stores its page index in a byte.
  const int pages = static_cast<int>(std::min<std::size_t>(chart_.pageCount(), kMaxPages));
  pageItems_.clear();
  for (int p = 1; p <= pages; ++p) pageItems_.push_back(std::to_string(p));
  values.firstPage = 0;
  values.lastPage = std::max(0, pages - 1);
  values.spacingIndex = record.spacing();
  // A chip size of 0 is derived and written back into the record: a page width of 200 over 8
  // columns gives 25, capped at 255 to fit the byte.
  if (record.chipWidth() == 0) record.setChipWidth(static_cast<std::uint8_t>(std::min(255, record.pageWidth() / record.columns())));
  if (record.chipHeight() == 0) record.setChipHeight(static_cast<std::uint8_t>(std::min(255, record.pageHeight() / record.rows())));
  values.chipWidth = record.chipWidth();
  values.chipHeight = record.chipHeight();
  Recalc();
  return true;
}

void ColorChart::Recalc() {
  const ColorChartRecord& record = chart_.record();
  const int spacing = values.spacingIndex;
  // Chips have a gap between them but not after the last: chip 20, spacing 2 and 5 columns give 22
  // * 5 - 2 = 108.
  pageWidth_ = (values.chipWidth + spacing) * record.columns() - spacing;
  const int font = values.fontIndex + 3;
  // Codes outside the chip add a label band of font size + 2 under every row.
  pageHeight_ = values.codeInside ? (values.chipHeight + spacing) * record.rows() - spacing
                                  : (values.chipHeight + font + spacing + 2) * record.rows() - spacing;
  okEnabled_ = values.chipWidth != 0 && values.chipHeight != 0;

  // The length the pages take on the layout, in rows of as many pages as fit its width.
  if (pageWidth_ <= 0) return;
  // The number of pages after the first that are placed: pages 0..9 with every second one taken
  // give 9 / 2 = 4 besides page 0.
  const int others = (values.lastPage - values.firstPage) / (values.printEveryIndex + 1);
  const int perRow = static_cast<int>(std::trunc(view_.PageWidth / pageWidth_));
  // When the page has no width or is wider than the layout, the previous total text is kept.
  if (perRow <= 0) return;
  // Four further pages at two per row need 4 / 2 + 1 = 3 rows; the height of each row plus the
  // auto-place gap is divided by 1000 to give metres.
  const int rows = others / perRow + 1;
  char text[64];
  std::snprintf(text, sizeof text, "Total size: \t%.1f m", rows * (pageHeight_ + view_.AutoPlaceSpacingY) / 1000.0);
  totalText_ = text;
}

int ColorChart::OnOk() {
  Recalc();
  if (!okEnabled_) return 0;
  const ColorChartRecord& record = chart_.record();
  const std::size_t perPage = std::size_t{record.columns()} * record.rows();
  int placed = 0;
  for (int d = values.firstPage; d <= values.lastPage; d += values.printEveryIndex + 1) {
    // Checked before each page, so the pages placed earlier stay on the layout when it fills.
    if (view_.ObjectCount() >= LayoutView::kMaxObjects) {
      services_.ShowMessage(kLayoutFull, "", caltools::MessageIcon::kExclamation, caltools::MessageButtons::kOk);
      break;
    }
    auto object = std::make_unique<LayoutObject>();
    double x = 0, y = 0;
    view_.FindFreePlace(pageWidth_, pageHeight_, x, y);
    object->x = x;
    object->y = y;
    object->width = object->imageWidthMm = pageWidth_;
    object->height = object->imageHeightMm = pageHeight_;
    object->chartColumns = record.columns();
    object->chartRows = record.rows();
    object->chartTransposed = record.columnOrder() ? 1 : 0;
    object->chartGap = static_cast<std::uint8_t>(values.spacingIndex);
    object->chartLabels = values.printCodes ? 1 : 0;
    object->chartLabelsInside = values.codeInside ? 1 : 0;
    object->labelSize = values.fontIndex + 3;
    // d is below 256 because lastPage indexes the capped page list.
    object->chartPage = static_cast<std::uint8_t>(d);
    object->imagePath = path_;
    // The object's own copy of its page; the patches past the chart's end stay empty.
    object->chartPatches.assign(perPage, ColorPatchRecord{});
    const std::size_t first = static_cast<std::size_t>(d) * perPage;
    for (std::size_t i = 0; i < perPage && first + i < chart_.patchCount(); ++i) object->chartPatches[i] = chart_.patch(first + i);
    object->CreateChartWindow(view_);
    platform::Result<LayoutObject*> added = view_.AddObject(std::move(object));
    // A refused add ends the loop without a message; the pages placed before it stay and are
    // counted.
    if (!added) break;
    view_.SelectObject(*added, true);
    ++placed;
  }
  return placed;
}
