// The main window's commands: their actions and keys, the menus that show them, their
// enabled and checked states and what each one does. What a command does to the page
// lives in the page model's commands; here the window asks, refreshes and reports.

#include "app/main_frame/main_frame.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include <cstdint>
#include <filesystem>
#include <iterator>
#include <system_error>
#include <vector>

#include "app/commands/layout_file_commands.h"
#include "app/main_frame/colour_page_commands.h"
#include "app/commands/open_image_command.h"
#include "app/commands/reload_last_job.h"
#include "app/commands/workstation_print_host.h"
#include "caltools/curves/curve_commands.h"
#include "app/data_import/data_import_dialog.h"
#include "app/dialogs/general_settings_dialog.h"
#include "app/dialogs/http_service_dialog.h"
#include "app/history/history_commands.h"
#include "app/newjobs/job_commands.h"
#include "app/options/option_commands.h"
#include "app/page_view/page_frame_view.h"
#include "app/page_view/page_view.h"
#include "app/properties/object_properties_form.h"
#include "app/splash/splash_window.h"
#include "app/startup/workstation_app.h"
#include "app/tray/tray_restore.h"
#include "app/web/workstation_http_service.h"
#include "calibration/object/klt_class.h"
#include "caltools/colour_search/colour_search_dialog.h"
#include "caltools/dialogs/qt_dialog_services.h"
#include "caltools/library/library_instrument_calls.h"
#include "caltools/proofing/proofing_dialog.h"
#include "caltools/instrument_config/instrument_config_dialog.h"
#include "foundation/log/debug_log.h"
#include "layout/layout_commands.h"
#include "layout/layout_object.h"
#include "layout/layout_view.h"

namespace {

// The enabled states follow the page while no menu is open (the toolbar's buttons).
constexpr int kCommandStateIntervalMs = 300;
// The largest zoom factor the zoom commands reach: zooming in doubles the factor and stops here,
// so 4 gives 8 and 8 stays 8.
constexpr int kMaxZoom = 8;
// Driver capability: the printer has a flatbed for the positioning mask.
constexpr int kDriverOffersPositioningMask = 0x80;

// The workstation's own web job list in the desktop's browser (Qt starts it without a
// shell); the port is the one the service listens on, else its usual one.
void OpenWebJobList() {
  // The port the web service reports; zero is taken as not listening, so the job list is opened on
  // the usual port instead.
  std::uint16_t port = web::WorkstationHttpService().listeningPort();
  if (port == 0) port = web::kDefaultHttpPort;
  // The loopback address, so the browser asks this machine's own service for the list.
  QDesktopServices::openUrl(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)));
}

// The reference manual's start page is installed with the program, in Manual/en and, where
// the Italian manual is installed, Manual/it. An Italian workstation shows the Italian
// one when it is there; the desktop's opener shows the page (Qt starts it without a
// shell). Nothing is opened when the manual is missing: the operator is told where it
// belongs.
void OpenReferenceManual(WorkstationApp& app) {
  namespace fs = std::filesystem;
  // The manual is looked up beside the program, not in the working folder, so it is found however
  // the workstation was started.
  const fs::path manual = fs::path(app.programFolder()) / "Manual";
  std::vector<fs::path> pages;
  // The Italian page goes first so that it wins when both are installed; the English page is
  // always tried, as the last candidate.
  if (QLocale().language() == QLocale::Italian) pages.push_back(manual / "it" / "index.html");
  pages.push_back(manual / "en" / "index.html");
  // Only the first candidate that exists as a regular file is used; a missing one moves on to the
  // next.
  for (const fs::path& page : pages) {
    std::error_code error;
    // The error_code overload keeps a missing or unreadable path from throwing; such a path counts
    // as absent.
    if (!fs::is_regular_file(page, error)) continue;
    // An existing page the desktop cannot open is reported and ends the search: after a failing
    // Italian page the English one is not tried.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(page.string()))))
      app.windows().showError("The User Reference Manual " + page.string() +
                              " could not be opened: the desktop has no program that shows it.");
    // Returns after the first page found, whether or not the desktop opened it, so the
    // not-installed message below is reached only when no candidate exists.
    return;
  }
  // pages.back() is always the English page, pushed last, so an Italian workstation is told the
  // English path is missing.
  app.windows().showError("The User Reference Manual is not installed: " + pages.back().string() + " is missing.");
}

// The name of a unit (0 mm, 1 inches, 2 cm, 3 metres) as the units menu shows it.
const char* UnitName(int unit) {
  constexpr const char* kNames[] = {"mm", "inches", "cm", "Meters"};
  // A unit outside 0 to 3 falls back to the first name, so -1 or 7 both show as "mm".
  return unit >= 0 && unit < static_cast<int>(std::size(kNames)) ? kNames[unit] : kNames[0];
}

// A preview still loads: the page is not ready to print.
bool AnyPreviewLoading(const LayoutView& page) {
  // One object whose preview still loads is enough; an empty page has none and is ready.
  for (int index = 0; index < page.ObjectCount(); ++index)
    if (page.Object(index)->activeLoad != nullptr) return true;
  return false;
}

}  // namespace

// Makes a command's action, owned by the window, and records it under its id; every command of the
// menus, toolbar and keys goes through here.
QAction* MainFrame::AddCommand(int commandId, const QString& text, const QKeySequence& key,
                               std::function<void()> run) {
  auto* action = new QAction(text, this);
  // The object name carries the id, so the calibration manager's 32800 becomes "command32800".
  action->setObjectName(QStringLiteral("command%1").arg(commandId));
  // An empty key leaves the action without a shortcut; Copy sets its several keys on the returned
  // action afterwards.
  if (!key.isEmpty()) action->setShortcut(key);
  // The run function is moved into the slot; the window as context object ends the connection when
  // the window goes.
  connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
  // The window holds every action, so that its key works in editions without a menu.
  addAction(action);
  // Commands are kept in creation order; lookups and the state refresh walk this list, and with a
  // repeated id only the first entry is found.
  commands_.emplace_back(commandId, action);
  return action;
}

// A linear search over the registered commands; an id never registered gives null, which
// RunCommand turns into false.
QAction* MainFrame::commandAction(int commandId) const {
  for (const auto& [id, action] : commands_)
    if (id == commandId) return action;
  return nullptr;
}

// Makes every command's action and the objects they call; the menus, toolbar and state timer need
// all of them, so this runs before CreateMenu.
void MainFrame::CreateCommandActions() {
  using namespace command_ids;
  // The print object asks, at print time, whether any preview still loads, through this function
  // rather than a stored flag.
  print_ = std::make_unique<WorkstationPrint>(app_, [this] { return AnyPreviewLoading(app_.page()); });
  // The job commands take the print object, so print_ must be made first.
  jobs_ = std::make_unique<JobCommands>(app_, *print_, this);
  AddCommand(kAddToNewJobs, tr("Print (Add to new jobs)"), {}, [this] { jobs_->AddToNewJobs(); });
  AddCommand(kNewJobsList, tr("New jobs list..."), {}, [this] { jobs_->ShowNewJobsList(); });
  history_ = std::make_unique<HistoryCommands>(app_, this);
  AddCommand(kPrintedJobList, tr("Printed job list..."), QKeySequence(Qt::CTRL | Qt::Key_Q),
             [this] { history_->ShowPrintedJobList(); });
  AddCommand(kInkUsage, tr("Ink usage ..."), QKeySequence(Qt::CTRL | Qt::Key_I), [this] { history_->InkWindow(); });
  // Ctrl+J alone opens the calibration curves; no menu shows it.
  AddCommand(kCurvesCommand, tr("Curves ..."), QKeySequence(Qt::CTRL | Qt::Key_J), [this] {
    const PrinterDriver& driver = app_.driver();
    if (driver.HasCalibration()) RunCalibrationCurves(driver.calibrationName(), driver.modelTable(), this);
  });
  AddCommand(kWebJobList, tr("Web printed job list ..."), {}, [] { OpenWebJobList(); });
  AddCommand(kCustomerList, tr("Customer ..."), {}, [this] { jobs_->AskCustomer(); });
  AddCommand(kNewLayout, tr("&New"), QKeySequence(Qt::CTRL | Qt::Key_N), [this] { OnNewLayout(); });
  AddCommand(kLoadLayout, tr("&Load..."), QKeySequence(Qt::CTRL | Qt::Key_L), [this] { OnLoadLayout(); });
  AddCommand(kSaveLayout, tr("&Save..."), QKeySequence(Qt::CTRL | Qt::Key_S), [this] { OnSaveLayout(); });
  AddCommand(kSaveArchive, tr("A&rchive..."), QKeySequence(Qt::CTRL | Qt::Key_R), [this] { OnSaveArchive(); });
  // The queue view is refreshed at once so the new job shows without waiting for its own poll.
  AddCommand(kPrint, tr("&Print"), QKeySequence(Qt::CTRL | Qt::Key_P), [this] {
    print_->command().OnPrint();
    RefreshQueue();
  });
  AddCommand(kPrintSequence, tr("Print sequence"), {}, [this] {
    jobs_->RunSequenceManager();
    // The states are refreshed right after the sequence manager, so the button's check follows the
    // new sequence state without waiting for the timer.
    UpdateCommandStates();
  })->setCheckable(true);
  AddCommand(kPrintSuspended, tr("Print (suspended)"), {}, [this] {
    print_->command().OnPrintSuspended();
    RefreshQueue();
  });
  AddCommand(kImagesPrintingMode, tr("Que images printing mode ..."), {}, [this] { tray_->Enter(); });
  AddCommand(kDelete, tr("Delete"), QKeySequence(Qt::Key_Delete), [this] { OnDeleteSelected(); });
  AddCommand(kDuplicate, tr("Duplicate"), QKeySequence(Qt::Key_Insert), [this] { OnDuplicate(); });
  // setShortcuts replaces the single key given to AddCommand with four; Ctrl+Insert stays among
  // them.
  AddCommand(kCopy, tr("Copy"), QKeySequence(Qt::CTRL | Qt::Key_Insert), [this] { OnCopy(); })
      ->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Insert), QKeySequence(Qt::CTRL | Qt::Key_C),
                      QKeySequence(Qt::Key_F1), QKeySequence(Qt::Key_F12)});
  AddCommand(kSelectAll, tr("Select all"), {}, [this] {
    SelectAllObjects(app_.page());
    PageChanged();
  });
  AddCommand(kSortObjectsByName, tr("Sort objects by name"), {}, [this] { OnSortByName(); });
  AddCommand(kReloadLastJob, tr("Reload last printed job"), QKeySequence(Qt::Key_L), [this] { OnReloadLastJob(); });
  AddCommand(kAutoPosition, tr("Objects auto positioning"), QKeySequence(Qt::Key_F7), [this] {
    app_.page().AutoPlaceAll();
    PageChanged();
  });
  AddCommand(kPrinterProperties, tr("Printer properties..."), {}, [this] {
    // The Ctrl key is read when the action fires, so a menu click with Ctrl held opens the printer
    // selection instead of the driver's settings.
    OnPrinterProperties((QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier) != 0);
  });
  AddCommand(kSelectPrinter, tr("Select printer ..."), {}, [this] { OnSelectPrinter(); });
  AddCommand(kSpectroConfiguration, tr("Spectrophotometer configuration..."), {},
             [this] { caltools::RunSpectroConfiguration(this); });
  // The i1Pro 3 reports its button from a thread of its own: the beep plays on this one.
  caltools::SetSpectroBeepSink([](const std::vector<caltools::Tone>& tones) {
    // Queued on the application object, the call runs in qApp's thread's event loop; the tones are
    // copied into the lambda because the instrument's thread does not wait.
    QMetaObject::invokeMethod(
        qApp, [tones] { caltools::QtDialogServices(nullptr, [](int) {}).PlayTones(tones); }, Qt::QueuedConnection);
  });
  AddCommand(kProofingProfile, tr("Proofing profile ..."), {}, [this] { caltools::RunProofingDialog(app_.page(), this); });
  AddCommand(kColourSearch, tr("Color search"), QKeySequence(Qt::Key_F5), [this] {
    // Only the full edition searches colours.
    if (app_.edition() != 0) return;
    // Without a calibration the search does not open.
    if (KLT_CLASS* calibration = app_.driver().calibration())
      caltools::RunColourSearch(*calibration, this, [this](int red, int green, int blue, int atlasKind) {
        colourPages_->ShowInAtlas(red, green, blue, atlasKind);
      });
  });
  // Made here, before any command runs, so the colour search's callback and the atlas, chart and
  // grid commands find it; the window parents it.
  colourPages_ = new ColourPageCommands(app_, this, [this] { PageChanged(); });
  AddCommand(kColorAtlas, tr("Color atlas"), QKeySequence(Qt::Key_F3), [this] { colourPages_->OpenColorAtlas(); });
  AddCommand(kOpenColorChartCommand, tr("Open color chart..."), {}, [this] { colourPages_->OpenColorChart(); });
  AddCommand(kGridSetup, tr("&Grid setup..."), QKeySequence(Qt::CTRL | Qt::Key_G), [this] { colourPages_->GridSetup(); })
      ->setCheckable(true);
  AddCommand(kGeneralSettings, tr("General settings ..."), {}, [this] { OnGeneralSettings(); });
  // No menu shows the service dialog: General settings holds the same controls.
  AddCommand(kWebService, tr("WEB service ..."), {}, [this] { OnWebService(); });
  AddCommand(kAbout, tr("About ..."), {}, [this] { OnAbout(); });
  AddCommand(kReferenceManual, tr("User Reference Manual"), {}, [this] { OpenReferenceManual(app_); });
  AddCommand(kHeadsTestDraw, tr("Print heads test draw"), {}, [this] { app_.driver().TestDraw(); });
  AddCommand(kHeadsCleaning, tr("Heads cleaning"), {}, [this] { app_.driver().Cleaning(); });
  // Two keys without a menu item: one taken so that it does nothing, and the old data
  // import's key, which stays disabled (About with Ctrl held offers the import).
  AddCommand(kIdleKey, tr("Nothing"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_Z), [] {});
  AddCommand(kDataImportKey, tr("Data import"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D), [] {});
  // The ids from kRotate0 to kRotate270 index these four texts in order, so they must be four
  // consecutive ids.
  const char* angles[] = {"    0 degrees", "  90 degrees", "180 degrees", "270 degrees"};
  for (int id = kRotate0; id <= kRotate270; ++id)
    AddCommand(id, tr(angles[id - kRotate0]), {}, [this, id] { OnObjectCommand(id); })->setCheckable(true);
  AddCommand(kMaskCenterAcross, tr("Mask H center image"), {}, [this] { OnObjectCommand(kMaskCenterAcross); });
  AddCommand(kMaskCenterDown, tr("Mask V center image"), {}, [this] { OnObjectCommand(kMaskCenterDown); });
  AddCommand(kCrop, tr("Crop ..."), {}, [this] {
    // Crop needs a selected object; with none the command does nothing.
    if (LayoutObject* selected = app_.page().SelectedObject()) page_->pageView()->editObject(*selected);
  });
  // UnitOfCommand gives each unit command's unit, which both names its item and is set when it
  // runs.
  for (int id : {kUnitMm, kUnitInches, kUnitCm, kUnitMetres})
    AddCommand(id, tr(UnitName(UnitOfCommand(id))), {}, [this, id] { SetUnit(UnitOfCommand(id)); })
        ->setCheckable(true);
  // The toolbar's button shows the unit; UpdateCommandStates keeps its text.
  AddCommand(kUnitsToggle, tr(UnitName(app_.unit())), {}, [this] { SetUnit(ToggledUnit(app_.unit())); })
      ->setToolTip(tr("Units of measure: millimetres or inches"));
  // Zoom keeps the factor between 1 and kMaxZoom: from 3, zooming in gives 6 and zooming out gives
  // 1; the view zooms about its own centre.
  const auto zoom = [this](bool in) {
    PageView* view = page_->pageView();
    const int factor = app_.page().ZoomFactor();
    view->zoomAt(in ? std::min(kMaxZoom, factor * 2) : std::max(1, factor / 2), view->rect().center());
    page_->refresh();
  };
  AddCommand(kZoomIn, tr("Zoom in"), QKeySequence(Qt::Key_F10), [zoom] { zoom(true); });
  AddCommand(kZoomOut, tr("Zoom out"), QKeySequence(Qt::Key_F9), [zoom] { zoom(false); });

  // These add the option, guide, test page, reading, calibration manager and advanced settings
  // commands, which the menus below look up by id.
  CreateOptionCommands();
  CreateGuideCommands();
  CreateTestPageCommands();
  CreateReadingCommands();
  CreateCalibrationManagerCommand();
  CreateAdvancedSettingsCommand();

  // The timer, a child of the window, refreshes the enabled states every 300 ms; it starts last so
  // that every action and jobs_ exist when it first fires.
  auto* timer = new QTimer(this);
  connect(timer, &QTimer::timeout, this, &MainFrame::UpdateCommandStates);
  timer->start(kCommandStateIntervalMs);
}

// Builds the menu bar from the actions already made; run after CreateCommandActions, as it looks
// each command up by id.
void MainFrame::CreateMenu() {
  using namespace command_ids;
  QMenu* file = menuBar()->addMenu(tr("&File"));
  file->addAction(commandAction(kNewLayout));
  file->addAction(commandAction(kLoadLayout));
  file->addAction(commandAction(kSaveLayout));
  file->addAction(commandAction(kSaveArchive));
  // The open image action is not one of the registered commands, so it is added directly.
  file->addAction(openImage_);
  file->addSeparator();
  file->addAction(commandAction(kPrint));
  file->addAction(commandAction(kPrintSuspended));
  file->addAction(commandAction(kImagesPrintingMode));
  file->addAction(commandAction(kAddToNewJobs));
  file->addAction(commandAction(kNewJobsList));
  file->addAction(commandAction(kPrintedJobList));
  file->addAction(commandAction(kInkUsage));
  file->addAction(commandAction(kWebJobList));
  file->addSeparator();
  // Ctrl+Q, the usual quit key here, opens the printed job list.
  file->addAction(tr("E&xit"), this, &QWidget::close);

  QMenu* edit = menuBar()->addMenu(tr("&Edit"));
  // The same action object appears in a menu and keeps one key and one state wherever it is shown.
  for (int id : {kDelete, kDuplicate, kCopy, kSelectAll, kSortObjectsByName, kAutoPosition})
    edit->addAction(commandAction(id));
  edit->addAction(commandAction(kGridSetup));
  QMenu* rotate = edit->addMenu(tr("Rotate image"));
  for (int id = kRotate0; id <= kRotate270; ++id) rotate->addAction(commandAction(id));
  edit->addAction(commandAction(kMaskCenterAcross));
  edit->addAction(commandAction(kMaskCenterDown));
  edit->addAction(commandAction(kMaskGrid));
  edit->addAction(commandAction(kCrop));

  QMenu* view = menuBar()->addMenu(tr("&View"));
  QMenu* units = view->addMenu(tr("Units of measure"));
  for (int id : {kUnitMm, kUnitInches, kUnitCm, kUnitMetres}) units->addAction(commandAction(id));
  view->addAction(commandAction(kZoomIn));
  view->addAction(commandAction(kZoomOut));
  view->addSeparator();
  view->addAction(commandAction(kGuideManager));
  view->addAction(commandAction(kPositioningMask));
  view->addSeparator();
  view->addAction(commandAction(kGeneralSettings));

  CreateOptionsMenu();

  QMenu* printer = menuBar()->addMenu(tr("&Printer"));
  printer->addAction(commandAction(kPrinterProperties));
  printer->addAction(commandAction(kSelectPrinter));
  printer->addSeparator();
  printer->addAction(commandAction(kSpectroConfiguration));
  printer->addSeparator();
  printer->addAction(commandAction(kColorAtlas));
  printer->addAction(commandAction(kOpenColorChartCommand));
  printer->addAction(commandAction(kProofingProfile));
  printer->addAction(commandAction(kColourSearch));
  printer->addSeparator();
  printer->addAction(commandAction(kHeadsTestDraw));
  printer->addAction(commandAction(kHeadsCleaning));
  printer->addSeparator();
  AddCalibrationManagerMenu(printer);
  AddAdvancedSettingsMenu(printer);
  AddTestPageMenu(printer);
  AddReadingMenu(printer);

  QMenu* help = menuBar()->addMenu(tr("&Help"));
  help->addAction(commandAction(kReferenceManual));
  help->addAction(commandAction(kAbout));

  // These five menus refresh every state as they open, so an item is current even between timer
  // ticks.
  for (QMenu* menu : {file, edit, view, printer, help})
    connect(menu, &QMenu::aboutToShow, this, &MainFrame::UpdateCommandStates);
}

// A snapshot of the page and printer that CommandStateOf judges each command by.
CommandContext MainFrame::CurrentCommandContext() const {
  const LayoutView& page = app_.page();
  const LayoutObject* selected = page.SelectedObject();
  CommandContext context;
  context.edition = app_.edition();
  context.objectCount = page.ObjectCount();
  context.objectSelected = selected != nullptr;
  context.imageSelected = selected != nullptr && selected->kind == ObjectKind::kImage;
  context.selectedRotation = selected != nullptr ? selected->rotation : 0;
  context.hasCalibration = app_.driver().HasCalibration();
  // The calibration is read only when one exists; the && keeps a null calibration from being
  // dereferenced.
  context.iccSupport = context.hasCalibration && app_.driver().calibration()->parms.iccProfile != 0;
  // Printing counts as impossible until the print object exists.
  context.canPrint = print_ != nullptr && print_->command().CanPrint();
  context.sequenceEnabled = jobs_->sequenceEnabled();
  context.gridSnap = page.GridSnap != 0;
  context.maskEnabled = page.MaskSettings.enabled;
  // The driver's capability is asked only when it is bound to a printer.
  context.positioningMask = app_.driver().bound() && app_.driver().GetDevCaps(kDriverOffersPositioningMask) != 0;
  context.headsTestDraw = app_.driver().HasTestDraw();
  context.headsCleaning = app_.driver().HasCleaning();
  context.unit = app_.unit();
  return context;
}

// Option ids take their state from OptionState, all others from CommandStateOf; the check mark is
// touched only for checkable actions.
void MainFrame::UpdateCommandStates() {
  const CommandContext context = CurrentCommandContext();
  for (const auto& [id, action] : commands_) {
    const CommandState state = OptionCommands::Handles(id) ? OptionState(id) : CommandStateOf(id, context);
    action->setEnabled(state.enabled);
    if (action->isCheckable()) action->setChecked(state.checked);
  }
  // The units button shows the unit it switches from.
  QAction* units = commandAction(command_ids::kUnitsToggle);
  const QString unit = tr(UnitName(context.unit));
  // The text is set only when it differs, so the timer's frequent calls leave an unchanged button
  // alone.
  if (units->text() != unit) units->setText(unit);
  // The test page commands' states are refreshed with the rest, on every tick and menu opening.
  UpdateTestPageCommands();
}

// The states are refreshed first because the shown ones can be up to a timer interval old; an
// unknown id or a disabled command gives false without running.
bool MainFrame::RunCommand(int commandId) {
  QAction* action = commandAction(commandId);
  if (action == nullptr) return false;
  UpdateCommandStates();
  if (!action->isEnabled()) return false;
  action->trigger();
  return true;
}

void MainFrame::PageChanged() {
  // The page repaints, the form follows the current selection, then the command states follow
  // both, in that order.
  page_->refresh();
  properties_->UpdateForm(app_.page().SelectedObject());
  UpdateCommandStates();
}

void MainFrame::OnNewLayout() {
  LayoutView& page = app_.page();
  // An empty page needs no confirmation and nothing is done.
  if (page.ObjectCount() == 0) return;
  if (QMessageBox::question(this, windowTitle(), tr("Delete the current layout ?")) != QMessageBox::Yes) return;
  page.DeleteAllObjects();
  // The scroll goes back to the top left so the next layout starts in view.
  page.SetScrollPosition(0, 0);
  PageChanged();
}

void MainFrame::OnSaveLayout() {
  // The layout dialogs keep their folder in the image dialog's memory, so both open where the last
  // one left off.
  ImageDialogMemory memory = ReadImageDialogMemory(app_.settingsStore());
  QFileDialog dialog(this, tr("Save layout"), QString::fromStdString(memory.folder), tr("Tessaro II Layout (*.ldf)"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix("ldf");
  // A cancelled dialog leaves the stored folder unchanged.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const std::string path = dialog.selectedFiles().front().toStdString();
  memory.folder = dialog.directory().absolutePath().toStdString();
  // A folder that cannot be stored is only logged; the save still goes ahead.
  if (platform::Status kept = WriteImageDialogMemory(app_.settingsStore(), memory); !kept)
    LogPrintf("the layout folder was not stored: %s\r\n", kept.error().c_str());
  if (platform::Status written = SaveLayout(app_, path); !written) app_.windows().showError(written.error());
}

void MainFrame::OnLoadLayout() {
  ImageDialogMemory memory = ReadImageDialogMemory(app_.settingsStore());
  const QString chosen = QFileDialog::getOpenFileName(this, tr("Load layout"), QString::fromStdString(memory.folder),
                                                      tr("Tessaro II Layout (*.ldf *.lsd)"));
  if (chosen.isEmpty()) return;
  const std::string path = chosen.toStdString();
  // Keeps the path up to and including its last '/': "/data/a.ldf" gives "/data/"; a path without
  // '/' makes rfind npos, npos + 1 wraps to 0 and the folder becomes empty.
  memory.folder = path.substr(0, path.rfind('/') + 1);
  if (platform::Status kept = WriteImageDialogMemory(app_.settingsStore(), memory); !kept)
    LogPrintf("the layout folder was not stored: %s\r\n", kept.error().c_str());
  // The wait cursor is restored before any error box, so the box is not shown under a busy cursor.
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  const platform::Status opened = OpenLayout(app_, path);
  QGuiApplication::restoreOverrideCursor();
  if (!opened) app_.windows().showError(opened.error());
  // The page is refreshed even when the layout failed to open, since the open may have changed it.
  PageChanged();
}

void MainFrame::OnSaveArchive() {
  // Archives keep a folder of their own, separate from the layout folder.
  platform::SettingsStore& store = app_.settingsStore();
  QFileDialog dialog(this, tr("Save layout archive"), QString::fromStdString(ReadArchiveFolder(store)),
                     tr("Tessaro II Archives (*.lsd)"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix("lsd");
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const std::string path = dialog.selectedFiles().front().toStdString();
  if (platform::Status kept = WriteArchiveFolder(store, dialog.directory().absolutePath().toStdString()); !kept)
    LogPrintf("the archive folder was not stored: %s\r\n", kept.error().c_str());
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  std::vector<std::string> leftOut;
  const platform::Status written =
      SaveLayoutArchive(app_, path, [&leftOut](const std::string& text) { leftOut.push_back(text); });
  QGuiApplication::restoreOverrideCursor();
  // The warnings about what was left out come before any error of the save itself.
  for (const std::string& text : leftOut) app_.windows().showWarning(text);
  if (!written) app_.windows().showError(written.error());
}

void MainFrame::OnDeleteSelected() {
  if (app_.page().SelectedObject() == nullptr) return;
  DeleteSelectedObjects(app_.page());
  PageChanged();
}

void MainFrame::OnDuplicate() {
  // Null means nothing was duplicated; otherwise the image loader is woken to load the new
  // object's preview.
  if (DuplicateSelectedObject(app_.page(), app_.edition()) == nullptr) return;
  app_.WakeImageLoader();
  PageChanged();
}

void MainFrame::OnCopy() {
  const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
  // The modifiers are read when the command fires, so the same keys copy differently with Alt or
  // Ctrl held.
  const CopyKeys keys{.leftAlt = (held & Qt::AltModifier) != 0, .ctrl = (held & Qt::ControlModifier) != 0};
  if (CopySelectedObject(app_.page(), keys, app_.edition()) == nullptr) return;
  app_.WakeImageLoader();
  PageChanged();
}

void MainFrame::OnReloadLastJob() {
  // A failed reload is reported, but the page is refreshed either way.
  if (platform::Result<LastJobReload> reloaded = ReloadLastPrintedJob(app_); !reloaded)
    app_.windows().showError(reloaded.error());
  PageChanged();
}

void MainFrame::OnPrinterProperties(bool choosePrinter) {
  if (choosePrinter) {
    OnSelectPrinter();
  } else {
    app_.driver().EditSettings();
    // After the driver's settings the form's white management controls are updated to match.
    properties_->UpdateWhiteManagement();
  }
  LayoutView& page = app_.page();
  // Both branches can change the printer, so the zoom is recomputed and each object that takes a
  // reload wakes the loader.
  page.RecalcZoom();
  // The settings may change what the previews show.
  for (int index = 0; index < page.ObjectCount(); ++index)
    if (page.Object(index)->RequestReload()) app_.WakeImageLoader();
  PageChanged();
}

void MainFrame::OnGeneralSettings() {
  WebServiceControl service(web::WorkstationHttpService());
  // The dialog edits the page, unit, media width, settings store and web service; its customer
  // button runs the job commands' customer question.
  GeneralSettingsDialog dialog(app_.page(), app_.unit(), app_.driver().GetMediaWidth(), app_.settingsStore(), service,
                               [this] { jobs_->AskCustomer(); }, this);
  if (dialog.exec() != QDialog::Accepted) return;
  // SetUnit refreshes the page itself; the zoom and form are recomputed after it, so PageChanged
  // runs again at the end.
  SetUnit(dialog.logic().unit());
  app_.page().RecalcZoom();
  // The form shows the printing width.
  properties_->Refresh();
  PageChanged();
}

void MainFrame::OnWebService() {
  WebServiceControl service(web::WorkstationHttpService());
  HttpServiceDialog(service, app_.settingsStore(), this).exec();
}

void MainFrame::OnSortByName() {
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  // The page reimports each image through the application; the wait cursor covers the whole
  // reload.
  const LayoutView::SortedReload reload =
      app_.page().ReloadSortedByName([this](const std::string& path) { return app_.ImportImage(path); });
  QGuiApplication::restoreOverrideCursor();
  // Objects made by the reload that take a reload request wake the loader, which loads their
  // previews.
  for (LayoutObject* object : reload.made)
    if (object->RequestReload()) app_.WakeImageLoader();
  // Images that could not be opened again are listed together in one error, one path per line.
  if (!reload.refused.empty()) {
    std::string text = "These images stay where they were, as they cannot be opened again:";
    for (const std::string& refused : reload.refused) text += "\n" + refused;
    app_.windows().showError(text);
  }
  PageChanged();
}

void MainFrame::OnAbout() {
  // The Ctrl key held at the click decides: the data import with Ctrl, the start-up picture
  // otherwise.
  if (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier) {
    RunDataImport(true, this);
  } else {
    RunSplash(false, app_.programFolder());
  }
}

void MainFrame::OnObjectCommand(int commandId) {
  // The context menu's "Mask grid ..." is the window's command, enabled or not as it is.
  if (commandId == command_ids::kMaskGrid) {
    RunCommand(commandId);
    return;
  }
  // The option commands take their ids first; a handled id needs no page refresh here.
  if (options_->Run(commandId)) return;
  // Every other item of the object menus is a page command; an id of none is a fault of
  // the menu, kept out of the operator's way.
  if (!RunObjectCommand(app_.page(), commandId, app_.edition())) {
    LogPrintf("the object command %d has no handler\r\n", commandId);
    return;
  }
  // A page command may change what previews show, so the loader is woken before the page
  // refreshes.
  app_.WakeImageLoader();
  PageChanged();
}

void MainFrame::SetUnit(int unit) {
  // The application keeps the unit; the form and rulers read it from there.
  app_.setUnit(unit);
  // The page width shows only while no object is selected: the form goes through that
  // state first, so that it too is written in the new unit.
  properties_->UpdateForm(nullptr);
  PageChanged();
}
