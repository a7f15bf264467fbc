/*
 * Holds the main window's colour commands. The atlas is made once and tracked through a guarded
 * pointer, and a colour chart is read from a chosen file, padded and handed to its dialog. The
 * grid dialog edits a copy of the page's grid that is written back afterwards, and pageChanged is
 * called only when something visible may differ.
 */
#include "app/main_frame/colour_page_commands.h"

#include <QDir>

#include <filesystem>

#include "app/printer/printer_driver.h"
#include "app/startup/workstation_app.h"
#include "calibration/object/klt_class.h"
#include "caltools/atlas/colour_atlas_dialog.h"
#include "caltools/colour_chart/colour_chart_dialog.h"
#include "caltools/dialogs/qt_dialog_services.h"
#include "caltools/grid/grid_setup_dialog.h"
#include "layout/layout_command_state.h"
#include "platform/settings_store.h"

namespace {

// This value, under the workstation's settings key, remembers the folder of the last chart opened.
constexpr std::string_view kChartFolderValue = "ChartDir";

// Grows the chart with empty patches to whole pages, as the chart dialog places pages.
void PadToWholePages(ColorChartFile& chart) {
  const std::size_t perPage = std::size_t{chart.record().columns()} * chart.record().rows();
  if (perPage == 0) return;
  const std::size_t wanted = chart.pageCount() * perPage;
  // For example, 3 columns by 4 rows on 2 pages wants 24 patches, so a chart of 20 gets 4 empty
  // ones; a failed append stops the loop.
  while (chart.patchCount() < wanted) {
    if (!chart.appendPatch(ColorPatchRecord{})) break;
  }
}

}  // namespace

ColourPageCommands::ColourPageCommands(WorkstationApp& app, QWidget* window, std::function<void()> pageChanged)
    : QObject(window), app_(app), window_(window), pageChanged_(std::move(pageChanged)) {}

ColourPageCommands::~ColourPageCommands() {
  // The atlas has no parent, so it is not deleted with this object; the guarded pointer is null
  // once the atlas has closed and deleted itself.
  if (atlas_) delete atlas_.data();
}

ColorAtlasDialog* ColourPageCommands::CreateAtlas() {
  // The atlas belongs to the editions that make colour pages, and needs a calibration.
  CommandContext context;
  context.edition = app_.edition();
  context.hasCalibration = app_.driver().HasCalibration();
  // Also returns null when the edition or a missing calibration disables the command.
  if (atlas_ || !CommandStateOf(command_ids::kColorAtlas, context).enabled) return nullptr;
  const KLT_CLASS* calibration = app_.driver().calibration();
  const bool iccAvailable = calibration != nullptr && calibration->profiles.calibrationProfile != nullptr;
  // Without a parent, as a window of its own beside the main window.
  atlas_ = new ColorAtlasDialog(app_.page(), iccAvailable, nullptr);
  atlas_->layoutChanged = pageChanged_;
  atlas_->show();
  return atlas_;
}

ColorAtlasDialog* ColourPageCommands::openAtlas() const { return atlas_.data(); }

void ColourPageCommands::OpenColorAtlas() { CreateAtlas(); }

void ColourPageCommands::ShowInAtlas(int red, int green, int blue, int atlasKind) {
  if (ColorAtlasDialog* atlas = CreateAtlas()) atlas->ShowNearest(red, green, blue, atlasKind);
}

void ColourPageCommands::OpenColorChart() {
  if (!app_.driver().HasCalibration()) return;
  caltools::QtDialogServices services(window_, [](int) {});
  platform::SettingsStore store = platform::SettingsStore::fromEnvironment();
  caltools::FileRequest request;
  request.filter = "Corvane III Color Chart|*.xcd||";
  request.defaultExtension = ".xcd";
  // The remembered folder, ending in '/', is given as the dialog's starting name.
  if (std::optional<std::string> folder = store.readString(kWorkstationSettingsKey, kChartFolderValue))
    request.initialName = *folder + "/";
  const std::optional<std::string> path = services.ChooseFileToOpen(request);
  if (!path) return;
  (void)store.setString(kWorkstationSettingsKey, kChartFolderValue, std::filesystem::path(*path).parent_path().string());

  platform::Result<ColorChartFile> chart = ReadColorChart(*path);
  if (!chart) {
    services.ShowMessage("Error reading color chart", "", caltools::MessageIcon::kError, caltools::MessageButtons::kOk);
    return;
  }
  PadToWholePages(*chart);
  if (RunColorChartDialog(window_, app_.page(), *chart, *path)) pageChanged_();
}

void ColourPageCommands::GridSetup() {
  LayoutView& page = app_.page();
  GridSettings grid{page.GridSnap, page.GridOriginX, page.GridOriginY, page.GridStepX, page.GridStepY, page.GridShow};
  const GridSettings before = grid;
  GridPrintTarget print;
  print.queue = &app_.queue();
  // Gives a copy of the driver's record, or an empty record when there is no calibration.
  print.settingsRecord = [this] {
    const std::span<const std::uint8_t> record = app_.driver().record();
    return app_.driver().HasCalibration() ? std::vector<std::uint8_t>(record.begin(), record.end())
                                          : std::vector<std::uint8_t>();
  };
  RunGridSetupDialog(window_, grid, page.PageWidth, page.PageLength, app_.edition(), print);
  page.GridSnap = grid.snap;
  page.GridOriginX = grid.originX;
  page.GridOriginY = grid.originY;
  page.GridStepX = grid.spacingX;
  page.GridStepY = grid.spacingY;
  page.GridShow = grid.type;
  // Only a visible change redraws: switching the grid type does, while moving or respacing a grid
  // does so only when the type is not kNone.
  const bool shownChanged = grid.type != before.type;
  const bool placeChanged = grid.originX != before.originX || grid.originY != before.originY ||
                            grid.spacingX != before.spacingX || grid.spacingY != before.spacingY;
  if (shownChanged || (placeChanged && grid.type != GridDialog::kNone)) pageChanged_();
}
