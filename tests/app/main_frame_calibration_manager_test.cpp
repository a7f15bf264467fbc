// The calibration manager from the main window, offscreen, with the test plug-in behind
// it: on an empty calibration folder it says so, Create takes the new calibration's name from the driver's settings dialog, opens the
// calibration wizard on the new calibration over the manager, and after the wizard the
// manager lists the new calibration.

#include <gtest/gtest.h>

#include <QAction>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>

#include <filesystem>
#include <memory>
#include <string>

#include "calibration/store/calibration_store.h"
#include "caltools/manager/calibration_manager_dialog.h"
#include "caltools/wizard/calibration_wizard_dialog.h"
#include "layout/layout_view.h"
#include "tests/app/main_window_fixture.h"
#include "tests/app/printer_fakes.h"
#include "tests/app/qt_test_application.h"
#include "tests/app/queue_fakes.h"
#include "tests/app/queue_view_fakes.h"
#include "tests/drivers/test_driver_support.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/widget_testing.h"

namespace {

using widget_testing::AnswerNext;
using main_window_test::Workstation;

constexpr int kCalibrationManagerCommand = 32800;
constexpr const char* kNewCalibration = "New silk";

class MainFrameCalibrationManagerTest : public main_window_test::MainWindowTest {
 protected:
  // The manager creates real calibrations, so the calibration factory opens them.
  std::unique_ptr<Workstation> open() { return Open(AppOptions({})); }
};

TEST_F(MainFrameCalibrationManagerTest, CreateOpensTheWizardOnTheNewCalibrationAndListsIt) {
  // The driver's settings dialog names the new calibration.
  test_driver::ScopedEnv name("TESSARO_TEST_DRIVER_DIALOG_NAME", kNewCalibration);
  std::unique_ptr<Workstation> w = open();
  QAction* item = w->frame->commandAction(kCalibrationManagerCommand);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->shortcut(), QKeySequence(Qt::Key_F6));

  // With no calibration yet the manager says so first.
  std::string notice;
  AnswerNext<QMessageBox>([&](QMessageBox* box) {
    notice = box->text().toStdString();
    box->button(QMessageBox::Ok)->click();
  });
  bool managerShown = false;
  std::string wizardTitle, wizardCalibration;
  bool wizardOverManager = false;
  QStringList listed;
  int rowInView = -1;
  AnswerNext<caltools::CalibrationManagerDialog>([&](caltools::CalibrationManagerDialog* manager) {
    managerShown = true;
    AnswerNext<caltools::CalibrationWizardDialog>([&](caltools::CalibrationWizardDialog* wizard) {
      wizardTitle = wizard->windowTitle().toStdString();
      wizardCalibration = wizard->wizard().calibration().name;
      wizardOverManager = wizard->parentWidget() == manager;
      wizard->reject();
    });
    // Create returns once the wizard has closed.
    manager->button("Create")->click();
    for (int i = 0; i < manager->list()->topLevelItemCount(); ++i) listed << manager->list()->topLevelItem(i)->text(0);
    rowInView = manager->manager().rowInView();
    manager->button("Close")->click();
  });
  ASSERT_TRUE(w->frame->RunCommand(kCalibrationManagerCommand));

  EXPECT_EQ(notice, "No calibrations available!");
  EXPECT_TRUE(managerShown);
  EXPECT_EQ(wizardTitle, std::string("Calibration ") + kNewCalibration + " (V 7.00)");
  EXPECT_EQ(wizardCalibration, kNewCalibration);
  EXPECT_TRUE(wizardOverManager);
  EXPECT_EQ(listed, QStringList{kNewCalibration});
  EXPECT_EQ(rowInView, 0) << "the list is brought to the new calibration";
  EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(GetCalibrationRoot()) / kNewCalibration));
}

}  // namespace
