// The main window's menus offscreen, with the application object and the test plug-in
// behind them: which menus and items each edition shows (editions without a menu keep
// the commands' keys), the items' enabled and checked states as the page and the
// calibration change, and items reaching their effects on the page, the units, the
// queue and the images printing mode.

#include "app/main_frame/main_frame.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QDesktopServices>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/history/history_commands.h"
#include "app/options/option_commands.h"
#include "app/page_view/page_frame_view.h"
#include "app/page_view/page_view.h"
#include "app/text_objects/text_object_dialog.h"
#include "app/splash/splash_window.h"
#include "app/history/ink_usage_window.h"
#include "app/main_frame/workstation_ui.h"
#include "caltools/queue/queue_status.h"
#include "app/queue_view/printer_queue_view_host.h"
#include "app/queue_view/queue_view_model.h"
#include "app/startup/editions.h"
#include "app/startup/workstation_app.h"
#include "app/tray/tray_restore.h"
#include "calibration/store/calibration_store.h"
#include "caltools/instrument_calls.h"
#include "caltools/text/freetype_text_measurer.h"
#include "foundation/records/driver_devmode.h"
#include "layout/layout_command_state.h"
#include "layout/layout_object.h"
#include "layout/object_context_menu.h"
#include "layout/layout_view.h"
#include "platform/byte_order.h"
#include "tests/app/main_window_fixture.h"
#include "tests/app/printer_fakes.h"
#include "tests/app/qt_test_application.h"
#include "tests/app/queue_fakes.h"
#include "tests/app/queue_view_fakes.h"
#include "tests/drivers/test_driver_support.h"
#include "tests/pxf/image_fixtures.h"
#include "tests/support/scoped_variable.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wait_for.h"
#include "tests/support/widget_testing.h"

namespace {

using namespace command_ids;
namespace fs = std::filesystem;

using main_window_test::kPrinter;
using printer_fakes::kCalibration;

// The texts of a menu's items, "-" for a separator and "<text>>" for a submenu.
std::vector<std::string> ItemTexts(const QMenu& menu) {
  std::vector<std::string> texts;
  for (QAction* action : menu.actions()) {
    if (action->isSeparator()) {
      texts.emplace_back("-");
    } else {
      texts.push_back(action->text().toStdString() + (action->menu() != nullptr ? ">" : ""));
    }
  }
  return texts;
}

// `wanted` appears in `shown` in this order (other issues' items may come between).
bool ContainsInOrder(const std::vector<std::string>& shown, const std::vector<std::string>& wanted) {
  auto at = shown.begin();
  for (const std::string& item : wanted) {
    at = std::find(at, shown.end(), item);
    if (at == shown.end()) return false;
    ++at;
  }
  return true;
}

// The item of the menu bar's menus (and their submenus) with this text.
QAction* MenuItem(const QMenuBar& bar, const QString& text) {
  std::vector<QMenu*> menus;
  for (QAction* action : bar.actions())
    if (action->menu() != nullptr) menus.push_back(action->menu());
  while (!menus.empty()) {
    QMenu* menu = menus.back();
    menus.pop_back();
    for (QAction* action : menu->actions()) {
      if (action->text() == text) return action;
      if (action->menu() != nullptr) menus.push_back(action->menu());
    }
  }
  return nullptr;
}

// The main window with a way to its menu items.
struct MenuWorkstation : main_window_test::Workstation {
  using main_window_test::Workstation::Workstation;

  // Triggers the menu item with this text, found through the menu bar.
  void choose(const QString& text) {
    QAction* item = MenuItem(*frame->menuBar(), text);
    ASSERT_NE(item, nullptr) << text.toStdString();
    frame->UpdateCommandStates();
    ASSERT_TRUE(item->isEnabled()) << text.toStdString();
    item->trigger();
  }
};

class MainFrameMenuTest : public main_window_test::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    if (HasFatalFailure()) return;
    main_window_test::WriteUsableCalibration(kCalibration);
  }

  std::unique_ptr<MenuWorkstation> open(int edition) {
    WorkstationApp::Options appOptions = AppOptions(calibrations.opener());
    appOptions.openTextMeasurer = []() -> platform::Result<std::unique_ptr<text_measure::Measurer>> {
      platform::Result<std::unique_ptr<FreeTypeTextMeasurer>> font = FreeTypeTextMeasurer::Open();
      if (!font) return platform::Error{font.error()};
      return std::unique_ptr<text_measure::Measurer>(std::move(*font));
    };
    return Open<MenuWorkstation>(std::move(appOptions), edition);
  }

  // The base's image, the selected object.
  LayoutObject* PlaceImage() {
    LayoutObject* added = MainWindowTest::PlaceImage();
    page.SelectObject(added, false);
    return added;
  }
};

TEST_F(MainFrameMenuTest, EachEditionShowsItsMenusOrKeepsOnlyTheKeys) {
  const std::vector<std::string> menus = {"&File", "&Edit", "&View", "&Printer", "&Help"};
  const std::map<std::string, std::vector<std::string>> items = {
      {"&File",
       {"&New", "&Load...", "&Save...", "A&rchive...", "&Open image...", "-", "&Print", "Print (suspended)",
        "Que images printing mode ...", "Printed job list...", "Ink usage ...", "Web printed job list ...", "-",
        "E&xit"}},
      {"&Edit",
       {"Delete", "Duplicate", "Copy", "Select all", "Sort objects by name", "Objects auto positioning",
        "&Grid setup...", "Rotate image>", "Mask H center image", "Mask V center image"}},
      {"&View", {"Units of measure>", "Zoom in", "Zoom out", "-", "General settings ..."}},
      {"&Help", {"User Reference Manual", "About ..."}},
      {"&Options",
       {"Color chips", "Left", "Right", "Top", "Bottom", "Codes", "Remarks line", "-", "Print color chips...",
        "Print remarks...", "Print head band...", "-", "Mirror layout on X axis", "-", "&AutoPlace setup...",
        "Edit text object ..."}},
      {"&Printer",
       {"Printer properties...", "Select printer ...", "Color atlas", "Open color chart...", "-",
        "Print heads test draw", "Heads cleaning"}},
  };
  for (const auto& [edition, hasMenu] : std::vector<std::pair<int, bool>>{
           {kEditionStandard, true}, {kEditionWz, false}, {kEditionRb, true}, {kEditionPj, true},
           {kEditionGn, true}, {kEditionHvn, false}}) {
    SCOPED_TRACE(edition);
    std::unique_ptr<MenuWorkstation> w = open(edition);
    MainFrame& frame = *w->frame;
    if (hasMenu) {
      std::vector<std::string> shown;
      for (QAction* action : frame.menuBar()->actions()) {
        shown.push_back(action->text().toStdString());
        EXPECT_TRUE(ContainsInOrder(ItemTexts(*action->menu()), items.at(shown.back()))) << shown.back();
      }
      EXPECT_TRUE(ContainsInOrder(shown, menus));
    } else {
      EXPECT_EQ(frame.menuWidget(), nullptr);
    }
    // The keys work in every edition: the window holds the commands' actions.
    for (const auto& [id, key] : std::vector<std::pair<int, QKeySequence>>{
             {kPrint, QKeySequence(Qt::CTRL | Qt::Key_P)},
             {kLoadLayout, QKeySequence(Qt::CTRL | Qt::Key_L)},
             {kSaveArchive, QKeySequence(Qt::CTRL | Qt::Key_R)},
             {kDelete, QKeySequence(Qt::Key_Delete)},
             {kDuplicate, QKeySequence(Qt::Key_Insert)},
             {kCopy, QKeySequence(Qt::CTRL | Qt::Key_Insert)},
             {kReloadLastJob, QKeySequence(Qt::Key_L)},
             {kPrintedJobList, QKeySequence(Qt::CTRL | Qt::Key_Q)},
             {kInkUsage, QKeySequence(Qt::CTRL | Qt::Key_I)},
             {kZoomIn, QKeySequence(Qt::Key_F10)},
             {kZoomOut, QKeySequence(Qt::Key_F9)},
             {kColorAtlas, QKeySequence(Qt::Key_F3)},
             {kGridSetup, QKeySequence(Qt::CTRL | Qt::Key_G)},
             {kIdleKey, QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_Z)},
             {kDataImportKey, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D)}}) {
      QAction* action = frame.commandAction(id);
      ASSERT_NE(action, nullptr) << id;
      EXPECT_EQ(action->shortcut(), key) << id;
      EXPECT_TRUE(frame.actions().contains(action)) << id;
    }
  }
}

TEST_F(MainFrameMenuTest, ItemsAreEnabledAndCheckedByThePageAndTheCalibration) {
  std::unique_ptr<MenuWorkstation> w = open(kEditionStandard);
  MainFrame& frame = *w->frame;
  const std::vector<int> ids = {kSaveLayout, kSaveArchive, kDelete,  kDuplicate,        kAutoPosition,      kPrint,
                                kPrintSuspended, kRotate0, kRotate90, kMaskCenterAcross, kImagesPrintingMode};
  const auto states = [&] {
    frame.UpdateCommandStates();
    std::string shown;
    for (int id : ids) {
      QAction* action = frame.commandAction(id);
      shown += action->isEnabled() ? (action->isChecked() ? 'C' : 'E') : '-';
    }
    return shown;
  };
  // Save, Archive, Delete, Duplicate, Auto, Print, Suspended, 0 degrees, 90 degrees, Mask H, Images.
  EXPECT_EQ(states(), "----------E") << "an empty page";
  LayoutObject* image = PlaceImage();
  EXPECT_EQ(states(), "E-EEE--CE-E") << "an image at 0 degrees, no calibration";
  image->rotation = 90;
  page.MaskSettings.enabled = true;
  EXPECT_EQ(states(), "E-EEE--ECEE") << "turned, with the positioning mask";
  ASSERT_TRUE(w->app.driver().SelectCalibration(kCalibration, false));
  EXPECT_EQ(states(), "EEEEEEEECEE") << "with a calibration";
  page.SelectObject(nullptr, false);
  EXPECT_EQ(states(), "EE--EEE---E") << "nothing selected";
}

TEST_F(MainFrameMenuTest, ItemsReachTheirEffects) {
  std::unique_ptr<MenuWorkstation> w = open(kEditionStandard);
  ASSERT_TRUE(w->app.driver().SelectCalibration(kCalibration, false));
  LayoutObject* image = PlaceImage();

  w->choose("180 degrees");
  EXPECT_EQ(image->rotation, 180);
  EXPECT_TRUE(w->frame->commandAction(kRotate180)->isChecked());

  w->choose("inches");
  EXPECT_EQ(w->app.unit(), 1);
  w->frame->UpdateCommandStates();
  EXPECT_TRUE(w->frame->commandAction(kUnitInches)->isChecked());
  EXPECT_FALSE(w->frame->commandAction(kUnitMm)->isChecked());

  w->choose("Zoom in");
  w->choose("Zoom in");
  EXPECT_EQ(page.ZoomFactor(), 4);
  w->choose("Zoom out");
  EXPECT_EQ(page.ZoomFactor(), 2);

  // One ink window: a second "Ink usage ..." keeps the first.
  w->choose("Ink usage ...");
  InkUsageWindow* ink = w->frame->historyCommands().inkWindow();
  ASSERT_NE(ink, nullptr);
  EXPECT_TRUE(ink->isVisible());
  w->choose("Ink usage ...");
  EXPECT_EQ(w->frame->historyCommands().inkWindow(), ink);

  w->choose("Duplicate");
  ASSERT_EQ(page.ObjectCount(), 2);
  EXPECT_EQ(page.SelectedObject(), page.Object(1));
  w->choose("Copy");
  ASSERT_EQ(page.ObjectCount(), 3);
  EXPECT_EQ(page.SelectedObject(), page.Object(2));
  EXPECT_EQ(w->frame->commandAction(kCopy)->shortcuts().size(), 4) << "Ctrl+Insert, Ctrl+C, F1 and F12";
  w->choose("Delete");
  w->choose("Delete");
  ASSERT_EQ(page.ObjectCount(), 1);
  EXPECT_EQ(page.Object(0), image);

  // Archive: the page and its image packed where the dialog says; the folder is kept.
  const fs::path archive = data.path() / "archives" / "tiles.lsd";
  fs::create_directories(archive.parent_path());
  widget_testing::AnswerNextModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    dialog->selectFile(QString::fromStdString(archive.string()));
    static_cast<QDialog*>(dialog)->accept();
  });
  w->choose("A&rchive...");
  ASSERT_TRUE(fs::exists(archive));
  EXPECT_EQ(settings.readString("SOFTWARE\\QVR\\Tessaro II", "ArchiveDir").value_or(""), archive.parent_path().string());

  // Print is offered once the copies' previews are loaded.
  ASSERT_TRUE(test_support::WaitFor([&] {
    QApplication::processEvents();
    w->frame->UpdateCommandStates();
    return w->frame->commandAction(kPrint)->isEnabled();
  }));
  // Print queues one job of the page for the bound printer and starts the print server.
  starter.started.clear();
  // The plug-in may have the job's name asked: it keeps the name proposed.
  widget_testing::AcceptingDialogs([&] { w->choose("&Print"); });
  CQueStatus reader(w->app, CQueStatus::Options{data.str()});
  ASSERT_TRUE(reader.OpenQueue().ok());
  ASSERT_EQ(reader.ReadAll(), 1);
  const QueueEntry& job = reader.records().at(0);
  EXPECT_EQ(job.status, kQueueQueued);
  // The test plug-in asks for job names: the name proposed is the image's, without extension.
  EXPECT_EQ(job.description, "paisley");
  EXPECT_TRUE(fs::exists(data.path() / "Que" / (job.jobName + ".ldf")));
  EXPECT_TRUE(fs::exists(data.path() / "Que" / (job.jobName + ".cfg")));
  EXPECT_EQ(starter.started, std::vector<std::string>{kPrinter});
}

// The serial print trigger runs Print this way: the states the menus show are refreshed
// only now and then, and a page that just became ready must print.
TEST_F(MainFrameMenuTest, ACommandRunDirectlyIsEnabledByThePageAsItIsNow) {
  std::unique_ptr<MenuWorkstation> w = open(kEditionStandard);
  w->frame->UpdateCommandStates();
  ASSERT_FALSE(w->frame->commandAction(kPrint)->isEnabled());
  EXPECT_FALSE(w->frame->RunCommand(kPrint)) << "an empty page";

  ASSERT_TRUE(w->app.driver().SelectCalibration(kCalibration, false));
  PlaceImage();
  bool ran = false;
  widget_testing::AcceptingDialogs([&] { ran = w->frame->RunCommand(kPrint); });
  EXPECT_TRUE(ran);
  CQueStatus reader(w->app, CQueStatus::Options{data.str()});
  ASSERT_TRUE(reader.OpenQueue().ok());
  EXPECT_EQ(reader.ReadAll(), 1);
}

TEST_F(MainFrameMenuTest, TheHeadItemsFollowTheDriversExportsAndReachTheDriver) {
  struct Case {
    std::string_view plugin;
    const char* printer;
    bool exported;  // the plug-in has TestDraw and Cleaning
  };
  for (const Case& c : {Case{test_driver::kFullPlugin, kPrinter, true},
                        Case{test_driver::kRequiredOnlyPlugin, "Test JV-C", false}}) {
    SCOPED_TRACE(std::string(c.plugin));
    plugins.install(c.plugin);
    ASSERT_TRUE(settings.setString(kWorkstationSettingsKey, "PrinterName", c.printer).ok());
    ASSERT_TRUE(settings.setString(kWorkstationSettingsKey, "PrinterDriver", std::string(c.plugin)).ok());
    test_driver::CallLog log;
    std::unique_ptr<MenuWorkstation> w = open(kEditionStandard);
    ASSERT_EQ(w->app.driver().driverFile(), c.plugin);
    w->frame->UpdateCommandStates();
    EXPECT_EQ(w->frame->commandAction(kHeadsTestDraw)->isEnabled(), c.exported);
    EXPECT_EQ(w->frame->commandAction(kHeadsCleaning)->isEnabled(), c.exported);
    EXPECT_EQ(w->frame->RunCommand(kHeadsTestDraw), c.exported);
    EXPECT_EQ(w->frame->RunCommand(kHeadsCleaning), c.exported);
    // Each runs once, for the printer chosen.
    const std::vector<std::string> printer = {c.printer};
    for (const char* call : {"TestDraw", "Cleaning"}) {
      const std::vector<test_driver::Call> calls = log.calls(call);
      ASSERT_EQ(calls.size(), c.exported ? 1u : 0u) << call;
      if (c.exported) {
        EXPECT_EQ(calls[0].args, printer) << call;
      }
    }
  }
}

// Ctrl+Alt+Shift+Z is taken and does nothing; Ctrl+Alt+D, the old data import's key, is
// never enabled, whatever the page holds.
TEST_F(MainFrameMenuTest, TheBareKeysDoNothing) {
  std::unique_ptr<MenuWorkstation> w = open(kEditionStandard);
  ASSERT_TRUE(w->app.driver().SelectCalibration(kCalibration, false));
  LayoutObject* image = PlaceImage();
  EXPECT_TRUE(w->frame->RunCommand(kIdleKey));
  ASSERT_EQ(page.ObjectCount(), 1);
  EXPECT_EQ(page.SelectedObject(), image);
  EXPECT_DOUBLE_EQ(image->x, 10);
  EXPECT_FALSE(w->frame->RunCommand(kDataImportKey));
  EXPECT_FALSE(w->frame->commandAction(kDataImportKey)->isEnabled());
}

// The text of the message box a command shows, if it shows one: each box is read and
// closed as soon as it is up, for commands that may open the desktop's browser instead.
class ShownMessage {
 public:
  ShownMessage() {
    QObject::connect(&poll_, &QTimer::timeout, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        text = box->text().toStdString();
        box->close();
      }
    });
    poll_.start(10);
  }
  std::string text;  // the last box's; empty while none was shown

 private:
  QTimer poll_;
};

TEST_F(MainFrameMenuTest, TheReferenceManualOpensInTheWorkstationsLanguageOrSaysWhereItBelongs) {
  std::unique_ptr<MenuWorkstation> w = open(kEditionStandard);
  const fs::path manual = plugins.scratch().path() / "Manual";
  // The desktop's opener is replaced, case by case, by a browser that keeps the page it was
  // given, and the workstation's language is chosen. Both are put back however the test ends.
  struct Desktop {
    ~Desktop() {
      QDesktopServices::unsetUrlHandler("file");
      QLocale::setDefault(language);
    }
    const QLocale language;
  } desktop;
  struct Case {
    const char* name;
    QLocale locale;
    std::vector<std::string> installed;  // languages of the manual installed
    std::string opened;                  // the language of the page opened; empty: none
  };
  const Case cases[] = {
      {"English", QLocale(QLocale::English, QLocale::UnitedStates), {"en", "it"}, "en"},
      {"Italian", QLocale(QLocale::Italian, QLocale::Italy), {"en", "it"}, "it"},
      {"Swiss Italian", QLocale(QLocale::Italian, QLocale::Switzerland), {"en", "it"}, "it"},
      {"Italian without its manual", QLocale(QLocale::Italian, QLocale::Italy), {"en"}, "en"},
      {"German", QLocale(QLocale::German, QLocale::Germany), {"en", "it"}, "en"},
      {"English without its manual", QLocale(QLocale::English, QLocale::UnitedKingdom), {"it"}, ""},
      {"nothing installed", QLocale(QLocale::Italian, QLocale::Italy), {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(manual);
    for (const std::string& language : c.installed) {
      fs::create_directories(manual / language);
      std::ofstream(manual / language / "index.html") << "<p>" << language << "</p>";
    }
    QLocale::setDefault(c.locale);
    QTextBrowser opener;
    QDesktopServices::setUrlHandler("file", &opener, "setSource");
    ShownMessage shown;
    const std::string& message = shown.text;
    w->choose("User Reference Manual");
    if (c.opened.empty()) {
      EXPECT_EQ(opener.source(), QUrl());
      EXPECT_EQ(message, "The User Reference Manual is not installed: " + (manual / "en" / "index.html").string() +
                             " is missing.");
    } else {
      EXPECT_EQ(opener.source().toLocalFile().toStdString(), (manual / c.opened / "index.html").string());
      EXPECT_EQ(message, "");
    }
    QDesktopServices::unsetUrlHandler("file");
  }
}

// The manual the build installs, in a program folder: the desktop gets its English or
// Italian start page; a desktop that can start no browser leaves the operator a message
// naming the page, to open by hand.
TEST_F(MainFrameMenuTest, TheInstalledManualOpensOrTheMessageNamesItsPage) {
  std::unique_ptr<MenuWorkstation> w = open(kEditionStandard);
  const fs::path manual = plugins.scratch().path() / "Manual";
  fs::copy(MANUAL_FOLDER, manual, fs::copy_options::recursive);
  const QLocale language;
  struct Restore {
    ~Restore() {
      QDesktopServices::unsetUrlHandler("file");
      QLocale::setDefault(language);
    }
    const QLocale language;
  } restore{language};
  ShownMessage shown;
  std::string& message = shown.text;

  struct Case {
    const char* name;
    QLocale locale;
    const char* page;   // below Manual/
    const char* title;  // the page's own title, as the browser shows it
  };
  const Case cases[] = {
      {"English", QLocale(QLocale::English, QLocale::UnitedStates), "en/index.html",
       "Tessaro II — User Reference Manual"},
      {"Italian", QLocale(QLocale::Italian, QLocale::Italy), "it/index.html",
       "Tessaro II — Manuale di riferimento per l'operatore"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QLocale::setDefault(c.locale);
    QTextBrowser browser;
    QDesktopServices::setUrlHandler("file", &browser, "setSource");
    message.clear();
    w->choose("User Reference Manual");
    EXPECT_EQ(browser.source().toLocalFile().toStdString(), (manual / c.page).string());
    EXPECT_EQ(browser.documentTitle().toStdString(), c.title);
    EXPECT_EQ(message, "");
    QDesktopServices::unsetUrlHandler("file");
  }

  // No handler and no opener on the path: the desktop's own opener cannot start.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  const fs::path noPrograms = plugins.scratch().makeFolder("no-programs");
  test_support::ScopedVariable path("PATH", noPrograms.c_str());
  test_support::ScopedVariable browserVariable("BROWSER", nullptr);
  test_support::ScopedVariable defaultBrowser("DEFAULT_BROWSER", nullptr);
  message.clear();
  w->choose("User Reference Manual");
  EXPECT_EQ(message, "The User Reference Manual " + (manual / "en" / "index.html").string() +
                         " could not be opened: the desktop has no program that shows it.");
}

// An image's context menu runs the window's commands: the chip and remark switches, the
// page commands, and "Mask grid ..." only while the window's own item is enabled.
TEST_F(MainFrameMenuTest, ObjectMenuItemsRunTheWindowsCommands) {
  using namespace object_command;
  namespace bits = object_options;
  std::unique_ptr<MenuWorkstation> w = open(kEditionStandard);
  LayoutObject* image = PlaceImage();
  image->allowedOptions = 97;  // bands, codes and remarks
  struct Case {
    const char* name;
    int id;
    int options;  // the image's options afterwards
    int x;        // -1: centred across the page
    int rotation;
  };
  const Case cases[] = {
      {"Color chips", kColorChips, bits::kBands, 10, 0},
      {"Left (the chips come on with their side)", kChipsLeft, bits::kBands | bits::kBandLeft, 10, 0},
      {"Remarks line", kRemarksLine, bits::kRemarks, 10, 0},
      {"Center image horizontally", kCenterHorizontally, 0, -1, 0},
      {"90 degrees", object_command::kRotate90, 0, 10, 90},
      {"Mask grid ... with the mask off", object_command::kMaskGrid, 0, 10, 0},
      {"an id no command has", 1, 0, 10, 0},
  };
  // None of them asks or reports anything; a window that shows is closed and kept.
  std::vector<std::string> shown;
  QTimer guard;
  QObject::connect(&guard, &QTimer::timeout, [&shown] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      shown.push_back(modal->windowTitle().toStdString());
      modal->close();
    }
  });
  guard.start(10);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    image->options = 0;
    image->x = 10;
    image->rotation = 0;
    image->SetPlacement(nullptr, page, kEditionStandard);
    w->frame->pagePane()->pageView()->runObjectCommand(c.id);
    EXPECT_EQ(shown, std::vector<std::string>{});
    shown.clear();
    EXPECT_EQ(image->options & (bits::kBands | bits::kBandLeft | bits::kRemarks), c.options);
    EXPECT_EQ(static_cast<int>(image->x), c.x >= 0 ? c.x : static_cast<int>((page.PageWidth - 100) / 2));
    EXPECT_EQ(image->rotation, c.rotation);
    EXPECT_EQ(page.ObjectCount(), 1);
  }
}

TEST_F(MainFrameMenuTest, TheImagesPrintingModeNeedsACalibrationAndAHotFolder) {
  std::unique_ptr<MenuWorkstation> w = open(kEditionStandard);
  const auto chooseAndRead = [&] {
    std::string message;
    widget_testing::AnswerNextModal([&](QWidget* modal) {
      message = static_cast<QMessageBox*>(modal)->text().toStdString();
      modal->close();
    });
    w->choose("Que images printing mode ...");
    return message;
  };
  ASSERT_EQ(w->frame->calibrationChooser()->currentIndex(), -1);
  EXPECT_EQ(chooseAndRead(), kTrayNeedsCalibrationText);
  EXPECT_TRUE(w->frame->isVisible());

  w->frame->calibrationChooser()->setCurrentIndex(0);
  ASSERT_TRUE(w->app.driver().SelectCalibration(kCalibration, false));
  // Without its hot folder the mode does not start, and says which folder is missing.
  const fs::path hot = data.path() / "QueImages";
  EXPECT_EQ(chooseAndRead(), "Directory '" + hot.string() + "' not exist! Please, create it before.");
  EXPECT_TRUE(w->frame->isVisible());
  EXPECT_FALSE(w->frame->trayMode().active());

  // With it, the mode starts and the window hides.
  fs::create_directory(hot);
  w->frame->show();
  w->choose("Que images printing mode ...");
  EXPECT_TRUE(w->frame->trayMode().active());
  EXPECT_FALSE(w->frame->isVisible());
}

TEST_F(MainFrameMenuTest, SortByNameImportsThePagesImagesAgainInTheOrderOfTheirNames) {
  std::unique_ptr<MenuWorkstation> w = open(kEditionStandard);
  w->frame->UpdateCommandStates();
  EXPECT_FALSE(w->frame->commandAction(kSortObjectsByName)->isEnabled()) << "an empty page";
  pxf_test::TiffSpec spec;
  spec.width = spec.height = 2;
  std::vector<std::string> paths;
  for (const char* name : {"tulips.tif", "Roses.tif", "daisies.tif"}) {
    paths.push_back((data.path() / name).string());
    pxf_test::writeTiff(paths.back(), spec);
  }
  w->app.AddImages(paths);
  ASSERT_EQ(page.ObjectCount(), 3);
  // Moved by hand: the sort places them again.
  page.Object(0)->x = 700;
  w->choose("Sort objects by name");
  std::vector<std::string> names;
  for (int i = 0; i < page.ObjectCount(); ++i) names.push_back(fs::path(page.Object(i)->imagePath).filename().string());
  EXPECT_EQ(names, (std::vector<std::string>{"Roses.tif", "daisies.tif", "tulips.tif"}));
  EXPECT_EQ(page.Object(0)->x, 0);
  // Each image asks for its preview again.
  EXPECT_TRUE(test_support::WaitFor([&] {
    QApplication::processEvents();
    for (int i = 0; i < page.ObjectCount(); ++i)
      if (!page.Object(i)->loaded) return false;
    return true;
  }));
}

TEST_F(MainFrameMenuTest, GeneralSettingsWebServiceAndAboutOpenTheirWindows) {
  std::unique_ptr<MenuWorkstation> w = open(kEditionStandard);
  QString title;
  // General settings: the unit chosen there becomes the application's.
  widget_testing::AnswerNextModal([&](QWidget* modal) {
    title = modal->windowTitle();
    modal->findChild<QComboBox*>("unit")->setCurrentIndex(2);
    modal->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  });
  w->choose("General settings ...");
  EXPECT_EQ(title, "General settings");
  EXPECT_EQ(w->app.unit(), 2);

  // The service dialog has no menu item; its command opens it.
  title.clear();
  widget_testing::AnswerNextModal([&](QWidget* modal) {
    title = modal->windowTitle();
    static_cast<QDialog*>(modal)->accept();
  });
  EXPECT_TRUE(w->frame->RunCommand(kWebService));
  EXPECT_EQ(title, "WEB service");

  // About: the start-up picture held until a click.
  QImage picture(40, 20, QImage::Format_ARGB32);
  picture.fill(Qt::darkBlue);
  ASSERT_TRUE(picture.save(QString::fromStdString((plugins.scratch().path() / kSplashPictureName).string())));
  bool clicked = false;
  double opacity = 0;
  QTimer clicker;
  QObject::connect(&clicker, &QTimer::timeout, [&] {
    for (QWidget* window : QApplication::topLevelWidgets())
      if (dynamic_cast<SplashWindow*>(window) != nullptr && window->isVisible()) {
        opacity = window->windowOpacity();
        QTest::mouseClick(window, Qt::LeftButton);
        clicked = true;
      }
  });
  clicker.start(10);
  w->choose("About ...");
  clicker.stop();
  EXPECT_TRUE(clicked);
  EXPECT_DOUBLE_EQ(opacity, 1.0);

  // With Ctrl held: the old data import, offered though nothing asks for it.
  title.clear();
  QTest::keyPress(w->frame.get(), Qt::Key_Control, Qt::ControlModifier);
  widget_testing::AnswerNextModal([&](QWidget* modal) {
    title = modal->windowTitle();
    modal->close();
  });
  w->choose("About ...");
  QTest::keyRelease(w->frame.get(), Qt::Key_Control, Qt::ControlModifier);
  EXPECT_FALSE(title.isEmpty());
}

TEST_F(MainFrameMenuTest, CropOpensTheSelectedImagesCropDialog) {
  std::unique_ptr<MenuWorkstation> w = open(kEditionStandard);
  LayoutObject* image = PlaceImage();
  QString title;
  widget_testing::AnswerNextModal([&](QWidget* modal) {
    title = modal->windowTitle();
    modal->findChild<QPushButton*>("cancel")->click();
  });
  w->choose("Crop ...");
  EXPECT_EQ(title.toStdString(), image->imagePath);
  EXPECT_FALSE(image->cropEnabled);
  page.SelectObject(nullptr, false);
  w->frame->UpdateCommandStates();
  EXPECT_FALSE(w->frame->commandAction(kCrop)->isEnabled());
}

TEST_F(MainFrameMenuTest, GuideAndMaskItemsOpenTheirWindows) {
  std::unique_ptr<MenuWorkstation> w = open(kEditionStandard);
  MainFrame& frame = *w->frame;
  EXPECT_NE(MenuItem(*frame.menuBar(), "Guide manager ..."), nullptr);
  EXPECT_NE(MenuItem(*frame.menuBar(), "Mask grid ..."), nullptr);
  frame.UpdateCommandStates();
  EXPECT_FALSE(frame.commandAction(kPositioningMask)->isEnabled()) << "the test printer has no flatbed";
  EXPECT_FALSE(frame.commandAction(kMaskGrid)->isEnabled()) << "the positioning mask is off";

  QString title;
  widget_testing::AnswerNextModal([&](QWidget* modal) {
    title = modal->windowTitle();
    modal->close();
  });
  w->choose("Guide manager ...");
  EXPECT_EQ(title, "Guide lines manager");

  // With the mask on, the selected image is copied into a ticked mask.
  PlaceImage();
  page.MaskSettings = MaskGridSettings{true, 2, 1, 10, 20, 10, 10, 100, 50, 1100, 1500};
  widget_testing::AnswerNextModal([&](QWidget* modal) {
    title = modal->windowTitle();
    modal->findChild<QCheckBox*>("cell1_0")->click();
    modal->findChild<QPushButton*>("ok")->click();
  });
  w->choose("Mask grid ...");
  EXPECT_EQ(title, "Duplicate image");
  ASSERT_EQ(page.ObjectCount(), 2);
  EXPECT_DOUBLE_EQ(page.Object(1)->x, 120);
}

TEST_F(MainFrameMenuTest, SpectrophotometerConfigurationStoresTheChosenInstrumentOnOk) {
  std::unique_ptr<MenuWorkstation> w = open(kEditionStandard);
  ASSERT_EQ(caltools::WriteSpectroSettings(caltools::kSpectroNotInstalled, 1), 1);
  widget_testing::AnswerNextModal([](QWidget* modal) {
    EXPECT_EQ(modal->windowTitle(), "Spectrophotometer Configuration");
    modal->findChild<QComboBox*>("portList")->setCurrentText("Port 2");
    static_cast<QDialog*>(modal)->accept();
  });
  w->choose("Spectrophotometer configuration...");
  char name[caltools::kSpectroNameSize];
  int port = 0;
  EXPECT_EQ(caltools::ReadSpectroSettings(name, &port), 1);
  EXPECT_STREQ(name, caltools::kSpectroNotInstalled);
  EXPECT_EQ(port, 2);
}

TEST_F(MainFrameMenuTest, OptionItemsReachTheImageThePageAndTheTextWindow) {
  using namespace option_command;
  std::unique_ptr<MenuWorkstation> w = open(kEditionStandard);
  MainFrame& frame = *w->frame;
  ASSERT_TRUE(w->app.driver().SelectCalibration(kCalibration, false));
  LayoutObject* image = PlaceImage();
  image->allowedOptions = 97;  // bands, codes and remarks

  w->choose("Color chips");
  w->choose("Right");
  EXPECT_EQ(image->options & 0x1F, 0x11);
  frame.UpdateCommandStates();
  EXPECT_TRUE(frame.commandAction(kChipsRight)->isChecked());
  EXPECT_FALSE(frame.commandAction(kChipsLeft)->isChecked());
  image->allowedOptions = 64;  // an image without colours to show
  frame.UpdateCommandStates();
  EXPECT_FALSE(frame.commandAction(kColorChips)->isEnabled());
  EXPECT_TRUE(frame.commandAction(kRemarksLine)->isEnabled());

  // A ticked remark with a comma: the message, then a point in its place.
  std::string message;
  widget_testing::AnswerNextModal([&message](QWidget* modal) {
    modal->findChild<QPlainTextEdit*>("remarkText")->setPlainText("Lot 7,b");
    modal->findChild<QCheckBox*>("remarksOn")->setChecked(true);
    widget_testing::AnswerNextModal([&message](QWidget* box) {
      message = static_cast<QMessageBox*>(box)->text().toStdString();
      box->close();
    });
    static_cast<QDialog*>(modal)->accept();
  });
  w->choose("Print remarks...");
  EXPECT_EQ(message, "It is not possible to use ',' character\nIt will be replaced with '.'");
  EXPECT_EQ(image->remarks, "#04#Lot 7.b");
  EXPECT_EQ(image->options & 0x40, 0x40);

  w->choose("Mirror layout on X axis");
  EXPECT_EQ(page.Options & 0x80, 0x80);

  // The head band takes its side bands from the page width.
  const double width = page.PageWidth;
  widget_testing::AnswerNextModal([](QWidget* modal) {
    modal->findChild<QCheckBox*>("enable")->click();
    static_cast<QDialog*>(modal)->accept();
  });
  w->choose("Print head band...");
  EXPECT_EQ(page.Options & 0x8000, 0x8000);
  EXPECT_DOUBLE_EQ(page.PageWidth, width - page.BandSizeLeft - page.BandSpaceLeft - page.BandSizeRight -
                                       page.BandSpaceRight);

  // Two copies across from the toolbar.
  widget_testing::AnswerNextModal([](QWidget* modal) {
    modal->findChild<QLineEdit*>("columns")->setText("2");
    static_cast<QDialog*>(modal)->accept();
  });
  ASSERT_TRUE(frame.RunCommand(kMultipleCopies));
  ASSERT_EQ(page.ObjectCount(), 2);
  EXPECT_DOUBLE_EQ(page.Object(1)->x, 10 + int(page.Object(0)->totalWidth + page.AutoPlaceSpacingX));

  // A double click on a text opens the one text window on its values.
  auto text = std::make_unique<LayoutObject>();
  text->CreateTextData();
  text->textData->Set("Spring", 12, 0, "LEFT", 0x0000FF, "Arial");
  text->width = 40;
  text->height = 12;
  text->y = 300;
  text->CreateTextWindow(page);
  LayoutObject* added = *page.AddObject(std::move(text));
  frame.pagePane()->pageView()->editObject(*added);
  TextObjectDialog* dialog = frame.optionCommands().textObjectDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->logic().updating());
  EXPECT_EQ(dialog->findChild<QLineEdit*>("text")->text(), "Spring");
  EXPECT_EQ(dialog->findChild<QLineEdit*>("red")->text(), "255");
  ASSERT_TRUE(frame.RunCommand(kEditTextObject));
  EXPECT_EQ(frame.optionCommands().textObjectDialog(), dialog) << "one window at a time";
}

}  // namespace
