#pragma once
// Moving objects with the mouse: what a press, a drag and a release do to the page model.
// A press selects the object and remembers where the selection starts; a drag moves the
// object, or the whole multiple selection, by the distance the cursor and the view's
// scrolling travelled; a single object snaps to the grid and to the guide lines as it
// goes. The widget only feeds cursor positions in and repaints; every rule here runs
// without a display.
//
// Cursor positions are in any fixed frame of the widget (its viewport pixels): only their
// differences count, and the view's scrolling during the drag is read from the page.

#include <optional>
#include <vector>

#include "layout/layout_object.h"

class LayoutView;

// Snaps x and y (mm) to a grid line within five screen pixels when the page snaps to its
// grid (an axis whose step is not above 0 does not snap), then keeps the position on the
// page: not below 0, at most five screen pixels before the page's right edge and end.
void SnapToGrid(const LayoutView& view, double& x, double& y);

// The guide lines an object snapped to, at their positions as the object sees them (less
// the page colour bands when the page shows them).
struct GuideSnap {
  std::optional<double> vertical;    // the x of the vertical line that matched
  std::optional<double> horizontal;  // the y of the horizontal line that matched
};
// Snaps x (y) so that the object's left (top) edge, its right (bottom) edge or its middle
// lies on the first snapping vertical (horizontal) guide line within the guide set's snap
// distance. Nothing while the guide lines are hidden.
GuideSnap SnapToGuides(const LayoutView& view, const LayoutObject& object, double& x, double& y);

// The scroll step of the view while a drag holds the cursor outside it: 10 pixels up or
// down beyond the top or bottom, left or right only while the page is zoomed in. (0, 0)
// inside.
struct ScrollStep {
  int dx = 0, dy = 0;
  bool none() const { return dx == 0 && dy == 0; }
  bool operator==(const ScrollStep&) const = default;
};
ScrollStep AutoScrollStep(const LayoutView& view, int cursorX, int cursorY);

// The snap lines drawn over the dragged object, in pixels from its window's left and top.
// Each is drawn once and stays until the marks are cleared (a second later, or when the
// window moves).
struct GuideMarks {
  std::optional<int> column;
  std::optional<int> row;
  bool any() const { return column || row; }
};

// One drag of the mouse, from the button press to its release.
class ObjectDrag {
 public:
  enum class State { kIdle, kPressed, kMoving };

  State state() const { return state_; }
  LayoutObject* object() const { return object_; }
  const GuideMarks& marks() const { return marks_; }
  void ClearMarks() { marks_ = {}; }

  // The button went down on an object of the page: it becomes the selected object
  // (ctrlHeld keeps the other selected objects), the drag bounds are computed and the
  // drag waits for the first move. False when the object is not on the page.
  bool Press(LayoutView& view, LayoutObject& object, int cursorX, int cursorY, bool ctrlHeld);

  // The cursor moved (or the view scrolled under a still cursor). True when objects
  // moved; nothing happens before the cursor leaves its press position.
  bool Move(LayoutView& view, int cursorX, int cursorY);

  // The button went up. After a real move the positions are snapped once more; the object
  // that was pressed is returned (for the properties form), null when no drag ran.
  LayoutObject* Release(LayoutView& view);

  // The drag ends without a release (the object went away, the page was emptied).
  void Cancel();

 private:
  struct Start {
    LayoutObject* object;
    double x, y;
  };

  void updateDragBounds(LayoutView& view);
  void moveSingle(LayoutView& view, int dx, int dy);
  void moveSelection(LayoutView& view, int dx, int dy);
  void snap(LayoutView& view, double& x, double& y);

  State state_ = State::kIdle;
  LayoutObject* object_ = nullptr;
  int startCursorX_ = 0, startCursorY_ = 0;
  int startScrollX_ = 0, startScrollY_ = 0;
  std::vector<Start> starts_;  // every object that moves, the pressed one first
  double unsnappedX_ = 0, unsnappedY_ = 0;  // of the pressed object, at the last move
  GuideMarks marks_;
};
