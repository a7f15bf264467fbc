// The colour calibration page dialog offscreen over a synthetic calibration: a chip too
// wide for the paper typed and Enter pressed (which moves on instead of closing), the
// scan format, a curve chosen and OK preparing the calibration. A screenshot is kept as
// a test artefact.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "app/test_pages/colour_calibration_dialog.h"
#include "calibration/object/klt_class.h"
#include "tests/app/qt_test_application.h"
#include "tests/support/calibration/synthetic_calibration.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/widget_testing.h"

namespace {

using widget_testing::Child;

TEST(ColourCalibrationDialogWidget, ChoosesTheChipAndCurveAndPreparesTheCalibration) {
  qt_test::EnsureApplication();
  calibration_test::RemoveAllCalibrations();
  calibration_test::SyntheticCalibration::Options silk;
  silk.name = "Silk";
  calibration_test::SyntheticCalibration::Write(silk);
  test_support::ScratchFolder program;
  program.writeFile("Curves/UCR/Soft", std::string(1024, '\0'));

  test_pages::ColourCalibrationPageLogic::Options options;
  options.paperWidth = 1000;
  options.programFolder = program.str();
  options.currentCalibration = "Silk";
  // No message is expected: one that shows fails the test instead of waiting for an answer.
  widget_testing::AnswerNextModal([](QWidget* modal) {
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      ADD_FAILURE() << box->text().toStdString();
      box->close();
    }
  });
  {
    ColourCalibrationDialog dialog(options);
    ASSERT_TRUE(dialog.Prepare());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const test_pages::ColourCalibrationPageLogic& logic = dialog.logic();
    EXPECT_EQ(Child<QComboBox>(dialog, "calibration")->currentText(), "Silk");
    ASSERT_GT(logic.columns(), 0);

    // A chip wider than the paper allows is cut to the widest chip less 1 mm; Enter moves
    // on to the next edit.
    auto* chipWidth = Child<QLineEdit>(dialog, "chipWidth");
    chipWidth->setFocus();
    chipWidth->selectAll();
    QTest::keyClicks(chipWidth, "400");
    QTest::keyClick(chipWidth, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(chipWidth->text().toInt(), logic.widestChip() - 1);
    EXPECT_EQ(Child<QLineEdit>(dialog, "areaWidth")->text().toInt(), logic.chipWidth() * logic.columns() + 15);

    // The scan format has fixed chips 30 to a row.
    Child<QCheckBox>(dialog, "scanFormat")->click();
    EXPECT_EQ(chipWidth->text(), "16");
    EXPECT_FALSE(chipWidth->isEnabled());
    EXPECT_EQ(Child<QLineEdit>(dialog, "areaWidth")->text(), "480");

    auto* curve = Child<QComboBox>(dialog, "ucrCurve");
    ASSERT_EQ(curve->count(), 2);
    curve->setCurrentIndex(1);
    emit curve->activated(1);
    const auto folder = widget_testing::ArtefactFolder(TESSARO_TEST_ARTEFACTS_DIR);
    EXPECT_TRUE(dialog.grab().save(QString::fromStdString((folder / "colour_calibration_dialog.png").string())));

    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_NE(logic.calibration(), nullptr);
    EXPECT_EQ(logic.calibration()->parms.state, 3);
    EXPECT_EQ(logic.calibration()->parms.ucrChoice, 257);
    EXPECT_EQ(logic.calibration()->parms.UcrCurveNameText(), "Soft");
    EXPECT_EQ(logic.choice().chipWidth, 16);
  }
  EXPECT_TRUE(std::filesystem::exists(calibration_test::CalibrationFolder("Silk") / "calibration_page"));
  calibration_test::RemoveAllCalibrations();
}

}  // namespace
