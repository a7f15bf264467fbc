#include "tests/support/wizard_run/colour_page_print.h"

#include <tiffio.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <variant>

#include "app/test_pages/page_jobs.h"
#include "calibration/factory/calibration_factory.h"
#include "calibration/folder/curve_records.h"
#include "calibration/object/klt_class.h"
#include "calibration/store/calibration_store.h"
#include "caltools/simulation/printed_sheet.h"
#include "foundation/colour/colour_chart_file.h"
#include "foundation/system/system_folders.h"
#include "layout/layout_file_syntax.h"
#include "layout/layout_view.h"
#include "layout/layout_writer.h"
#include "layout/page_script.h"
#include "tests/support/instruments/printed_sheets.h"
#include "tests/support/queued_test_pages.h"
#include "tests/support/wizard_run/file_port_printer.h"

namespace wizard_run {
namespace {

namespace fs = std::filesystem;

constexpr double kPageWidthMm = 1000;
constexpr double kMarginMm = 10;
// Patches of a size an instrument reads comfortably: at the printer's 90 dpi the inside
// of one holds some 600 pixels of the screen.
constexpr double kPatchMm = 12;
constexpr int kColumns = 25;
// The chart page's gap between its patches and the space between the picture and it.
constexpr int kChartGapMm = 2;
constexpr double kObjectSpacingMm = 10;
// Pixels of the picture per patch side: the print server scales the picture to its
// place, so a patch's edges may move by a pixel, which the reading's margin keeps out.
constexpr int kPicturePixelsPerPatch = 8;
constexpr std::size_t kMaxChartRows = 255;

int RowsFor(std::size_t count) { return static_cast<int>((count + kColumns - 1) / kColumns); }

// The RGB picture of the sRGB colours, kColumns patches a row, each a block of pixels: an
// LZW TIFF in strips, which the print server reads row by row and separates pixel by
// pixel. A picture it can only decode from the top (PNG, JPEG) is pre-ripped and
// separated through the calibration's colour map instead, which a version-700
// calibration builds with the hue separation, not through its profile.
platform::Status WritePicture(const fs::path& file, std::span<const std::array<std::uint8_t, 3>> pixels) {
  const int width = kColumns * kPicturePixelsPerPatch;
  const int height = RowsFor(pixels.size()) * kPicturePixelsPerPatch;
  const std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(TIFFOpen(file.c_str(), "w"), [](TIFF* t) {
    if (t != nullptr) TIFFClose(t);
  });
  if (!tiff) return platform::Error{"the picture " + file.string() + " cannot be created"};
  TIFFSetField(tiff.get(), TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tiff.get(), TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tiff.get(), TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff.get(), TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(tiff.get(), TIFFTAG_ROWSPERSTRIP, kPicturePixelsPerPatch);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3, 255);
  for (int y = 0; y < height; ++y) {
    std::fill(row.begin(), row.end(), std::uint8_t{255});
    const std::size_t first = static_cast<std::size_t>(y / kPicturePixelsPerPatch) * kColumns;
    for (std::size_t i = first; i < std::min(first + kColumns, pixels.size()); ++i)
      for (int x = 0; x < kPicturePixelsPerPatch; ++x)
        std::copy(pixels[i].begin(), pixels[i].end(),
                  row.begin() + static_cast<std::ptrdiff_t>(((i - first) * kPicturePixelsPerPatch + x) * 3));
    if (TIFFWriteScanline(tiff.get(), row.data(), static_cast<std::uint32_t>(y), 0) != 1)
      return platform::Error{"the picture " + file.string() + " was not written"};
  }
  return {};
}

// The page: the picture, then the chart page of the Lab colours below it, as the
// operator would place them.
struct PagePlan {
  LayoutView view;
  LayoutObject* picture = nullptr;
  std::vector<page_script::PatchPlace> picturePlaces;
};

platform::Result<PagePlan> PlanPage(const fs::path& pictureFile, std::span<const std::array<std::uint8_t, 3>> pixels,
                                    std::span<const colour_difference::Lab> labs) {
  PagePlan plan;
  plan.view.PageWidth = kPageWidthMm;
  double top = kMarginMm;
  if (!pixels.empty()) {
    auto picture = std::make_unique<LayoutObject>();
    picture->kind = ObjectKind::kImage;
    picture->imagePath = pictureFile.string();
    picture->x = kMarginMm;
    picture->y = top;
    picture->width = kColumns * kPatchMm;
    picture->height = RowsFor(pixels.size()) * kPatchMm;
    for (std::size_t i = 0; i < pixels.size(); ++i)
      plan.picturePlaces.push_back({picture->x + static_cast<double>(i % kColumns) * kPatchMm,
                                    picture->y + static_cast<double>(i / kColumns) * kPatchMm, kPatchMm, kPatchMm});
    top += picture->height + kObjectSpacingMm;
    platform::Result<LayoutObject*> added = plan.view.AddObject(std::move(picture));
    if (!added) return platform::Error{added.error()};
    plan.picture = *added;
  }
  if (!labs.empty()) {
    const std::size_t rows = static_cast<std::size_t>(RowsFor(labs.size()));
    if (rows > kMaxChartRows) return platform::Error{"more Lab colours than one chart page holds"};
    auto chart = std::make_unique<LayoutObject>();
    chart->kind = ObjectKind::kChartPage;
    chart->imagePath = "Colours.chart";
    chart->chartColumns = kColumns;
    chart->chartRows = static_cast<std::uint8_t>(rows);
    chart->chartGap = kChartGapMm;
    chart->chartLabels = 0;
    chart->x = kMarginMm;
    chart->y = top;
    chart->width = kColumns * (kPatchMm + kChartGapMm) - kChartGapMm;
    chart->height = static_cast<double>(rows) * (kPatchMm + kChartGapMm) - kChartGapMm;
    chart->chartPatches.resize(rows * kColumns);
    for (std::size_t i = 0; i < labs.size(); ++i) {
      ColorPatchRecord& patch = chart->chartPatches[i];
      patch.setKind(colour_chart::kLabValues);
      patch.setPresent(true);
      patch.setFloatValue(0, labs[i].L);
      patch.setFloatValue(1, labs[i].a);
      patch.setFloatValue(2, labs[i].b);
    }
    platform::Result<LayoutObject*> added = plan.view.AddObject(std::move(chart));
    if (!added) return platform::Error{added.error()};
  }
  return plan;
}

// Where the layout's colour patches lie, in the order the file lists them: the chart
// page's patches are expanded into the file, so the file is what says where they went.
std::vector<page_script::PatchPlace> ColourPatchPlaces(std::string_view layout) {
  std::vector<page_script::PatchPlace> places;
  while (!layout.empty()) {
    const std::size_t end = layout.find('\n');
    const std::string_view line = layout.substr(0, end);
    layout = end == std::string_view::npos ? std::string_view{} : layout.substr(end + 1);
    if (layout_file::splitKeyword(line).keyword != page_script::kColourKeyword) continue;
    platform::Result<page_script::Item> item = page_script::parseLine(line);
    if (!item) continue;
    if (const auto* colour = std::get_if<page_script::ColourItem>(&*item))
      places.push_back({colour->x.value, colour->y.value, colour->width.value, colour->height.value});
  }
  return places;
}

// The print server's calibration, changed as the caller asks.
JobCalibrationOpener ChangedCalibration(const std::function<void(KLT_CLASS&)>& alter) {
  if (!alter) return {};
  return [alter](std::span<const std::uint8_t> settings) {
    std::unique_ptr<KLT_CLASS> calibration = OpenJobCalibration(settings);
    if (calibration) alter(*calibration);
    return calibration;
  };
}

}  // namespace

void StraightenInkCurves(KLT_CLASS& calibration) {
  for (InkChannel& channel : calibration.channels) SetIdentityCurve(channel.curve);
}

platform::Result<PrintedColourPage> PrintColourPage(const std::string& calibrationName,
                                                    std::span<const PageColour> colours,
                                                    const PagePrintChanges& changes,
                                                    const std::filesystem::path& printerFile) {
  std::vector<std::array<std::uint8_t, 3>> pixels;
  std::vector<colour_difference::Lab> labs;
  for (const PageColour& colour : colours) {
    if (colour.rgb)
      pixels.push_back(*colour.rgb);
    else
      labs.push_back(colour.lab);
  }

  // The printer the sheet is printed on, with the calibration's inks.
  simulation::PrinterModelParameters printer;
  std::size_t inkCount = 0;
  {
    std::unique_ptr<KLT_CLASS> calibration = OpenCalibration(calibrationName, 4);
    if (!calibration) return platform::Error{"the calibration does not open: " + GetCalibrationError()};
    try {
      printer = instrument_test::OffscreenPrinterOf(*calibration, printerFile);
    } catch (const std::runtime_error& error) {
      CloseCalibration(std::move(calibration));
      return platform::Error{error.what()};
    }
    inkCount = simulation::InkIdsOfSettings(calibration->settingsHead).size();
    CloseCalibration(std::move(calibration));
  }

  const fs::path picture = fs::path(GetMakerFolder()) / "Colours.tif";
  if (!pixels.empty())
    if (platform::Status written = WritePicture(picture, pixels); !written) return platform::Error{written.error()};
  platform::Result<PagePlan> plan = PlanPage(picture, pixels, labs);
  if (!plan) return platform::Error{plan.error()};
  LayoutWriteContext context;
  context.dataFolder = GetMakerFolder();
  context.calibration.name = calibrationName;
  context.driver.modelName = FilePortPrinter::kModel;
  platform::Result<LayoutFileText> layout = FormatLayoutFile(plan->view, nullptr, true, context);
  if (!layout) return platform::Error{"the layout: " + layout.error()};
  std::vector<page_script::PatchPlace> chartPlaces = ColourPatchPlaces(layout->text);
  if (chartPlaces.size() != labs.size())
    return platform::Error{"the layout holds " + std::to_string(chartPlaces.size()) + " chart patches of " +
                           std::to_string(labs.size())};

  // The job, queued as the workstation queues an operator's page.
  FilePortPrinter filePrinter;
  std::vector<std::string> shown;
  queued_pages::RecordingWindows windows(shown);
  queued_pages::TemporaryQueue workstation(FilePortPrinter::kModel);
  if (platform::Status opened = workstation.queue.OpenQueue(); !opened) return platform::Error{"the queue: " + opened.error()};
  test_pages::PageJobs jobs(workstation.queue, windows);
  const std::optional<std::vector<std::uint8_t>> settings = jobs.ReadCalibrationSettings(calibrationName);
  if (!settings || !jobs.QueuePage(layout->description, *settings, layout->text, test_pages::JobKind::kOrdinary))
    return platform::Error{"the page was not queued: " + (shown.empty() ? std::string("no reason shown") : shown.back())};

  platform::Result<std::vector<std::uint8_t>> print = filePrinter.PrintHeadJob(ChangedCalibration(changes.alterCalibration));
  if (!print) return platform::Error{"the page was not printed: " + print.error()};
  platform::Result<tundra_stream::DecodedStream> stream = tundra_stream::DecodeStream(*print);
  if (!stream) return platform::Error{"the print does not decode: " + stream.error()};
  if (changes.alterPrint) changes.alterPrint(*stream);

  // The patches in the order the colours were asked.
  simulation::PrintedPage page{{}, static_cast<int>(inkCount)};
  std::size_t nextPixel = 0, nextLab = 0;
  for (const PageColour& colour : colours)
    page.places.push_back(colour.rgb ? plan->picturePlaces[nextPixel++] : chartPlaces[nextLab++]);
  platform::Result<std::vector<simulation::PatchCoverage>> coverage = simulation::CoverageOfPatches(*stream, page);
  if (!coverage) return platform::Error{"the print's patches: " + coverage.error()};
  platform::Result<simulation::Sheet> sheet =
      simulation::SheetOfCoverage(*coverage, *tundra_stream::PrintModeOf(*stream), printer);
  if (!sheet) return platform::Error{"no sheet from the print: " + sheet.error()};
  return PrintedColourPage{std::move(*coverage), std::move(*sheet)};
}

}  // namespace wizard_run
