// The page view and its frame offscreen: screenshots of a page with objects, colour bands,
// guides, grid, mask and both rulers at three zoom levels (kept as test artefacts); the
// unit's name whole and apart in the rulers' corner, zoomed and scrolled so that a label
// stands on the corner's edge; a wheel zoom around the mouse; a guide line
// dragged out of a ruler; clicks that select the topmost object; files dropped on the
// page; the page preview; the frame's command keys.

#include "app/page_view/page_frame_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QUrl>
#include <QWheelEvent>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/page_view/page_drop.h"
#include "app/page_view/page_view.h"
#include "app/page_view/ruler_labels.h"
#include "app/page_view/workstation_drop_actions.h"
#include "layout/layout_command_state.h"
#include "layout/layout_object.h"
#include "layout/layout_view.h"
#include "layout/rulers.h"
#include "tests/app/page_view_fakes.h"
#include "tests/app/qt_test_application.h"
#include "tests/support/widget_testing.h"

namespace {

namespace fs = std::filesystem;

LayoutObject* AddImage(LayoutView& page, const char* path, double x, double y, double width, double height) {
  auto object = std::make_unique<LayoutObject>();
  object->kind = ObjectKind::kImage;
  object->imagePath = path;
  object->x = x;
  object->y = y;
  object->width = width;
  object->height = height;
  return page.AddObject(std::move(object)).value();
}

// A page with what the view draws: objects (one selected), bands, grid lines, guides and
// a positioning mask; what the frame asks of the workstation is recorded.
class PageFrameFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    qt_test::EnsureApplication();
    page.PageWidth = 1600;
    page.PageLength = 3000;
    AddImage(page, "/pictures/Roses.tif", 20, 40, 600, 400);
    AddImage(page, "/pictures/Tiles.tif", 660, 40, 300, 300);
    AddImage(page, "/pictures/Logo.png", 500, 300, 300, 200);  // over the roses
    page.SelectObject(page.Object(1), false);
    page.Options = object_options::kPageBands;
    page.BandSizeTop = 15;
    page.BandSizeLeft = page.BandSizeRight = 12;
    page.GridShow = 2;
    page.GridStepX = page.GridStepY = 100;
    page.Guides.flags = GuideState::kShowLines;
    page.Guides.lines = {{1000, 0, GuideType::kVertical, 1, 0}, {0, 600, GuideType::kHorizontal, 1, 0}};
    page.MaskSettings.enabled = true;
    page.MaskSettings.columns = 2;
    page.MaskSettings.rows = 2;
    page.MaskSettings.left = 1000;
    page.MaskSettings.top = 500;
    page.MaskSettings.totalWidth = 1600;

    PageViewHooks hooks = page_view_fakes::RecordingHooks(asked);
    hooks.unit = [this] { return unit; };
    hooks.calibrationSelected = [this] { return calibration; };
    hooks.inkColours = [] { return std::vector<std::uint32_t>{0xFFFF00, 0xFF00FF, 0x00FFFF, 0x000000}; };
    hooks.showMessage = [this](const QString& text, bool) { messages.push_back(text.toStdString()); };
    frame = std::make_unique<PageFrameView>(page, hooks);
    frame->resize(932, 632);
    frame->show();
    QApplication::processEvents();
  }

  PageView& view() { return *frame->pageView(); }
  QWidget& viewport() { return *view().viewport(); }

  void SendMouse(QWidget& target, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
                 Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QMouseEvent event(type, QPointF(at), target.mapToGlobal(QPointF(at)), button, buttons, modifiers);
    QApplication::sendEvent(&target, &event);
  }

  LayoutView page;
  int unit = 0;
  bool calibration = true;
  std::vector<std::string> messages, asked;
  std::unique_ptr<PageFrameView> frame;
};

QColor Pixel(const QImage& image, int x, int y) { return image.pixelColor(x, y); }

TEST_F(PageFrameFixture, ScreenshotsAtThreeZoomLevels) {
  // Shown once, the page sets how near a moved object snaps to a guide line.
  EXPECT_EQ(page.Guides.snapDistance, 17);  // 1600 mm / 90
  struct Case {
    int zoom;
    int unit;
    const char* file;
  };
  const Case cases[] = {{1, 0, "page-view-zoom-1.png"}, {2, 2, "page-view-zoom-2.png"}, {4, 3, "page-view-zoom-4.png"}};
  for (const Case& c : cases) {
    unit = c.unit;
    view().zoomAt(c.zoom, QPoint(0, 0));
    ASSERT_EQ(page.ZoomFactor(), c.zoom);
    EXPECT_DOUBLE_EQ(page.MmPerPixel(), page.PageWidth / page.ClientWidth() / c.zoom);
    const QImage shot = frame->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(QString::fromStdString((widget_testing::ArtefactFolder(TESSARO_TEST_ARTEFACTS_DIR) / c.file).string()))) << c.file;

    // Rulers grey, the page white below the bands, the vertical guide's mark red.
    EXPECT_EQ(Pixel(shot, 25, 25), QColor(192, 192, 192)) << c.file;
    const int guideX = static_cast<int>(1000 / page.MmPerPixel()) + kRulerSize;
    if (guideX < frame->width()) {
      EXPECT_EQ(Pixel(shot, guideX, 30), QColor(255, 0, 0)) << c.file;
    }
    // The top band's first stripe in the first ink's colour, just inside the page.
    EXPECT_EQ(Pixel(shot, kRulerSize, kRulerSize + 2), QColor(0, 255, 255)) << c.file;
  }
}

TEST_F(PageFrameFixture, TheCornerShowsTheUnitsNameWholeAndApart) {
  const QColor rulerGrey(192, 192, 192);
  struct Case {
    int unit;
    int zoom;
    double gridStep;  // shown as lines; 0: no grid
    bool rightEnd;    // scrolled to the page's right end: a tick stands on the corner's edge
  };
  const Case cases[] = {
      {0, 1, 100, false},
      {1, 1, 100, false},
      {2, 1, 100, false},
      {3, 1, 100, false},
      // "1500" and "1.575" centred on the corner's edge would reach the name.
      {0, 16, 0, true},
      {3, 64, 5, true},
  };
  for (const Case& c : cases) {
    unit = c.unit;
    page.GridShow = c.gridStep > 0 ? 2 : 0;
    page.GridStepX = page.GridStepY = c.gridStep;
    view().zoomAt(c.zoom, QPoint(0, 0));
    ASSERT_EQ(page.ZoomFactor(), c.zoom);
    QScrollBar& across = *view().horizontalScrollBar();
    across.setValue(c.rightEnd ? across.maximum() : 0);
    const QString name = QString::fromLatin1(RulerUnitName(RulerUnitOf(c.unit)));
    SCOPED_TRACE(name.toStdString() + " at zoom " + std::to_string(c.zoom));
    const QImage shot = frame->grab().toImage();
    // The name alone, unclipped, where the corner writes it.
    QImage alone(shot.size(), shot.format());
    alone.fill(rulerGrey);
    QPainter painter(&alone);
    const PlacedRulerLabel placed = frame->unitName();
    painter.setFont(placed.font);
    painter.setPen(Qt::black);
    painter.drawText(placed.box, placed.alignment | Qt::TextDontClip, name);
    painter.end();
    QRect ink;
    for (int y = 0; y < kRulerSize; ++y)
      for (int x = 0; x < alone.width(); ++x)
        if (alone.pixelColor(x, y) != rulerGrey) ink |= QRect(x, y, 1, 1);
    // All of it lies in the corner, and the corner shows it as it is, with nothing else (a
    // label of a ruler) drawn into it or beside it closer than the labels' gap (less the
    // pixel that drawn ink may reach past the font's measure).
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_LT(ink.right(), kRulerSize - 1);
    EXPECT_LT(ink.bottom(), kRulerSize - 1);
    const QRect apart = ink.adjusted(1 - kRulerLabelGap, 1 - kRulerLabelGap, kRulerLabelGap - 1, kRulerLabelGap - 1)
                            .intersected(QRect(0, 0, kRulerSize - 1, kRulerSize - 1));
    for (int y = apart.top(); y <= apart.bottom(); ++y)
      for (int x = apart.left(); x <= apart.right(); ++x)
        ASSERT_EQ(shot.pixelColor(x, y), alone.pixelColor(x, y)) << x << "," << y;
  }
}

TEST_F(PageFrameFixture, CtrlWheelZoomsAroundTheMouse) {
  const QPoint anchor(300, 200);
  const double mmX = (anchor.x() + page.ScrollX()) * page.MmPerPixel();
  const double mmY = (anchor.y() + page.ScrollY()) * page.MmPerPixel();
  QWheelEvent zoomIn(QPointF(anchor), viewport().mapToGlobal(QPointF(anchor)), QPoint(), QPoint(0, 120), Qt::NoButton,
                     Qt::ControlModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&viewport(), &zoomIn);
  EXPECT_EQ(page.ZoomFactor(), 2);
  EXPECT_NEAR((anchor.x() + page.ScrollX()) * page.MmPerPixel(), mmX, page.MmPerPixel());
  EXPECT_NEAR((anchor.y() + page.ScrollY()) * page.MmPerPixel(), mmY, page.MmPerPixel());
  EXPECT_EQ(view().horizontalScrollBar()->value(), page.ScrollX());
  EXPECT_EQ(view().verticalScrollBar()->value(), page.ScrollY());

  // The wheel alone scrolls down, without zooming.
  const int before = page.ScrollY();
  QWheelEvent scroll(QPointF(anchor), viewport().mapToGlobal(QPointF(anchor)), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&viewport(), &scroll);
  EXPECT_EQ(page.ZoomFactor(), 2);
  EXPECT_GT(page.ScrollY(), before);
  EXPECT_EQ(page.VisibleTop(), page.ScrollY() * page.MmPerPixel());
}

TEST_F(PageFrameFixture, AGuideDraggedFromTheTopRuler) {
  page.Guides = GuideState{};
  SendMouse(*frame, QEvent::MouseButtonPress, QPoint(132, 10), Qt::LeftButton, Qt::LeftButton);
  ASSERT_EQ(page.Guides.count(), 1);
  EXPECT_EQ(page.Guides.name, "Default");
  EXPECT_EQ(page.Guides.selected, 0);
  SendMouse(*frame, QEvent::MouseMove, QPoint(332, 40), Qt::NoButton, Qt::LeftButton);
  SendMouse(*frame, QEvent::MouseButtonRelease, QPoint(332, 40), Qt::LeftButton, Qt::NoButton);
  const GuideLine& line = page.Guides.lines[0];
  EXPECT_EQ(line.type, GuideType::kVertical);
  EXPECT_FLOAT_EQ(line.x, static_cast<float>(300 * page.MmPerPixel()));
  EXPECT_EQ(line.snap, 1);
  EXPECT_EQ(page.Guides.selected, -1);

  // The left ruler gives a horizontal line; zoomed in the rulers make none.
  SendMouse(*frame, QEvent::MouseButtonPress, QPoint(10, 132), Qt::LeftButton, Qt::LeftButton);
  SendMouse(*frame, QEvent::MouseButtonRelease, QPoint(10, 132), Qt::LeftButton, Qt::NoButton);
  ASSERT_EQ(page.Guides.count(), 2);
  EXPECT_EQ(page.Guides.lines[1].type, GuideType::kHorizontal);
  view().zoomAt(2, QPoint(0, 0));
  SendMouse(*frame, QEvent::MouseButtonPress, QPoint(600, 10), Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(page.Guides.count(), 2);

  // The corner opens the guide set manager, a right click on a line its settings.
  view().zoomAt(1, QPoint(0, 0));
  SendMouse(*frame, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
  SendMouse(*frame, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::LeftButton, Qt::NoButton);
  SendMouse(*frame, QEvent::MouseButtonRelease, QPoint(332, 10), Qt::RightButton, Qt::NoButton);
  EXPECT_EQ(asked, (std::vector<std::string>{"guide manager", "guide settings 0"}));
  EXPECT_EQ(page.Guides.selected, -1);
}

TEST_F(PageFrameFixture, ClicksSelectTheTopmostObject) {
  // The logo lies over the roses where they overlap.
  const PixelRect logo = page.Object(2)->WindowRect(page);
  const QPoint overlap(logo.left + 5, logo.top + 5);
  EXPECT_EQ(view().objectAt(overlap), page.Object(2));
  SendMouse(viewport(), QEvent::MouseButtonPress, overlap, Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(page.SelectedObject(), page.Object(2));
  EXPECT_TRUE(page.Object(2)->selected);
  EXPECT_FALSE(page.Object(1)->selected);

  // A click on the empty page selects nothing.
  SendMouse(viewport(), QEvent::MouseButtonPress, QPoint(5, page.ClientHeight() - 5), Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(page.SelectedObject(), nullptr);
}

TEST_F(PageFrameFixture, DroppedFilesAreDispatchedAndReported) {
  auto drop = [&](const std::vector<QString>& files) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& file : files) urls.push_back(QUrl::fromLocalFile(file));
    data->setUrls(urls);
    // As a drag brings files: it enters the page, then drops.
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&viewport(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent event(QPointF(50, 50), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&viewport(), &event);
    delete data;
  };
  drop({"/jobs/Banner.ldf", "/pictures/Roses.tif"});
  EXPECT_EQ(messages, (std::vector<std::string>{std::string("Cannot open layout /jobs/Banner.ldf\n") + kLayoutsNotSupported,
                                                std::string("Cannot open image /pictures/Roses.tif\n") + kImagesNotSupported}));
  messages.clear();
  calibration = false;
  drop({"/pictures/Roses.tif", "/archives/Satin.cds"});
  EXPECT_EQ(messages, std::vector<std::string>{kSelectCalibrationFirst});
  EXPECT_EQ(page.ObjectCount(), 3);
}

TEST_F(PageFrameFixture, PagePreviewFitsTheWholePage) {
  frame->resize(800, 400);
  page.PageLength = 1000;
  frame->togglePagePreview();
  QApplication::processEvents();
  EXPECT_TRUE(frame->pagePreview());
  EXPECT_EQ(view().geometry(), QRect(80, 0, 640, 400));
  EXPECT_EQ(page.ClientWidth(), 640);
  EXPECT_DOUBLE_EQ(page.MmPerPixel(), 2.5);
  const QImage shot = frame->grab().toImage();
  shot.save(QString::fromStdString((widget_testing::ArtefactFolder(TESSARO_TEST_ARTEFACTS_DIR) / "page-view-preview.png").string()));

  QTest::keyClick(frame.get(), Qt::Key_F8);
  EXPECT_FALSE(frame->pagePreview());
  EXPECT_EQ(view().geometry().topLeft(), QPoint(kRulerSize, kRulerSize));
}

// The keys that reach the page go to the window's commands: Insert duplicates, Delete
// deletes, F12 copies and r asks to delete the layout. Ctrl+Insert, the copy's own key,
// duplicates nothing when it gets through.
TEST_F(PageFrameFixture, CommandKeysGoToTheWindowsCommands) {
  view().setFocus();
  for (Qt::Key key : {Qt::Key_Insert, Qt::Key_Delete, Qt::Key_F12}) QTest::keyClick(&view(), key);
  QTest::keyClick(&view(), Qt::Key_Insert, Qt::ControlModifier);
  QTest::keyClick(&view(), Qt::Key_R);
  const auto command = [](int id) { return "command " + std::to_string(id); };
  EXPECT_EQ(asked, (std::vector<std::string>{command(command_ids::kDuplicate), command(command_ids::kDelete),
                                             command(command_ids::kCopy), command(command_ids::kNewLayout)}));
  // Digits and Enter go to the page: metre 1 lies 1000 mm down, less 50 mm of margin.
  QTest::keyClicks(&view(), "1\r");
  EXPECT_NEAR(page.VisibleTop(), 950, page.MmPerPixel() * 2);
}

}  // namespace
