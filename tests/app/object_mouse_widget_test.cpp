// Objects on the page edited with the mouse offscreen: a click selects, Ctrl adds to the
// selection, a drag moves one object or the selection, snapping to the grid and to guide
// lines (whose mark goes a second later), the view scrolls while a drag holds the cursor
// below it, a double click opens the editor, and the context menu chooses a colourway.
// Also how each kind of object draws, kept as a screenshot.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/page_view/page_view.h"
#include "layout/colorway_commands.h"
#include "layout/layout_object.h"
#include "layout/layout_view.h"
#include "tests/app/page_view_fakes.h"
#include "tests/app/qt_test_application.h"
#include "tests/support/widget_testing.h"

namespace {

namespace fs = std::filesystem;

constexpr int kGenerousMs = 10000;

// Runs `answer` on the next popup menu once it shows.
void AnswerNextMenu(std::function<void(QMenu&)> answer) {
  // Polling from the event loop is needed because the right click does not return until the menu
  // closes, so the answer has to run inside the menu's own loop; the timer checks every 10 ms and
  // deletes itself once it has found a menu.
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, answer = std::move(answer)] {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      // Stopping before the answer runs means the answer is given to one menu only, even if
      // answering lets the timer fire again.
      timer->stop();
      timer->deleteLater();
      answer(*menu);
    }
  });
  timer->start(10);
}

// Matches the id kept in the action's data; separators and entries that open a submenu are
// skipped, and nullptr comes back when no entry carries the id.
QAction* ActionWithId(QMenu& menu, int id) {
  for (QAction* action : menu.actions())
    if (!action->isSeparator() && action->menu() == nullptr && action->data().toInt() == id) return action;
  return nullptr;
}

// A page shown at 1 mm a pixel, 3 m long, with three images; what the view asks of the
// workstation is recorded.
class ObjectMouseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qt_test::EnsureApplication();
    // A first width for laying out the view; it is set again to the viewport's width once the view
    // is shown.
    page.PageWidth = 1000;
    page.PageLength = 3000;
    // In millimetres: a spans 100..180 by 100..160, b 300..380 by 100..160, c 500..620 by
    // 300..380, so at 1 mm a pixel the tests' points such as (120, 120) and (320, 120) fall on a
    // and b.
    a = Add(ObjectKind::kImage, "/pictures/A.tif", 100, 100, 80, 60);
    b = Add(ObjectKind::kImage, "/pictures/B.tif", 300, 100, 80, 60);
    c = Add(ObjectKind::kImage, "/pictures/C.tif", 500, 300, 120, 80);

    // The hooks set after the recording ones are read by the tests directly; edition and crop are
    // fields so a test can change them before the gesture that consults them.
    PageViewHooks hooks = page_view_fakes::RecordingHooks(asked);
    hooks.edition = [this] { return edition; };
    hooks.wakeImageLoader = [this] { ++wakes; };
    hooks.showPosition = [this](const LayoutObject& object) { shownPositions.push_back(object.x); };
    hooks.updateForm = [this](LayoutObject* object) { formShows.push_back(object); };
    hooks.selectColorway = [this](int index) { colorwaysSelected.push_back(index); };
    hooks.openImageCrop = [this](const LayoutObject&) { return crop; };
    view = std::make_unique<PageView>(page, hooks);
    view->resize(1000, 600);
    view->show();
    // Lets the shown view lay out, so the viewport's width already excludes any scroll bar.
    QApplication::processEvents();
    // 1 mm a pixel whatever the scroll bar takes.
    page.PageWidth = view->viewport()->width();
    view->refresh();
    // A failed assertion here skips the test body, since every test's pixel arithmetic assumes 1
    // mm a pixel.
    ASSERT_DOUBLE_EQ(page.MmPerPixel(), 1.0);
  }

  // UpdateGeometry runs before the page takes ownership, so the object's pixel window is set when
  // the view first draws it; the pointer returned is the page's own object.
  LayoutObject* Add(ObjectKind kind, const char* path, double x, double y, double width, double height) {
    auto object = std::make_unique<LayoutObject>();
    object->kind = kind;
    object->imagePath = path;
    object->x = x;
    object->y = y;
    object->width = width;
    object->height = height;
    object->UpdateGeometry(page);
    return page.AddObject(std::move(object)).value();
  }

  QWidget& viewport() { return *view->viewport(); }

  void Send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
            Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // The global position is mapped from the local one so both agree; `button` is the button that
    // changed and `buttons` the ones held after the event.
    QMouseEvent event(type, QPointF(at), viewport().mapToGlobal(QPointF(at)), button, buttons, modifiers);
    QApplication::sendEvent(&viewport(), &event);
  }
  void Press(QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    Send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, modifiers);
  }
  // A move reports no changed button but the left one held, which is how the view tells a drag
  // from a plain move.
  void MoveHeld(QPoint at) { Send(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton); }
  void Release(QPoint at) { Send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton); }
  // The midpoint move gives the view a step between press and end, e.g. (320, 120) to (360, 140)
  // passes (340, 130); modifiers go with the press only.
  void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    Press(from, modifiers);
    MoveHeld((from + to) / 2);
    MoveHeld(to);
    Release(to);
  }
  // Only a press is sent: the menu opens on it, and the test's answer or guard closes the menu.
  void RightClick(QPoint at) { Send(QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton); }

  LayoutView page;
  int edition = 0;
  std::optional<ImageCrop> crop;
  std::vector<std::string> asked;
  int wakes = 0;
  std::vector<double> shownPositions;
  std::vector<LayoutObject*> formShows;
  std::vector<int> colorwaysSelected;
  LayoutObject *a = nullptr, *b = nullptr, *c = nullptr;
  std::unique_ptr<PageView> view;
};

// Ctrl+click keeps a selected and makes b the current object; the drag of +40, +20 then moves both
// by the same offset: b from 300, 100 to 340, 120 and a from 100, 100 to 140, 120.
TEST_F(ObjectMouseTest, AClickSelectsCtrlAddsAndADragMovesTheSelection) {
  QTest::mouseClick(&viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(120, 120));
  EXPECT_EQ(page.SelectedObject(), a);
  EXPECT_EQ(formShows, std::vector<LayoutObject*>{a}) << "the form shows the clicked object";
  QTest::mouseClick(&viewport(), Qt::LeftButton, Qt::ControlModifier, QPoint(320, 120));
  EXPECT_EQ(page.SelectedObject(), b);
  EXPECT_TRUE(a->selected && b->selected && !c->selected);

  Drag(QPoint(320, 120), QPoint(360, 140));
  EXPECT_EQ(page.MultiSelect, 1);
  EXPECT_DOUBLE_EQ(b->x, 340);
  EXPECT_DOUBLE_EQ(b->y, 120);
  EXPECT_DOUBLE_EQ(a->x, 140);
  EXPECT_DOUBLE_EQ(a->y, 120);
  EXPECT_DOUBLE_EQ(c->x, 500) << "not selected";
  // The pixel window equals x because the page is at 1 mm a pixel and not scrolled sideways.
  EXPECT_EQ(b->pxX, 340) << "the window moved";
  EXPECT_FALSE(shownPositions.empty()) << "the form follows the drag";
  EXPECT_EQ(formShows.back(), b);

  // A click on the page's background clears the selection.
  QTest::mouseClick(&viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(900, 550));
  EXPECT_EQ(page.SelectedObject(), nullptr);
  EXPECT_FALSE(a->selected || b->selected);
  EXPECT_EQ(formShows.back(), nullptr);
}

TEST_F(ObjectMouseTest, ThePressedObjectComesOnTop) {
  // Added last, the cover is drawn over a where they overlap (150..180 by 120..160), so it is the
  // object found at the overlap until a is pressed.
  LayoutObject* cover = Add(ObjectKind::kImage, "/pictures/Cover.tif", 150, 120, 100, 100);  // over a's right part
  const QPoint overlap(160, 130);
  EXPECT_EQ(view->objectAt(overlap), cover);
  // (110, 110) lies on a alone, so the press cannot reach the cover.
  QTest::mouseClick(&viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(110, 110));
  EXPECT_EQ(view->objectAt(overlap), a);
  // a's selection frame (red and white) shows over the cover's grey.
  const QImage shot = viewport().grab().toImage();
  bool red = false;
  // Columns 176..179 sit at a's right edge (180) inside the cover, where a red frame pixel shows a
  // drawn above it.
  for (int x = 176; x < 180; ++x) red = red || shot.pixelColor(x, 140) == QColor(220, 0, 0);
  EXPECT_TRUE(red);
}

TEST_F(ObjectMouseTest, ADraggedObjectSnapsToTheGridAndAGuideWhoseMarkGoesASecondLater) {
  page.GridSnap = 1;
  page.GridStepX = page.GridStepY = 50;
  // The drag of +47, +28 takes a to 147, 128: x is 3 from the grid line at 150 and snaps, while y
  // lies 22 from 150 and 28 from 100, so it stays.
  Drag(QPoint(110, 110), QPoint(157, 138));  // 147, 128: x within 5 pixels of 150
  EXPECT_DOUBLE_EQ(a->x, 150);
  EXPECT_DOUBLE_EQ(a->y, 128);
  // Snapping to the grid shows no guide mark.
  EXPECT_FALSE(view->guideMarksShown());

  page.GridSnap = 0;
  page.Guides.flags = GuideState::kShowLines;
  page.Guides.snapDistance = 3;
  page.Guides.lines = {{311, 0, GuideType::kVertical, 1, 0}};
  const QPoint grip(160, 140);
  // The grip lies on a, now at 150..230 by 128..188; without the guide the drag leaves x at 230,
  // and snapping moves it on by 1.5 to 231.5.
  Drag(grip, grip + QPoint(80, 0));  // 230: the right edge (80 mm) lies 1 mm from the guide at 311
  EXPECT_DOUBLE_EQ(a->x, 231.5);
  ASSERT_TRUE(view->guideMarksShown());
  QElapsedTimer shown;
  shown.start();
  // The mark inverts the object under the guide.
  const QImage marked = viewport().grab().toImage();
  // a's last pixel column, under the guide, is compared at mid-height (30 of 60) with a column 10
  // pixels to its left, which the mark leaves alone.
  const int column = a->pxX + 79;
  EXPECT_NE(marked.pixelColor(column, a->pxY + 30), marked.pixelColor(column - 10, a->pxY + 30));
  QTRY_VERIFY_WITH_TIMEOUT(!view->guideMarksShown(), kGenerousMs);
  // The mark must last about a second; 900 ms leaves room for timer jitter.
  EXPECT_GE(shown.elapsed(), 900);
}

TEST_F(ObjectMouseTest, TheViewScrollsWhileADragHoldsTheCursorBelowIt) {
  Press(QPoint(110, 110));
  // Twenty pixels below the viewport's bottom edge, which starts the scrolling.
  const QPoint below(110, viewport().height() + 20);
  MoveHeld(below);
  // Read after the move and before any scroll, so the difference measures scrolling alone.
  const double yBelow = a->y;
  QTRY_VERIFY_WITH_TIMEOUT(page.ScrollY() >= 60, kGenerousMs);
  EXPECT_GT(a->y, yBelow) << "the object goes down with the page";
  // The held object moves with the page: 1 mm for each scrolled pixel.
  EXPECT_DOUBLE_EQ(a->y - yBelow, page.ScrollY() * page.MmPerPixel()) << "moved by the scrolled distance";
  // Back inside the viewport (y 300 of 600), which stops the scrolling.
  MoveHeld(QPoint(110, 300));
  const int stopped = page.ScrollY();
  QTest::qWait(100);  // several ticks of the scroll timer: none may scroll now
  EXPECT_EQ(page.ScrollY(), stopped);
  Release(QPoint(110, 300));
  EXPECT_EQ(view->drag().state(), ObjectDrag::State::kIdle);
}

TEST_F(ObjectMouseTest, TheContextMenuChoosesAColourway) {
  // The colourway entries carry ids from 11000 plus their index, so 11000 is Red, the current one,
  // and 11002 is Navy.
  b->colorwayNames = {"Red", "Sand", "Navy"};
  b->colorway = 0;
  QStringList items;
  bool firstChecked = false;
  AnswerNextMenu([&](QMenu& menu) {
    for (QAction* action : menu.actions()) items << (action->isSeparator() ? QStringLiteral("-") : action->text());
    firstChecked = ActionWithId(menu, 11000)->isChecked();
    menu.setActiveAction(ActionWithId(menu, 11002));
    // Return on the active action triggers it and closes the menu, ending the right click.
    QTest::keyClick(&menu, Qt::Key_Return);
  });
  RightClick(QPoint(320, 120));
  EXPECT_EQ(page.SelectedObject(), b);
  ASSERT_GE(items.size(), 4);
  EXPECT_EQ(items.mid(items.size() - 4), (QStringList{"-", "Red", "Sand", "Navy"}));
  EXPECT_TRUE(firstChecked);
  EXPECT_EQ(b->colorway, 2);
  EXPECT_TRUE(b->reloadPending);
  EXPECT_EQ(wakes, 1);
  EXPECT_EQ(colorwaysSelected, std::vector<int>{2}) << "the form selects it";
  // Choosing a colourway is handled by the view alone; nothing goes to the workstation.
  EXPECT_TRUE(asked.empty());

  // The workstation's own commands of the menu go to the window.
  AnswerNextMenu([&](QMenu& menu) {
    // An id outside the colourway entries is not handled by the view; it is passed on and recorded
    // with its id.
    menu.setActiveAction(ActionWithId(menu, 32926));
    QTest::keyClick(&menu, Qt::Key_Return);
  });
  RightClick(QPoint(320, 120));
  EXPECT_EQ(asked, std::vector<std::string>{"object command 32926"});
}

TEST_F(ObjectMouseTest, NoContextMenuInTheEditionsWithoutOne) {
  edition = 2;
  bool opened = false;
  // Without the guard a menu that did open would block the right click until closed.
  auto* guard = new QTimer;  // closes a menu that should not be there, so the test cannot hang
  QObject::connect(guard, &QTimer::timeout, [&opened] {
    if (QWidget* popup = QApplication::activePopupWidget()) {
      opened = true;
      popup->close();
    }
  });
  guard->start(10);
  RightClick(QPoint(320, 120));
  QApplication::processEvents();
  // Deleted before the test returns, because the timer's lambda holds `opened` by reference.
  delete guard;
  EXPECT_FALSE(opened);
  // In this edition the right click does not select either.
  EXPECT_EQ(page.SelectedObject(), nullptr);
}

TEST_F(ObjectMouseTest, ADoubleClickCropsAnImageAndTextsHaveNoEditorOutsideTheStandardEdition) {
  a->pixelsPerMm = 10;
  // The crop dialog's answer is in image pixels: at 10 a millimetre, 300 by 200 gives an object 30
  // by 20 mm, and 30 pixels at 1 mm a pixel.
  crop = ImageCrop{true, 10, 20, 300, 200};
  QTest::mouseDClick(&viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(120, 120));
  EXPECT_TRUE(a->cropEnabled);
  EXPECT_DOUBLE_EQ(a->width, 30);
  EXPECT_DOUBLE_EQ(a->height, 20);
  EXPECT_EQ(a->pxTileWidth, 30);
  EXPECT_GE(wakes, 1) << "the cropped preview loads";

  // An empty answer stands for Cancel: b keeps its 80 mm width.
  crop.reset();  // Cancel
  QTest::mouseDClick(&viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(320, 120));
  EXPECT_DOUBLE_EQ(b->width, 80);

  // Spans 100..200 by 400..420, so (120, 405) falls on it.
  LayoutObject* text = Add(ObjectKind::kText, "", 100, 400, 100, 20);
  text->CreateTextData();
  edition = 1;
  QTest::mouseDClick(&viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(120, 405));
  EXPECT_TRUE(asked.empty());
  edition = 0;
  QTest::mouseDClick(&viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(120, 405));
  EXPECT_EQ(asked, std::vector<std::string>{"text dialog"});
}

TEST_F(ObjectMouseTest, EachKindDrawsItselfAndTheSelectionIsFramed) {
  // A missing image, a loading image, a chart page and a text beside the three images.
  LayoutObject* lost = Add(ObjectKind::kMissingImage, "/pictures/lost/Roses.tif", 100, 200, 150, 80);
  LayoutObject* loading = Add(ObjectKind::kImage, "/pictures/Big.tif", 300, 200, 150, 80);
  // A load at 50 % draws a bar half filled: of the 150 pixels, x 40 is green and x 140 grey.
  loading->activeLoad = std::make_shared<PreviewLoadTicket>();
  loading->activeLoad->progress = 50;
  LayoutObject* chart = Add(ObjectKind::kChartPage, "/charts/IT8.cht", 100, 420, 100, 60);
  // Two patches side by side in 100 by 60, so x 25 lies in the first, present patch and x 75 in
  // the second, missing one.
  chart->chartColumns = 2;
  chart->chartRows = 1;
  chart->chartPatches.resize(2);
  chart->chartPatches[0].setDisplayColour(0, 128, 255);
  chart->chartPatches[0].setPresent(true);
  LayoutObject* text = Add(ObjectKind::kText, "", 300, 420, 200, 40);
  text->CreateTextData();
  text->textData->text = "Tessaro";
  text->textData->size = 20;
  text->textData->colour = 0x0000C0;
  page.SelectObject(a, false);
  // After these two calls chart is the current object and a the other member of the selection, as
  // the frames checked below show.
  page.SelectObject(chart, false, true);
  view->refresh();
  const QImage shot = viewport().grab().toImage();
  EXPECT_TRUE(shot.save(QString::fromStdString((widget_testing::ArtefactFolder(TESSARO_TEST_ARTEFACTS_DIR) / "page-objects.png").string())));

  auto at = [&](const LayoutObject* object, int x, int y) { return shot.pixelColor(object->pxX + x, object->pxY + y); };
  // Row 79 is the last of the 80-pixel missing image.
  EXPECT_EQ(at(lost, 60, 79), QColor(255, 0, 0)) << "a missing image: red frame";
  EXPECT_EQ(at(loading, 0, 40), QColor(0, 0, 0)) << "a loading image: black frame";
  EXPECT_EQ(at(loading, 40, 6), QColor(0, 190, 0)) << "half of the loading bar";
  EXPECT_EQ(at(loading, 140, 6), QColor(200, 200, 200)) << "the other half";
  EXPECT_EQ(at(chart, 25, 30), QColor(0, 128, 255)) << "a present patch";
  EXPECT_EQ(at(chart, 75, 30), QColor(255, 255, 255)) << "a missing patch";
  EXPECT_EQ(at(text, 190, 35), QColor(255, 255, 255)) << "a text's white ground";
  // Selection frames: red for the selected object, blue for the other member.
  bool red = false, blue = false;
  // A 4 by 4 block at each object's left edge, rows 10..13, finds a frame pixel whatever its exact
  // width.
  for (int x = 0; x < 4; ++x) {
    for (int y = 10; y < 14; ++y) {
      red = red || at(chart, x, y) == QColor(220, 0, 0);
      blue = blue || at(a, x, y) == QColor(0, 60, 200);
    }
  }
  EXPECT_TRUE(red);
  EXPECT_TRUE(blue);
}

}  // namespace
