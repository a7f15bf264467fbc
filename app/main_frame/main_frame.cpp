/*
 * Builds and runs the main window of the running edition. The constructor creates, in order, the
 * command actions, the menu where the edition has one, the toolbar, the panes split as the
 * edition's PaneArrangement says, the status bar, the calibration chooser's list, the tray mode
 * and the image loader. It then places the window from the stored placement. The page view reaches
 * the application, the properties form and the commands only through hooks that capture this
 * window. Later creations rely on earlier ones: the chooser is made by the toolbar, and the first
 * size needs the form and the splitters. Closing stores the placement and the grid settings.
 */
#include "app/main_frame/main_frame.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QGuiApplication>
#include <QMenuBar>
#include <QPainter>
#include <QSignalBlocker>
#include <QSplitter>
#include <QSplitterHandle>
#include <QTimer>
#include <QSystemTrayIcon>
#include <QToolBar>

#include <algorithm>

#include "app/commands/open_image_command.h"
#include "app/commands/workstation_print_host.h"
#include "app/dialogs/image_file_dialog.h"
#include "app/dialogs/printer_selection_dialog.h"
#include "app/hotfolder/workstation_hot_folder.h"
#include "app/history/history_commands.h"
#include "app/newjobs/job_commands.h"
#include "app/options/option_commands.h"
#include "app/main_frame/frame_toolbars.h"
#include "drivers/properties/qt_ink_set_targets.h"
#include "app/main_frame/toolbar_icons.h"
#include "app/dialogs/calibration_import_dialog.h"
#include "app/dialogs/crop_dialog.h"
#include "app/page_view/page_frame_view.h"
#include "app/page_view/page_ink_colours.h"
#include "app/page_view/page_view.h"
#include "app/properties/object_properties_form.h"
#include "app/properties/workstation_form_host.h"
#include "app/queue_view/queue_view_widget.h"
#include "app/startup/editions.h"
#include "app/status_bar/status_bar_widget.h"
#include "app/status_bar/workstation_status_host.h"
#include "app/tray/tray_restore.h"
#include "app/startup/workstation_app.h"
#include "app/startup/workstation_settings.h"
#include "app/web/workstation_http_service.h"
#include "calibration/store/calibration_store.h"
#include "foundation/inks/ink_set_helpers.h"
#include "foundation/log/debug_log.h"
#include "foundation/records/driver_devmode.h"
#include "layout/layout_object.h"
#include "layout/layout_view.h"
#include "layout/object_form_files.h"
#include "platform/known_folders.h"

namespace {

// 660 is also the smallest default width in the editions' table, so no edition's default window is
// narrower than this minimum.
constexpr QSize kMinimumSize(660, 450);
constexpr int kChooserWidth = 280;
// Driver capability: the driver prints sequences of jobs.
constexpr int kDriverPrintsSequences = 0x20;
// The calibration name the chooser's text gives at most.
constexpr int kMaxChosenName = 59;
// The properties form under the page (editions 1 and 6) is 66 dialog units high, in
// eighths of the font's height.
constexpr int kFormBelowDialogUnits = 66;
// The window shows itself this long after its creation, when nothing else showed it.
constexpr int kShowDelayMs = 1000;

// Passes the length explicitly, so the view needs no terminating zero.
QString Text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The edition's icon: the product's mark with the edition's letters.
QIcon EditionIcon(int edition) {
  // For example, edition Wz draws "WZ" in 14-pixel bold on blue; edition 6 draws "HVN" in 10
  // pixels on green so the three letters fit.
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(edition == kEditionHvn ? QColor(20, 110, 60) : QColor(30, 60, 140));
  painter.setPen(Qt::NoPen);
  painter.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
  painter.setPen(Qt::white);
  QFont font = painter.font();
  font.setBold(true);
  font.setPixelSize(edition == kEditionHvn ? 10 : 14);
  painter.setFont(font);
  const std::string_view letters = edition == kEditionHvn ? "HVN" : FrameEditionOf(edition).titleLetters;
  painter.drawText(QRectF(0, 0, 32, 32), Qt::AlignCenter, Text(letters));
  return QIcon(pixmap);
}

// A splitter whose bars the operator may or may not drag.
void SetBarsActive(QSplitter& splitter, bool active) {
  // Starts at 1 because a QSplitter's handle 0 stands before the first pane and is never shown.
  for (int index = 1; index < splitter.count(); ++index) {
    QSplitterHandle* handle = splitter.handle(index);
    handle->setEnabled(active);
    // A disabled bar would otherwise still show the splitter's resize cursor.
    if (!active) handle->setCursor(Qt::ArrowCursor);
  }
}

// A splitter of two panes in which only the pane `growing` (0 or 1) takes up a change of the
// window's size.
QSplitter* NewSplitter(Qt::Orientation orientation, const char* name, QWidget* first, QWidget* second, int growing) {
  auto* splitter = new QSplitter(orientation);
  splitter->setObjectName(name);
  // Neither pane can be dragged down to nothing.
  splitter->setChildrenCollapsible(false);
  splitter->addWidget(first);
  splitter->addWidget(second);
  // With `growing` 1, widening the window by 100 pixels gives all 100 to the second pane, and the
  // first keeps its size.
  splitter->setStretchFactor(growing, 1);
  splitter->setStretchFactor(1 - growing, 0);
  return splitter;
}

}  // namespace

MainFrame::MainFrame(WorkstationApp& app, QueueViewModel& queue, QWidget* parent)
    : QMainWindow(parent),
      app_(app),
      queue_(queue),
      frame_(FrameEditionOf(app.edition())) {
  setObjectName("mainFrame");
  setWindowTitle(Text(FrameTitle(app.edition())));
  setWindowIcon(EditionIcon(app.edition()));
  setMinimumSize(kMinimumSize);
  PXF_SetOwnerWindow(this);

  // The open-image action is made here, before the other command actions, and registered under its
  // command id with them.
  openImage_ = new QAction(tr("&Open image..."), this);
  openImage_->setObjectName("openImageAction");
  openImage_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  openImage_->setToolTip(tr("Open image"));
  connect(openImage_, &QAction::triggered, this, &MainFrame::OnOpenImage);
  // Added to the window itself, so Ctrl+O works in editions without a menu bar too.
  addAction(openImage_);
  commands_.emplace_back(command_ids::kOpenImage, openImage_);
  CreateCommandActions();
  if (frame_.hasMenu) CreateMenu();
  // The toolbar makes chooser_, which FillCalibrationChooser and the tray mode's hooks use; the
  // chooser stands in every edition's toolbar.
  CreateToolBar();
  CreatePanes();
  CreateStatusBar();
  FillCalibrationChooser();
  CreateTrayMode();
  StartImageLoader();
  // The toolbar's buttons show their states from the start, not from the first refresh.
  UpdateCommandStates();
  // Last, because FirstSize measures the finished form and layout.
  PlaceWindow();

  const std::optional<std::uint32_t> http =
      app.settingsStore().readDword(WorkstationSettingsKey("MainFrame"), "HTTP_service_autostart");
  // A missing value counts as 0: the HTTP service starts only when the stored value is nonzero.
  if (http.value_or(0) != 0) web::WorkstationHttpService().Start();

  // Shows the window even when the start-up that made it does not get to show it.
  QTimer::singleShot(kShowDelayMs, this, [this] {
    // The timer has this window as its context, so it is dropped if the window is destroyed first.
    if (!isVisible()) ShowAsStored();
  });
}

MainFrame::~MainFrame() {
  // The loader's finished previews repaint this window's page: it ends first.
  app_.StopImageLoader();
  // The bar and the form use hosts that are members, destroyed before the window's
  // children: they go first.
  delete statusBar_;
  // The bar and the form are deleted before their hosts, formHost_ and statusHost_.
  delete properties_;
}

void MainFrame::CreateToolBar() {
  QToolBar* bar = addToolBar(tr("Main"));
  bar->setObjectName("mainToolBar");
  bar->setMovable(false);
  bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  bar->setIconSize(QSize(kToolbarIconSize, kToolbarIconSize));
  for (int id : ToolbarButtons(app_.edition())) {
    if (id == kToolbarSeparator) {
      bar->addSeparator();
    } else if (id == kCalibrationChooserPlace) {
      // Made where the chooser's place stands in the toolbar's list.
      chooser_ = new QComboBox(bar);
      chooser_->setObjectName("calibrationChooser");
      chooser_->setFixedWidth(kChooserWidth);
      chooser_->setToolTip(tr("Calibration"));
      bar->addWidget(chooser_);
      // activated comes only from the operator's choice, so the chooser's own setCurrentIndex
      // calls do not start a selection.
      connect(chooser_, &QComboBox::activated, this, &MainFrame::OnCalibrationChosen);
    } else {
      // The menus' own action: its state, check mark and key are the button's.
      QAction* action = commandAction(id);
      // Only an id with a toolbar icon gets one; otherwise the action keeps its own icon.
      if (const QIcon icon = ToolbarIcon(id); !icon.isNull()) action->setIcon(icon);
      bar->addAction(action);
    }
  }
  // The sequence button's visibility depends on the bound driver, so it is set once the buttons
  // exist.
  UpdatePrinterToolbar();
}

void MainFrame::CreatePanes() {
  PageViewHooks hooks;
  hooks.unit = [this] { return app_.unit(); };
  // A calibration counts as selected when the driver's calibration name is not empty.
  hooks.calibrationSelected = [this] { return !app_.driver().calibrationName().empty(); };
  hooks.inkColours = [this] { return PageInkColours(app_.driver().calibration()); };
  hooks.wakeImageLoader = [this] { app_.WakeImageLoader(); };
  hooks.importImage = [this](const std::string& path) { return app_.ImportImage(path); };
  hooks.loadLayout = [this](const std::string& path) { return app_.LoadLayout(path); };
  hooks.importCalibrationArchive = [this](const std::string& path) {
    // The chooser is refilled only when the import succeeded. The hook reports success in either
    // case, since the dialogs have already shown any problem.
    if (ImportCalibrationArchiveWithDialogs(path, this)) FillCalibrationChooser();
    return platform::Status::success();
  };
  // The page asks the properties form to follow the selection, the object dragged and a
  // colourway chosen from the context menu; the form comes right after the page.
  hooks.showPosition = [this](const LayoutObject& object) {
    if (properties_ != nullptr) properties_->ShowPosition(object);
  };
  hooks.updateForm = [this](LayoutObject* object) {
    if (properties_ != nullptr) properties_->UpdateForm(object);
  };
  hooks.selectColorway = [this](int index) {
    if (properties_ != nullptr) properties_->SelectColorway(index);
  };
  hooks.edition = [this] { return app_.edition(); };
  // An unbound driver reports no capabilities.
  hooks.driverCapabilities = [this] { return app_.driver().bound() ? app_.driver().GetDevCaps(-1) : 0; };
  hooks.runObjectCommand = [this](int commandId) { OnObjectCommand(commandId); };
  hooks.runCommand = [this](int commandId) { RunCommand(commandId); };
  hooks.openGuideManager = [this] { OpenGuideManager(); };
  hooks.editGuide = [this](int index, float position) { EditGuide(index, position); };
  hooks.openTextDialog = [this](LayoutObject& object) { options_->EditTextObject(object); };
  hooks.objectItemState = [this](int commandId) -> std::optional<std::pair<bool, bool>> {
    // Gives nullopt for an id that is not an option command; otherwise gives the pair (enabled,
    // checked).
    if (!IsOptionCommand(commandId)) return std::nullopt;
    const OptionItemState state = options_->State(commandId);
    return std::make_pair(state.enabled, state.checked);
  };
  hooks.openImageCrop = [this](const LayoutObject& object) {
    return RunImageCropDialog(object, [this] { return app_.driver().calibration(); }, this);
  };
  // The page exists before the form, whose host refreshes page_.
  page_ = new PageFrameView(app_.page(), std::move(hooks));
  CreatePropertiesForm();
  // Only editions whose arrangement shows the queue (kFormLeftQueueBelow and kQueueAcrossBottom)
  // create queueView_; in the others it stays null, and neither of their arrangements uses it.
  if (ShowsQueueView(app_.edition())) {
    queueView_ = new QueueViewWidget(queue_);
    connect(queueView_, &QueueViewWidget::jobLayoutOpened, this, &MainFrame::PageChanged);
  }

  switch (frame_.arrangement) {
    case PaneArrangement::kFormLeftQueueBelow:
      // The page grows over the queue; in the outer splitter the page-and-queue column grows and
      // the form keeps its width.
      pageSplitter_ = NewSplitter(Qt::Vertical, "pageSplitter", page_, queueView_, 0);
      outerSplitter_ = NewSplitter(Qt::Horizontal, "outerSplitter", properties_, pageSplitter_, 1);
      setCentralWidget(outerSplitter_);
      break;
    case PaneArrangement::kFormBelow: {
      // The form's height is fixed: its edition's, or the form's own where that is more.
      const int unitsHigh = QFontMetrics(font()).height() * kFormBelowDialogUnits / 8;
      // setFixedHeight sets the minimum and maximum alike; PlaceWindow reads it back as
      // minimumHeight.
      properties_->setFixedHeight(std::max(unitsHigh, properties_->wholeSize().height()));
      pageSplitter_ = NewSplitter(Qt::Vertical, "pageSplitter", page_, properties_, 0);
      // With a fixed-height form there is nothing to drag.
      SetBarsActive(*pageSplitter_, false);
      setCentralWidget(pageSplitter_);
      break;
    }
    case PaneArrangement::kFormLeft:
      pageSplitter_ = NewSplitter(Qt::Horizontal, "pageSplitter", properties_, page_, 1);
      setCentralWidget(pageSplitter_);
      break;
    case PaneArrangement::kQueueAcrossBottom:
      pageSplitter_ = NewSplitter(Qt::Horizontal, "pageSplitter", properties_, page_, 1);
      // The form-and-page row grows, and the queue across the bottom keeps its height.
      outerSplitter_ = NewSplitter(Qt::Vertical, "outerSplitter", pageSplitter_, queueView_, 0);
      setCentralWidget(outerSplitter_);
      break;
  }
}

FrameFirstSize MainFrame::FirstSize(int bottomPane) {
  FrameFirstSize first = EditionFirstSize(app_.edition());
  const QSize form = properties_->wholeSize();
  // Under the page the form only widens the window: a 700-pixel-wide form turns edition Wz's 660
  // into 700, and the height stays as it is.
  if (frame_.arrangement == PaneArrangement::kFormBelow) {
    first.width = std::max(first.width, form.width());
    return first;
  }
  // The form beside the page is as high as the window without its menu, toolbar and status
  // bar, less the queue under it in edition 4.
  resize(first.width, first.height);
  // Activating the layout makes the central widget's height final, so `around` is the height of
  // the menu, the toolbar and the status bar.
  layout()->activate();
  const int around = height() - centralWidget()->height();
  const int below = frame_.arrangement == PaneArrangement::kQueueAcrossBottom
                        ? bottomPane + outerSplitter_->handleWidth()
                        : 0;
  first.leftSplit = std::max(first.leftSplit, form.width());
  // For example, a first height of 700, 80 pixels around the client area, a 650-pixel form and no
  // queue give max(700, 730) = 730.
  first.height = std::max(first.height, around + form.height() + below);
  return first;
}

void MainFrame::PlaceWindow() {
  const platform::SettingsStore& store = app_.settingsStore();
  // A first read with the plain first size supplies the queue's stored height, which FirstSize
  // needs; the second read uses the enlarged first size.
  const int bottomPane = ReadFramePlacement(store, app_.edition(), EditionFirstSize(app_.edition())).bottomSplit;
  placement_ = ReadFramePlacement(store, app_.edition(), FirstSize(bottomPane));
  move(placement_.x, placement_.y);
  resize(placement_.width, placement_.height);

  // The pane sizes are kept for the window's size; the page takes what the window gains.
  const int width = placement_.width;
  const int height = placement_.height;
  // Leaves at least 100 pixels for the page: a stored 750-pixel form in an 800-pixel window
  // becomes 700.
  const int left = std::min(placement_.leftSplit, width - 100);
  const int bottom = std::min(placement_.bottomSplit, height - 100);
  switch (frame_.arrangement) {
    case PaneArrangement::kFormLeftQueueBelow:
      pageSplitter_->setSizes({height - bottom, bottom});
      outerSplitter_->setSizes({left, width - left});
      break;
    case PaneArrangement::kFormBelow:
      // The form's fixed height is used, and the stored bottom split is not.
      pageSplitter_->setSizes({height - properties_->minimumHeight(), properties_->minimumHeight()});
      break;
    case PaneArrangement::kFormLeft:
      pageSplitter_->setSizes({left, width - left});
      break;
    case PaneArrangement::kQueueAcrossBottom:
      pageSplitter_->setSizes({left, width - left});
      outerSplitter_->setSizes({height - bottom, bottom});
      break;
  }
}

void MainFrame::CreatePropertiesForm() {
  formHost_ = std::make_unique<WorkstationFormHost>(app_, [this] { page_->refresh(); });
  FormQueuePollTargets poll;
  // The poll reads the application's queue; the form uses it to show progress and to start and
  // stop the serial trigger.
  poll.readQueue = [this] { return app_.queue().ReadQueue(); };
  // The status bar comes after the form: the first poll shows nothing there.
  poll.showProgress = [this](const std::optional<std::string>& text, int percent) {
    if (statusBar_ != nullptr) statusBar_->showProgress(text, percent);
  };
  poll.startSerialTrigger = [this] { app_.StartComPortThread(); };
  poll.stopSerialTrigger = [this] { app_.StopComPortThread(); };
  properties_ = new ObjectPropertiesForm(app_.page(), *formHost_, app_.edition(),
                                         ListFormFiles(platform::documentsFolder(), app_.dataFolder()), std::move(poll));
}

QWidget* MainFrame::propertiesPane() const { return properties_; }

void MainFrame::CreateStatusBar() {
  // An edition with no panes (GN) gets no status bar, and statusBar_ stays null; every use of it
  // checks for that.
  if (frame_.statusPanes.empty()) return;
  statusHost_ = std::make_unique<WorkstationStatusHost>(
      app_.driver(), app_.page(), queue_, [this](bool choosePrinter) { OnPrinterProperties(choosePrinter); },
      [this](const std::string& name) { return RunAdvancedSettings(name); });
  statusBar_ = new StatusBarWidget(app_.edition(), *statusHost_, this);
  statusBar_->setObjectName("statusBar");
  setStatusBar(statusBar_);
}

void MainFrame::StartImageLoader() {
  ImageLoader::Hooks hooks;
  // Queued to this window: a task posted after the window is gone is dropped with it.
  hooks.post = [this](std::function<void()> task) {
    QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
  };
  hooks.installed = [this](LayoutObject& object) { page_->pageView()->repaintObject(object); };
  hooks.progressed = [this](LayoutObject& object) { page_->pageView()->repaintObject(object, true); };
  // A failed preview is only logged; the object is not repainted.
  hooks.failed = [](LayoutObject& object, const std::string& why) {
    LogPrintf("the preview of %s was not made: %s\r\n", object.imagePath.c_str(), why.c_str());
  };
  app_.StartImageLoader(std::move(hooks));
}

void MainFrame::UpdatePrinterToolbar() {
  // Visible only when a driver is bound and its answer to the sequence capability query is
  // nonzero.
  sequenceAction()->setVisible(app_.driver().bound() && app_.driver().GetDevCaps(kDriverPrintsSequences) != 0);
}

void MainFrame::FillCalibrationChooser() {
  const PrinterDriver& driver = app_.driver();
  const std::span<const std::uint8_t> record = driver.record();
  // A record shorter than the devmode head gives no ink count, and 0 is passed.
  const int inkCount = record.size() >= devmode::kHeadLength ? ConstDevmodeView(record).channelCount() : 0;
  // No chooser signal is delivered while its list is replaced.
  const QSignalBlocker quiet(chooser_);
  QComboBoxTarget target(*chooser_);
  FillCalibrationCombo(target, ListCalibrations(), driver.modelTable(), driver.calibrationName(), 0, -1, inkCount,
                       false);
}

void MainFrame::ShowCalibration(std::string_view name) {
  if (statusBar_ != nullptr) statusBar_->refresh();
  const QSignalBlocker quiet(chooser_);
  // MatchFixedString matches the whole text regardless of case; an empty name gives index -1,
  // which clears the selection.
  const int index = name.empty() ? -1 : chooser_->findText(Text(name), Qt::MatchFixedString);
  // A calibration made since the chooser was filled is not in it yet.
  if (index < 0 && !name.empty()) {
    // The refill selects the driver's current calibration name.
    FillCalibrationChooser();
    return;
  }
  chooser_->setCurrentIndex(index);
}

void MainFrame::RefreshQueue() {
  if (queueView_ != nullptr) {
    queueView_->refresh();
  } else {
    // Without a queue view, the model is refreshed directly.
    queue_.Refresh(false);
  }
}

void MainFrame::OnCalibrationChosen(int index) {
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  // The chosen text is cut to its first 59 characters.
  const std::string name = chooser_->itemText(index).left(kMaxChosenName).toStdString();
  // A calibration that cannot be used has said why; the chooser goes back to the current one.
  if (app_.driver().SelectCalibration(name, false)) {
    page_->refresh();
  } else {
    // Going back goes through ShowCalibration, which also refreshes the status bar.
    ShowCalibration(app_.driver().calibrationName());
  }
  // Reached on both paths, so the wait cursor never stays.
  QGuiApplication::restoreOverrideCursor();
}

void MainFrame::OnSelectPrinter() {
  PrinterDriver& driver = app_.driver();
  PrinterListDialog dialog(driver, this, [this] { app_.windows().refreshWhiteManagement(); });
  dialog.exec();
  // A chosen printer whose plug-in did not load leaves none bound: the printer of the
  // settings, still the one before, is bound again.
  if (!driver.bound()) driver.Bind("", "");
  UpdatePrinterToolbar();
  // The page takes the media width and length of the printer now bound.
  app_.page().PageWidth = driver.GetMediaWidth();
  app_.page().PageLength = driver.GetMediaLength();
  FillCalibrationChooser();
  page_->refresh();
  // The form shows the new printing width and what the new calibration offers.
  properties_->Refresh();
  if (statusBar_ != nullptr) statusBar_->refresh();
}

void MainFrame::OnOpenImage() {
  platform::SettingsStore& store = app_.settingsStore();
  ImageDialogMemory memory = ReadImageDialogMemory(store);
  std::string path = memory.folder;
  // For example, a remembered folder "/img" becomes "/img/select file", a placeholder file name in
  // that folder; a folder shorter than 2 characters is not extended.
  if (path.size() >= 2 && path.back() != '/') path += '/';
  path += "select file";
  PXF_OpenFileDialogOptions(kPxfDialogMultipleFiles);
  const int chosen = PXF_OpenFileDialog("Open image", path, memory.state, ImageFileTypes(app_.edition(), PXF_FormatInfo()));
  // The folder shown is kept for the next time, also when nothing was chosen.
  if (path.size() >= 2) memory.folder = path.substr(0, path.rfind('/') + 1);
  if (platform::Status written = WriteImageDialogMemory(store, memory); !written)
    LogPrintf("the image dialog's folder was not stored: %s\r\n", written.error().c_str());
  // A result of 0 means nothing was chosen; the folder has already been stored.
  if (chosen == 0) return;

  // path holds the first chosen file, and PXF_GetNextPathname gives any further files.
  std::vector<std::string> paths{path};
  for (std::string next; PXF_GetNextPathname(next);) paths.push_back(next);
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  app_.AddImages(paths);
  QGuiApplication::restoreOverrideCursor();
  page_->refresh();
}

void MainFrame::CreateTrayMode() {
  TrayRestore::Hooks hooks;
  // The tray treats a calibration as chosen while the chooser has a current item.
  hooks.calibrationChosen = [this] { return chooser_->currentIndex() >= 0; };
  // The hot folder prints through the print command's own command object.
  hotFolder_ = std::make_unique<WorkstationHotFolder>(app_, print_->command());
  hooks.startHotFolder = [this](const std::string& folder) { return hotFolder_->Start(folder); };
  hooks.stopHotFolder = [this] { hotFolder_->Stop(); };
  tray_ = std::make_unique<TrayRestore>(*this, app_.dataFolder(), std::move(hooks),
                                        QSystemTrayIcon::isSystemTrayAvailable());
}

void MainFrame::ShowAsStored() {
  if (app_.settings().zoomed) {
    showMaximized();
  } else {
    showNormal();
  }
}

FrameCloseState MainFrame::CloseState() const {
  FrameCloseState state;
  state.minimised = isMinimized();
  // The geometry read below is the window's normal one; for a maximised window WriteFrameState
  // does not store it.
  state.maximised = isMaximized();
  state.x = pos().x();
  state.y = pos().y();
  state.width = width();
  state.height = height();
  const QList<int> page = pageSplitter_->sizes();
  switch (frame_.arrangement) {
    case PaneArrangement::kFormLeftQueueBelow:
      // The indices follow the panes' order in each splitter: the form is first in the outer
      // splitter, and the queue is second under the page; value() gives 0 for an index that is
      // absent.
      state.leftSplit = outerSplitter_->sizes().value(0);
      state.bottomSplit = page.value(1);
      break;
    case PaneArrangement::kFormBelow:
      state.bottomSplit = page.value(1);
      break;
    case PaneArrangement::kFormLeft:
      state.leftSplit = page.value(0);
      break;
    case PaneArrangement::kQueueAcrossBottom:
      state.leftSplit = page.value(0);
      // Here the queue is the outer splitter's second pane, and the form is the page splitter's
      // first.
      state.bottomSplit = outerSplitter_->sizes().value(1);
      break;
  }
  return state;
}

void MainFrame::closeEvent(QCloseEvent* event) {
  platform::SettingsStore& store = app_.settingsStore();
  // Each of the two stores is tried and a failure is only logged; closing goes ahead either way.
  if (platform::Status written = WriteFrameState(store, app_.edition(), CloseState()); !written)
    LogPrintf("the main window's placement was not stored: %s\r\n", written.error().c_str());
  if (platform::Status written = WriteGridSettings(store, app_.page()); !written)
    LogPrintf("the grid settings were not stored: %s\r\n", written.error().c_str());
  event->accept();
}
