/*
 * Writes the density-test page and the calibration page as page-script text and ink rectangles.
 * Each function walks its table row by row, and the record's kind decides whether it writes a text
 * line, an ink patch or a framed paper patch. WriteDensityTestPage has a scanning layout for size
 * 4, with a marker strip in every colour patch's gap; otherwise only light patches get a marker.
 * It can also collect the rectangles to be measured. WriteCalibrationPage puts a thin marker after
 * every colour chip, and both functions share the ink-value and marker helpers below.
 */
#include "calibration/pages/measuring_pages.h"

#include <algorithm>
#include <vector>

#include "calibration/pages/page_lines.h"

namespace calibration_pages {

namespace {

using page_script::Alignment;
using page_script::fixedStyle;
using page_script::wholeNumber;

// Positions with fractional parts, such as gaps of 0.5 or 0.8 units, go through this instead of
// wholeNumber.
Number hundredths(double value) { return {value, fixedStyle(2)}; }

// Each cell of a patch table carries the table's fixed 16 ink values; the page lists
// `count` of them.
std::vector<std::uint8_t> inkValuesOf(const PatchRecord& patch, int count) {
  // The count is clamped to 0..kPatchInkValues, so a negative count gives no values and a larger
  // count stops at the table's own values.
  std::vector<std::uint8_t> values(static_cast<std::size_t>(std::clamp(count, 0, static_cast<int>(kPatchInkValues))));
  for (std::size_t c = 0; c < values.size(); ++c) values[c] = patch.inkValue(c);
  return values;
}

// Full first channel and nothing else: the strip beside each patch that tells the
// instrument where a patch ends.
std::vector<std::uint8_t> markerValues(int count) {
  // At least one value, so values[0] exists even when the count is 0 or negative. A count of 4
  // gives {255, 0, 0, 0}.
  std::vector<std::uint8_t> values(static_cast<std::size_t>(std::max(count, 1)), 0);
  values[0] = 255;
  return values;
}

// A patch too light to see its edge against the paper.
bool isLight(const PatchRecord& patch) {
  const auto [red, green, blue] = patch.rgb();
  // A luminance-style weighting: white (255, 255, 255) gives 255, which is light; pure red gives
  // 76, which is not.
  const auto weighted = static_cast<int>(0.299001 * red + 0.586601 * green + 0.114401 * blue);
  return weighted % 256 > 160;
}

}  // namespace

void WriteDensityTestPage(std::ostream& out, const DensityTest& test, const DensityTestPageOptions& options,
                          std::vector<page_script::PatchPlace>* places) {
  // At least one column, so the division into cell widths never divides by zero.
  const int columns = std::max(test.header.stepsPerRow, 1);
  const bool scanning = options.size == 4;
  const double gap = scanning ? 0.8 : 0.5;
  const int shift = scanning ? 10 : 0;
  // Row height is 20 when scanning; otherwise 20, 40 or 60 for sizes 1 to 3, with other sizes
  // clamped into that range.
  const int rowHeight = scanning ? 20 : 20 * std::clamp(options.size, 1, 3);
  int width = static_cast<int>(options.pageWidth - 30);
  if (scanning) width = std::min(width, 420);
  // Cells are at most 25 units wide. When scanning with a page width of 500, the width is capped
  // at 420, and 20 columns give cells of 21 units and a page width of 430.
  const int cellWidth = std::clamp(width / columns, 0, 25);
  width = scanning ? columns * cellWidth + 10 : columns * cellWidth;

  std::string title = "Density test (" + std::to_string(options.testNumber) + "): " + options.calibrationName + " - " +
                      options.dateText;
  WriteText(out, wholeNumber(15), wholeNumber(0), wholeNumber(width), wholeNumber(6), Alignment::kLeft, title);
  // The mode line appears only when scanning, and it moves every row down 7 units.
  const bool modeLine = scanning && !options.modeText.empty();
  if (modeLine)
    WriteText(out, wholeNumber(15), wholeNumber(7), wholeNumber(width), wholeNumber(6), Alignment::kLeft,
              options.modeText);

  const std::vector<std::uint8_t> marker = markerValues(options.valueCount);
  for (int row = 0; row < test.header.rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const PatchRecord* cell = test.record(row, column);
      if (cell == nullptr) continue;
      const int x = column * cellWidth + 15;
      const int y = rowHeight * row + 7 + (modeLine ? 7 : 0);
      // When scanning, the shift moves labels and patches 10 units right.
      const Number labelX = hundredths(shift + x);
      const Number labelY = wholeNumber(y + (rowHeight - 5) / 2);
      const Number innerWidth = hundredths(cellWidth - 2 * gap);
      switch (cell->kind()) {
        case kPatchLabel:
          WriteText(out, labelX, labelY, innerWidth, wholeNumber(4), Alignment::kCenter, cell->label());
          break;
        case kPatchInkHeader:
          WriteText(out, labelX, labelY, innerWidth, wholeNumber(3), Alignment::kLeft, cell->inkName());
          break;
        case kPatchColour:
          WriteChannels(out, labelX, wholeNumber(y), innerWidth, wholeNumber(rowHeight - 1),
                        inkValuesOf(*cell, options.valueCount));
          // The recorded place is the colour rectangle only, not its marker.
          if (places != nullptr) places->push_back({labelX.value, static_cast<double>(y), innerWidth.value, static_cast<double>(rowHeight - 1)});
          // When scanning, the marker fills the gap at the cell's right edge. Otherwise only light
          // patches get a one-unit marker right after the patch, because their edge would not show
          // against the paper.
          if (scanning)
            WriteChannels(out, hundredths(shift + x + cellWidth - gap), wholeNumber(y), hundredths(gap + 0.05),
                          wholeNumber(rowHeight - 1), marker);
          else if (isLight(*cell))
            WriteChannels(out, hundredths(shift + x + cellWidth - 1), wholeNumber(y), wholeNumber(1),
                          wholeNumber(rowHeight - 1), marker);
          break;
        case kPatchPaper: {
          // The paper is framed in grey so its unprinted middle can be found; the shift
          // widens this cell instead of moving it.
          std::vector<std::uint8_t> frame(static_cast<std::size_t>(std::max(options.valueCount, 0)), 0);
          // The first two values are grey (192) and the rest stay 0.
          for (std::size_t c = 0; c < std::min<std::size_t>(frame.size(), 2); ++c) frame[c] = 192;
          WriteChannels(out, hundredths(x), wholeNumber(y), hundredths(cellWidth - 1 + shift),
                        wholeNumber(rowHeight - 1), frame);
          const std::vector<std::uint8_t> blank(frame.size(), 0);
          // The unprinted middle is inset 0.3 units on each side. This middle, not the grey frame,
          // is what gets recorded for measuring.
          const page_script::PatchPlace middle{x + 0.3, y + 0.3, cellWidth - 1 - 0.6 + shift, rowHeight - 1 - 0.6};
          WriteChannels(out, hundredths(middle.x), hundredths(middle.y), hundredths(middle.width),
                        hundredths(middle.height), blank);
          if (places != nullptr) places->push_back(middle);
          WriteText(out, hundredths(x + 0.3), hundredths(y + 0.3), hundredths(cellWidth - 1 - 0.6), wholeNumber(3),
                    Alignment::kLeft, "Fabric");
          break;
        }
        default:
          break;
      }
    }
  }
}

void WriteCalibrationPage(std::ostream& out, const CalibrationPage& page, const CalibrationPageOptions& options) {
  const int pw = options.chipWidth;
  const int ph = options.chipHeight;
  WriteText(out, wholeNumber(15), wholeNumber(0), wholeNumber(pw * page.header.columns + 15), wholeNumber(6),
            Alignment::kLeft, "Color Calibration Page: " + options.calibrationName + " - " + options.dateText);
  const std::vector<std::uint8_t> marker = markerValues(options.valueCount);
  for (int row = 0; row < page.header.rows; ++row) {
    // A row that starts with its label has its patches moved past the label.
    int shift = 0;
    for (int column = 0; column < page.header.columns; ++column) {
      const PatchRecord* cell = page.record(row, column);
      if (cell == nullptr) continue;
      const int x = pw * column + shift + 15;
      const int y = ph * row + 7;
      if (cell->kind() == kPatchLabel) {
        WriteText(out, wholeNumber(x), wholeNumber((ph - 5) / 2 + y), wholeNumber(pw - 1), wholeNumber(4),
                  column == 0 ? Alignment::kLeft : Alignment::kCenter, cell->label());
        // Every later cell in the same row moves 15 units right, past the label.
        shift = 15;
      } else if (cell->kind() == kPatchColour) {
        // The chip is 1.6 units narrower than its pitch. The marker starts 0.85 units after the
        // chip and runs 0.85 units.
        WriteChannels(out, wholeNumber(x), wholeNumber(y), hundredths(pw - 1.6), wholeNumber(ph - 1),
                      inkValuesOf(*cell, options.valueCount));
        WriteChannels(out, hundredths(x + pw - 0.8 + 0.05), wholeNumber(y), hundredths(0.85), wholeNumber(ph - 1),
                      marker);
      }
    }
  }
}

}  // namespace calibration_pages
