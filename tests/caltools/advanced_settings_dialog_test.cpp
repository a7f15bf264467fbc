#include "caltools/advanced_settings/advanced_settings_dialog.h"

#include <QComboBox>
#include <QTableWidget>
#include <gtest/gtest.h>

#include "calibration/object/klt_class.h"
#include "caltools/colour_properties/colour_properties_dialog.h"
#include "tests/app/qt_test_application.h"
#include "tests/support/calibration/calibration_fixture.h"
#include "tests/support/calibration/synthetic_calibration.h"
#include "tests/support/scratch_folder.h"

// Fontconfig keeps its caches for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

using namespace advanced_settings;

// No calibration is current: the dialog opens and closes its own.
struct NoCurrentHost : SettingsHost {
  std::string programFolder;
  KLT_CLASS* CurrentCalibration() override { return nullptr; }
  KLT_CLASS* ReloadCurrentCalibration(const std::string&) override { return nullptr; }
  bool PrintExtraBlackTest(const std::string&, int, const std::vector<int>&, const std::vector<std::string>&) override {
    return false;
  }
  bool PrintExtraBlackSamples(const std::string&, const std::vector<short>&, const std::vector<std::string>&,
                              int) override {
    return false;
  }
  std::string ProgramFolder() override { return programFolder; }
};

class AdvancedSettingsDialogTest : public calibration_test::CalibrationFolderTest {
 protected:
  void SetUp() override {
    CalibrationFolderTest::SetUp();
    qt_test::EnsureApplication();
    host.programFolder = program.str();
    calibration_test::SyntheticCalibration::Options options;
    options.name = "Window";
    options.version = 681;
    options.state = 5;
    options.calibrationPageGrid = 3;
    calibration_test::SyntheticCalibration::Write(options);
  }
  NoCurrentHost host;
  test_support::ScratchFolder program;
};

TEST_F(AdvancedSettingsDialogTest, InkLimitAndAddedColourAreStoredOnOk) {
  {
    AdvancedSettingsDialog dialog(host, "Window", nullptr);
    ASSERT_TRUE(dialog.opened());
    dialog.inkLimitBox()->setCurrentIndex(5);  // "250 %"
    // "Add color..." through the colour properties dialog, its fields filled as typed.
    dialog.editColour = [&](ColorPatchRecord& record) {
      caltools::ColourPropertiesDialog properties(dialog.settings().calibration(), &record, &dialog);
      properties.properties().SetInputMode(caltools::PropertiesMode::kRgb);
      properties.properties().fields.name = "Brand red";
      properties.properties().fields.red = "200";
      properties.properties().fields.green = "10";
      properties.properties().fields.blue = "20";
      return properties.properties().Accept();
    };
    dialog.AddColour();
    ASSERT_EQ(dialog.listWidget()->rowCount(), 1);
    EXPECT_EQ(dialog.listWidget()->item(0, 0)->text(), "Brand red");
    EXPECT_EQ(dialog.listWidget()->item(0, 3)->text(), "200 10 20");
    EXPECT_EQ(dialog.listWidget()->item(0, 5)->text(), "C80A14");

    dialog.show();
    const QRect cell = dialog.listWidget()->visualItemRect(dialog.listWidget()->item(0, 1));
    const QImage shot = dialog.listWidget()->viewport()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(cell.center()), QColor(200, 10, 20));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
  }
  AdvancedSettingsDialog reopened(host, "Window", nullptr);
  ASSERT_TRUE(reopened.opened());
  EXPECT_EQ(reopened.inkLimitBox()->currentIndex(), 5);
  EXPECT_EQ(reopened.settings().calibration().parms.rgbInkLimit, 250);
  ASSERT_EQ(reopened.listWidget()->rowCount(), 1);
  EXPECT_EQ(reopened.listWidget()->item(0, 0)->text(), "Brand red");
}

}  // namespace
