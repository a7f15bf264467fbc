// The main window offscreen, with the application object, the queue view's model and the
// test plug-in behind it: each edition's arrangement (a screenshot of each is kept as a
// test artefact), its placement from and back into the settings, the calibration chooser,
// the printer selection, a job queued through the application showing at once in the
// queue view, where Suspend and Resume act on it, image previews made by the page's
// loader showing on the page, and the properties form following the page's selection,
// the calibration and the colourway commands.

#include "app/main_frame/main_frame.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/open_image_command.h"
#include "app/page_view/page_frame_view.h"
#include "app/page_view/page_view.h"
#include "app/properties/object_properties_form.h"
#include "app/main_frame/workstation_ui.h"
#include "app/queue_view/printer_queue_view_host.h"
#include "app/queue_view/queue_view_model.h"
#include "app/queue_view/queue_view_widget.h"
#include "app/startup/editions.h"
#include "app/startup/workstation_app.h"
#include "app/status_bar/status_bar_widget.h"
#include "calibration/object/klt_class.h"
#include "foundation/records/driver_devmode.h"
#include "layout/layout_object.h"
#include "layout/layout_view.h"
#include "platform/byte_order.h"
#include "tests/app/main_window_fixture.h"
#include "tests/app/printer_fakes.h"
#include "tests/app/qt_test_application.h"
#include "tests/app/queue_fakes.h"
#include "tests/app/queue_view_fakes.h"
#include "tests/drivers/test_driver_support.h"
#include "tests/pxf/image_fixtures.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wait_for.h"
#include "tests/support/widget_testing.h"

namespace {

namespace fs = std::filesystem;

using test_support::kDeadlineMs;

using main_window_test::kPrinter;
using main_window_test::WriteUsableCalibration;

// The main window with a way to its splitters.
struct PanesWorkstation : main_window_test::Workstation {
  using main_window_test::Workstation::Workstation;

  // Finds a splitter by its object name. Returns null when the edition has no splitter of that
  // name, as with outerSplitter outside standard and GN.
  QSplitter* splitter(const char* name) const { return frame->findChild<QSplitter*>(name); }
};

class MainFrameTest : public main_window_test::MainWindowTest {
 protected:
  std::unique_ptr<PanesWorkstation> open(int edition) {
    return Open<PanesWorkstation>(AppOptions(calibrations.opener()), edition);
  }

  // Reads through the fixture's settings and casts through int32 so negative values come back.
  // Gives nullopt when nothing was stored.
  std::optional<int> stored(std::string_view section, std::string_view name) const {
    auto value = settings.readDword(WorkstationSettingsKey(section), name);
    return value ? std::optional<int>(static_cast<std::int32_t>(*value)) : std::nullopt;
  }
};

TEST_F(MainFrameTest, EachEditionArrangesItsPanesAndBars) {
  struct Case {
    int edition;
    const char* title;
    bool menu, statusBar, queueView;
    // The page splitter's panes in order, and the outer splitter's when there is one.
    std::vector<std::string> pagePanes, outerPanes;
    Qt::Orientation pageOrientation;
    bool barsActive;
  };
  // Standard puts the properties pane beside a vertical page and queue splitter. GN puts the queue
  // outside a horizontal page splitter. WZ and HVN have no menu, and their splitter handle is
  // disabled.
  const std::vector<Case> cases = {
      {kEditionStandard, "Tessaro II version 7.32", true, true, true, {"pagePane", "queueView"},
       {"propertiesPane", "pageSplitter"}, Qt::Vertical, true},
      {kEditionWz, "Tessaro WZ version 7.32", false, true, false, {"pagePane", "propertiesPane"}, {}, Qt::Vertical,
       false},
      {kEditionRb, "Tessaro RB version 7.32", true, true, false, {"propertiesPane", "pagePane"}, {}, Qt::Horizontal,
       true},
      {kEditionGn, "Tessaro GN version 7.32", true, false, true, {"propertiesPane", "pagePane"},
       {"pageSplitter", "queueView"}, Qt::Horizontal, true},
      {kEditionHvn, "Tessaro HVN version 7.32", false, true, false, {"pagePane", "propertiesPane"}, {}, Qt::Vertical,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edition);
    std::unique_ptr<PanesWorkstation> w = open(c.edition);
    MainFrame& frame = *w->frame;
    EXPECT_EQ(frame.windowTitle().toStdString(), c.title);
    EXPECT_EQ(frame.menuWidget() != nullptr, c.menu);
    EXPECT_EQ(frame.statusPanes() != nullptr, c.statusBar);
    EXPECT_EQ(frame.queueView() != nullptr, c.queueView);
    // The queue view has no object name of its own. Naming it here lets names() report it as the
    // table expects.
    if (frame.queueView() != nullptr) frame.queueView()->setObjectName("queueView");
    // Gives an empty list for a null splitter, which matches the {} outer panes of editions
    // without an outer splitter.
    auto names = [](QSplitter* splitter) {
      std::vector<std::string> panes;
      for (int i = 0; splitter != nullptr && i < splitter->count(); ++i)
        panes.push_back(splitter->widget(i)->objectName().toStdString());
      return panes;
    };
    QSplitter* pageSplitter = w->splitter("pageSplitter");
    ASSERT_NE(pageSplitter, nullptr);
    EXPECT_EQ(names(pageSplitter), c.pagePanes);
    EXPECT_EQ(names(w->splitter("outerSplitter")), c.outerPanes);
    EXPECT_EQ(pageSplitter->orientation(), c.pageOrientation);
    // handle(1) sits between the splitter's first and second panes. It is disabled where
    // barsActive is false.
    EXPECT_EQ(pageSplitter->handle(1)->isEnabled(), c.barsActive);
    EXPECT_EQ(frame.minimumSize(), QSize(660, 450));
    // The default pane sizes: the form beside the page 177 pixels wide (226 in edition 4), or
    // as wide as it needs to show whole; the queue 150 high.
    if (c.edition == kEditionStandard || c.edition == kEditionGn) {
      // The form gets at least this width, or more if its whole size needs it.
      const int least = c.edition == kEditionGn ? 226 : 177;
      EXPECT_EQ(frame.propertiesPane()->width(), std::max(least, frame.propertiesForm()->wholeSize().width()));
      EXPECT_EQ(frame.queueView()->height(), 150);
    }
    // Without a sequence-printing driver the sequence button is hidden.
    EXPECT_FALSE(frame.sequenceAction()->isVisible());

    const fs::path shot = widget_testing::ArtefactFolder(TESSARO_TEST_ARTEFACTS_DIR) /
                          ("main-window-edition-" + std::to_string(c.edition) + ".png");
    // save() returns false when the picture cannot be written. The path is streamed so a failure
    // names the file.
    EXPECT_TRUE(frame.grab().save(QString::fromStdString(shot.string()))) << shot;
  }
}

TEST_F(MainFrameTest, ThePlacementComesFromTheSettingsAndGoesBackWhenTheWindowCloses) {
  // The standard edition reads position, size and splits from the shared "MainFrame" section.
  for (auto [name, value] : {std::pair{"x", 30}, std::pair{"y", 40}, std::pair{"w", 1000}, std::pair{"h", 760},
                             std::pair{"LeftSplitSize", 200}, std::pair{"BottomSplitSize", 120}})
    ASSERT_TRUE(settings.setDword(WorkstationSettingsKey("MainFrame"), name, static_cast<std::uint32_t>(value)).ok());
  std::unique_ptr<PanesWorkstation> w = open(kEditionStandard);
  MainFrame& frame = *w->frame;
  EXPECT_EQ(frame.pos(), QPoint(30, 40));
  EXPECT_EQ(frame.size(), QSize(1000, 760));
  EXPECT_EQ(frame.propertiesPane()->width(), 200);
  EXPECT_EQ(frame.queueView()->height(), 120);

  // The page takes what the window gains; the form and the queue keep their sizes.
  frame.resize(1100, 800);
  // Lets the layout apply the resize before the panes are measured again.
  QApplication::processEvents();
  EXPECT_EQ(frame.propertiesPane()->width(), 200);
  EXPECT_EQ(frame.queueView()->height(), 120);

  QSplitter* outer = w->splitter("outerSplitter");
  // Gives the first pane, the properties form, 250 pixels and the rest to the page side, less the
  // handle. The total then matches the splitter, and closing stores 250 as LeftSplitSize.
  outer->setSizes({250, outer->width() - 250 - outer->handleWidth()});
  // Checks that closing also writes the grid settings, scaled to 25000.
  page.GridOriginX = 2.5;
  frame.move(60, 70);
  // close() returns true only when the window accepted the close, which is when the placement is
  // written.
  ASSERT_TRUE(frame.close());
  EXPECT_EQ(stored("MainFrame", "LeftSplitSize"), 250);
  EXPECT_EQ(stored("MainFrame", "BottomSplitSize"), 120);
  EXPECT_EQ(stored("MainFrame", "x"), 60);
  EXPECT_EQ(stored("MainFrame", "w"), 1100);
  EXPECT_EQ(stored("MainFrame", "h"), 800);
  EXPECT_EQ(stored("MainFrame", "zoomed"), 0);
  EXPECT_EQ(stored("Grid", "ox"), 25000);
}

TEST_F(MainFrameTest, TheChooserOffersThePrintersCalibrationsAndMakesTheChosenOneCurrent) {
  WriteUsableCalibration("Silk 720");
  WriteUsableCalibration("Velvet");
  // A calibration with another ink count is not offered for this printer.
  std::vector<std::uint8_t> sixInks = queue_fakes::settingsRecord(test_driver::kFullRecordLength, 6);
  DevmodeView(sixInks).setCalibrationName("Six inks");
  printer_fakes::WriteCalibration("Six inks", sixInks);
  // Makes Velvet the printer's last calibration, so it is current when the window opens.
  ASSERT_TRUE(settings.setString(kLastCalibrationsKey, kPrinter, "Velvet").ok());

  std::unique_ptr<PanesWorkstation> w = open(kEditionStandard);
  QComboBox* chooser = w->frame->calibrationChooser();
  ASSERT_EQ(chooser->count(), 2);
  EXPECT_EQ(chooser->itemText(0), "Silk 720");
  EXPECT_EQ(chooser->itemText(1), "Velvet");
  EXPECT_EQ(chooser->currentText(), "Velvet");

  chooser->setCurrentIndex(0);
  // setCurrentIndex does not emit activated, which is the signal for a user's choice. The test
  // emits it by hand to act as the operator.
  emit chooser->activated(0);
  EXPECT_EQ(w->app.driver().calibrationName(), "Silk 720");
  EXPECT_EQ(chooser->currentText(), "Silk 720");

  // A calibration that cannot be used says why, and the chooser goes back to the current one.
  fs::resize_file(fs::path(GetCalibrationRoot()) / "Velvet" / "cfg", 200);
  std::string message;
  // Registered before the choice is made, because the message box is modal and blocks inside the
  // emit that follows.
  widget_testing::AnswerNextModal([&](QWidget* modal) {
    message = static_cast<QMessageBox*>(modal)->text().toStdString();
    modal->close();
  });
  chooser->setCurrentIndex(1);
  emit chooser->activated(1);
  EXPECT_EQ(message, kUnableToLoadCalibrationText);
  EXPECT_EQ(w->app.driver().calibrationName(), "Silk 720");
  EXPECT_EQ(chooser->currentText(), "Silk 720");
}

TEST_F(MainFrameTest, SelectingAnotherPrinterFitsThePageAndTheChooserToIt) {
  plugins.install(test_driver::kRequiredOnlyPlugin);
  WriteUsableCalibration("Silk 720");
  std::unique_ptr<PanesWorkstation> w = open(kEditionStandard);
  ASSERT_EQ(w->frame->calibrationChooser()->count(), 1);
  // A width the new driver's default will replace, so the refit can be seen.
  page.PageWidth = 500;

  // Picks Test JV-C, which the plug-in installed above offers, then presses OK. It has to be
  // registered before trigger because the dialog runs modally inside it.
  widget_testing::AnswerNextModal([](QWidget* modal) {
    auto* list = modal->findChild<QListWidget*>("printerList");
    list->setCurrentItem(list->findItems("Test JV-C", Qt::MatchExactly).value(0));
    modal->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  });
  QAction* select = nullptr;
  for (QAction* action : w->frame->menuBar()->actions())
    for (QAction* item : action->menu()->actions())
      if (item->text().contains("Select printer")) select = item;
  ASSERT_NE(select, nullptr);
  select->trigger();

  EXPECT_EQ(w->app.driver().printerName(), "Test JV-C");
  EXPECT_EQ(w->app.driver().driverFile(), test_driver::kRequiredOnlyPlugin);
  // Test JV-C reports no width, so the page falls back to 900 by 3000.
  EXPECT_EQ(page.PageWidth, 900) << "the default width of a driver that tells none";
  EXPECT_EQ(page.PageLength, 3000);
  EXPECT_EQ(w->frame->calibrationChooser()->count(), 0) << "Silk 720 was made for another printer";
}

TEST_F(MainFrameTest, AJobQueuedThroughTheApplicationShowsAtOnceAndIsSuspendedAndResumed) {
  std::unique_ptr<PanesWorkstation> w = open(kEditionStandard);
  QueueViewWidget* view = w->frame->queueView();
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->model()->rowCount(), 0);

  QueueEntry entry;
  std::string layout;
  // Fills the queue entry and the path where its layout file will be written.
  ASSERT_TRUE(w->app.queue().NewJobName(entry, layout, true).ok());
  // The test plug-in asks for job names: the job-name dialog proposes the description
  // without its extension, and the name the operator types is the job's.
  QString proposed;
  // Sets the operator's job name, Roses 2, and keeps what the dialog proposed so the test can
  // check it.
  widget_testing::AnswerNextModal([&](QWidget* modal) {
    auto* name = modal->findChild<QLineEdit*>("jobName");
    proposed = name->text();
    name->setText("Roses 2");
    modal->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  });
  ASSERT_TRUE(w->app.queue().AddJob(entry, "Roses.tif", layout, queue_fakes::settingsRecord(), false, true).ok());
  // The view is checked straight after AddJob returns, with no event processing, so the update
  // must happen within the call.
  ASSERT_EQ(view->model()->rowCount(), 1) << "the view looked at the queue when the application changed it";
  EXPECT_EQ(proposed, "Roses");
  EXPECT_EQ(view->model()->index(0, 0).data().toString().toStdString(), "Roses 2");

  // Reads the queue file afresh on each call, from the data folder, and expects exactly one record
  // in it.
  auto head = [&] {
    CQueStatus reader(w->app, CQueStatus::Options{data.str()});
    EXPECT_TRUE(reader.OpenQueue().ok());
    EXPECT_EQ(reader.ReadAll(), 1);
    return reader.records().at(0);
  };
  view->selectRow(0);
  view->commandButton(QueueCommand::kSuspend)->click();
  // The file already shows the new status when the click returns. The view's status column catches
  // up later, which is why the wait follows.
  EXPECT_EQ(head().status, kQueueSuspended);
  EXPECT_EQ(head().statusText, "Suspended");
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->model()->index(0, 1).data().toString() == "Suspended"; },
                              kDeadlineMs));

  // Selects the row again before the next command.
  view->selectRow(0);
  view->commandButton(QueueCommand::kResume)->click();
  EXPECT_EQ(head().status, kQueueQueued);
  EXPECT_EQ(head().statusText, "");
}

// Processes the window's events until the condition holds, within the generous deadline.
template <class Condition>
bool ProcessEventsUntil(Condition condition) {
  // Processes events on every poll so signals queued from the loader reach the window before the
  // condition is checked.
  return test_support::WaitFor([&] {
    QApplication::processEvents();
    return condition();
  });
}

TEST_F(MainFrameTest, TheLoaderPaintsAnImagesPreviewOnThePageAndEndsWithTheWindow) {
  // A one-pixel image: every pixel of the preview is its colour, (5, 58, 111).
  const std::string image = data.str() + "/dot.tif";
  pxf_test::TiffSpec spec;
  spec.width = spec.height = 1;
  pxf_test::writeTiff(image, spec);

  std::unique_ptr<PanesWorkstation> w = open(kEditionStandard);
  PageView& view = *w->frame->pagePane()->pageView();
  auto object = std::make_unique<LayoutObject>();
  object->imagePath = image;
  // A square a quarter of the page width on each side, so its centre pixel falls inside the image.
  object->width = object->imageWidthMm = page.PageWidth / 4;
  object->height = object->imageHeightMm = page.PageWidth / 4;
  object->CreateImageWindow(page);
  LayoutObject* added = *page.AddObject(std::move(object));
  // Queues a reload; waking the loader sets it to work on it.
  ASSERT_TRUE(added->RequestReload());
  w->app.WakeImageLoader();

  // loaded is atomic because the loader sets it while the test thread reads it.
  ASSERT_TRUE(ProcessEventsUntil([&] { return added->loaded.load(); }));
  ASSERT_NE(added->preview, nullptr);
  // The preview is made at the object's tile width.
  EXPECT_EQ(added->preview->width, added->pxTileWidth);
  const PixelRect rect = added->WindowRect(page);
  const QImage shown = view.viewport()->grab().toImage();
  // The pixel at the centre of the object's rectangle must be the image's single colour.
  EXPECT_EQ(shown.pixelColor((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2), QColor(5, 58, 111));

  // A reload that is still waiting when the window closes is dropped with the loader.
  ASSERT_TRUE(added->RequestReload());
  w->app.WakeImageLoader();
  // Destroys the window with a reload still pending. The test passes if that ends without hanging
  // or crashing.
  w.reset();
}

TEST_F(MainFrameTest, OpenImageAddsTheChosenFileAsAnObjectWhosePreviewAppears) {
  // One pixel of (5, 58, 111), at half a pixel an inch: 50.8 mm square on the page.
  const std::string image = data.str() + "/dot.tif";
  pxf_test::TiffSpec spec;
  spec.width = spec.height = 1;
  spec.xResolution = spec.yResolution = 0.5F;
  pxf_test::writeTiff(image, spec);
  std::unique_ptr<PanesWorkstation> w = open(kEditionStandard);
  ASSERT_EQ(w->frame->openImageAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));

  QStringList offered;
  // Keeps the offered filters and picks the image. It is registered before trigger because the
  // file dialog is modal.
  widget_testing::AnswerNextModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    offered = dialog->nameFilters();
    dialog->selectFile(QString::fromStdString(image));
    static_cast<QDialog*>(dialog)->accept();
  });
  w->frame->openImageAction()->trigger();

  ASSERT_EQ(page.ObjectCount(), 1);
  LayoutObject* added = page.Object(0);
  EXPECT_EQ(added->imagePath, image);
  EXPECT_EQ(page.SelectedObject(), added);
  // Among the offered filters there must be one that lists *.tif.
  EXPECT_TRUE(std::any_of(offered.begin(), offered.end(), [](const QString& f) { return f.contains("*.tif"); }))
      << offered.join(", ").toStdString();
  ASSERT_TRUE(ProcessEventsUntil([&] { return added->loaded.load(); }));
  const PixelRect rect = added->WindowRect(page);
  const QImage shown = w->frame->pagePane()->pageView()->viewport()->grab().toImage();
  EXPECT_EQ(shown.pixelColor((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2), QColor(5, 58, 111));
  // The folder shown is where the dialog opens next time.
  EXPECT_EQ(settings.readString(kImageDialogKey, "ImageDir").value_or(""), data.str() + "/");
}

TEST_F(MainFrameTest, AnImageDroppedOnThePageIsImportedAndLoaded) {
  WriteUsableCalibration("Silk 720");
  ASSERT_TRUE(settings.setString(kLastCalibrationsKey, kPrinter, "Silk 720").ok());
  const std::string image = data.str() + "/dot.png";
  // At 25 pixels a metre, one pixel is 0.04 m, which is the 40 mm width checked below.
  pxf_test::PngSpec spec;  // one pixel of (5, 58, 111), 40 mm square
  spec.width = spec.height = 1;
  spec.pixelsPerMetre = 25;
  pxf_test::writePng(image, spec);
  std::unique_ptr<PanesWorkstation> w = open(kEditionStandard);
  ASSERT_EQ(w->app.driver().calibrationName(), "Silk 720");

  // Goes the same way as a drop from outside, with the current calibration Silk 720 loaded.
  w->frame->pagePane()->pageView()->dropFiles({image});
  ASSERT_EQ(page.ObjectCount(), 1);
  LayoutObject* added = page.Object(0);
  EXPECT_EQ(added->imagePath, image);
  EXPECT_NEAR(added->width, 40, 1e-9);
  ASSERT_TRUE(ProcessEventsUntil([&] { return added->loaded.load(); }));
  ASSERT_NE(added->preview, nullptr);
  // The preview's first pixel carries the PNG's red value of 5.
  EXPECT_EQ(added->preview->pixel(0, 0)[PreviewBitmap::kRed], 5);
}

TEST_F(MainFrameTest, ThePropertiesFormFollowsTheSelectionTheCalibrationAndTheColourwayCommands) {
  WriteUsableCalibration("Silk 720");
  ASSERT_TRUE(settings.setString(kLastCalibrationsKey, kPrinter, "Silk 720").ok());
  std::unique_ptr<PanesWorkstation> w = open(kEditionStandard);
  ObjectPropertiesForm* form = w->frame->propertiesForm();
  ASSERT_NE(form, nullptr);
  // In the standard edition the properties pane is the form itself.
  EXPECT_EQ(w->frame->propertiesPane(), form);

  auto object = std::make_unique<LayoutObject>();
  object->imagePath = "/designs/paisley.tif";
  object->colorwayNames = {"Autumn", "Winter"};
  object->width = object->imageWidthMm = page.PageWidth / 4;
  object->height = object->imageHeightMm = page.PageWidth / 8;
  object->CreateImageWindow(page);
  LayoutObject* added = *page.AddObject(std::move(object));
  PageView& view = *w->frame->pagePane()->pageView();
  // Redraws the view so it shows the new object before it is clicked.
  view.refresh();
  const PixelRect rect = added->WindowRect(page);
  // A click at the object's centre selects it, and the form fills from the selection.
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2));
  ASSERT_EQ(page.SelectedObject(), added);
  EXPECT_EQ(form->field(FormText::kName)->text().toStdString(), "paisley.tif");
  EXPECT_EQ(form->list(FormChoice::kColorway)->currentIndex(), 0);

  // A colourway chosen by its command shows in the form's list.
  ASSERT_TRUE(w->app.RunColourwayCommand(kFirstColourwayCommand + 1));
  EXPECT_EQ(form->list(FormChoice::kColorway)->currentIndex(), 1);

  // A calibration with white ink offers the white-ink modes, and the form shows its
  // rendering intent at once.
  EXPECT_FALSE(form->list(FormChoice::kWhiteInk)->isEnabled());
  KLT_CLASS* calibration = w->app.driver().calibration();
  ASSERT_NE(calibration, nullptr);
  // The calibration is changed in place. The calibrationChanged call below tells the window, which
  // updates the form.
  calibration->whiteChannelCount = 1;
  calibration->parms.iccProfile = 1;
  calibration->parms.renderingIntent = 2;
  w->app.calibrationChanged("Silk 720", calibration);
  EXPECT_TRUE(form->list(FormChoice::kWhiteInk)->isEnabled());
  // With an ICC profile on, rendering intent 2 is shown as "Saturation".
  EXPECT_EQ(form->findChild<QLabel*>("renderingIntent")->text().toStdString(), "Saturation");
}

}  // namespace
