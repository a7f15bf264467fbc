// The main window's ways to its commands outside the menus, offscreen with the test
// plug-in behind it: a double click on a queued job puts the job's layout on the page; a
// double click on the status bar's printer panes opens the driver's settings, or with Ctrl
// the printer selection, in every edition with a status bar; the page's Insert, Delete and
// F12 do nothing while no object is selected; and the key r asks to delete the layout.
// None of them shows a message box on its way.

#include "app/main_frame/main_frame.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/layout_file_commands.h"
#include "app/dialogs/printer_selection_dialog.h"
#include "app/page_view/page_frame_view.h"
#include "app/page_view/page_view.h"
#include "app/queue_view/queue_view_widget.h"
#include "app/startup/editions.h"
#include "app/startup/workstation_app.h"
#include "app/status_bar/status_bar_widget.h"
#include "layout/layout_command_state.h"
#include "layout/layout_object.h"
#include "layout/layout_view.h"
#include "tests/app/main_window_fixture.h"
#include "tests/app/queue_fakes.h"
#include "tests/drivers/test_driver_support.h"
#include "tests/pxf/image_fixtures.h"
#include "tests/support/widget_testing.h"

namespace {

namespace fs = std::filesystem;

using printer_fakes::kCalibration;

// Every message box that shows while the watch lives, modal or not: its text is kept and
// the box closed, so that a box that should not be there fails the test instead of
// hanging it.
class MessageBoxWatch {
 public:
  MessageBoxWatch() {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
    timer_.start(10);
  }
  // The boxes seen, looking once more now.
  const std::vector<std::string>& seen() {
    Look();
    return seen_;
  }

 private:
  void Look() {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible()) {
        seen_.push_back(box->text().toStdString());
        box->close();
      }
  }

  QTimer timer_;
  std::vector<std::string> seen_;
};

class MainFrameRoutesTest : public main_window_test::MainWindowTest {
 protected:
  // The printer's calibration, current from the start.
  void SetUp() override {
    MainWindowTest::SetUp();
    if (HasFatalFailure()) return;
    main_window_test::WriteUsableCalibration(kCalibration);
    ASSERT_TRUE(settings.setString(kLastCalibrationsKey, main_window_test::kPrinter, kCalibration).ok());
  }

  std::unique_ptr<main_window_test::Workstation> open(int edition) {
    return Open(AppOptions(calibrations.opener()), edition);
  }

};

TEST_F(MainFrameRoutesTest, ADoubleClickOnAQueuedJobPutsItsLayoutOnThePage) {
  std::unique_ptr<main_window_test::Workstation> w = open(kEditionStandard);
  MainFrame& frame = *w->frame;
  // A job of a one-image page, queued as Print queues it; then the page is emptied.
  PlaceImage();
  QueueEntry entry;
  std::string layout;
  ASSERT_TRUE(w->app.queue().NewJobName(entry, layout, true).ok());
  ASSERT_TRUE(SaveLayout(w->app, layout).ok());
  widget_testing::AcceptingDialogs([&] {
    ASSERT_TRUE(w->app.queue().AddJob(entry, "paisley", layout, queue_fakes::settingsRecord(), false, true).ok());
  });
  page.DeleteAllObjects();
  frame.UpdateCommandStates();
  ASSERT_FALSE(frame.commandAction(command_ids::kSaveLayout)->isEnabled());
  QueueViewWidget& view = *frame.queueView();
  ASSERT_EQ(view.model()->rowCount(), 1);
  const QPoint job = view.visualRect(view.model()->index(0, 0)).center();

  MessageBoxWatch boxes;
  QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, job);
  ASSERT_EQ(page.ObjectCount(), 1);
  EXPECT_EQ(page.Object(0)->imagePath, data.str() + "/paisley.tif");
  EXPECT_DOUBLE_EQ(page.Object(0)->x, 10);
  EXPECT_TRUE(frame.commandAction(command_ids::kSaveLayout)->isEnabled()) << "the window follows the new page";
  EXPECT_EQ(boxes.seen(), std::vector<std::string>{});

  // A job whose layout is gone (printed meanwhile) says why and leaves the page.
  fs::remove(layout);
  QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, job);
  ASSERT_EQ(boxes.seen().size(), 1u);
  EXPECT_NE(boxes.seen()[0].find(fs::path(layout).filename().string()), std::string::npos) << boxes.seen()[0];
  EXPECT_EQ(page.ObjectCount(), 1);
}

// Editions 1 and 6 have no menu: the status bar is their way to the printer's settings.
TEST_F(MainFrameRoutesTest, ADoubleClickOnThePrinterPanesOpensTheDriversSettingsOrWithCtrlThePrinterSelection) {
  struct Case {
    int edition;
    std::vector<int> panes;
  };
  const Case cases[] = {{kEditionStandard, {kPaneSettingsWarning, kPaneStatusText}},
                        {kEditionWz, {kPaneStatusText}},
                        {kEditionRb, {kPaneStatusText}},
                        {kEditionPj, {kPaneStatusText}},
                        {kEditionHvn, {kPaneStatusText}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edition);
    test_driver::CallLog log;
    std::unique_ptr<main_window_test::Workstation> w = open(c.edition);
    ASSERT_EQ(w->app.driver().calibrationName(), kCalibration);
    StatusBarWidget& bar = *w->frame->statusPanes();
    MessageBoxWatch boxes;
    for (int pane : c.panes) {
      SCOPED_TRACE(pane);
      const std::size_t before = log.calls("SetDevmode").size();
      QTest::mouseDClick(bar.pane(pane), Qt::LeftButton);
      const std::vector<test_driver::Call> devmodeCalls = log.calls("SetDevmode");
      ASSERT_EQ(devmodeCalls.size(), before + 1);
      EXPECT_EQ(devmodeCalls.back().args.at(1), kCalibration) << "the current calibration's settings";

      bool selection = false;
      widget_testing::AnswerNext<PrinterListDialog>([&selection](PrinterListDialog* dialog) {
        selection = true;
        dialog->reject();
      });
      QTest::mouseDClick(bar.pane(pane), Qt::LeftButton, Qt::ControlModifier);
      EXPECT_TRUE(selection);
      EXPECT_EQ(log.calls("SetDevmode").size(), before + 1);
      EXPECT_EQ(w->app.driver().printerName(), main_window_test::kPrinter);
    }
    EXPECT_EQ(boxes.seen(), std::vector<std::string>{});
  }
}

TEST_F(MainFrameRoutesTest, InsertDeleteAndF12DoNothingWhileNoObjectIsSelected) {
  std::unique_ptr<main_window_test::Workstation> w = open(kEditionStandard);
  LayoutObject* image = PlaceImage();
  w->frame->UpdateCommandStates();
  PageView& view = *w->frame->pagePane()->pageView();
  view.setFocus();
  MessageBoxWatch boxes;
  for (Qt::Key key : {Qt::Key_Insert, Qt::Key_Delete, Qt::Key_F12}) QTest::keyClick(&view, key);
  ASSERT_EQ(page.ObjectCount(), 1);
  EXPECT_EQ(page.Object(0), image);
  EXPECT_EQ(page.SelectedObject(), nullptr);

  // Selected since the window last showed its commands' states, Delete deletes it.
  page.SelectObject(image, false);
  QTest::keyClick(&view, Qt::Key_Delete);
  EXPECT_EQ(page.ObjectCount(), 0);
  EXPECT_EQ(boxes.seen(), std::vector<std::string>{});
}

TEST_F(MainFrameRoutesTest, TheKeyRAsksToDeleteTheLayoutAndYesClearsThePage) {
  std::unique_ptr<main_window_test::Workstation> w = open(kEditionStandard);
  PlaceImage();
  PageView& view = *w->frame->pagePane()->pageView();
  view.setFocus();
  for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
    std::string asked;
    widget_testing::AnswerNext<QMessageBox>([&](QMessageBox* box) {
      asked = box->text().toStdString();
      box->button(answer)->click();
    });
    QTest::keyClick(&view, Qt::Key_R);
    EXPECT_EQ(asked, "Delete the current layout ?");
    EXPECT_EQ(page.ObjectCount(), answer == QMessageBox::Yes ? 0 : 1);
  }
}

}  // namespace
