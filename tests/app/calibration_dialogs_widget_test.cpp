// The transparent ink and light colour dialogs driven offscreen over calibrations held in
// memory: what they show, a curve point dragged with the mouse, the mode that disables
// the links, refused values with their messages, and OK storing into the calibration.
// A screenshot of each is kept as a test artefact.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <string>
#include <vector>

#include "app/dialogs/transparency_dialog.h"
#include "caltools/curves/curve_widget.h"
#include "caltools/light_colour/light_colour_dialog.h"
#include "tests/app/calibration_fakes.h"
#include "tests/app/qt_test_application.h"
#include "tests/support/widget_testing.h"

namespace {

using calibration_fakes::MemoryCalibration;

// Renders the widget into a pixmap and writes it to the artefact folder under the given name; a
// failed save fails the test but lets it go on.
void SaveScreenshot(QWidget& window, const char* name) {
  const auto folder = widget_testing::ArtefactFolder(TESSARO_TEST_ARTEFACTS_DIR);
  EXPECT_TRUE(window.grab().save(QString::fromStdString((folder / name).string())));
}

// Takes the first QDialogButtonBox child and returns its OK button, so the same helper serves a
// dialog shown directly and one opened modally.
QPushButton* OkButton(QWidget& dialog) { return dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok); }

// Closes the next message box, keeping its text.
void AnswerMessage(std::string& text) {
  // Must be called before the action that opens the message box; the handler runs when that modal
  // appears and writes into the caller's string, which has to outlive it.
  widget_testing::AnswerNextModal([&text](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    text = box->text().toStdString();
    // Accepting closes the box, so the blocking call that raised it returns and the test goes on.
    box->accept();
  });
}

class TransparencyDialogTest : public testing::Test {
 protected:
  // Makes Varnish, channel 2, the single transparent channel, with mode and ink limit at 0, so the
  // values read after OK can only come from the dialog.
  void SetUp() override {
    qt_test::EnsureApplication();
    calibration_.transparentChannelCount = 1;
    calibration_.channels[2].transparent = 1;
    calibration_.transparent.mixingMode = 0;
    calibration_.transparent.inkLimit = 0;
  }
  MemoryCalibration calibration_{{"Black", "Cyan", "Varnish"}};
};

TEST_F(TransparencyDialogTest, ShowsTheChannelsAndStoresAnEditedCurveOnOk) {
  TransparencyDialog dialog(calibration_, false);
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), "Transparent ink management");
  EXPECT_EQ(dialog.findChild<QLineEdit*>("concentration")->text(), "300");
  // Eight link and curve pairs exist; with three channels only the first three are shown.
  for (int channel = 0; channel < 8; ++channel) {
    auto* link = dialog.findChild<QCheckBox*>(QStringLiteral("link%1").arg(channel));
    auto* curve = dialog.findChild<QRadioButton*>(QStringLiteral("curve%1").arg(channel));
    EXPECT_EQ(link->isVisible(), channel < 3) << channel;
    EXPECT_EQ(curve->isVisible(), channel < 3) << channel;
  }
  auto* cyan = dialog.findChild<QCheckBox*>("link1");
  EXPECT_EQ(cyan->text(), "Link to Cyan");
  EXPECT_TRUE(cyan->isEnabled());
  EXPECT_FALSE(dialog.findChild<QCheckBox*>("link2")->isEnabled()) << "the transparent ink itself";

  // Double penetration disables the links, the buttons and the curves.
  auto* mode = dialog.findChild<QComboBox*>("mixingMode");
  mode->setCurrentIndex(4);
  auto* curves = dialog.findChild<CurveWidget*>();
  EXPECT_FALSE(cyan->isEnabled());
  EXPECT_FALSE(dialog.findChild<QRadioButton*>("curve0")->isEnabled());
  EXPECT_FALSE(curves->isEnabled());
  // Index 1 brings the curves back, and it is the mode stored on OK below.
  mode->setCurrentIndex(1);
  EXPECT_TRUE(curves->isEnabled());

  // Cyan's curve, its fourth point (x 109.3, y 145.7) dragged up to about 200.
  cyan->setChecked(true);
  dialog.findChild<QRadioButton*>("curve1")->click();
  const CurveModel& model = curves->model();
  const CurveRecord& edited = model.curve(3);
  // Turns the point's curve coordinates into widget pixels, so the press lands on the point
  // itself.
  const QPoint grab(model.ToWindowX(edited.x[3], false), model.ToWindowY(edited.y[3], false));
  QTest::mousePress(curves, Qt::LeftButton, {}, grab);
  QTest::mouseMove(curves, QPoint(grab.x(), model.ToWindowY(200, false)));
  QTest::mouseRelease(curves, Qt::LeftButton, {}, QPoint(grab.x(), model.ToWindowY(200, false)));
  // edited refers into the model, so it sees the drag; 2 allows for rounding between pixels and
  // curve values.
  EXPECT_NEAR(edited.y[3], 200, 2);
  SaveScreenshot(dialog, "transparency_dialog.png");

  // A concentration beyond 300 % is refused and the dialog stays.
  dialog.findChild<QLineEdit*>("concentration")->setText("400");
  std::string message;
  AnswerMessage(message);
  OkButton(dialog)->click();
  EXPECT_EQ(message, TransparencyLogic::kConcentrationRangeText);
  // No recorded step shows that the refused OK never reached the calibration.
  EXPECT_TRUE(calibration_.steps.empty());
  EXPECT_TRUE(dialog.isVisible());

  dialog.findChild<QLineEdit*>("concentration")->setText("50");
  OkButton(dialog)->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(calibration_.steps, std::vector<int>{1});
  const TransparentRule& rule = calibration_.transparent;
  // 127 here and 765 for the default 300 % both fit a percentage of 255 with the fraction dropped:
  // 50 × 255 / 100 = 127.5, stored as 127.
  EXPECT_EQ(rule.inkLimit, 127);
  EXPECT_EQ(rule.mixingMode, 1);
  ASSERT_EQ(rule.linkCount, 1);
  EXPECT_EQ(rule.links[0].channel, 1);
  EXPECT_NEAR(rule.links[0].curve[3], 200, 2);
  // The first point keeps 255, so the drag changed only the fourth.
  EXPECT_EQ(rule.links[0].curve[0], 255);
}

TEST_F(TransparencyDialogTest, RunsModalAndOkSavesTheSettings) {
  // Registered first because RunTransparencyDialog blocks until the dialog closes.
  widget_testing::AnswerNextModal([](QWidget* modal) { OkButton(*modal)->click(); });
  EXPECT_TRUE(RunTransparencyDialog(calibration_, true, nullptr));
  EXPECT_EQ(calibration_.steps, std::vector<int>{1});
  EXPECT_EQ(calibration_.transparent.inkLimit, 765);

  // A rejected dialog answers false and runs no step, so steps stays {1} from the first call.
  widget_testing::AnswerNextModal([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
  EXPECT_FALSE(RunTransparencyDialog(calibration_, true, nullptr));
  EXPECT_EQ(calibration_.steps, std::vector<int>{1});
}

class LightColourDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    qt_test::EnsureApplication();
    // Points channel 1 at mixing entries 3 and 5, the dark and light settings the dialog edits.
    calibration_.channels[1].toneInks = {3, 5, 0, 0};
    MixParms& dark = calibration_.mixParms[3];
    // The commas chain the assignments into one statement.
    dark.start = 10, dark.peak = 40, dark.end = 100, dark.startOutput = 0, dark.peakOutput = 60, dark.endOutput = 100;
    MixParms& light = calibration_.mixParms[5];
    light.start = 0, light.peak = 33.3f, light.end = 80, light.startOutput = 0, light.peakOutput = 50,
    light.endOutput = 20;
  }
  // Selects the whole text before typing, so the keys replace it and the field reacts as it would
  // to a user.
  static void Type(QLineEdit* field, const char* text) {
    field->selectAll();
    QTest::keyClicks(field, text);
  }
  MemoryCalibration calibration_{{"Black", "Cyan", "Magenta", "Yellow"}};
};

TEST_F(LightColourDialogTest, EnterRefusesADarkStartAfterItsPeakAndOkStoresTheValues) {
  // ForChannel answers a result; value() is taken because channel 1 has its tone inks set.
  LightColourDialog dialog(std::move(LightColourLogic::ForChannel(calibration_, 1)).value());
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), "Light color options");
  auto* start = dialog.findChild<QLineEdit*>("darkStartPosition");
  EXPECT_EQ(start->text(), "10");
  EXPECT_EQ(dialog.findChild<QLineEdit*>("lightPeakPosition")->text(), "33.3");
  EXPECT_FALSE(dialog.findChild<QLineEdit*>("darkEndPosition")->isEnabled());
  EXPECT_FALSE(dialog.findChild<QLineEdit*>("lightStartPosition")->isEnabled());

  // The curve follows the typing.
  auto* curves = dialog.findChild<CurveWidget*>();
  Type(start, "60");
  // A start of 60 % lands at 153 on the curve's 0 to 255 axis (60 × 2.55), and 10 % at 25.5.
  EXPECT_FLOAT_EQ(curves->model().curve(0).x[0], 153);

  std::string message;
  AnswerMessage(message);
  // Return runs the check against the peak of 40; the message is answered and both the field and
  // the curve go back to 10.
  QTest::keyClick(start, Qt::Key_Return);
  EXPECT_EQ(message, "The peak position cannot be less then start position");
  EXPECT_EQ(start->text(), "10");
  EXPECT_FLOAT_EQ(curves->model().curve(0).x[0], 25.5f);

  // OK stores without a check, also a start after the peak.
  Type(start, "60");
  Type(dialog.findChild<QLineEdit*>("lightEndDensity"), "35");
  SaveScreenshot(dialog, "light_colour_dialog.png");
  // OK accepts the start of 60 although the peak stays 40.
  OkButton(dialog)->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(calibration_.mixParms[3].start, 60);
  EXPECT_EQ(calibration_.mixParms[3].peak, 40);
  EXPECT_EQ(calibration_.mixParms[5].endOutput, 35);
}

TEST_F(LightColourDialogTest, RunsModalForAChannelAndRefusesOneItLacks) {
  // Kept so that the edit of 99 made before rejecting can be shown to leave the calibration
  // unchanged.
  const MixParms darkBefore = calibration_.mixParms[3];
  widget_testing::AnswerNextModal([](QWidget* modal) {
    modal->findChild<QLineEdit*>("darkPeakDensity")->setText("99");
    static_cast<QDialog*>(modal)->reject();
  });
  platform::Result<bool> answered = RunLightColourDialog(calibration_, 1, nullptr);
  ASSERT_TRUE(answered.ok());
  EXPECT_FALSE(answered.value());
  EXPECT_EQ(calibration_.mixParms[3], darkBefore);

  widget_testing::AnswerNextModal([](QWidget* modal) { OkButton(*modal)->click(); });
  answered = RunLightColourDialog(calibration_, 1, nullptr);
  ASSERT_TRUE(answered.ok());
  EXPECT_TRUE(answered.value());

  // Channel 7 lies beyond the four channels, so the call answers an error rather than false.
  EXPECT_FALSE(RunLightColourDialog(calibration_, 7, nullptr).ok());
}

}  // namespace
