/*
 * Holds up to 50 curves in fixed slots, with everything a window needs to draw and edit them but
 * no window of its own. Curves enter the first free slot and are drawn and hit only when their
 * flags share a bit with the display mask. The mask's first-set bit also switches coordinate
 * conversion from the fixed 0..255 scale to the ranges FitAxes computes. Press grabs an editable
 * point and Drag moves it until Release, while DoubleClick marks a point for one coordinates text.
 * KeyChar and Tick drive the typed percentages and the number box that shows them.
 */
#include "caltools/curves/curve_model.h"

#include <algorithm>
#include <cmath>

#include "platform/text_numbers.h"

namespace {

constexpr int kPlotLeft = 30;
constexpr int kPlotRight = 10;
constexpr int kPlotTop = 10;
constexpr int kPlotBottom = 32;
constexpr float kFullScale = 255.0f;
// This is both the starting best distance in FindNearestPoint and the sentinel the axis bounds
// start from; a point this far away or farther is never found.
constexpr float kNoDistance = 100000.0f;
// A Ctrl drag moves the point by this share of the pointer's travel.
constexpr float kFineDragShare = 0.2f;
constexpr int kNumberBoxWidth = 140;
constexpr int kNumberBoxHeight = 100;
// More typed characters than this start the text again.
constexpr std::size_t kMaxTypedLength = 10;
// These match the codes the key forwarder sends for Backspace and for Return or Enter.
constexpr char32_t kBackspace = 0x08;
constexpr char32_t kEnter = 0x0D;

float Clamped(float value) { return std::clamp(value, 0.0f, kFullScale); }

// The smallest whole value drawn at a pixel, from the exact value at the pixel's edge.
// Values go to pixels by truncation, so this is its inverse: a value sent to the window
// and back is the same value whenever the plot has a pixel per value or more. (Truncating
// here as well lost a unit whenever the plot was wider than its range.) The tolerance
// absorbs float error at edges that fall on a whole value.
int WholeValueAt(float value) {
  constexpr float kEdgeTolerance = 1e-3f;
  // Example on a plot 420 pixels wide over 0..255: pixel 31 gives 1 * 255 / 420 = 0.61, rounded up
  // to 1, and ToWindowX(1) = 30 + 420 / 255 = 31.6 truncates back to pixel 31.
  return static_cast<int>(std::ceil(value - kEdgeTolerance));
}

}  // namespace

CurveModel::CurveModel(int windowWidth, int windowHeight) : windowWidth_(windowWidth), windowHeight_(windowHeight) {
  // A 460 x 320 window gives the plot {30, 10, 420, 278}.
  plot_ = {kPlotLeft, kPlotTop, windowWidth - kPlotLeft - kPlotRight, windowHeight - kPlotTop - kPlotBottom};
}

bool CurveModel::AddCurve(int count, std::span<const float> x, std::span<const float> y, std::uint32_t colour,
                          std::uint32_t flags) {
  if (count < 0 || count > CurveRecord::kMaxPoints || x.size() < static_cast<std::size_t>(count) ||
      y.size() < static_cast<std::size_t>(count))
    return false;
  // Any record whose in-use bit is clear counts as free. It is reset to a default record before
  // filling, so no label, pen width or range left by an earlier curve carries over.
  auto slot = std::find_if(slots_.begin(), slots_.end(), [](const CurveRecord& r) { return !r.inUse(); });
  if (slot == slots_.end()) return false;
  *slot = CurveRecord{};
  slot->flags = flags | curve_flags::kInUse;
  slot->count = count;
  slot->colour = colour;
  std::copy_n(x.begin(), count, slot->x.begin());
  std::copy_n(y.begin(), count, slot->y.begin());
  UpdateRange(*slot);
  // Only first-set curves refit the axes; other curves keep the ranges fitted before. FitAxes
  // still skips curves that are not visible or not in the displayed set.
  if ((flags & curve_flags::kFirstSet) != 0) FitAxes();
  return true;
}

bool CurveModel::AddCurveSamples(int count, std::span<const float> y, std::uint32_t colour, std::uint32_t flags) {
  std::array<float, CurveRecord::kMaxPoints> x{};
  for (int i = 0; i < std::min(count, CurveRecord::kMaxPoints); ++i)
    x[static_cast<std::size_t>(i)] = count > 1 ? static_cast<float>(i) * kFullScale / static_cast<float>(count - 1) : 0;
  return AddCurve(count, x, y, colour, flags);
}

bool CurveModel::AddCurveInts(int count, std::span<const int> x, std::span<const int> y, std::uint32_t colour,
                              std::uint32_t flags) {
  if (count < 0 || count > CurveRecord::kMaxPoints || x.size() < static_cast<std::size_t>(count) ||
      y.size() < static_cast<std::size_t>(count))
    return false;
  const auto n = static_cast<std::size_t>(count);
  // The -10000 floor only stands in for the largest x of an empty list. With kMirrorX, an x of 10
  // becomes 240 when the largest x is 250.
  const int largestX = std::max(-10000, n == 0 ? -10000 : *std::max_element(x.begin(), x.begin() + count));
  std::array<float, CurveRecord::kMaxPoints> xs{}, ys{};
  for (std::size_t i = 0; i < n; ++i) {
    xs[i] = static_cast<float>((flags & curve_flags::kMirrorX) != 0 ? largestX - x[i] : x[i]);
    ys[i] = static_cast<float>(y[i]);
  }
  return AddCurve(count, xs, ys, colour, flags);
}

bool CurveModel::AddCurveRecord(const CurveRecord& record) {
  if (record.count < 0 || record.count > CurveRecord::kMaxPoints) return false;
  auto slot = std::find_if(slots_.begin(), slots_.end(), [](const CurveRecord& r) { return !r.inUse(); });
  if (slot == slots_.end()) return false;
  *slot = record;
  slot->penWidth = std::max(1, slot->penWidth);
  FitAxes();
  return true;
}

void CurveModel::UpdateRange(CurveRecord& record) const {
  if (record.count == 0) return;
  const auto xs = std::span(record.x).first(static_cast<std::size_t>(record.count));
  const auto ys = std::span(record.y).first(static_cast<std::size_t>(record.count));
  record.minX = *std::min_element(xs.begin(), xs.end());
  record.maxX = *std::max_element(xs.begin(), xs.end());
  record.minY = *std::min_element(ys.begin(), ys.end());
  record.maxY = *std::max_element(ys.begin(), ys.end());
}

void CurveModel::SetCurveValues(int slot, int which, std::span<const float> values) {
  CurveRecord& record = slots_.at(static_cast<std::size_t>(slot));
  if (which != 0 && which != 1) return;
  // at() throws std::out_of_range for a slot outside 0..49. Since the count never changes, extra
  // values are dropped and missing ones leave the old values; the record's min and max are not
  // recomputed.
  const std::size_t count = std::min(values.size(), static_cast<std::size_t>(record.count));
  std::copy_n(values.begin(), count, (which == 0 ? record.x : record.y).begin());
}

void CurveModel::SetCurveColour(int slot, std::uint32_t colour) {
  slots_.at(static_cast<std::size_t>(slot)).colour = colour;
}

void CurveModel::SetPenWidth(int slot, int width) { slots_.at(static_cast<std::size_t>(slot)).penWidth = width; }

void CurveModel::ClearCurve(int slot) {
  CurveRecord& record = slots_.at(static_cast<std::size_t>(slot));
  // The reset clears the in-use bit, which frees the slot for the next Add.
  if (record.inUse()) record = CurveRecord{};
}

void CurveModel::ClearAll() {
  for (CurveRecord& record : slots_)
    if (record.inUse()) record = CurveRecord{};
}

void CurveModel::SelectCurve(int slot, bool on) {
  std::uint32_t& flags = slots_.at(static_cast<std::size_t>(slot)).flags;
  // Only the visible bit changes. A deselected always-drawn curve is still painted but can no
  // longer be hit.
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
  plot_ = {horizontal, vertical, windowWidth_ - 2 * horizontal, windowHeight_ - 2 * vertical};
}

void CurveModel::SetPlotInsets(int left, int right, int top, int bottom) {
  plot_.left = left;
  plot_.width = windowWidth_ - plot_.left - right;
  plot_.top = top;
  plot_.height = windowHeight_ - plot_.top - bottom;
}

void CurveModel::FitAxes() {
  float minX = kNoDistance, maxX = -kNoDistance, minY = kNoDistance, maxY = -kNoDistance;
  bool any = false;
  for (const CurveRecord& record : slots_) {
    // Always-drawn curves are painted but never widen the axes.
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
  // When no displayed, visible curve has a point, the axes fall back to x 0..256 and y 0..100.
  if (!any) {
    minX = 0, maxX = 256, minY = 0, maxY = 100;
  }
  minX_ = minX, maxX_ = maxX, minY_ = minY, maxY_ = maxY;
}

bool CurveModel::Drawn(int slot) const {
  const CurveRecord& record = curve(slot);
  return record.inUse() && (record.flags & (curve_flags::kVisible | curve_flags::kAlwaysDrawn)) != 0 &&
         (record.flags & displayMask_) != 0;
}

// ---- Coordinates ------------------------------------------------------------------------

int CurveModel::ToWindowX(float x, bool rangeScaled) const {
  // Unscaled, x runs over a fixed 0..255, so 127.5 on a 420-pixel plot starting at 30 lands on
  // 240. A zero span, as after fitting a single point, puts every x on the left edge.
  const float minimum = rangeScaled ? minX_ : 0.0f, span = rangeScaled ? maxX_ - minX_ : kFullScale;
  if (span == 0) return plot_.left;
  return static_cast<int>(plot_.left + plot_.width * (x - minimum) / span);
}

int CurveModel::ToWindowY(float y, bool rangeScaled) const {
  const float minimum = rangeScaled ? minY_ : 0.0f, span = rangeScaled ? maxY_ - minY_ : kFullScale;
  if (span == 0) return plot_.top + plot_.height;
  // Window y grows downward, so the value is subtracted from the plot's bottom. Unscaled, on a
  // plot at top 10 and 278 high, 0 lands on 288 and 255 on 10.
  return plot_.top + plot_.height - static_cast<int>(plot_.height * (y - minimum) / span);
}

int CurveModel::ToValueX(int windowX, bool rangeScaled) const {
  const float minimum = rangeScaled ? minX_ : 0.0f, span = rangeScaled ? maxX_ - minX_ : kFullScale;
  if (plot_.width <= 0) return static_cast<int>(minimum);
  return WholeValueAt(static_cast<float>(windowX - plot_.left) * span / static_cast<float>(plot_.width) + minimum);
}

int CurveModel::ToValueY(int windowY, bool rangeScaled) const {
  const float minimum = rangeScaled ? minY_ : 0.0f, span = rangeScaled ? maxY_ - minY_ : kFullScale;
  if (plot_.height <= 0) return static_cast<int>(minimum);
  // rise is the distance up from the plot's bottom: pixel 288 gives 0 and value 0, and pixel 10
  // gives 278 and value 255.
  const auto rise = static_cast<float>(plot_.height - (windowY - plot_.top));
  return WholeValueAt(rise * span / static_cast<float>(plot_.height) + minimum);
}

// ---- The mouse --------------------------------------------------------------------------

bool CurveModel::Eligible(const CurveRecord& record, bool anyCurve) const {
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
      const float distance = byXOnly ? std::abs(dx) : std::sqrt(dx * dx + dy * dy);
      // The strict comparison keeps the first of equal distances, so the lower slot, then the
      // lower point index, wins.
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
  // The pixel becomes whole values first. There is no distance limit short of kNoDistance, so the
  // nearest editable point is grabbed however far it is from the pointer.
  const CurvePoint found =
      FindNearestPoint(static_cast<float>(ToValueX(x, scaled)), static_cast<float>(ToValueY(y, scaled)), false, false);
  if (found.curve < 0) return false;
  active_ = found;
  const CurveRecord& record = curve(found.curve);
  grabX_ = record.x[static_cast<std::size_t>(found.point)];
  // Every Ctrl move measures from this grabbed y, not from the current value, so successive fine
  // moves do not add up.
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
    // Each step truncates toward zero. Grabbed at 100 with the pointer at 150, the travel of -50
    // becomes -10 and the point goes to 110. The point's index and x stay as they were.
    newY = std::trunc(grabY_ - std::trunc(std::trunc(grabY_ - pointerY) * kFineDragShare));
  } else if (shift) {
    // With Shift, x follows the pointer clamped to 0..255, and newY keeps the pointer's y.
    record.x[static_cast<std::size_t>(active_.point)] = Clamped(pointerX);
  } else {
    // The pointer's x picks the point; the curve that was grabbed stays the one edited.
    const CurvePoint nearest = FindNearestPoint(pointerX, pointerY, false, true);
    // The nearest point by x may belong to another editable curve. Its index is applied to the
    // grabbed curve and refused only when that curve has no such point.
    if (nearest.point < 0 || nearest.point >= record.count) return false;
    active_.point = nearest.point;
  }
  record.y[static_cast<std::size_t>(active_.point)] = Clamped(newY);
  record.flags |= curve_flags::kModified;
  return true;
}

bool CurveModel::DoubleClick(int x, int y) {
  const bool scaled = rangeScaled();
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
  // Only a mask equal to the first set's bit alone shows raw values. Any other mask shows
  // percentages of 255, so 127.5 reads as 50.0.
  if (displayMask_ != curve_flags::kFirstSet) {
    x = 100 * x / kFullScale;
    y = 100 * y / kFullScale;
  }
  std::string text = "X=" + platform::formatFixed(x, 5, 1) + " Y=" + platform::formatFixed(y, 5, 1);
  // Clearing the flag and the mark makes later calls return an empty text until the next double
  // click.
  showCoordinates_ = false;
  marked_ = {};
  return text;
}

// ---- Typed keys -------------------------------------------------------------------------

const std::array<std::string_view, 5>& CurveModel::HelpLines() {
  static const std::array<std::string_view, 5> lines = {
      "* Left click and hold on a point to move it vertically",
      "* Press LEFT CTRL key and drag a point to make small adjustment",
      "* Press LEFT SHIFT key and drag a point to move it everywhere",
      "* Double click on a point to show the coordinates",
      "* Press ' i ' again to get back",
  };
  return lines;
}

void CurveModel::StepActivePoint() {
  const CurveRecord& record = curve(active_.curve);
  // The index wraps: with 21 points, point 20 goes to 0. Callers must make sure a curve is active,
  // since curve(-1) throws.
  active_.point = record.count > 0 ? (active_.point + 1) % record.count : 0;
  marked_ = active_;
}

bool CurveModel::KeyChar(char32_t character) {
  // The point stays active after Release, so '+' and Enter keep acting on it until another Press
  // picks a new one.
  const bool pointGrabbed = active_.curve >= 0 && active_.point >= 0;
  switch (character) {
    case U'i':
      help_ = !help_;
      return true;
    case U'+':
      if (!pointGrabbed) return false;
      StepActivePoint();
      return true;
    case kBackspace:
      typed_.clear();
      return false;
    case kEnter: {
      if (!pointGrabbed) return false;
      // The text holds digits and points only: it reads up to a second point, and a text
      // without a digit counts as 0.
      const std::string_view number = std::string_view(typed_).substr(0, typed_.find('.', typed_.find('.') + 1));
      // The value is clamped before scaling: 150 becomes 100, giving y = 255, while 40 gives 102.
      const float percent = std::clamp(platform::parseFloat(number).value_or(0.0f), 0.0f, 100.0f);
      slots_.at(static_cast<std::size_t>(active_.curve)).y[static_cast<std::size_t>(active_.point)] =
          percent * kFullScale / 100.0f;
      StepActivePoint();
      // The value stays in the number box while it counts down; the next character starts
      // a new value (adding to the shown one would turn "40" then "20" into 4020).
      shownValue_ = std::move(typed_);
      typed_.clear();
      countdown_ = kNumberBoxTicks;
      return true;
    }
    default:
      if ((character >= U'0' && character <= U'9') || character == U'.') {
        typed_.push_back(static_cast<char>(character));
        // The character that passes the limit is pushed first, so the eleventh character clears
        // all eleven, itself included.
        if (typed_.size() > kMaxTypedLength) typed_.clear();
      }
      return false;
  }
}

bool CurveModel::Tick() {
  // Ten ticks of 70 ms show the value for about 0.7 s. A call with the countdown already at 0 also
  // clears the value and returns false.
  if (countdown_ > 0) --countdown_;
  if (countdown_ > 0) return true;
  shownValue_.clear();
  return false;
}

PlotRect CurveModel::numberBox() const {
  // In a 460 x 320 window the box sits at (160, 110).
  return {(windowWidth_ - kNumberBoxWidth) / 2, (windowHeight_ - kNumberBoxHeight) / 2, kNumberBoxWidth,
          kNumberBoxHeight};
}

PlotRect CurveModel::shrunkNumberBox() const {
  PlotRect box = numberBox();
  // The height is proportional to the ticks left: countdown 5 halves it to 50, and 0 leaves it
  // empty.
  box.height = box.height * countdown_ / kNumberBoxTicks;
  return box;
}
