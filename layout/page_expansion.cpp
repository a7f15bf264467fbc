// The pages of atlas and chart objects as the layout writer prints them: each chip or
// patch a COLOR statement with its labels, under a title with the calibration and date.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "layout/layout_file_syntax.h"
#include "layout/layout_writer_lines.h"
#include "platform/paths.h"

namespace layout_writer {
namespace {

using page_script::fixedNumber;
using page_script::wholeNumber;

// Chips start 6 mm below the object's top and the header records the height less 6, so the title
// written at the object's own y stays clear of them.
constexpr double kTitleHeight = 6;  // millimetres above the chips taken by the title

// Red is read from the lowest byte, green from the next and blue from the third: 0x00C08040 gives
// red 0x40, green 0x80 and blue 0xC0.
int red(std::uint32_t colour) { return static_cast<int>(colour & 0xFF); }
int green(std::uint32_t colour) { return static_cast<int>((colour >> 8) & 0xFF); }
int blue(std::uint32_t colour) { return static_cast<int>((colour >> 16) & 0xFF); }

void title(LayoutText& out, double x, double y, int size, std::string text) {
  page_script::TextItem item;
  item.x = fixedNumber(x);
  item.y = fixedNumber(y);
  item.width = wholeNumber(0);
  item.size = wholeNumber(size);
  item.text = std::move(text);
  out.script(item);
}

page_script::ColourItem colourItem(double x, double y, double width, double height, page_script::ColourSpec colour,
                                   std::string name = {}) {
  return {fixedNumber(x), fixedNumber(y), fixedNumber(width), fixedNumber(height), std::move(colour), std::move(name)};
}

// Chips of one atlas page with their readout labels.
class AtlasChips {
 public:
  // The atlas page is dereferenced here, so the helper may only be built for an object whose
  // atlasPage is set, which writeAtlasPage checks first. The referenced objects must outlive the
  // helper.
  AtlasChips(LayoutText& out, const LayoutObject& object, const LayoutWriteContext& context)
      : out_(out), object_(object), page_(*object.atlasPage), context_(context) {}

  // Each chip's labels start half a millimetre inside its top left corner. Rendering 2 marks the
  // colour as ICC RGB, and rendering 0 sets the flag that changes format 5 below.
  void chip(double px, double py, double width, double height, int colourIndex, int labelIndex) {
    const std::uint32_t colour = page_.color(colourIndex);
    const int r = red(colour), g = green(colour), b = blue(colour);
    const auto type = object_.rendering == 2 ? page_script::ColourType::kRgbIcc : page_script::ColourType::kRgb;
    out_.script(colourItem(px, py, width, height, page_script::rgbColour(r, g, b, type)));

    const bool paint = object_.rendering == 0;
    // With format 4 the label is the page's label text. Any other format gives a readout in that
    // mode, except that 5 falls back to mode 0 when rendering is 0.
    const int first = page_.codeFormat;
    out_.label(px + 0.5, py + 0.5, object_.labelSize,
               first == 4 ? page_.label(labelIndex) : readout(r, g, b, first == 5 && paint ? 0 : first));
    // The second format counts one higher: 0 writes no second label, 5 the label text, and 6 mode
    // 0 under rendering 0. Any other n gives the readout in mode n - 1, one label size lower.
    const int second = page_.secondCodeFormat;
    if (second != 0) {
      out_.label(px + 0.5, py + object_.labelSize, object_.labelSize,
                 second == 5 ? page_.label(labelIndex) : readout(r, g, b, second == 6 && paint ? 0 : second - 1));
    }
  }

  // The engraving number of Index and saturation pages past their first page.
  void engravingNumber(double px, double py, int index) {
    // Only pages numbered above 1 get a number. Page 3 with chip index 10 gives ((3 - 2) * 255 +
    // 10) % 1530 + 1, written "E266".
    const int e = page_.pageNumber();
    if (e <= 1) return;
    out_.label(px, py, object_.labelSize, "E" + std::to_string(((e - 2) * 255 + index) % 1530 + 1));
  }

 private:
  std::string readout(int r, int g, int b, int mode) const {
    return LayoutView::FormatColour(r, g, b, mode, &context_.calibration.proofColour);
  }

  LayoutText& out_;
  const LayoutObject& object_;
  const ColorAtlasPage& page_;
  const LayoutWriteContext& context_;
};

}  // namespace

void writeAtlasPage(LayoutText& out, const LayoutObject& object, const LayoutWriteContext& context) {
  if (!object.atlasPage) return;
  const ColorAtlasPage& page = *object.atlasPage;
  // Any kind other than an atlas page or a square page takes the saturation keyword.
  const std::string_view keyword = object.kind == ObjectKind::kAtlasPage    ? layout_file::kColourPage
                                   : object.kind == ObjectKind::kSquarePage ? layout_file::kSquarePage
                                                                            : layout_file::kSaturationPage;
  const int n = page.chipsPerSide();
  const double w = object.width, h = object.height - kTitleHeight;
  out.line(layout_file::LineBuilder(keyword)
               .fixed(object.x)
               .fixed(object.y)
               .fixed(w)
               .fixed(h)
               .integer(n)
               .word(object.atlasName)
               .integer(object.labelSize)
               .integer(page.codeFormat)
               .integer(page.secondCodeFormat)
               .str());

  const std::string date = titleDate(localTimeOf(context));
  const std::string icc = object.rendering == 2 ? "ICC " : "";
  const std::string& calibration = context.calibration.name;
  const std::string code = page.GetPageCode();
  switch (object.kind) {
    case ObjectKind::kAtlasPage:
      title(out, object.x, object.y, 6,
            icc + "Color Atlas (" + calibration + "): " + code + "/" + page.GetGammaText() + " - " + date);
      break;
    case ObjectKind::kSquarePage:
      title(out, object.x, object.y, 6,
            icc + "Square color atlas (" + calibration + "): " + code + "/" + page.GetGammaText() + " - " + date);
      break;
    default:
      title(out, object.x, object.y, 6, "Saturation Atlas of calibration " + calibration + ": " + code + " - " + date);
      break;
  }

  AtlasChips chips(out, object, context);
  const double x = object.x, y = object.y + kTitleHeight;
  // An Index page is a fixed 16 by 16 grid whose chip at row v and column c uses index 16v + c.
  // Steps of (w + 1) / 16 with chips 1 mm smaller leave 1 mm gaps and end the last chip exactly at
  // x + w, since 15dx + dx - 1 = w.
  if (object.kind == ObjectKind::kAtlasPage && page.kind() == ColorAtlasPage::kIndex) {
    const double dx = (w + 1) / 16, dy = (h + 1) / 16;
    for (int v = 0; v < 16; ++v) {
      for (int c = 0; c < 16; ++c) {
        const int k = 16 * v + c;
        const double px = x + c * dx, py = y + v * dy;
        chips.chip(px, py, dx - 1, dy - 1, k, k);
        chips.engravingNumber(px + 0.5, py + dy - 4, k);
        out.raiseUsedLength(py + dy - 1);
      }
    }
  } else if (object.kind == ObjectKind::kAtlasPage) {
    // The chip triangle in columns of n, n-1, ... 2 chips, centred, then chip 0 large.
    const double dx = (w + 1) / (n - 1), dy = (h + 1) / n;
    // Triangle chips are numbered from 1 column by column: n = 4 gives columns of 4, 3 and 2 chips
    // with indices 1 to 9. Each column moves down by half the height it leaves unused.
    int index = 1;
    for (int c = 0; c <= n - 2; ++c) {
      for (int v = 0; v < n - c; ++v, ++index) {
        chips.chip(x + c * dx, y + v * dy + (h + 1 - (n - c) * dy) / 2, dx - 1, dy - 1, index, index);
      }
    }
    // Chip 0 is n / 8 steps on each side, so n = 16 makes it two steps. It sits against the
    // object's right edge and the chip area's bottom, and takes the label index after the
    // triangle, 10 for n = 4.
    const double f = n / 16.0 * 2;
    chips.chip(object.x + object.width - f * dx, y + h - f * dy, f * dx, f * dy, 0, index);
    out.raiseUsedLength(y + h);
  } else if (object.kind == ObjectKind::kSquarePage) {
    // Square pages split w - 1 and h - 1 into n steps, with chips 1 mm narrower and 3 mm shorter
    // than a step.
    const double dx = (w - 1) / n, dy = (h - 1) / n;
    for (int v = 0; v < n; ++v) {
      for (int c = 0; c < n; ++c) {
        const double px = x + c * dx, py = y + v * dy;
        chips.chip(px, py, dx - 1, dy - 3, v * n + c, v * n + c);
        out.raiseUsedLength(py + dy - 1);
      }
    }
  } else if (page.kind() == ColorAtlasPage::kSaturation) {
    // Only a saturation-kind page of a non-atlas, non-square object gets chips here; any other
    // pairing writes the header and title alone. The steps are computed in float, so positions
    // carry float rounding.
    const float dx = static_cast<float>(w + 1) / static_cast<float>(n);
    const float dy = static_cast<float>(h + 1) / static_cast<float>(n);
    for (int v = 0; v < n; ++v) {
      for (int c = 0; c < n; ++c) {
        const double px = x + c * double(dx), py = y + v * double(dy);
        chips.chip(px, py, dx - 1.0, dy - 1.0, v * n + c, v * n + c);
        chips.engravingNumber(px + 0.5, py + dy - 4, v * n + c);
        out.raiseUsedLength(py + dy - 1);
      }
    }
  }
}

void writeChartRecord(LayoutText& out, const LayoutObject& object) {
  out.line(layout_file::LineBuilder(layout_file::kChartPage)
               .text(object.imagePath)
               .fixed(object.x)
               .fixed(object.y)
               .fixed(object.width)
               .fixed(object.height)
               .integer(object.chartGap)
               .integer(object.chartPage)
               .integer(object.labelSize)
               .integer(object.chartLabelsInside)
               .integer(object.chartLabels)
               .str());
}

void writeChartPage(LayoutText& out, const LayoutObject& object, const LayoutWriteContext& context) {
  writeChartRecord(out, object);
  title(out, object.x, object.y, 5,
        std::string(platform::fileNameOf(object.imagePath)) + " Page " + std::to_string(object.chartPage + 1) + " - " +
            context.calibration.name + " " + titleDate(localTimeOf(context)));

  // A transposed chart lays the stored columns out as rows. The patches stay stored row by row
  // over storedColumns, and column and row are swapped only when placing them.
  const int storedColumns = object.chartColumns, storedRows = object.chartRows;
  const int columns = object.chartTransposed ? storedRows : storedColumns;
  const int rows = object.chartTransposed ? storedColumns : storedRows;
  // A chart without columns or rows still gets its record and title.
  if (columns == 0 || rows == 0) return;
  const double gap = object.chartGap;
  const int labelSize = object.labelSize;
  const bool inside = object.chartLabelsInside != 0;
  // A step of (gap + width) / columns fills the width exactly: width 100, gap 2 and 6 columns give
  // a step of 17, patches 15 wide, and a last patch ending at 5 * 17 + 15 = 100. With labels
  // outside, each row also gives up labelSize + 2 mm, which the row offset adds back.
  const double cw = (gap + object.width) / columns;
  const double ch = inside ? (gap + object.height) / rows : (gap + object.height - double(labelSize + 2) * rows) / rows;

  // Patches beyond the stored grid are ignored. Absent patches and kinds above kInkValues leave
  // their place empty.
  const std::size_t count = std::min(object.chartPatches.size(), std::size_t(storedColumns) * std::size_t(storedRows));
  for (std::size_t k = 0; k < count; ++k) {
    const ColorPatchRecord& patch = object.chartPatches[k];
    if (!patch.present() || patch.kind() > colour_chart::kInkValues) continue;
    int c = static_cast<int>(k % std::size_t(storedColumns)), v = static_cast<int>(k / std::size_t(storedColumns));
    if (object.chartTransposed) std::swap(c, v);
    const double px = object.x + c * cw;
    const double py = object.y + kTitleHeight + v * ch + (inside ? 0 : double(labelSize + 2) * v);

    // The item keeps the patch's own name, even when empty, while the label falls back to text
    // made from the values or the kind.
    const std::string name = patch.name();
    page_script::ColourSpec colour;
    std::string label = name;
    auto channelValue = [&patch](std::size_t word) { return std::clamp(patch.intValue(word), 0, 255); };
    switch (patch.kind()) {
      case colour_chart::kRgbValues:
        colour = page_script::rgbColour(channelValue(0), channelValue(1), channelValue(2));
        if (label.empty()) label = LayoutView::FormatColour(channelValue(0), channelValue(1), channelValue(2), 2);
        break;
      case colour_chart::kLabValues:
        colour = page_script::labColour(patch.floatValue(0), patch.floatValue(1), patch.floatValue(2));
        if (label.empty()) label = "Lab";
        break;
      case colour_chart::kInkValues: {
        std::vector<int> inks;
        for (std::size_t channel = 0; channel < 12; ++channel) inks.push_back(patch.inkValue(channel));
        colour = page_script::inkColour(page_script::ColourType::kSpot, inks);
        if (label.empty()) label = "Spot";
        break;
      }
      default:
        // Display colours, and number and spectrum patches, which the print server cannot
        // take as they are: they print their display colour.
        colour = page_script::rgbColour(patch.red(), patch.green(), patch.blue());
        if (label.empty() && patch.kind() == colour_chart::kNumber) label = std::to_string(patch.intValue(0));
        if (label.empty() && patch.kind() == colour_chart::kSpectrum) label = "Spectrum";
        break;
    }
    out.script(colourItem(px, py, cw - gap, ch - gap, std::move(colour), name));
    // Labels sit half a millimetre inside the patch, or 1 mm below it when outside. The used
    // length is raised to each patch's bottom either way.
    if (object.chartLabels) {
      if (inside) {
        out.label(px + 0.5, py + 0.5, labelSize, label);
      } else {
        out.label(px, py + ch - gap + 1, labelSize, label);
      }
    }
    out.raiseUsedLength(py + ch - gap);
  }
}

}  // namespace layout_writer
