#include "layout/object_mouse.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "layout/layout_view.h"
#include "layout/page_paint.h"

namespace {

constexpr int kSnapPixels = 5;        // a grid line pulls within this many screen pixels
constexpr int kAutoScrollPixels = 10;  // one step of the view while the cursor is outside it

// Pulls a coordinate onto the grid line below or above it when it lies within `reach`.
void snapAxis(double& value, double step, double reach) {
  if (!(step > 0)) return;
  const double line = std::trunc(value / step) * step;
  if (value - line < reach) {
    value = line;
  } else if (line + step - value < reach) {
    value = line + step;
  }
}

// The guide line's match for an object edge at `position` of extent `extent`: the line
// takes the object's near edge, its far edge or its middle, whichever lies within the
// snap distance first.
std::optional<double> matchGuide(double line, double position, double extent, int distance) {
  if (std::abs(ClampedInt(line - position)) < distance) return line;
  if (std::abs(ClampedInt(line - position - extent)) < distance && line - extent + 0.5 > 0) {
    return line - extent + 0.5;
  }
  if (std::abs(ClampedInt(line - position - extent / 2)) < distance && line - extent / 2 > 0) {
    return line - extent / 2;
  }
  return std::nullopt;
}

void placeObject(LayoutObject& object, double x, double y, const LayoutView& view) {
  {
    std::lock_guard lock(object.mutex);
    object.x = x;
    object.y = y;
  }
  object.UpdateGeometry(view);
}

}  // namespace

void SnapToGrid(const LayoutView& view, double& x, double& y) {
  const double reach = kSnapPixels * view.MmPerPixel();
  if (view.GridSnap != 0) {
    snapAxis(x, view.GridStepX, reach);
    snapAxis(y, view.GridStepY, reach);
  }
  // The object stays on the page whether or not it snapped; a page of no known length
  // sets no end.
  x = std::min(x, view.PageWidth - reach);
  if (view.PageLength > 0) y = std::min(y, view.PageLength - reach);
  x = std::max(x, 0.0);
  y = std::max(y, 0.0);
}

GuideSnap SnapToGuides(const LayoutView& view, const LayoutObject& object, double& x, double& y) {
  GuideSnap snapped;
  if (!view.Guides.visible()) return snapped;
  const bool bands = (view.Options & object_options::kPageBands) != 0;
  const double shiftX = bands ? double(view.BandSizeLeft) + view.BandSpaceLeft : 0;
  const double shiftY = bands ? double(view.BandSizeTop) + view.BandSpaceTop : 0;
  const double extentX = object.repeatWidth != 0 ? object.repeatWidth : object.width;
  const double extentY = object.repeatHeight != 0 ? object.repeatHeight : object.height;
  const int distance = view.Guides.snapDistance;
  for (const GuideLine& line : view.Guides.lines) {
    if (line.snap == 0) continue;
    if (line.type == GuideType::kVertical) {
      if (snapped.vertical) continue;
      const double position = line.x - shiftX;
      if (std::optional<double> matched = matchGuide(position, x, extentX, distance)) {
        x = *matched;
        snapped.vertical = position;
      }
    } else if (line.type == GuideType::kHorizontal) {
      if (snapped.horizontal) continue;
      const double position = line.y - shiftY;
      if (std::optional<double> matched = matchGuide(position, y, extentY, distance)) {
        y = *matched;
        snapped.horizontal = position;
      }
    }
  }
  return snapped;
}

ScrollStep AutoScrollStep(const LayoutView& view, int cursorX, int cursorY) {
  ScrollStep step;
  if (cursorY < 0) step.dy = -kAutoScrollPixels;
  if (cursorY >= view.ClientHeight()) step.dy = kAutoScrollPixels;
  // At the page's own width there is nothing to scroll to the side.
  if (view.ZoomFactor() > 1) {
    if (cursorX < 0) step.dx = -kAutoScrollPixels;
    if (cursorX >= view.ClientWidth()) step.dx = kAutoScrollPixels;
  }
  return step;
}

bool ObjectDrag::Press(LayoutView& view, LayoutObject& object, int cursorX, int cursorY, bool ctrlHeld) {
  if (view.IndexOf(&object) < 0) return false;
  view.SelectObject(&object, false, ctrlHeld);
  object_ = &object;
  startCursorX_ = cursorX;
  startCursorY_ = cursorY;
  startScrollX_ = view.ScrollX();
  startScrollY_ = view.ScrollY();
  unsnappedX_ = object.x;
  unsnappedY_ = object.y;
  state_ = State::kPressed;
  updateDragBounds(view);
  return true;
}

// The objects that move together and the box around them in page pixels, so that a
// selection dragged as one stays on the page however far the view is scrolled.
void ObjectDrag::updateDragBounds(LayoutView& view) {
  starts_.clear();
  starts_.push_back({object_, object_->x, object_->y});
  for (int index = 0; index < view.ObjectCount(); ++index) {
    LayoutObject* other = view.Object(index);
    if (other != object_ && other->selected) starts_.push_back({other, other->x, other->y});
  }
  view.RubberBand = {1000000, 1000000, 0, 0};
  view.MultiSelect = starts_.size() > 1 ? 1 : 0;
  const double z = view.MmPerPixel();
  if (!(z > 0)) return;
  PixelRect& band = view.RubberBand;
  for (const Start& start : starts_) {
    const int left = ClampedInt(start.x / z + 0.5), top = ClampedInt(start.y / z + 0.5);
    band.left = std::min(band.left, left);
    band.top = std::min(band.top, top);
    band.right = std::max(band.right, left + start.object->pxWidth);
    band.bottom = std::max(band.bottom, top + start.object->pxHeight);
  }
}

bool ObjectDrag::Move(LayoutView& view, int cursorX, int cursorY) {
  if (state_ == State::kIdle || !(view.MmPerPixel() > 0)) return false;
  const int dx = cursorX - startCursorX_ + view.ScrollX() - startScrollX_;
  const int dy = cursorY - startCursorY_ + view.ScrollY() - startScrollY_;
  if (state_ == State::kPressed && dx == 0 && dy == 0) return false;
  if (view.MultiSelect != 0) {
    moveSelection(view, dx, dy);
  } else {
    moveSingle(view, dx, dy);
  }
  state_ = State::kMoving;
  return true;
}

void ObjectDrag::moveSingle(LayoutView& view, int dx, int dy) {
  const double z = view.MmPerPixel();
  const Start& start = starts_.front();
  unsnappedX_ = std::max(0.0, start.x + dx * z);
  unsnappedY_ = std::max(0.0, start.y + dy * z);
  double x = unsnappedX_, y = unsnappedY_;
  snap(view, x, y);
  placeObject(*object_, x, y, view);
}

// A selection moves as one piece without snapping; its box stops at the page's left,
// right and top edges.
void ObjectDrag::moveSelection(LayoutView& view, int dx, int dy) {
  const double z = view.MmPerPixel();
  const int pageWidth = ClampedInt(view.PageWidth / z + 0.5);
  const PixelRect& band = view.RubberBand;
  if (band.left + dx < 0) {
    dx = -band.left;
  } else if (band.right + dx > pageWidth) {
    dx = pageWidth - band.right;
  }
  if (band.top + dy < 0) dy = -band.top;
  for (const Start& start : starts_) {
    placeObject(*start.object, std::max(0.0, start.x + dx * z), std::max(0.0, start.y + dy * z), view);
  }
  unsnappedX_ = object_->x;
  unsnappedY_ = object_->y;
}

void ObjectDrag::snap(LayoutView& view, double& x, double& y) {
  SnapToGrid(view, x, y);
  const GuideSnap guides = SnapToGuides(view, *object_, x, y);
  const double z = view.MmPerPixel();
  if (guides.vertical && !marks_.column) marks_.column = ClampedInt((*guides.vertical - x) / z);
  if (guides.horizontal && !marks_.row) marks_.row = ClampedInt((*guides.horizontal - y) / z);
}

LayoutObject* ObjectDrag::Release(LayoutView& view) {
  if (state_ == State::kIdle) return nullptr;
  LayoutObject* pressed = object_;
  if (state_ == State::kMoving && view.MmPerPixel() > 0) {
    // The pressed object snaps where it was let go; the rest of a selection follows it by
    // the same amount, so the selection keeps its shape.
    double x = unsnappedX_, y = unsnappedY_;
    snap(view, x, y);
    const double shiftX = x - pressed->x, shiftY = y - pressed->y;
    placeObject(*pressed, x, y, view);
    for (const Start& start : starts_) {
      if (start.object == pressed) continue;
      placeObject(*start.object, std::max(0.0, start.object->x + shiftX), std::max(0.0, start.object->y + shiftY),
                  view);
    }
  }
  Cancel();
  return pressed;
}

void ObjectDrag::Cancel() {
  state_ = State::kIdle;
  object_ = nullptr;
  starts_.clear();
}
