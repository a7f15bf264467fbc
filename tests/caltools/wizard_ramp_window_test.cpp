/*
 * Tests how the ramp window draws the wizard's extra-black fields as curves. A four-channel
 * calibration with display colours for inks 1 to 3 backs the wizard. ShowInks puts a grey diagonal
 * in curve 0 and one ramp per later ink in the slot given by SlotOf. UpdateRamp and UpdateRamps
 * refresh the curves after the fields change, and the painted result is checked on a grabbed
 * image.
 */
#include "caltools/wizard/wizard_ramp_window.h"

#include <QImage>
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "calibration/object/klt_class.h"
#include "tests/app/qt_test_application.h"

namespace {

using caltools::CalibrationWizard;

struct RampPoints {
  std::vector<float> x, y;
  bool operator==(const RampPoints&) const = default;
};

RampPoints PointsOf(const CurveRecord& record) {
  return {std::vector<float>(record.x.begin(), record.x.begin() + record.count),
          std::vector<float>(record.y.begin(), record.y.begin() + record.count)};
}

class WizardRampWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qt_test::EnsureApplication();
    // Channel 0 gets no display colour; its curve is the diagonal drawn in grey 121.
    calibration.channelCount = 4;
    calibration.channels[1].displayColour = {0, 200, 255};
    calibration.channels[2].displayColour = {255, 0, 200};
    calibration.channels[3].displayColour = {255, 255, 0};
  }
  KLT_CLASS calibration;
  CalibrationWizard wizard{calibration, 1000};
};

TEST_F(WizardRampWindowTest, EveryInkAfterTheFirstShowsItsRampOverTheDiagonal) {
  // In the expected points, levels of "40" put each knee at x 153 (255 less 102, which is 40
  // percent). An extra black of 50 ends the ramp at y 127, 100 ends it at 255, and an ink with
  // none stored ends at 0.
  wizard.StoreExtraBlackLevels("40");
  wizard.StoreExtraBlack(1, "50");
  wizard.StoreExtraBlack(2, "100");
  WizardRampWindow window(300, 200);
  window.ShowInks(wizard);

  const CurveModel& curves = window.model();
  EXPECT_EQ(PointsOf(curves.curve(0)), (RampPoints{{0, 255}, {0, 255}}));
  EXPECT_EQ(curves.curve(0).colour, CurveColour(121, 121, 121));
  const RampPoints expected[] = {{{0, 153, 255}, {0, 0, 127}}, {{0, 153, 255}, {0, 0, 255}}, {{0, 153, 255}, {0, 0, 0}}};
  for (int ink = 1; ink < 4; ++ink) {
    const CurveRecord& ramp = curves.curve(WizardRampWindow::SlotOf(ink));
    EXPECT_EQ(PointsOf(ramp), expected[ink - 1]) << "ink " << ink;
    const auto& rgb = calibration.channels[static_cast<std::size_t>(ink)].displayColour;
    EXPECT_EQ(ramp.colour, CurveColour(rgb[0], rgb[1], rgb[2])) << "ink " << ink;
    EXPECT_TRUE(curves.Drawn(WizardRampWindow::SlotOf(ink))) << "ink " << ink;
  }
  EXPECT_FALSE(curves.curve(4).inUse());  // the first ink has no extra black
}

TEST_F(WizardRampWindowTest, RampsFollowTheFieldsAfterwards) {
  WizardRampWindow window(300, 200);
  window.ShowInks(wizard);

  // With no levels stored the knee sits at x 255, so an extra black of 50 gives the points 0, 255,
  // 255 against 0, 0, 127.
  wizard.StoreExtraBlack(2, "50");
  window.UpdateRamp(wizard, 2);
  EXPECT_EQ(PointsOf(window.model().curve(2)), (RampPoints{{0, 255, 255}, {0, 0, 127}}));

  // The levels move the knee of every ramp.
  wizard.StoreExtraBlackLevels("50");
  window.UpdateRamps(wizard);
  EXPECT_EQ(PointsOf(window.model().curve(1)), (RampPoints{{0, 128, 255}, {0, 0, 0}}));
  EXPECT_EQ(PointsOf(window.model().curve(2)), (RampPoints{{0, 128, 255}, {0, 0, 127}}));

  // An ink the window does not show is left alone.
  window.UpdateRamp(wizard, 7);
  EXPECT_FALSE(window.model().curve(7).inUse());
}

TEST_F(WizardRampWindowTest, PaintsTheRampsOnBlack) {
  wizard.StoreExtraBlack(2, "100");
  WizardRampWindow window(300, 200);
  window.ShowInks(wizard);
  const QImage image = window.grab().toImage();
  const PlotRect& plot = window.model().plot();
  // A pixel just inside the plot's left edge, a third of the way down, shows the black background.
  // The magenta ink's colour must appear somewhere, because its ramp climbs to 255.
  EXPECT_EQ(image.pixelColor(plot.left + 3, plot.top + plot.height / 3), QColor(0, 0, 0));
  bool rampSeen = false;
  for (int y = 0; y < image.height() && !rampSeen; ++y)
    for (int x = 0; x < image.width() && !rampSeen; ++x) rampSeen = image.pixelColor(x, y) == QColor(255, 0, 200);
  EXPECT_TRUE(rampSeen);
}

}  // namespace
