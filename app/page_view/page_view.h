#pragma once
// The page: one scrolling canvas that paints the page model (background, grid, colour
// bands, positioning mask, objects, guide lines) and forwards the operator's input to it.
// Objects are painted in table order, so a later object lies above an earlier one and
// takes the click and the tool tip; only the objects in the repainted area are drawn, so
// a page of 1000 objects stays smooth. Ctrl and the wheel zoom around the mouse; the
// wheel alone scrolls. Files dropped on the page go to the drop dispatch.
//
// Objects draw themselves by kind (see object_painter.h); the object last pressed lies on
// top of the others. A click selects an object (Ctrl
// adds it to the selection), a drag moves it, or the whole selection, snapping a single
// object to the grid and the guide lines and scrolling the view while the cursor is
// outside it; a double click opens the object's editor; a right click its context menu
// with the image options, its colourways and its embedded profile.

#include <QAbstractScrollArea>
#include <QRegion>
#include <QTimer>

#include "app/page_view/object_picture_cache.h"
#include "app/page_view/page_view_hooks.h"
#include "app/page_view/preview_tile_cache.h"
#include "layout/object_mouse.h"

class LayoutObject;
class LayoutView;

class PageView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  // The page model outlives the view.
  PageView(LayoutView& page, PageViewHooks hooks, QWidget* parent = nullptr);

  LayoutView& page() const { return page_; }
  // The page changed (size, zoom, objects, guides): the scroll range and the picture follow.
  void refresh();
  // Zooms to the factor (1..64) keeping the page point under `anchor` (viewport pixels) in place.
  void zoomAt(int factor, QPoint anchor);
  // The topmost object under a viewport point (the one last pressed, else the last in the
  // table), or null.
  LayoutObject* objectAt(QPoint point) const;
  // Runs a drop of these files as if they were dropped on the page.
  void dropFiles(const std::vector<std::string>& paths);
  // The object's preview or its load's progress changed: its window is painted again
  // (only the progress strip for progress).
  void repaintObject(const LayoutObject& object, bool progressOnly = false);

  // Opens the object's editor, as a double click on it does (the edit command).
  void editObject(LayoutObject& object);
  // Runs a command of an object's context menu for the selected object: a colourway
  // command, or one of the workstation's.
  void runObjectCommand(int commandId);
  // The drag under way, and the snap lines it shows.
  const ObjectDrag& drag() const { return drag_; }
  bool guideMarksShown() const { return drag_.marks().any(); }

 signals:
  // The visible part of the page moved: the rulers follow.
  void scrolled();
  void selectionChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // Scroll bars from the model's scroll size and position.
  void syncScrollBars();
  // The model scrolled: every object's window follows, then the picture and the rulers.
  void afterScroll();
  void openImageFolder();
  int edition() const;
  // The selection changed here: the frame and the properties form follow.
  void afterSelection(LayoutObject* shown);
  // The drag follows the cursor (or the view scrolled under it).
  void dragTo(QPoint cursor);
  // The windows of the objects a drag moves: the selection and the pressed object.
  QRegion movableWindows() const;
  // One auto-scroll step while a drag holds the cursor outside the view.
  void autoScroll();
  void clearGuideMarks();
  void openContextMenu(LayoutObject& object, QPoint globalPosition);

  LayoutView& page_;
  PageViewHooks hooks_;
  bool syncing_ = false;
  ObjectDrag drag_;
  QPoint dragCursor_;
  QTimer autoScrollTimer_;
  QTimer guideMarkTimer_;
  LayoutObject* markedObject_ = nullptr;  // the object the snap lines are drawn over
  LayoutObject* raised_ = nullptr;        // the object last pressed, drawn on top
  PreviewTileCache tiles_;
  ObjectPictureCache pictures_;
};
