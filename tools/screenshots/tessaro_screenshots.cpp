// tessaro-screenshots: renders the workstation's windows offscreen into PNG files, so that
// anyone can look at them without a display (scripts/screenshots.sh runs it).
//
//   tessaro-screenshots <output folder> <printer model> <calibration>
//
// It runs in the data and settings folders of the environment, where the printer is
// selected and the calibration exists (tessaro-sample-setup makes both), with the driver
// plug-ins in its own folder. It marks the calibration as calibrated through step 2, so
// that the calibration chooser offers it, makes it the printer's current calibration, fills
// the queue with sample jobs (one printing, one waiting, a group) and the page with sample
// pictures it writes into the data folder (their previews read before each shot), then
// saves:
//   main-window-edition-<n>.png   the main window of each edition
//   page-view-zoom-<n>.png        the page with its rulers at zoom 1, 2 and 4
//   page-view-metres.png          the page with its rulers in metres
//   printer-selection.png         the printer selection dialog
//   image-crop.png                the image crop dialog over a sample picture, its preview read
//   transparent-ink.png           the transparent ink dialog of the calibration
//   light-colour.png              the light colour options of the calibration's second channel
// Every window or dialog the workstation gains is added to the list of shots below.

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/dialogs/crop_dialog.h"
#include "app/dialogs/printer_selection_dialog.h"
#include "app/dialogs/transparency_dialog.h"
#include "app/main_frame/main_frame.h"
#include "app/main_frame/workstation_ui.h"
#include "app/page_view/page_frame_view.h"
#include "app/page_view/page_view.h"
#include "app/properties/object_properties_form.h"
#include "app/queue_view/printer_queue_view_host.h"
#include "app/queue_view/queue_view_model.h"
#include "app/startup/editions.h"
#include "app/startup/workstation_app.h"
#include "calibration/folder/calibration_parms.h"
#include "calibration/store/calibration_store.h"
#include "caltools/light_colour/light_colour_dialog.h"
#include "layout/layout_object.h"
#include "layout/layout_view.h"
#include "platform/atomic_file.h"
#include "platform/file_size_limit.h"
#include "platform/known_folders.h"
#include "platform/paths.h"
#include "tools/print_sample/sample_image.h"

namespace {

namespace fs = std::filesystem;

// The operator's unit metres (the settings' Unit).
constexpr int kMetres = 3;

int Fail(const std::string& text) {
  std::fprintf(stderr, "tessaro-screenshots: %s\n", text.c_str());
  return 1;
}

platform::Status NoServer(const std::string&) { return platform::Status::success(); }

// The calibration as one calibrated through step 2: only those are offered to print with.
platform::Status MarkCalibrated(const std::string& calibration) {
  CalibrationParms parms = CalibrationParms::NewObjectDefaults();
  parms.state = 2;
  const auto bytes = parms.Encode();
  return platform::replaceFileAtomically(platform::joinPath(platform::joinPath(GetCalibrationRoot(), calibration), "parms"),
                                         std::span<const std::uint8_t>(bytes));
}

// The sample pictures: small images made here, so that the page shows real previews.
struct SamplePicture {
  const char* file;
  int width, height;  // pixels
  double pixelsPerMm;
  double x, y;        // where it goes on the page, millimetres
  sample::PixelColour colour;
  bool selected;      // the object selected on the page
};

// Roses: pink blooms with curling petals, in rows over leaf green.
std::array<std::uint8_t, 3> Roses(int x, int y) {
  constexpr int kCell = 60;
  const double dx = x % kCell - kCell / 2.0, dy = y % kCell - kCell / 2.0;
  const double r = std::hypot(dx, dy);
  constexpr double kBloomRadius = kCell * 0.43;
  if (r >= kBloomRadius) return {40, static_cast<std::uint8_t>(100 + (x + 2 * y) % 40), 50};
  const double petal = 0.5 + 0.5 * std::cos(5 * std::atan2(dy, dx) + r * 0.35);
  return {static_cast<std::uint8_t>(190 + 65 * petal), static_cast<std::uint8_t>(30 + 70 * petal),
          static_cast<std::uint8_t>(70 + 60 * petal)};
}

// Tiles: blue tiles with a yellow diamond each, between grey joints.
std::array<std::uint8_t, 3> Tiles(int x, int y) {
  constexpr int kTile = 30;
  const int dx = x % kTile - kTile / 2, dy = y % kTile - kTile / 2;
  if (x % kTile < 2 || y % kTile < 2) return {170, 170, 170};
  if (std::abs(dx) + std::abs(dy) < kTile / 3) return {240, 200, 40};
  return {30, 70, static_cast<std::uint8_t>(150 + 3 * std::abs(dx))};
}

// Logo: the print sample's colour stripes and hue ramp, stretched.
constexpr int kLogoWidth = 200, kLogoHeight = 80;
std::array<std::uint8_t, 3> Logo(int x, int y) {
  return sample::ImageColour(x * sample::kImageWidth / kLogoWidth, y * sample::kImageHeight / kLogoHeight);
}

const SamplePicture kSamplePictures[] = {
    {"Roses 120x80.tif", 360, 240, 0.6, 10, 10, Roses, false},
    {"Tiles.tif", 150, 150, 0.5, 640, 10, Tiles, true},
    {"Logo.tif", kLogoWidth, kLogoHeight, 1.0, 640, 330, Logo, false},
};

// The sample pictures written into the data folder and imported onto the page as the
// operator would, each moved to its place; the tiles are selected.
platform::Status FillSamplePage(WorkstationApp& app) {
  const std::string folder = platform::joinPath(platform::dataFolder(), "Samples");
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return platform::Error{"cannot create " + folder + ": " + error.message()};
  LayoutView& page = app.page();
  LayoutObject* selected = nullptr;
  for (const SamplePicture& picture : kSamplePictures) {
    const std::string path = platform::joinPath(folder, picture.file);
    if (platform::Status written =
            sample::WriteImage(path, picture.width, picture.height, picture.pixelsPerMm, picture.colour);
        !written)
      return written;
    platform::Result<LayoutObject*> imported = app.ImportImage(path);
    if (!imported) return platform::Error{path + ": " + imported.error()};
    LayoutObject& object = **imported;
    PlacementRequest place;
    place.x = picture.x;
    place.y = picture.y;
    place.width = object.width;
    place.height = object.height;
    object.SetPlacement(&place, page, app.edition());
    if (picture.selected) selected = &object;
  }
  page.SelectObject(selected, false);
  return {};
}

// Asks for the preview of every picture not loaded yet and waits (ten seconds at most)
// until the loader has shown them all.
void ShowPreviews(WorkstationApp& app) {
  LayoutView& page = app.page();
  for (int index = 0; index < page.ObjectCount(); ++index)
    if (!page.Object(index)->loaded && page.Object(index)->RequestReload()) app.WakeImageLoader();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  auto allLoaded = [&page] {
    for (int index = 0; index < page.ObjectCount(); ++index)
      if (!page.Object(index)->loaded) return false;
    return true;
  };
  while (!allLoaded() && std::chrono::steady_clock::now() < deadline)
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  if (!allLoaded()) std::fprintf(stderr, "tessaro-screenshots: not every preview was read in time\n");
}

// What the page draws besides its objects: colour bands, the grid as lines, two guide
// lines and a positioning mask. The start reads the band and grid settings, so this
// follows it.
void ShowSamplePageDrawing(LayoutView& page) {
  page.Options |= object_options::kPageBands;
  page.BandSizeTop = 15;
  page.BandSizeLeft = page.BandSizeRight = 12;
  page.GridShow = 2;
  page.GridStepX = page.GridStepY = 100;
  page.Guides.name = "Default";
  page.Guides.flags = GuideState::kShowLines;
  page.Guides.lines = {{1000, 0, GuideType::kVertical, 1, 0}, {0, 520, GuideType::kHorizontal, 1, 0}};
  page.MaskSettings.enabled = true;
  page.MaskSettings.columns = 2;
  page.MaskSettings.rows = 3;
  page.MaskSettings.left = 1000;
  page.MaskSettings.top = 10;
  page.MaskSettings.totalWidth = static_cast<int>(page.PageWidth);
}

// Five jobs: the first prints (40 % after ten minutes), the second waits, and three made
// together follow as one row.
platform::Status FillSampleQueue(WorkstationApp& app, const std::string& calibration) {
  std::optional<std::vector<std::uint8_t>> record = app.driver().LoadJobSettings(calibration);
  if (!record) return platform::Error{"the calibration " + calibration + " gives no job settings"};
  CQueStatus& queue = app.queue();
  for (const char* description : {"Roses 120x80.ldf", "Tiles.ldf", "Banner.ldf", "Banner.ldf", "Banner.ldf"}) {
    QueueEntry entry;
    std::string layout;
    if (platform::Status named = queue.NewJobName(entry, layout, true); !named) return named;
    if (platform::Status added = queue.AddJob(entry, description, layout, *record, false, false); !added) return added;
  }
  if (!queue.Lock()) return platform::Error{queue.lastError()};
  const int count = queue.ReadAll();
  if (count == 5) {
    std::vector<QueueEntry>& jobs = queue.records();
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    jobs[0].status = kQueuePrinting;
    jobs[0].statusText = "Printing...";
    jobs[0].totalLines = 20000;
    jobs[0].currentLine = 8000;
    jobs[0].startTime = ToRecordSeconds(std::chrono::duration_cast<std::chrono::seconds>(now).count() - 600);
    for (int index = 2; index < 5; ++index) {
      jobs[index].copies = 3;
      jobs[index].currentCopy = static_cast<std::int8_t>(index - 2);
    }
  }
  const bool written = count == 5 && queue.WriteAll(count);
  queue.Unlock(false);
  return written ? platform::Status::success() : platform::Error{"the sample queue was not written"};
}

bool Save(QWidget& widget, const fs::path& file) {
  QApplication::processEvents();
  if (widget.grab().save(QString::fromStdString(file.string()))) {
    std::printf("%s\n", file.string().c_str());
    return true;
  }
  std::fprintf(stderr, "tessaro-screenshots: %s was not written\n", file.string().c_str());
  return false;
}

// The main window of one edition, over the queue and the page as they stand, shown and
// handed to `shoot`; false when the workstation does not start or `shoot` fails.
bool WithMainWindow(int edition, const std::function<bool(WorkstationApp&, MainFrame&)>& shoot) {
  WorkstationUi ui;
  WorkstationApp::Options options;
  options.startServer = NoServer;
  WorkstationApp app(edition, ui, options);
  if (app.Start() != WorkstationApp::Started::kReady) return false;
  ShowSamplePageDrawing(app.page());
  PrinterQueueViewHost queueHost(app);
  QueueViewModel::Options queueOptions;
  queueOptions.startServer = NoServer;
  QueueViewModel queue(app, queueHost, queueOptions);
  MainFrame frame(app, queue);
  ui.attach(&frame);
  frame.show();
  frame.RefreshQueue();
  frame.propertiesForm()->Refresh();
  ShowPreviews(app);
  // Print is offered once the previews are in: the toolbar shows it as the operator would.
  frame.UpdateCommandStates();
  const bool saved = shoot(app, frame);
  ui.attach(nullptr);
  return saved;
}

bool ShootMainWindow(int edition, const fs::path& file) {
  return WithMainWindow(edition, [&file](WorkstationApp&, MainFrame& frame) { return Save(frame, file); });
}

// The page with its rulers, as the standard edition's window shows it, at three zoom
// levels, in the calibration's ink colours, and once more with the rulers in metres.
bool ShootPageView(const fs::path& output) {
  return WithMainWindow(kEditionStandard, [&output](WorkstationApp& app, MainFrame& frame) {
    frame.resize(1180, 900);
    PageFrameView& pane = *frame.pagePane();
    bool saved = true;
    for (int zoom : {1, 2, 4}) {
      pane.pageView()->zoomAt(zoom, QPoint(0, 0));
      saved = Save(pane, output / ("page-view-zoom-" + std::to_string(zoom) + ".png")) && saved;
    }
    pane.pageView()->zoomAt(1, QPoint(0, 0));
    app.setUnit(kMetres);
    saved = Save(pane, output / "page-view-metres.png") && saved;
    return saved;
  });
}

// A modal dialog as it shows.
bool ShootDialog(QDialog& dialog, const fs::path& file) {
  bool saved = false;
  QTimer::singleShot(0, &dialog, [&] {
    saved = Save(dialog, file);
    dialog.reject();
  });
  dialog.exec();
  return saved;
}

// The crop dialog once its preview is read (or could not be), within ten seconds.
bool ShootCropDialog(CropDialog& dialog, const fs::path& file) {
  bool saved = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &dialog, [&] {
    if (!dialog.imageWindow()->previewLoaded() && std::chrono::steady_clock::now() < deadline) return;
    poll.stop();
    saved = Save(dialog, file);
    dialog.reject();
  });
  poll.start(20);
  dialog.exec();
  return saved;
}

}  // namespace

int main(int argc, char** argv) {
  platform::IgnoreFileSizeLimitSignal();
  if (argc != 4) return Fail("usage: tessaro-screenshots <output folder> <printer model> <calibration>");
  const fs::path output = argv[1];
  const std::string printer = argv[2], calibration = argv[3];
  std::error_code error;
  fs::create_directories(output, error);
  if (error) return Fail("cannot create " + output.string() + ": " + error.message());
  if (platform::Status marked = MarkCalibrated(calibration); !marked) return Fail(marked.error());
  platform::SettingsStore settings = platform::SettingsStore::fromEnvironment();
  if (platform::Status stored = settings.setString(kLastCalibrationsKey, printer, calibration); !stored)
    return Fail(stored.error());

  QApplication application(argc, argv);
  {
    WorkstationUi ui;
    WorkstationApp::Options options;
    options.startServer = NoServer;
    WorkstationApp app(kEditionStandard, ui, options);
    if (app.Start() != WorkstationApp::Started::kReady) return Fail("no printer is selected");
    if (platform::Status filled = FillSampleQueue(app, calibration); !filled) return Fail(filled.error());
    // The page's width is the bound printer's media width, which the start set.
    if (platform::Status filled = FillSamplePage(app); !filled) return Fail(filled.error());
  }

  bool saved = true;
  for (int edition : {kEditionStandard, kEditionWz, kEditionRb, kEditionPj, kEditionGn, kEditionHvn})
    saved = ShootMainWindow(edition, output / ("main-window-edition-" + std::to_string(edition) + ".png")) && saved;
  saved = ShootPageView(output) && saved;

  WorkstationUi ui;
  WorkstationApp app(kEditionStandard, ui, WorkstationApp::Options{});
  PrinterDriver& driver = app.driver();
  driver.Bind("", "");
  PrinterListDialog selection(driver);
  saved = ShootDialog(selection, output / "printer-selection.png") && saved;

  const std::string picture = platform::joinPath(platform::dataFolder(), "crop-sample.tif");
  if (platform::Status written = sample::WriteSampleImage(picture); !written) return Fail(written.error());
  CropDialog crop(picture, {10, 8, 60, 40}, -1, [&driver] { return driver.calibration(); });
  saved = ShootCropDialog(crop, output / "image-crop.png") && saved;
  if (driver.SelectCalibration(calibration, true) && driver.calibration() != nullptr) {
    KLT_CLASS& opened = *driver.calibration();
    TransparencyDialog transparent(opened, false);
    saved = ShootDialog(transparent, output / "transparent-ink.png") && saved;
    if (platform::Result<LightColourLogic> mix = LightColourLogic::ForChannel(opened, 1); mix) {
      LightColourDialog light(std::move(mix).value());
      saved = ShootDialog(light, output / "light-colour.png") && saved;
    }
  }
  return saved ? 0 : 1;
}
