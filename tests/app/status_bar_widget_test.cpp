// The status bar offscreen: its panes painted in the indicators' colours, the gauge, the
// tool tips, the zoom whole in any font, the queue panel with its stop icon, and the
// double click on the printer text.

#include "app/status_bar/status_bar_widget.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QTest>
#include <QToolButton>

#include "app/startup/editions.h"
#include "tests/app/application_font.h"
#include "tests/app/qt_test_application.h"
#include "tests/app/status_bar_fakes.h"

namespace {

using status_bar_fakes::FakeStatusHost;

// Whether some pixel of the widget has about this colour.
bool Shows(QWidget* widget, QColor colour) {
  const QImage image = widget->grab().toImage();
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      if (std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green()) +
              std::abs(pixel.blue() - colour.blue()) < 30)
        return true;
    }
  return false;
}

// Whether some pixel is a strong red.
bool ShowsRed(QWidget* widget) {
  const QImage image = widget->grab().toImage();
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      if (pixel.red() > 150 && pixel.green() < 60 && pixel.blue() < 60) return true;
    }
  return false;
}

class StatusBarWidgetTest : public testing::Test {
 protected:
  void SetUp() override { qt_test::EnsureApplication(); }
  FakeStatusHost host;
};

TEST_F(StatusBarWidgetTest, IndicatorsAndTheGaugeArePaintedInTheirColours) {
  host.inputs = FakeStatusHost::Calibrated();
  host.inputs.mirror = true;
  host.inputs.saturationCompression = 0;
  StatusBarWidget bar(kEditionStandard, host);
  bar.resize(900, 24);
  bar.show();
  ASSERT_NE(bar.pane(kPaneMirror), nullptr);
  EXPECT_EQ(bar.pane(kPaneMirror)->width(), 36);
  EXPECT_EQ(bar.pane(kPaneMirror)->toolTip(), "Mirror layout on X axis");
  EXPECT_TRUE(ShowsRed(bar.pane(kPaneMirror)));
  EXPECT_TRUE(ShowsRed(bar.pane(kPaneSaturation)));  // "0%" in red

  host.inputs.mirror = false;
  host.inputs.saturationCompression = 100;
  bar.refresh();
  EXPECT_FALSE(ShowsRed(bar.pane(kPaneMirror)));
  EXPECT_TRUE(Shows(bar.pane(kPaneMirror), QColor(144, 144, 144)));
  EXPECT_FALSE(ShowsRed(bar.pane(kPaneSaturation)));
  EXPECT_TRUE(Shows(bar.pane(kPaneSaturation), Qt::black));  // "100%" in black

  // Without a calibration the indicators are not painted.
  host.inputs = IndicatorInputs{};
  bar.refresh();
  EXPECT_FALSE(Shows(bar.pane(kPaneMirror), QColor(144, 144, 144)));
  EXPECT_EQ(bar.pane(kPaneStatusText)->toolTip(), "Select the calibration in the ToolBar list");
}

// The zoom is written two pixels into its pane and must end before the pane's right border.
TEST_F(StatusBarWidgetTest, TheZoomShowsWholeInAnyFontUpToTheHighestZoom) {
  // At zoom 1, at 16 and at the highest, 64.
  const QString zooms[] = {"100%", "1600%", "6400%"};
  host.inputs = FakeStatusHost::Calibrated();
  for (const QFont& font : qt_test::DesktopFonts()) {
    const qt_test::ApplicationFont useFont(font);
    SCOPED_TRACE(font.toString().toStdString());
    StatusBarWidget bar(kEditionStandard, host);
    bar.resize(1200, 30);
    bar.show();
    QWidget* pane = bar.pane(kPaneZoom);
    ASSERT_NE(pane, nullptr);
    for (const QString& zoom : zooms) {
      const int textEnd = 2 + QFontMetrics(pane->font()).horizontalAdvance(zoom);
      EXPECT_LT(textEnd, pane->width() - 1) << zoom.toStdString();
    }
  }
}

TEST_F(StatusBarWidgetTest, TheQueuePanelCoversThePanesUntilTheStopIconEmptiesTheQueue) {
  StatusBarWidget bar(kEditionWz, host);
  bar.resize(700, 24);
  bar.show();
  EXPECT_FALSE(bar.queuePanel()->isVisible());

  bar.showProgress("Printing...", 40);
  EXPECT_TRUE(bar.queuePanel()->isVisible());
  EXPECT_EQ(bar.queueMessage()->text(), "Printing...");
  EXPECT_EQ(bar.queueProgress()->value(), 40);
  EXPECT_EQ(bar.queuePanel()->width(), 700 - 18);

  host.head = {0, "", 0};
  QTest::mouseClick(bar.stopButton(), Qt::LeftButton);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"delete all"}));
  EXPECT_FALSE(bar.queuePanel()->isVisible());
}

// The Ctrl key held during the double click chooses the printer selection; no message
// box shows either way.
TEST_F(StatusBarWidgetTest, ADoubleClickOnThePrinterTextOpensThePrinterPropertiesOrWithCtrlTheSelection) {
  StatusBarWidget bar(kEditionRb, host);
  bar.resize(700, 24);
  bar.show();
  QTest::mouseDClick(bar.pane(kPaneStatusText), Qt::LeftButton);
  QTest::mouseDClick(bar.pane(kPaneStatusText), Qt::LeftButton, Qt::ControlModifier);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"printer properties", "choose printer"}));
  EXPECT_EQ(bar.findChild<QMessageBox*>(), nullptr);
}

}  // namespace
