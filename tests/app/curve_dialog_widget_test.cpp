// The curve dialogs on screen, offscreen: the calibration curves dialog on a synthetic
// calibration driven with the mouse and keys (a dragged point survives an ink change and
// reaches the `curves` file, typed values reach the window from any control and Enter
// never closes the dialog), the Curves command that opens it on a calibration by name,
// and the curve editor's read-only form.

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QImage>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

#include "calibration/factory/calibration_factory.h"
#include "calibration/folder/curve_records.h"
#include "calibration/object/klt_class.h"
#include "caltools/curves/calibration_curves_dialog.h"
#include "caltools/curves/curve_commands.h"
#include "caltools/curves/curve_editor_dialog.h"
#include "caltools/curves/curve_widget.h"
#include "platform/byte_order.h"
#include "tests/app/qt_test_application.h"
#include "tests/support/calibration/calibration_fixture.h"
#include "tests/support/widget_testing.h"

namespace {

using calibration_test::SyntheticCalibration;

// The ink row the tests work on, used by ClickInk as the index of a top-level item in the
// "colours" list.
constexpr int kInk = 2;
// Index of the custom-curve point that is grabbed and typed into; the drawing check also reads
// point kPoint + 1, so the custom curve must hold at least kPoint + 2 points.
constexpr int kPoint = 16;

class CurveDialogWidgetTest : public calibration_test::CalibrationFolderTest {
 protected:
  // The base SetUp runs first so the calibration folder exists before SyntheticCalibration::Write.
  // The application must exist before any widget is built.
  void SetUp() override {
    calibration_test::CalibrationFolderTest::SetUp();
    qt_test::EnsureApplication();
    SyntheticCalibration::Options options;
    options.name = "Screen";
    name_ = SyntheticCalibration::Write(options);
    calibration_ = OpenCalibration(name_, 4);
    ASSERT_NE(calibration_, nullptr);
    // The dialog is built on a reference to *calibration_, so it must not outlive that object.
    dialog_ = std::make_unique<CalibrationCurvesDialog>(*calibration_, nullptr);
    dialog_->show();
    // Mouse events, visualItemRect and grab() need a mapped window, so the test waits until the
    // dialog is exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog_.get()));
    list_ = dialog_->findChild<QTreeWidget*>("colours");
    ASSERT_NE(list_, nullptr);
  }
  void TearDown() override {
    // The dialog is destroyed before the calibration it refers to is closed; reversing these two
    // steps would leave the dialog holding a closed calibration.
    dialog_.reset();
    CloseCalibration(std::move(calibration_));
    calibration_test::CalibrationFolderTest::TearDown();
  }

  // Clicks the centre of an ink's row. It polls at most 100 times, 10 ms apart, for the row to get
  // a non-empty rect; if the row never lays out, the click lands on an empty rect's centre.
  void ClickInk(int ink) {
    QTreeWidgetItem* item = list_->topLevelItem(ink);
    // The list lays its rows out once events run.
    for (int i = 0; i < 100 && list_->visualItemRect(item).isEmpty(); ++i) QTest::qWait(10);
    QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, list_->visualItemRect(item).center());
  }
  // The window pixel of a point of the shown custom curve.
  QPoint PointPixel(int point) const {
    // Uses the unscaled conversion (false), the same one the drag check uses to turn the released
    // pixel back into a value.
    const CurveModel& model = dialog_->curves()->model();
    const CurveRecord& custom = model.curve(CalibrationCurvesLogic::kCustomSlot);
    return {model.ToWindowX(custom.x[point], false), model.ToWindowY(custom.y[point], false)};
  }
  float ShownY(int point) const {
    // Reads the window's model rather than the logic's stored curve, so it shows what the window
    // displays after an ink change.
    return dialog_->curves()->model().curve(CalibrationCurvesLogic::kCustomSlot).y[point];
  }

  std::string name_;
  std::unique_ptr<KLT_CLASS> calibration_;
  std::unique_ptr<CalibrationCurvesDialog> dialog_;
  QTreeWidget* list_ = nullptr;
};

TEST_F(CurveDialogWidgetTest, ADraggedPointSurvivesAnInkChangeAndIsWrittenOnOk) {
  ClickInk(kInk);
  ASSERT_EQ(dialog_->logic().current(), kInk);
  auto* useCustom = dialog_->findChild<QCheckBox*>("useCustom");
  ASSERT_TRUE(useCustom->isEnabled());
  // A click toggles the box, so it is clicked only when unchecked; clicking a checked box would
  // turn the custom curve off.
  if (!useCustom->isChecked()) QTest::mouseClick(useCustom, Qt::LeftButton);
  ASSERT_TRUE(useCustom->isChecked());

  // Drag the point 40 pixels up.
  CurveWidget* curves = dialog_->curves();
  const QPoint grabbed = PointPixel(kPoint);
  const float before = ShownY(kPoint);
  QTest::mousePress(curves, Qt::LeftButton, {}, grabbed);
  // The intermediate move gives a real drag path; the value comes from the final pointer y, as the
  // next check recomputes through ToValueY.
  QTest::mouseMove(curves, grabbed - QPoint(0, 20));
  QTest::mouseMove(curves, grabbed - QPoint(0, 40));
  QTest::mouseRelease(curves, Qt::LeftButton, {}, grabbed - QPoint(0, 40));
  const float dragged = ShownY(kPoint);
  EXPECT_EQ(dragged, static_cast<float>(curves->model().ToValueY(grabbed.y() - 40, false)));
  // Requires 40 pixels to raise the value by more than 30, so the drag cannot be lost to rounding.
  ASSERT_GT(dragged, before + 30);

  ClickInk(0);
  // Ink 0 must show a different value at the same point; if both inks shared one curve, the
  // dragged value would still be shown.
  EXPECT_NE(ShownY(kPoint), dragged);
  ClickInk(kInk);
  ASSERT_EQ(ShownY(kPoint), dragged);

  // The window draws the point where its value maps: its marker on it, and the custom
  // curve's colour on the segment that leaves it towards the next point.
  const QImage image = curves->grab().toImage();
  const QPoint at = PointPixel(kPoint);
  EXPECT_EQ(image.pixelColor(at), QColor(255, 0, 0));
  const QPoint next = PointPixel(kPoint + 1);
  bool onCurve = false;
  const int x = at.x() + 5;
  // Interpolates the segment's y 5 pixels to the right of the point, in integer pixels. For
  // example, at = (100, 200) and next = (110, 180) gives y = 200 + (-20) * 5 / 10 = 190. The two
  // points need different window x.
  const int y = at.y() + (next.y() - at.y()) * 5 / (next.x() - at.x());
  // Accepts the curve colour one pixel above or below, allowing for rounding where the line is
  // drawn.
  for (int dy = -1; dy <= 1; ++dy) onCurve |= image.pixelColor(x, y + dy) == QColor(12, 12, 180);
  EXPECT_TRUE(onCurve) << "at " << x << "," << y;

  dialog_->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  EXPECT_EQ(dialog_->result(), QDialog::Accepted);
  const std::vector<std::uint8_t> file =
      calibration_test::ReadBytes(calibration_test::CalibrationFolder(name_) / "curves");
  // Records are stored per ink in order, kCurveRecordLength bytes each, so the file must reach
  // past record kInk.
  ASSERT_GE(file.size(), (kInk + 1) * kCurveRecordLength);
  const std::span<const std::uint8_t> record(file.data() + kInk * kCurveRecordLength, kCurveRecordLength);
  EXPECT_EQ(record[0], 1);
  // The point's x, truncated, indexes the record's table of 4-byte little-endian floats. The table
  // holds percent, so a dragged 153 on the 0..255 scale is expected as 60.
  const auto level = static_cast<std::size_t>(dialog_->logic().customCurve(kInk).x[kPoint]);
  EXPECT_NEAR(platform::loadLE<float>(record, kCurveRecordCurveOffset + 4 * level), dragged * 100 / 255, 1e-3);
}

TEST_F(CurveDialogWidgetTest, TypedValuesReachTheWindowFromTheListAndEnterKeepsTheDialogOpen) {
  ClickInk(kInk);
  auto* useCustom = dialog_->findChild<QCheckBox*>("useCustom");
  if (!useCustom->isChecked()) QTest::mouseClick(useCustom, Qt::LeftButton);
  // Clicking the point makes it the active point that typed text acts on.
  QTest::mouseClick(dialog_->curves(), Qt::LeftButton, {}, PointPixel(kPoint));
  // Clicking the ink row again moves focus to the list; the typed keys must still reach the curve
  // window's active point.
  QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, list_->visualItemRect(list_->topLevelItem(kInk)).center());
  list_->setFocus();
  QTest::keyClicks(list_, "50");
  // Return in the list must not trigger the default button, so the dialog stays visible.
  QTest::keyClick(list_, Qt::Key_Return);
  EXPECT_TRUE(dialog_->isVisible());
  // "50" is a percent: 50 * 255 / 100 = 127.5.
  EXPECT_FLOAT_EQ(ShownY(kPoint), 127.5f);
  // After Enter, the active point moves on to the next point.
  EXPECT_EQ(dialog_->curves()->model().active(), CurvePoint(CalibrationCurvesLogic::kCustomSlot, kPoint + 1));
}

class CurvesCommandTest : public calibration_test::CalibrationFolderTest {};

TEST_F(CurvesCommandTest, OpensTheDialogOnTheNamedCalibrationAndNothingWithoutOne) {
  qt_test::EnsureApplication();
  // With an empty name no dialog opens, so no modal widget is active afterwards.
  RunCalibrationCurves("", nullptr, nullptr);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

  SyntheticCalibration::Options options;
  options.name = "Command";
  const std::string name = SyntheticCalibration::Write(options);
  QString caption;
  int rows = -1;
  // The handler runs on the next modal dialog. It records the caption and row count, then rejects
  // so RunCalibrationCurves returns.
  widget_testing::AnswerNextModal([&](QWidget* modal) {
    caption = modal->windowTitle();
    if (auto* list = modal->findChild<QTreeWidget*>("colours")) rows = list->topLevelItemCount();
    static_cast<QDialog*>(modal)->reject();
  });
  RunCalibrationCurves(name, nullptr, nullptr);
  EXPECT_EQ(caption, "Command");
  EXPECT_EQ(rows, 4);
  // A rejected dialog writes nothing, so no `curves` file is created.
  EXPECT_FALSE(std::filesystem::exists(calibration_test::CalibrationFolder(name) / "curves")) << "cancelled";
}

TEST(CurveEditorDialogTest, WithoutTheEditRightOkAndTheTypesAreDisabled) {
  qt_test::EnsureApplication();
  std::array<float, 256> curve{};
  // The curve is all zeros and no readings are passed, so "sampled" stays disabled whatever the
  // edit right; only Ok, "custom" and "linear" follow editRight.
  for (bool editRight : {false, true}) {
    CurveEditorLogic logic;
    logic.Setup("Magenta", CurveEditorLogic::kCustom, 0, {}, {}, curve, curve, editRight);
    CurveEditorDialog dialog(logic);
    EXPECT_EQ(dialog.windowTitle(), editRight ? "Magenta" : "Magenta - Read only");
    EXPECT_EQ(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled(), editRight);
    EXPECT_EQ(dialog.findChild<QRadioButton*>("custom")->isEnabled(), editRight);
    EXPECT_EQ(dialog.findChild<QRadioButton*>("linear")->isEnabled(), editRight);
    EXPECT_FALSE(dialog.findChild<QRadioButton*>("sampled")->isEnabled()) << "no readings";
    EXPECT_TRUE(dialog.findChild<QRadioButton*>("custom")->isChecked());
  }
}

}  // namespace
