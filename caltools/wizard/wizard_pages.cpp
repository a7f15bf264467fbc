/*
 * Lays out the wizard's colour calibration pages as page-script items, taking the calibration's
 * chart records in order. StandardCalibrationPage walks the chart's rows and columns on a grid of
 * cells xSize+1 by ySize+1 millimetres, placing labels and colour patches. I1CalibrationPage keeps
 * only the colour patches and stacks them in lettered columns of 19, starting a new band lower
 * down when the page width runs out. Both pages turn records into items through the same helpers
 * for ink values, places and marker bars, and can append each colour patch's place in record
 * order. PageScriptText joins the items into the printed text.
 */
#include "caltools/wizard/wizard_pages.h"

#include <algorithm>
#include <cstdio>

namespace caltools {

namespace {

using page_script::Alignment;
using page_script::ColourItem;
using page_script::ColourType;
using page_script::Item;
using page_script::TextItem;
using page_script::wholeNumber;

constexpr int kTitleSize = 4;
constexpr int kLabelSize = 4;
constexpr int kTitleX = 15;
constexpr int kRowTop = 7;
// Patches lighter than these get a marker bar (the i1 strip reader needs more contrast).
constexpr int kStandardMarkerLuminance = 128;
constexpr int kI1MarkerLuminance = 144;
constexpr int kI1PatchesPerColumn = 19;
constexpr int kI1Width = 10;   // 9 mm patch and its gap
constexpr int kI1Height = 13;  // 12 mm patch and its gap
constexpr int kI1LabelsHeight = 30;
constexpr int kI1LabelStep = 6;
constexpr int kI1BandHeight = 300;

// A negative channelCount gives 0 and a larger one is cut to kPatchInkValues, so InkValues never
// asks a record for more values than that.
int InkCountOf(const KLT_CLASS& calibration) {
  return std::clamp(calibration.channelCount, 0, static_cast<int>(kPatchInkValues));
}

int Luminance(const PatchRecord& record) {
  const auto rgb = record.rgb();
  // A weighted sum of red, green and blue, truncated: white (255, 255, 255) gives 255.0005, so
  // 255.
  const double y = 0.299001 * rgb[0] + 0.586601 * rgb[1] + 0.114401 * rgb[2];
  return static_cast<int>(y) % 256;
}

TextItem Text(int x, int y, int width, int size, Alignment alignment, std::string text) {
  return {wholeNumber(x), wholeNumber(y), wholeNumber(width), wholeNumber(size), 0, alignment, std::move(text)};
}

ColourItem Channels(int x, int y, int width, int height, std::vector<int> values) {
  return {wholeNumber(x), wholeNumber(y), wholeNumber(width), wholeNumber(height),
          page_script::inkColour(ColourType::kChannel, values), ""};
}

page_script::PatchPlace PlaceOf(int x, int y, int width, int height) {
  return {static_cast<double>(x), static_cast<double>(y), static_cast<double>(width), static_cast<double>(height)};
}

std::vector<int> InkValues(const PatchRecord& record, int inks) {
  std::vector<int> values;
  for (int i = 0; i < inks; ++i) values.push_back(record.inkValue(static_cast<std::size_t>(i)));
  return values;
}

// Full first ink (black), nothing of the others.
std::vector<int> MarkerValues(int inks) {
  std::vector<int> values(static_cast<std::size_t>(inks), 0);
  if (!values.empty()) values[0] = 255;
  return values;
}

}  // namespace

// The clamps keep a weekday or month outside its range from indexing past the name tables. The day
// is padded to three places and the time fields to two digits, and tm_year counts from 1900.
std::string PageDate(const std::tm& time) {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char text[64];
  std::snprintf(text, sizeof text, "%s %s%3d %02d:%02d:%02d %d", kDays[std::clamp(time.tm_wday, 0, 6)],
                kMonths[std::clamp(time.tm_mon, 0, 11)], time.tm_mday, time.tm_hour, time.tm_min, time.tm_sec,
                time.tm_year + 1900);
  return text;
}

std::vector<Item> StandardCalibrationPage(const KLT_CLASS& calibration, const ChartPageGeometry& geometry,
                                          std::string_view date, std::vector<page_script::PatchPlace>* places) {
  const CalibrationPage& chart = calibration.calibrationPage;
  // Cell pitch is the patch plus its 1 mm gap: an xSize of 10 steps every 11 mm.
  const int w = geometry.xSize + 1;
  const int h = geometry.ySize + 1;
  const int m = geometry.xMargin;
  const int columns = chart.header.columns;
  const int rows = chart.header.rows;
  const int inks = InkCountOf(calibration);
  std::vector<Item> items;
  char title[160];
  std::snprintf(title, sizeof title, "Color Calibration Page V700: %s (%d) - %s", calibration.name.c_str(),
                calibration.parms.gridSize, std::string(date).c_str());
  items.push_back(Text(kTitleX, 0, w * columns + m, kTitleSize, Alignment::kLeft, title));
  const auto count = static_cast<int>(chart.records.size());
  for (int r = 0; r < rows; ++r) {
    // Reset for each row: after a label, every later cell of that row moves right by the margin.
    int offset = 0;
    for (int c = 0; c < columns; ++c) {
      const int index = r * columns + c;
      // When the records end before the grid does, the page stops here with the items made so far.
      if (index >= count) return items;
      const PatchRecord& record = chart.records[static_cast<std::size_t>(index)];
      const int x = m + w * c + offset;
      const int y = h * r + kRowTop;
      if (record.kind() == kPatchLabel) {
        // Centres the 4-size label vertically: with h = 11 the text starts (11 - 5) / 2 = 3 mm
        // down.
        items.push_back(Text(x, y + (h - 5) / 2, w - 1, kLabelSize, Alignment::kCenter, record.label()));
        offset = m;
        // A light patch right after a label gets a bar in the 1 mm just before it, because the
        // next cell starts a margin further on.
        if (index + 1 < count && Luminance(chart.records[static_cast<std::size_t>(index + 1)]) > kStandardMarkerLuminance)
          items.push_back(Channels(x + w + m - 1, y, 1, h - 1, MarkerValues(inks)));
      } else if (record.kind() == kPatchColour) {
        items.push_back(Channels(x, y, w - 1, h - 1, InkValues(record, inks)));
        // Places are appended only for colour patches, so their order follows the colour records.
        if (places != nullptr) places->push_back(PlaceOf(x, y, w - 1, h - 1));
        // A light patch also gets a bar in the gap on its right.
        if (Luminance(record) > kStandardMarkerLuminance)
          items.push_back(Channels(x + w - 1, y, 1, h - 1, MarkerValues(inks)));
      }
    }
  }
  return items;
}

std::vector<Item> I1CalibrationPage(const KLT_CLASS& calibration, const ChartPageGeometry& geometry,
                                    std::vector<page_script::PatchPlace>* places) {
  const CalibrationPage& chart = calibration.calibrationPage;
  const int m = geometry.xMargin;
  const int inks = InkCountOf(calibration);
  // Reading stops at the smaller of the record count and columns times rows; a negative product
  // counts as 0.
  const auto total = std::min(chart.records.size(),
                              static_cast<std::size_t>(std::max(0, chart.header.columns * chart.header.rows)));
  const auto patches = static_cast<int>(std::count_if(chart.records.begin(), chart.records.begin() + static_cast<long>(total),
                                                      [](const PatchRecord& r) { return r.kind() == kPatchColour; }));
  std::vector<Item> items;
  int x = m;
  int y = 0;
  std::size_t next = 0;
  // One column more than whole columns of 19: 40 patches give 40 / 19 + 1 = 3 columns.
  for (int j = 0; j < patches / kI1PatchesPerColumn + 1; ++j) {
    // A column that would pass the page width starts a new band at the margin, 300 mm lower.
    if (x + kI1Width > geometry.pageWidthMm) {
      x = m;
      y += kI1BandHeight;
    }
    // Two letters per column, from j / 26 and j % 26: column 28 is labelled "B" over "C".
    items.push_back(Text(x, y, kI1Width - 1, kLabelSize, Alignment::kCenter, std::string(1, static_cast<char>('A' + j / 26))));
    items.push_back(Text(x, y + kI1LabelStep, kI1Width - 1, kLabelSize, Alignment::kCenter,
                         std::string(1, static_cast<char>('A' + j % 26))));
    int py = y + kI1LabelsHeight;
    // `next` moves past labels too, but `n` counts only colour patches. `next` carries over, so
    // each column resumes where the last one stopped.
    for (int n = 0; n < kI1PatchesPerColumn && next < total; ++next) {
      const PatchRecord& record = chart.records[next];
      if (record.kind() != kPatchColour) continue;
      items.push_back(Channels(x, py, kI1Width - 1, kI1Height - 1, InkValues(record, inks)));
      if (places != nullptr) places->push_back(PlaceOf(x, py, kI1Width - 1, kI1Height - 1));
      if (Luminance(record) > kI1MarkerLuminance)
        items.push_back(Channels(x, py + kI1Height - 1, kI1Width - 1, 1, MarkerValues(inks)));
      py += kI1Height;
      ++n;
    }
    x += kI1Width;
  }
  return items;
}

std::string PageScriptText(const std::vector<Item>& items) {
  std::string text;
  // CR LF ends every line, the last one included.
  for (const Item& item : items) text += page_script::formatLine(item) + "\r\n";
  return text;
}

}  // namespace caltools
