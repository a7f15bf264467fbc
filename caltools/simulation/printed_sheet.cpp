/*
 * Turns a decoded print stream and its page's patch places into simulated spectra.
 * CoverageOfPatches maps each place to a pixel window inside its margins. It then sweeps the
 * channel blocks once down the page, counting each ink's drops per level inside the windows under
 * the current line, and divides by window area. SheetOfCoverage builds a printer model for the
 * stream's drop levels and prints each coverage into a spectrum. SheetOfPrint and
 * SheetOfPrintedStream chain decoding and coverage before that step. The ink helpers read ink ids
 * from driver settings and choose the matching inks of a printer model.
 */
#include "caltools/simulation/printed_sheet.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "caltools/simulation/printer_model_file.h"
#include "foundation/inks/ink_table.h"
#include "foundation/records/driver_devmode.h"
#include "layout/page_script.h"

namespace simulation {
namespace {

constexpr double kMillimetresPerInch = 25.4;
constexpr int kHeadPositions = 8;
// The instrument reads a patch's middle: a fifth of each side, and at least a millimetre,
// stays out of the reading, so the edges (which the composer rounds to whole pixels) and
// the marker bars beside light patches never count.
constexpr double kMarginShare = 0.2;
constexpr double kMinimumMarginMm = 1.0;

// Pixels [x0, x1) x [y0, y1) of the print, counted from its first line and column.
struct PixelWindow {
  // Half-open in both axes; SpanOf makes each side at least one pixel wide.
  std::int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

std::int64_t PixelOf(double millimetres, int dpi) {
  // Negative millimetres clamp to pixel 0; for example, 10 mm at 300 dpi gives floor(118.11) =
  // 118.
  return static_cast<std::int64_t>(std::floor(std::max(millimetres, 0.0) * dpi / kMillimetresPerInch));
}

// One side of a window: the span inside its margins, or the middle pixel of a patch too
// small to have margins.
std::pair<std::int64_t, std::int64_t> SpanOf(double start, double length, int dpi) {
  // For example, a 10 mm side starting at 0 mm at 300 dpi keeps 2 mm margins, reading 2 to 8 mm,
  // which is pixels [23, 94).
  const double margin = std::max(kMinimumMarginMm, kMarginShare * length);
  double from = start + margin;
  double to = start + length - margin;
  // A side of 2 mm or less leaves no room inside the 1 mm margins, so the reading shrinks to its
  // midpoint.
  if (to <= from) from = to = start + length / 2;
  const std::int64_t first = PixelOf(from, dpi);
  // Still one pixel when both ends fall in the same pixel.
  return {first, std::max(first + 1, PixelOf(to, dpi))};
}

bool IsRectangle(const page_script::PatchPlace& place) {
  // Places must be finite, within the page script's maximum length, and of positive size before
  // they become pixels.
  const auto within = [](double value) { return std::isfinite(value) && std::abs(value) <= page_script::kMaxLength; };
  return within(place.x) && within(place.y) && within(place.width) && within(place.height) && place.width > 0 &&
         place.height > 0;
}

}  // namespace

platform::Result<std::vector<PatchCoverage>> CoverageOfPatches(const tundra_stream::DecodedStream& stream,
                                                               const PrintedPage& page) {
  if (page.inkCount < 1 || page.inkCount > kHeadPositions)
    return platform::Error{"a printer of " + std::to_string(page.inkCount) + " inks"};
  if (page.places.size() > kMaxSheetPatches)
    return platform::Error{"a page of " + std::to_string(page.places.size()) + " patches, more than a sheet holds"};
  // The print mode supplies both resolutions for the windows.
  platform::Result<tundra_stream::PrintMode> mode = tundra_stream::PrintModeOf(stream);
  if (!mode) return platform::Error{mode.error()};

  std::vector<PixelWindow> windows;
  windows.reserve(page.places.size());
  for (std::size_t i = 0; i < page.places.size(); ++i) {
    const page_script::PatchPlace& place = page.places[i];
    if (!IsRectangle(place)) return platform::Error{"patch " + std::to_string(i + 1) + " has no place on the page"};
    const auto [x0, x1] = SpanOf(place.x, place.width, mode->horizontalDpi);
    const auto [y0, y1] = SpanOf(place.y, place.height, mode->verticalDpi);
    windows.push_back({x0, y0, x1, y1});
  }

  // Blocks come in page order, so one sweep down the page keeps the patches under the
  // current line.
  std::vector<std::size_t> byTop(windows.size());
  for (std::size_t i = 0; i < byTop.size(); ++i) byTop[i] = i;
  // Sorted by top edge; stable, so patches with equal tops keep page order.
  std::stable_sort(byTop.begin(), byTop.end(), [&](std::size_t a, std::size_t b) { return windows[a].y0 < windows[b].y0; });
  std::size_t nextTop = 0;
  std::vector<std::size_t> under;
  const auto inks = static_cast<std::size_t>(page.inkCount);
  // One row of level counts per patch and ink: patch i, ink k is at i * inks + k.
  std::vector<std::array<std::int64_t, kDropLevels>> drops(windows.size() * inks);
  // Starts at -1, so the first block always starts a new line.
  std::int64_t line = -1;
  for (const tundra_stream::ChannelBlock& block : stream.blocks) {
    // A colour code that names no head position of this ink count rejects the whole page.
    const int position = tundra_stream::HeadPositionOfCode(block.code, page.inkCount);
    if (position < 0)
      return platform::Error{"line " + std::to_string(block.line) + ": colour code " + std::to_string(block.code) +
                             " is no head of a printer of " + std::to_string(page.inkCount) + " inks"};
    if (block.line != line) {
      line = block.line;
      std::erase_if(under, [&](std::size_t i) { return windows[i].y1 <= line; });
      for (; nextTop < byTop.size() && windows[byTop[nextTop]].y0 <= line; ++nextTop)
        if (windows[byTop[nextTop]].y1 > line) under.push_back(byTop[nextTop]);
    }
    // 8 bits per byte divided by bits per pixel; for example, 100 bytes at 2 bits give 400 pixels.
    // Window pixels past the end count as no drop.
    const auto pixels = static_cast<std::int64_t>(block.dots.size() * 8 / static_cast<std::size_t>(block.bitsPerPixel));
    for (std::size_t i : under) {
      std::array<std::int64_t, kDropLevels>& counts = drops[i * inks + static_cast<std::size_t>(position)];
      for (std::int64_t x = windows[i].x0; x < std::min(windows[i].x1, pixels); ++x)
        if (const int level = block.level(static_cast<int>(x)); level > 0) ++counts[static_cast<std::size_t>(level)];
    }
  }

  std::vector<PatchCoverage> coverage(windows.size());
  for (std::size_t i = 0; i < windows.size(); ++i) {
    // The area is the window's full pixel count, so unsent lines and pixels count as empty; it is
    // never zero, since SpanOf gives each side a pixel.
    const double area = static_cast<double>(windows[i].x1 - windows[i].x0) * static_cast<double>(windows[i].y1 - windows[i].y0);
    coverage[i].inks.resize(inks);
    for (std::size_t ink = 0; ink < inks; ++ink)
      for (std::size_t level = 1; level < kDropLevels; ++level)
        coverage[i].inks[ink].dropShare[level] = static_cast<double>(drops[i * inks + ink][level]) / area;
  }
  return coverage;
}

std::vector<std::uint8_t> InkIdsOfSettings(std::span<const std::uint8_t> settings) {
  const ConstDevmodeView head{settings};
  std::vector<std::uint8_t> ids;
  // The settings' channel count is clamped to 0..kInkIdSlots, so ids are read only from existing
  // slots.
  const int positions = std::clamp<int>(head.channelCount(), 0, static_cast<int>(devmode::kInkIdSlots));
  for (int position = 0; position < positions; ++position) ids.push_back(head.inkId(static_cast<std::size_t>(position)));
  return ids;
}

platform::Result<PrinterModelParameters> PrinterWithInksOfSettings(const PrinterModelParameters& printer,
                                                                   std::span<const std::uint8_t> settings) {
  std::vector<std::string> names;
  for (std::uint8_t id : InkIdsOfSettings(settings)) {
    const InkTableRow* ink = FindInk(id);
    // An id the table lacks gets a name no printer file can give an ink, so the error says
    // which id it was.
    names.push_back(ink != nullptr ? std::string(ink->name) : "ink id " + std::to_string(id));
  }
  // The names go to SelectInks in head position order.
  return SelectInks(printer, names);
}

platform::Result<PrinterModelParameters> ReadPrinterWithInksOfSettings(const std::filesystem::path& file,
                                                                       std::span<const std::uint8_t> settings) {
  platform::Result<PrinterModelParameters> printer = ReadPrinterModelFile(file);
  if (!printer) return platform::Error{printer.error()};
  platform::Result<PrinterModelParameters> inks = PrinterWithInksOfSettings(*printer, settings);
  // A selection error gets the file's path in front; a read error is passed on as
  // ReadPrinterModelFile gave it.
  if (!inks) return platform::Error{file.string() + ": " + inks.error()};
  return inks;
}

int DropLevelsOf(const tundra_stream::PrintMode& mode) {
  int levels = 0;
  // The highest level with a nonzero share, not the number of levels used: shares at 1 and 3 give
  // 3, and no shares give 0.
  for (std::size_t level = 1; level < mode.dropShare.size(); ++level)
    if (mode.dropShare[level] > 0) levels = static_cast<int>(level);
  return levels;
}

platform::Result<Sheet> SheetOfPrint(const tundra_stream::DecodedStream& stream, const PrintedPage& page,
                                     const PrinterModelParameters& printer, std::uint64_t noiseSeed) {
  platform::Result<std::vector<PatchCoverage>> coverage = CoverageOfPatches(stream, page);
  if (!coverage) return platform::Error{coverage.error()};
  // CoverageOfPatches has refused a stream without its print mode.
  return SheetOfCoverage(*coverage, *tundra_stream::PrintModeOf(stream), printer, noiseSeed);
}

platform::Result<Sheet> SheetOfCoverage(std::span<const PatchCoverage> coverage, const tundra_stream::PrintMode& mode,
                                        const PrinterModelParameters& printer, std::uint64_t noiseSeed) {
  // One model, made for the mode's highest drop level, prints every patch in sheet order.
  platform::Result<PrinterModel> model = PrinterModel::Make(printer, DropLevelsOf(mode), noiseSeed);
  if (!model) return platform::Error{"the printer cannot print the stream's mode: " + model.error()};
  Sheet sheet;
  sheet.patches.reserve(coverage.size());
  for (const PatchCoverage& patch : coverage) sheet.patches.push_back(model->Print(patch));
  return sheet;
}

platform::Result<Sheet> SheetOfPrintedStream(std::span<const std::uint8_t> stream, const PrintedPage& page,
                                             const PrinterModelParameters& printer, std::uint64_t noiseSeed) {
  // The size limit is checked before any decoding.
  if (stream.size() > kMaxPrintedStreamBytes)
    return platform::Error{"a printed stream of " + std::to_string(stream.size()) + " bytes, more than " +
                           std::to_string(kMaxPrintedStreamBytes)};
  platform::Result<tundra_stream::DecodedStream> decoded = tundra_stream::DecodeStream(stream);
  if (!decoded) return platform::Error{"the printed stream does not decode: " + decoded.error()};
  return SheetOfPrint(*decoded, page, printer, noiseSeed);
}

}  // namespace simulation
