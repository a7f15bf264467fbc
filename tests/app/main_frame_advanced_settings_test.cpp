// The advanced calibration settings from the main window, offscreen, with the test
// plug-in behind it: the Printer menu's item (the picker, then the settings) and a double
// click on a calibration indicator of the status bar (the current calibration at once)
// open the settings; OK saves and reloads the current calibration and makes the
// calibration's extra black and ink limit apply again instead of the layout's.

#include "app/main_frame/main_frame.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/main_frame/frame_editions.h"
#include "app/queue_view/queue_view_model.h"
#include "app/startup/workstation_app.h"
#include "app/status_bar/status_bar_widget.h"
#include "calibration/object/klt_class.h"
#include "calibration/steps/step_results.h"
#include "calibration/store/calibration_store.h"
#include "caltools/advanced_settings/advanced_settings_dialog.h"
#include "caltools/calibration_picker/calibration_picker_dialog.h"
#include "foundation/records/driver_devmode.h"
#include "layout/layout_view.h"
#include "platform/byte_order.h"
#include "tests/app/main_window_fixture.h"
#include "tests/app/printer_fakes.h"
#include "tests/app/qt_test_application.h"
#include "tests/app/queue_fakes.h"
#include "tests/app/queue_view_fakes.h"
#include "tests/drivers/test_driver_support.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/widget_testing.h"

namespace {

using main_window_test::Workstation;
using widget_testing::AnswerNext;

using printer_fakes::kCalibration;
constexpr int kAdvancedSettingsCommand = 32847;

// A calibration object that saves without a folder and counts its saves.
struct SavingCalibration : KLT_CLASS {
  int* saves;
  explicit SavingCalibration(int* counter) : saves(counter) {}
  int RunStep(int step, std::uint8_t) override {
    if (step == 6) ++*saves;
    return kStepDone;
  }
};

class MainFrameAdvancedSettingsTest : public main_window_test::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    if (HasFatalFailure()) return;
    // A calibration of the test printer calibrated through step 2, which the picker offers.
    main_window_test::WriteUsableCalibration(kCalibration);
  }

  std::unique_ptr<Workstation> open() {
    auto workstation = Open(AppOptions([this](std::string_view name, int) -> std::unique_ptr<KLT_CLASS> {
      ++opens;
      auto calibration = std::make_unique<SavingCalibration>(&saves);
      calibration->name = std::string(name);
      return calibration;
    }));
    EXPECT_TRUE(workstation->app.driver().SelectCalibration(kCalibration, false));
    return workstation;
  }

  int opens = 0, saves = 0;
};

TEST_F(MainFrameAdvancedSettingsTest, OpenedFromTheMenuOrAnIndicatorOkSavesReloadsAndDropsTheLayoutsExtraBlack) {
  struct Case {
    const char* how;
    bool menu;
    int pane;
    bool ok;
  };
  const Case cases[] = {
      {"menu, OK", true, 0, true},
      {"menu, Cancel", true, 0, false},
      {"extra black indicator, OK", false, kPaneExtraBlack, true},
      {"ink limit indicator, Cancel", false, kPaneInkLimit, false},
      {"saturation gauge, OK", false, kPaneSaturation, true},
  };
  std::unique_ptr<Workstation> w = open();
  QAction* item = w->frame->commandAction(kAdvancedSettingsCommand);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text(), "Advanced calibration settings");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    page.ExtraBlackOverride = true;
    opens = saves = 0;
    std::string title;
    AnswerNext<advanced_settings::AdvancedSettingsDialog>([&](advanced_settings::AdvancedSettingsDialog* dialog) {
      title = dialog->windowTitle().toStdString();
      // The current calibration is tuned in place, not opened a second time.
      EXPECT_TRUE(dialog->settings().lent());
      if (c.ok) {
        dialog->accept();
      } else {
        dialog->reject();
      }
    });
    if (c.menu) {
      AnswerNext<caltools::CalibrationPickerDialog>([](caltools::CalibrationPickerDialog* picker) {
        EXPECT_EQ(picker->calibrations()->currentText(), kCalibration);
        picker->okButton()->click();
      });
      ASSERT_TRUE(w->frame->RunCommand(kAdvancedSettingsCommand));
    } else {
      QWidget* pane = w->frame->statusPanes()->pane(c.pane);
      ASSERT_NE(pane, nullptr);
      QTest::mouseDClick(pane, Qt::LeftButton);
    }
    EXPECT_EQ(title, std::string("Advanced calibration settings: ") + kCalibration + " (version 0)");
    EXPECT_EQ(page.ExtraBlackOverride, !c.ok);
    EXPECT_EQ(saves, c.ok ? 1 : 0);
    // OK reloads the current calibration; Cancel leaves it as it was.
    EXPECT_EQ(opens, c.ok ? 1 : 0);
    EXPECT_TRUE(w->app.driver().HasCalibration());
  }
}

}  // namespace
