#include "layout/layout_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "layout/layout_file_syntax.h"
#include "layout/layout_writer_lines.h"
#include "platform/atomic_file.h"
#include "platform/byte_order.h"
#include "platform/paths.h"

namespace layout_writer {

void LayoutText::label(double x, double y, int size, std::string_view text) {
  page_script::TextItem item;
  item.x = page_script::fixedNumber(x);
  item.y = page_script::fixedNumber(y);
  item.width = page_script::wholeNumber(0);
  item.size = page_script::wholeNumber(size);
  item.text = std::string(text);
  script(item);
}

std::tm localTimeOf(const LayoutWriteContext& context) {
  if (context.localTime) return context.localTime();
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

std::string titleDate(const std::tm& time) {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char text[64];
  std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d %d", kDays[(time.tm_wday % 7 + 7) % 7],
                kMonths[(time.tm_mon % 12 + 12) % 12], time.tm_mday, time.tm_hour, time.tm_min, time.tm_sec,
                time.tm_year + 1900);
  return text;
}

}  // namespace layout_writer

namespace {

using namespace object_options;
using layout_file::LineBuilder;
using layout_writer::LayoutText;
using platform::Error;

constexpr std::size_t kMaxDescriptionScan = 80;

double repeatOrSize(double repeat, double size) { return repeat != 0 ? repeat : size; }

// The remark lines that are written: empty lines of the text print nothing and take no row.
int writtenRemarkLines(std::string_view remarks) {
  int lines = 0;
  std::string_view rest = RemarkLines(remarks);
  while (!rest.empty()) {
    const std::size_t end = rest.find('\r');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    if (std::any_of(line.begin(), line.end(), [](char c) { return c != '\n'; })) ++lines;
  }
  return lines;
}

// The height of the remark block that remarks above an image take, 0 otherwise. Only the
// lines written count, so that reading the file back takes the block back exactly.
double remarkShift(const LayoutObject& object, bool remarksWritten) {
  if (!remarksWritten || !(object.options & kRemarksAbove)) return 0;
  std::string_view remarks = std::string_view(object.remarks).substr(0, LayoutObject::kMaxRemarkLength);
  const int lines = writtenRemarkLines(remarks);
  return lines > 0 ? double(RemarkTextHeight(remarks)) * lines + 1 : 0;
}

// Where an image's top or bottom colour band stands, below the image's y.
double bandRowOffset(const LayoutObject& object, double H, double shift) {
  return ((object.options & kBandTop) ? 0 : H + 0.5) + shift;
}

// The top of remark line `row` of an image, `height` millimetres each: from the image's y
// when they stand above it, else below it and its bottom band. Remarks that say neither
// above nor below go below, where the screen shows them.
double remarkRowTop(const LayoutObject& object, double H, bool bandsWritten, int height, int row) {
  if (object.options & kRemarksAbove) return object.y + double(height) * row;
  double base = H + 0.5;
  if (bandsWritten && (object.options & (kBandTop | kBandBottom))) base += object.bandHeight;
  return object.y + base + 1 + double(height) * row;
}

// Field 11 of an image record: the gamma factor the print server applies.
double gammaFactor(int gamma) { return gamma > 0 ? gamma * 0.2 + 1 : gamma * 0.05 + 1; }

// The patches of one colour band and their labels.
class BandWriter {
 public:
  BandWriter(LayoutText& out, const LayoutObject& object) : out_(out), object_(object) {}

  void patch(int index, double px, double py) {
    const BandColour& band = object_.bandColors[static_cast<std::size_t>(index)];
    platform::Result<page_script::ColourSpec> spec = page_script::parseColourSpec(band.spec);
    // A colour the image library described in a form we cannot read prints nothing.
    if (!spec) return;
    page_script::ColourItem item;
    item.x = page_script::fixedNumber(px);
    item.y = page_script::fixedNumber(py);
    item.width = page_script::fixedNumber(object_.bandWidth - 0.5);
    item.height = page_script::fixedNumber(object_.bandHeight - 0.5);
    item.colour = std::move(spec).value();
    // The label names the colour: the job's calibration may hold its own values for it.
    item.name = std::string(layout_file::cutAtFieldEnd(band.label));
    out_.script(item);

    const int size = object_.labelSize;
    double offset = 0;
    if (object_.bandLayerNumbers) {
      out_.label(px + 0.5, py + 0.5, size, std::to_string(index));
      offset = size;
    }
    if (object_.options & kBandCodes) {
      const std::size_t comma = band.label.find(',');
      out_.label(px + 0.5, py + 0.5 + offset, size, std::string_view(band.label).substr(0, comma));
      offset += size;
      if (comma != std::string::npos) out_.label(px + 0.5, py + 0.5 + offset, size, band.label.substr(comma + 1));
    }
  }

 private:
  LayoutText& out_;
  const LayoutObject& object_;
};

void writeBands(LayoutText& out, const LayoutObject& object, double W, double H, double shift) {
  const int sides = object.options;
  std::string sideWords;
  if (sides & kBandTop) sideWords += "TOP";
  if (sides & kBandBottom) sideWords += "BOTTOM";
  if (sides & kBandLeft) sideWords += "LEFT";
  if (sides & kBandRight) sideWords += "RIGHT";
  out.line(LineBuilder(layout_file::kOptColours)
               .word(sideWords)
               .fixed(object.bandWidth)
               .fixed(object.bandHeight)
               .integer(object.bandOogNotSigned)
               .str());
  if (sides & kBandCodes) out.line(layout_file::kOptColoursCodes);

  const int n = static_cast<int>(std::min(object.bandColors.size(), LayoutObject::kMaxBandColours));
  const double bw = object.bandWidth, bh = object.bandHeight;
  // Without colours, or with patches of no size, a band has nothing to print.
  const bool printable = n > 0 && bw > 0.5 && bh > 0.5;
  BandWriter band(out, object);

  if (sides & (kBandTop | kBandBottom)) {
    const double row = bandRowOffset(object, H, shift);
    if (!printable) return;
    const double repetitions = object.bandRepeat ? std::ceil(W / (n * bw)) : 1;
    double p = 0;
    for (double rep = 0; rep < repetitions && p <= W; ++rep) {
      for (int i = 0; i < n; ++i) {
        if (W >= p + bw) band.patch(i, object.x + p, object.y + row);
        p += bw;
      }
      p += bw / 2;
    }
  } else if (sides & (kBandLeft | kBandRight)) {
    const double column = (sides & kBandLeft) ? 0 : W + 0.5;
    if (!printable) return;
    const double repetitions = object.bandRepeat ? std::ceil(H / (n * bh)) : 1;
    double q = shift;
    for (double rep = 0; rep < repetitions && q <= H; ++rep) {
      for (int i = 0; i < n; ++i) {
        if (H >= q + bh) band.patch(i, object.x + column, object.y + q);
        q += bh;
      }
      q += bh / 2;
    }
  }
}

void writeRemarks(LayoutText& out, const LayoutObject& object, const LayoutView& view,
                  const LayoutWriteContext& context, double H, bool bandsWritten) {
  const std::string_view remarks = std::string_view(object.remarks).substr(0, LayoutObject::kMaxRemarkLength);
  const int height = RemarkTextHeight(remarks);
  std::string_view rest = RemarkLines(remarks);
  int row = 0;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\r');
    std::string line(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    std::erase(line, '\n');
    if (line.empty()) continue;
    const std::string printed = ExpandRemarkCodes(line, object, view, context, layout_writer::localTimeOf(context));
    const double y = remarkRowTop(object, H, bandsWritten, height, row);
    out.line(LineBuilder(layout_file::kOptRemarks).text(line).str());
    out.label(object.x, y, height, printed);
    ++row;
  }
}

void writeImage(LayoutText& out, const LayoutObject& object, const LayoutView& view, const LayoutWriteContext& context,
                bool fullPaths) {
  const bool bandsWritten = (object.options & kBands) && !view.EngravingMode;
  const bool remarksWritten = (object.options & kRemarks) && !view.EngravingMode;
  const double W = repeatOrSize(object.repeatWidth, object.width);
  const double H = repeatOrSize(object.repeatHeight, object.height);
  const double shift = remarkShift(object, remarksWritten);
  const double imageX = object.x + (bandsWritten && (object.options & kBandLeft) ? object.bandWidth : 0);
  const double imageY = object.y + (bandsWritten && (object.options & kBandTop) ? object.bandHeight : 0) + shift;

  LineBuilder record(layout_file::kImage, ':');
  record.text(fullPaths ? std::string_view(object.imagePath) : platform::fileNameOf(object.imagePath))
      .integer(object.colorway)
      .fixed(imageX)
      .fixed(imageY)
      .fixed(object.width)
      .fixed(object.height)
      .fixed(W)
      .fixed(H)
      .fixed(object.stepX)
      .fixed(object.stepY)
      .fixed(gammaFactor(object.gamma), 2)
      .integer(object.contrast)
      .integer(object.brightness)
      .integer(object.rotation)
      .integer(object.labelSize)
      .integer(object.options)
      .integer(object.rendering * 16 + object.overlay * 256)
      .word(object.raster.empty() ? " " : object.raster)
      .word(object.curve.empty() ? " " : object.curve)
      .integer(object.useEmbeddedProfile)
      .integer(object.clipMask)
      .integer(object.layer)
      .integer(object.cropX)
      .integer(object.cropY)
      .integer(object.cropWidth)
      .integer(object.cropHeight)
      .integer(object.erosion)
      .integer(context.driver.capabilities & driver_caps::kPreRip);
  out.line(record.str());
  out.raiseUsedLength(layout_writer::imageBottom(object, view));

  if (bandsWritten) writeBands(out, object, W, H, shift);
  if (remarksWritten) writeRemarks(out, object, view, context, H, bandsWritten);
}

// A placeholder whose settings the operator changed writes the record of the object it
// stands for from the fields it kept, so that saving while a file cannot be read loses
// nothing. An image's record reaches the print server like any other, and the server fails
// the job naming the picture it cannot read; a chart page without its chart has no
// patches, and no title over nothing. The block of a record the workstation cannot
// understand (an atlas page) is always written as read.
void writePlaceholder(LayoutText& out, const LayoutObject& object, const LayoutView& view,
                      const LayoutWriteContext& context, bool fullPaths) {
  switch (object.placeholderOf) {
    case ObjectKind::kImage: writeImage(out, object, view, context, fullPaths); break;
    case ObjectKind::kChartPage: layout_writer::writeChartRecord(out, object); break;
    default: break;
  }
}

void writeIsolatedText(LayoutText& out, const LayoutObject& object) {
  if (!object.textData) return;
  const TextObjectData& text = *object.textData;
  out.line(LineBuilder(layout_file::kIsolatedText)
               .fixed(object.x)
               .fixed(object.y)
               .fixed(0)
               .fixed(text.size)
               .integer(text.angle)
               .word(text.alignment)
               .text(text.text)
               .str());
}

void writeHead(LayoutText& out, const LayoutView& view, const LayoutWriteContext& context) {
  out.line(layout_file::kMagic);
  out.line(LineBuilder(layout_file::kBottomSpace).fixed(view.BottomSpace).str());
  if (view.WhiteManagement > 0) out.line(LineBuilder(layout_file::kWhiteManagement).integer(view.WhiteManagement).str());
  if (view.JobType != 0) out.line(LineBuilder(layout_file::kJobType).integer(view.JobType).str());
  if (context.driver.capabilities & driver_caps::kJobLength) {
    // The longest repeat of the images, in 1/600 inch. A placeholder of an image writes
    // the image's record, so its repeat counts as the image's.
    std::int64_t length = 0;
    for (int i = 0; i < view.ObjectCount(); ++i) {
      const LayoutObject& object = *view.Object(i);
      const bool image = object.kind == ObjectKind::kImage ||
                         (object.kind == ObjectKind::kMissingImage && object.placeholderOf == ObjectKind::kImage);
      if (!image || object.repeatHeight == 0) continue;
      const double units = object.repeatHeight * 600 / 25.4;
      if (std::isfinite(units)) length = std::max(length, static_cast<std::int64_t>(std::clamp(units, -9e18, 9e18)));
    }
    if (length != 0) out.line(LineBuilder(layout_file::kJobLength).integer(length).str());
  }
  const bool fromFile = view.ExtraBlackOverride;
  LineBuilder extraBlack(layout_file::kExtraBlack);
  extraBlack.integer(fromFile ? view.ExtraBlack : context.calibration.extraBlack);
  for (std::size_t i = 0; i < layout_file::kExtraBlackParameterCount; ++i) {
    extraBlack.integer(fromFile ? view.ExtraBlackParams[i] : context.calibration.extraBlackParams[i]);
  }
  out.line(extraBlack.str());
  out.line(LineBuilder(layout_file::kInkLimit).integer(fromFile ? view.InkLimit : context.calibration.inkLimit).str());
  if (!view.ProofingProfile().empty()) {
    const std::string path =
        platform::joinPath(platform::joinPath(context.dataFolder, "Proofing ICC"), view.ProofingProfile());
    out.line(LineBuilder(layout_file::kColourProofing, ':').text(path).str());
  }
}

void writeMetreMarks(LayoutText& out, const LayoutView& view) {
  if (!(view.Options & kPageBands) || view.Ruler == 0) return;
  // A page is never longer than a kilometre.
  const double marks = std::min(std::floor(out.usedLength() / 1000), page_script::kMaxLength / 1000);
  for (int k = 1; k <= static_cast<int>(marks); ++k) {
    page_script::TextItem mark;
    mark.x = page_script::fixedNumber(1.0 - view.BandSizeLeft - view.BandSpaceLeft);
    mark.y = page_script::fixedNumber(k * 1000.0);
    mark.width = page_script::wholeNumber(view.BandSizeLeft > 0 ? std::trunc(view.BandSizeLeft) : 10);
    mark.size = page_script::wholeNumber(3);
    mark.text = std::to_string(k) + " m";
    out.script(mark);
  }
}

std::string buildDescription(const LayoutView& view) {
  std::string description;
  auto append = [&description](std::string_view item, std::string_view firstPrefix = {}) {
    if (description.size() >= kMaxDescriptionScan) return;
    if (description.empty()) {
      description += firstPrefix;
    } else {
      description += '+';
    }
    description += item;
  };
  for (int i = 0; i < view.ObjectCount(); ++i) {
    const LayoutObject& object = *view.Object(i);
    switch (object.kind) {
      case ObjectKind::kImage: {
        std::string item(platform::fileNameOf(object.imagePath));
        std::string_view colourway = object.selectedColorwayName();
        if (view.ObjectCount() == 1 && !colourway.empty()) {
          if (colourway.front() != '#') item += '#';
          item += colourway;
        }
        append(item);
        break;
      }
      case ObjectKind::kAtlasPage: append(object.atlasName, "ColorPages: "); break;
      case ObjectKind::kSquarePage: append(object.atlasName, "SquareColorPages: "); break;
      case ObjectKind::kSaturationPage: append(object.atlasName, "SaturationPages: "); break;
      case ObjectKind::kChartPage: append(platform::fileNameOf(object.imagePath)); break;
      default: break;
    }
  }
  return description;
}

// The object's block between DEFINE and END: the lines kept before its records, its
// records, and those kept after them. A placeholder that keeps the settings it was read
// with writes its block as it was read instead, which draws what the workstation cannot.
void writeObject(LayoutText& out, const LayoutObject& object, const LayoutView& view,
                 const LayoutWriteContext& context, bool fullPaths) {
  for (const std::string& line : object.keptLines.before) out.line(line);
  if (layout_writer::writesBlockAsRead(object)) {
    layout_writer::writePlaceholderBlock(out, object, view, fullPaths);
    return;
  }
  switch (object.kind) {
    case ObjectKind::kImage: writeImage(out, object, view, context, fullPaths); break;
    case ObjectKind::kAtlasPage:
    case ObjectKind::kSquarePage:
    case ObjectKind::kSaturationPage: layout_writer::writeAtlasPage(out, object, context); break;
    case ObjectKind::kChartPage: layout_writer::writeChartPage(out, object, context); break;
    case ObjectKind::kText: writeIsolatedText(out, object); break;
    case ObjectKind::kMissingImage: writePlaceholder(out, object, view, context, fullPaths); break;
    default: break;
  }
  for (const std::string& line : object.keptLines.after) out.line(line);
}

// Texts the records could not carry: they would shift every later field for the readers.
platform::Status checkRecordTexts(const LayoutView& view) {
  auto hasLineBreak = [](std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; };
  for (int i = 0; i < view.ObjectCount(); ++i) {
    const LayoutObject& object = *view.Object(i);
    // A placeholder writes the record of the object it stands for.
    const ObjectKind record = object.kind == ObjectKind::kMissingImage ? object.placeholderOf : object.kind;
    if (record == ObjectKind::kImage || record == ObjectKind::kChartPage) {
      if (hasLineBreak(object.imagePath)) return Error{"the file name \"" + object.imagePath + "\" holds a line break"};
    }
    if (record != ObjectKind::kImage) continue;
    for (const std::string* name : {&object.raster, &object.curve}) {
      if (name->find_first_of(",\r\n") != std::string::npos) {
        return Error{"the file name \"" + *name + "\" holds a comma or a line break: the layout file cannot carry it"};
      }
    }
  }
  return {};
}

}  // namespace

// The tile or repeat, the top or bottom band (printable or not) and the remark lines
// written: what the page's length takes from an image.
double layout_writer::imageBottom(const LayoutObject& object, const LayoutView& view) {
  const bool bandsWritten = (object.options & kBands) && !view.EngravingMode;
  const bool remarksWritten = (object.options & kRemarks) && !view.EngravingMode;
  const double H = repeatOrSize(object.repeatHeight, object.height);
  double bottom = object.y + H;
  if (bandsWritten && (object.options & (kBandTop | kBandBottom))) {
    const double row = bandRowOffset(object, H, remarkShift(object, remarksWritten));
    bottom = std::max(bottom, row + object.y + object.bandHeight);
  }
  if (remarksWritten) {
    const std::string_view remarks = std::string_view(object.remarks).substr(0, LayoutObject::kMaxRemarkLength);
    const int lines = writtenRemarkLines(remarks);
    const int height = RemarkTextHeight(remarks);
    if (lines > 0) bottom = std::max(bottom, remarkRowTop(object, H, bandsWritten, height, lines - 1) + height);
  }
  return bottom;
}

platform::Result<LayoutFileText> FormatLayoutFile(const LayoutView& view, const char* description, bool fullPaths,
                                                  const LayoutWriteContext& context) {
  if (platform::Status texts = checkRecordTexts(view); !texts) return Error{texts.error()};
  LayoutText out;
  writeHead(out, view, context);
  for (const std::string& line : view.KeptLines.before) out.line(line);
  for (int i = 0; i < view.ObjectCount(); ++i) {
    out.line(layout_file::kDefine);
    if (view.StretchX != 0 || view.StretchY != 0) {
      out.line(LineBuilder(layout_file::kStretch).fixed(view.StretchX).fixed(view.StretchY).str());
    }
    writeObject(out, *view.Object(i), view, context, fullPaths);
    out.line(layout_file::kEnd);
  }
  for (const std::string& line : view.KeptLines.after) out.line(line);
  writeMetreMarks(out, view);

  LayoutFileText result;
  const std::string built = description != nullptr ? std::string(description) : buildDescription(view);
  result.description = std::string(platform::cutAtCharBoundary(built, LayoutView::kMaxJobDescription));
  result.text = std::move(out).take();
  return result;
}

platform::Status WriteLayoutFile(LayoutView& view, const std::string& path, const char* description, bool fullPaths,
                                 const LayoutWriteContext& context) {
  platform::Result<LayoutFileText> file = FormatLayoutFile(view, description, fullPaths, context);
  if (!file) return Error{"cannot write the layout " + path + ": " + file.error()};
  if (platform::Status written = platform::replaceFileAtomically(path, std::string_view(file->text)); !written)
    return Error{"cannot write the layout " + path + ": " + written.error()};
  view.SetJobDescription(file->description);
  const auto preRip = static_cast<std::uint8_t>(context.driver.capabilities & driver_caps::kPreRip);
  for (int i = 0; i < view.ObjectCount(); ++i) {
    LayoutObject& object = *view.Object(i);
    if (object.kind == ObjectKind::kImage) object.driverCapsBit64 = preRip;
  }
  return {};
}

platform::Result<std::string> JobLayoutPath(std::string_view folder, std::string_view jobName) {
  const std::string fileName = std::string(jobName) + ".ldf";
  if (jobName.empty() || !platform::isSinglePathComponent(jobName) || !platform::isSinglePathComponent(fileName)) {
    return Error{"the job name \"" + std::string(jobName) + "\" is no file name"};
  }
  return platform::joinPath(folder, fileName);
}
