/*
 * Holds the curve window's slots and converts between window pixels and curve values. AddCurve
 * copies points into the first free slot and records their ranges. A curve is drawn or edited only
 * when its flags meet the display mask. FitAxes spans the selected curves of that set, and each
 * conversion scales either by those axes or by the fixed 0..255 scale, as rangeScaled() picks. The
 * mouse goes Press (grab the nearest editable point), then Drag (move it), while DoubleClick marks
 * a point for a one-time readout from TakeCoordinatesText.
 */
#include "app/curves/curve_model.h"

#include <algorithm>
#include <cmath>

#include "platform/text_numbers.h"

namespace {

constexpr int kPlotLeft = 30;
constexpr int kPlotRight = 10;
constexpr int kPlotTop = 10;
constexpr int kPlotBottom = 32;
constexpr float kFullScale = 255.0f;
// The starting bound for the nearest-point distance and for the axis ranges FitAxes gathers.
constexpr float kNoDistance = 100000.0f;
// A Ctrl drag moves the point by this share of the pointer's travel.
constexpr float kFineDragShare = 0.2f;

// Keeps edited values inside the fixed 0..255 scale.
float Clamped(float value) { return std::clamp(value, 0.0f, kFullScale); }

}  // namespace

CurveModel::CurveModel(int windowWidth, int windowHeight) : windowWidth_(windowWidth), windowHeight_(windowHeight) {
  // The plot sits 30 px in from the left, 10 from the right and top, and 32 from the bottom. For
  // example, a 300×200 window gives a plot at (30,10) that is 260 wide and 158 high.
  plot_ = {kPlotLeft, kPlotTop, windowWidth - kPlotLeft - kPlotRight, windowHeight - kPlotTop - kPlotBottom};
}

bool CurveModel::AddCurve(int count, std::span<const float> x, std::span<const float> y, std::uint32_t colour,
                          std::uint32_t flags) {
  // Rejects a count above the slot capacity or spans shorter than count. A count of zero is
  // accepted and stores an empty curve.
  if (count < 0 || count > CurveRecord::kMaxPoints || x.size() < static_cast<std::size_t>(count) ||
      y.size() < static_cast<std::size_t>(count))
    return false;
  // Takes the first slot not in use; when every slot is taken nothing is stored.
  auto slot = std::find_if(slots_.begin(), slots_.end(), [](const CurveRecord& r) { return !r.inUse(); });
  if (slot == slots_.end()) return false;
  *slot = CurveRecord{};
  // kInUse is set whatever flags the caller passed, so the slot counts as taken.
  slot->flags = flags | curve_flags::kInUse;
  slot->count = count;
  slot->colour = colour;
  std::copy_n(x.begin(), count, slot->x.begin());
  std::copy_n(y.begin(), count, slot->y.begin());
  UpdateRange(*slot);
  // A curve of the first set refits the axes, but FitAxes counts it only if the caller's flags
  // also made it visible.
  if ((flags & curve_flags::kFirstSet) != 0) FitAxes();
  return true;
}

void CurveModel::UpdateRange(CurveRecord& record) const {
  // An empty curve keeps the reset record's range.
  if (record.count == 0) return;
  const auto xs = std::span(record.x).first(static_cast<std::size_t>(record.count));
  const auto ys = std::span(record.y).first(static_cast<std::size_t>(record.count));
  record.minX = *std::min_element(xs.begin(), xs.end());
  record.maxX = *std::max_element(xs.begin(), xs.end());
  record.minY = *std::min_element(ys.begin(), ys.end());
  record.maxY = *std::max_element(ys.begin(), ys.end());
}

void CurveModel::SetCurveValues(int slot, int which, std::span<const float> values) {
  // at() throws std::out_of_range for a slot outside the array.
  CurveRecord& record = slots_.at(static_cast<std::size_t>(slot));
  // which 0 writes x and 1 writes y; any other value is ignored.
  if (which != 0 && which != 1) return;
  // Copies at most the curve's point count. Fewer values leave the remaining points as they were.
  const std::size_t count = std::min(values.size(), static_cast<std::size_t>(record.count));
  std::copy_n(values.begin(), count, (which == 0 ? record.x : record.y).begin());
}

void CurveModel::SetCurveColour(int slot, std::uint32_t colour) { slots_.at(static_cast<std::size_t>(slot)).colour = colour; }

void CurveModel::SetPenWidth(int slot, int width) { slots_.at(static_cast<std::size_t>(slot)).penWidth = width; }

void CurveModel::ClearCurve(int slot) {
  CurveRecord& record = slots_.at(static_cast<std::size_t>(slot));
  // A free slot is left untouched.
  if (record.inUse()) record = CurveRecord{};
}

void CurveModel::ClearAll() {
  for (CurveRecord& record : slots_)
    if (record.inUse()) record = CurveRecord{};
}

void CurveModel::SelectCurve(int slot, bool on) {
  std::uint32_t& flags = slots_.at(static_cast<std::size_t>(slot)).flags;
  // kVisible serves as the selection mark, so SelectOnly and ClearSelection work through this
  // flag.
  flags = on ? flags | curve_flags::kVisible : flags & ~curve_flags::kVisible;
}

void CurveModel::SelectOnly(int slot) {
  ClearSelection();
  SelectCurve(slot, true);
}

void CurveModel::ClearSelection() {
  for (CurveRecord& record : slots_) record.flags &= ~curve_flags::kVisible;
}

void CurveModel::SetGrid(bool showHorizontal, int horizontalCount, bool showVertical, int verticalCount) {
  showHorizontal_ = showHorizontal;
  horizontalCount_ = horizontalCount;
  showVertical_ = showVertical;
  verticalCount_ = verticalCount;
}

void CurveModel::SetMargins(int horizontal, int vertical) {
  // The margins apply equally to both sides and replace the constructor's uneven ones. For
  // example, 20 and 15 on a 300×200 window give a plot at (20,15) that is 260×170.
  plot_ = {horizontal, vertical, windowWidth_ - 2 * horizontal, windowHeight_ - 2 * vertical};
}

void CurveModel::FitAxes() {
  // Only selected curves of the displayed set count; kAlwaysDrawn curves never widen the axes.
  float minX = kNoDistance, maxX = -kNoDistance, minY = kNoDistance, maxY = -kNoDistance;
  bool any = false;
  for (const CurveRecord& record : slots_) {
    if (!record.inUse() || (record.flags & curve_flags::kVisible) == 0 ||
        (record.flags & curve_flags::kAlwaysDrawn) != 0 || (record.flags & displayMask_) == 0)
      continue;
    for (int i = 0; i < record.count; ++i) {
      minX = std::min(minX, record.x[static_cast<std::size_t>(i)]);
      maxX = std::max(maxX, record.x[static_cast<std::size_t>(i)]);
      minY = std::min(minY, record.y[static_cast<std::size_t>(i)]);
      maxY = std::max(maxY, record.y[static_cast<std::size_t>(i)]);
      any = true;
    }
  }
  if (!any) {
    // With nothing counted, the axes fall back to 0..256 across and 0..100 up.
    minX = 0, maxX = 256, minY = 0, maxY = 100;
  }
  minX_ = minX, maxX_ = maxX, minY_ = minY, maxY_ = maxY;
}

bool CurveModel::Drawn(int slot) const {
  const CurveRecord& record = curve(slot);
  // A curve is drawn when it is selected or always drawn, and only if it is in the displayed set.
  return record.inUse() && (record.flags & (curve_flags::kVisible | curve_flags::kAlwaysDrawn)) != 0 &&
         (record.flags & displayMask_) != 0;
}

// ---- Coordinates ------------------------------------------------------------------------

int CurveModel::ToWindowX(float x, bool rangeScaled) const {
  const float minimum = rangeScaled ? minX_ : 0.0f, span = rangeScaled ? maxX_ - minX_ : kFullScale;
  // A zero span maps every value to the left edge and avoids dividing by zero.
  if (span == 0) return plot_.left;
  // On the fixed scale with left 30 and width 260, x = 127.5 gives 30 + 260·127.5/255 = 160.
  return static_cast<int>(plot_.left + plot_.width * (x - minimum) / span);
}

int CurveModel::ToWindowY(float y, bool rangeScaled) const {
  const float minimum = rangeScaled ? minY_ : 0.0f, span = rangeScaled ? maxY_ - minY_ : kFullScale;
  if (span == 0) return plot_.top + plot_.height;
  // Window y grows downward, so the value is measured up from the plot's bottom. With top 10 and
  // height 158, y = 255 gives 10.
  return plot_.top + plot_.height - static_cast<int>(plot_.height * (y - minimum) / span);
}

int CurveModel::ToValueX(int windowX, bool rangeScaled) const {
  const float minimum = rangeScaled ? minX_ : 0.0f, span = rangeScaled ? maxX_ - minX_ : kFullScale;
  if (plot_.width <= 0) return static_cast<int>(minimum);
  // This inverts ToWindowX and truncates. Pixel 160 on the plot above gives 130·255/260 = 127.5,
  // which becomes 127.
  return static_cast<int>(static_cast<float>(windowX - plot_.left) * span / static_cast<float>(plot_.width) + minimum);
}

int CurveModel::ToValueY(int windowY, bool rangeScaled) const {
  const float minimum = rangeScaled ? minY_ : 0.0f, span = rangeScaled ? maxY_ - minY_ : kFullScale;
  if (plot_.height <= 0) return static_cast<int>(minimum);
  // This is the same inversion for y, counted up from the plot's bottom edge.
  return static_cast<int>(static_cast<float>(plot_.height - (windowY - plot_.top)) * span /
                              static_cast<float>(plot_.height) +
                          minimum);
}

// ---- The mouse --------------------------------------------------------------------------

bool CurveModel::Eligible(const CurveRecord& record, bool anyCurve) const {
  // Unlike Drawn, this requires kVisible, so always-drawn curves cannot be picked. anyCurve lifts
  // the kEditable requirement.
  return record.inUse() && (record.flags & curve_flags::kVisible) != 0 && (record.flags & displayMask_) != 0 &&
         (anyCurve || (record.flags & curve_flags::kEditable) != 0);
}

CurvePoint CurveModel::FindNearestPoint(float x, float y, bool anyCurve, bool byXOnly) const {
  CurvePoint best;
  float bestDistance = kNoDistance;
  for (int slot = 0; slot < kSlots; ++slot) {
    const CurveRecord& record = curve(slot);
    if (!Eligible(record, anyCurve)) continue;
    for (int point = 0; point < record.count; ++point) {
      const float dx = record.x[static_cast<std::size_t>(point)] - x;
      const float dy = record.y[static_cast<std::size_t>(point)] - y;
      // byXOnly compares only the horizontal gap, so the point under the pointer's column wins
      // whatever its height.
      const float distance = byXOnly ? std::abs(dx) : std::sqrt(dx * dx + dy * dy);
      // The strict comparison keeps the earlier slot and point on a tie. When nothing is eligible,
      // best stays the default whose curve the callers test for below zero.
      if (distance < bestDistance) {
        bestDistance = distance;
        best = {slot, point};
      }
    }
  }
  return best;
}

bool CurveModel::Press(int x, int y) {
  const bool scaled = rangeScaled();
  // Only editable curves can be grabbed, and the nearest one is found by straight-line distance in
  // value units.
  const CurvePoint found =
      FindNearestPoint(static_cast<float>(ToValueX(x, scaled)), static_cast<float>(ToValueY(y, scaled)), false, false);
  if (found.curve < 0) return false;
  active_ = found;
  const CurveRecord& record = curve(found.curve);
  // The grabbed values stay fixed during the drag, so a Ctrl drag measures travel from the press,
  // not from the last move.
  grabX_ = record.x[static_cast<std::size_t>(found.point)];
  grabY_ = record.y[static_cast<std::size_t>(found.point)];
  grabbing_ = true;
  return true;
}

bool CurveModel::Drag(int x, int y, bool ctrl, bool shift) {
  if (!grabbing_ || active_.curve < 0) return false;
  const bool scaled = rangeScaled();
  const float pointerX = static_cast<float>(ToValueX(x, scaled));
  const float pointerY = static_cast<float>(ToValueY(y, scaled));
  CurveRecord& record = slots_.at(static_cast<std::size_t>(active_.curve));
  float newY = pointerY;
  if (ctrl) {
    // A Ctrl drag moves y from the grabbed value by a fifth of the pointer's travel. For example,
    // grabY 100 and pointer 50 give 100 − trunc(50·0.2) = 90.
    newY = std::trunc(grabY_ - std::trunc(std::trunc(grabY_ - pointerY) * kFineDragShare));
  } else if (shift) {
    // A Shift drag also moves the point's x to the pointer; its y still follows the pointer below.
    record.x[static_cast<std::size_t>(active_.point)] = Clamped(pointerX);
  } else {
    // The pointer's x picks the point; the curve that was grabbed stays the one edited.
    const CurvePoint nearest = FindNearestPoint(pointerX, pointerY, false, true);
    // The nearest x may belong to another curve with more points. An index past the grabbed
    // curve's end ends the drag step without an edit.
    if (nearest.point < 0 || nearest.point >= record.count) return false;
    active_.point = nearest.point;
  }
  record.y[static_cast<std::size_t>(active_.point)] = Clamped(newY);
  // kModified marks the curve as edited by the mouse.
  record.flags |= curve_flags::kModified;
  return true;
}

bool CurveModel::DoubleClick(int x, int y) {
  const bool scaled = rangeScaled();
  // Any visible curve can be marked, editable or not.
  const CurvePoint found =
      FindNearestPoint(static_cast<float>(ToValueX(x, scaled)), static_cast<float>(ToValueY(y, scaled)), true, false);
  if (found.curve < 0) return false;
  marked_ = found;
  showCoordinates_ = true;
  return true;
}

std::string CurveModel::TakeCoordinatesText() {
  if (!showCoordinates_ || marked_.curve < 0) return {};
  const CurveRecord& record = curve(marked_.curve);
  float x = record.x[static_cast<std::size_t>(marked_.point)];
  float y = record.y[static_cast<std::size_t>(marked_.point)];
  // Outside the first set, values are shown as percentages of 255. For example, 127.5 shows as
  // 50.0.
  if (displayMask_ != curve_flags::kFirstSet) {
    x = 100 * x / kFullScale;
    y = 100 * y / kFullScale;
  }
  std::string text = "X=" + platform::formatFixed(x, 5, 1) + " Y=" + platform::formatFixed(y, 5, 1);
  // The readout is one-shot: later calls return empty until the next double click.
  showCoordinates_ = false;
  marked_ = {};
  return text;
}
