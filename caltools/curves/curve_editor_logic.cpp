/*
 * Keeps the state behind the Curves dialog: one ink's curves in a CurveModel, the chosen type, and
 * four sliders that reshape the custom curve. Setup fills a cleared model in a fixed slot order.
 * Radio buttons call ChooseType, which only changes pen widths. Sliders call MoveSlider, which
 * snaps the position, rewrites the slider's text and recomputes the custom curve's y values. After
 * OK, GetResult passes the custom curve's points to FillCurveTable to fill the caller's 256-value
 * table.
 */
#include "caltools/curves/curve_editor_logic.h"

#include <algorithm>
#include <cmath>

#include "foundation/maths/curve_fitting.h"
#include "platform/text_numbers.h"

namespace {

using namespace curve_flags;

// Every curve shares the second set's bit with the display mask that Setup sets, so all of them
// are drawn. Without the first set's bit the values stay on the fixed 0..255 scale.
constexpr std::uint32_t kShownFlags = kVisible | kSecondSet | kStraight;
constexpr std::uint32_t kSampledColour = CurveColour(0, 0, 255);
constexpr std::uint32_t kReferenceColour = CurveColour(200, 200, 200);
constexpr std::uint32_t kCustomColour = CurveColour(255, 127, 0);
constexpr std::uint32_t kReadingsColour = CurveColour(120, 120, 120);
constexpr float kFull = 255.0f;

std::string Fixed(float value) { return platform::formatFixed(value, 5, 2); }
std::string Percent(int value) { return std::to_string(value) + "%"; }

// Integer division: k = 1 gives 12 (12.75 truncated), k = 3 gives 38 and k = 20 gives 255, so
// every x is a whole number and a valid index into a 256-value table.
std::array<float, CurveEditorLogic::kPoints> PointXs() {
  std::array<float, CurveEditorLogic::kPoints> xs{};
  for (int k = 0; k < CurveEditorLogic::kPoints; ++k)
    xs[static_cast<std::size_t>(k)] = static_cast<float>(k * 255 / (CurveEditorLogic::kPoints - 1));
  return xs;
}

std::array<float, CurveEditorLogic::kPoints> PointsOf(std::span<const float, 256> curve) {
  std::array<float, CurveEditorLogic::kPoints> ys{};
  const auto xs = PointXs();
  for (std::size_t k = 0; k < ys.size(); ++k) ys[k] = curve[static_cast<std::size_t>(xs[k])];
  return ys;
}

}  // namespace

// Each slider is {minimum, maximum, position, tick, text}. Through MoveSlider these positions mean
// contrast 1.0 ((10 - 10) * 0.1 + 1), rounding 1.0 (10 / 10) and gamma 1.00 (100 hundredths).
CurveEditorLogic::CurveEditorLogic() : curves_(kWindowWidth, kWindowHeight) {
  sliders_[static_cast<std::size_t>(Slider::kBleedPoint)] = {0, 100, 100, 10,
                                                             Percent(static_cast<int>(shape_.bleedPoint * 100))};
  sliders_[static_cast<std::size_t>(Slider::kContrast)] = {0, 21, 10, 1, Fixed(shape_.contrast)};
  sliders_[static_cast<std::size_t>(Slider::kRounding)] = {1, 100, 10, 10, Fixed(shape_.rounding)};
  sliders_[static_cast<std::size_t>(Slider::kGamma)] = {10, 300, static_cast<int>(gamma_), 10, Fixed(gamma_ / 100)};
}

void CurveEditorLogic::Setup(const std::string& inkName, int type, int readingsCount, std::span<const float> readingsY,
                             std::span<const float> readingsX, std::span<const float, 256> sampled,
                             std::span<const float, 256> custom, bool editRight) {
  type_ = type;
  editRight_ = editRight;
  inkName_ = inkName;
  // AddCurve takes the first free slot, so after clearing, the order of the calls below puts the
  // sampled, reference and custom curves in slots 0, 1 and 2, matching the slot constants. The
  // reference is the diagonal y = x.
  curves_.ClearAll();
  curves_.SetDisplayMask(kSecondSet);
  const auto xs = PointXs();
  curves_.AddCurve(kPoints, xs, PointsOf(sampled), kSampledColour, kShownFlags);
  curves_.AddCurve(kPoints, xs, xs, kReferenceColour, kShownFlags);
  // Only with the edit right is the custom curve editable, and it is the only editable curve.
  // Press grabs editable points only, so the sampled and reference curves can never be dragged.
  curves_.AddCurve(kPoints, xs, PointsOf(custom), kCustomColour, kShownFlags | (editRight ? kMarkers | kEditable : 0u));
  // The readings go to slot 3 only when there is at least one; sampledEnabled depends on this
  // flag.
  readingsPresent_ = readingsCount >= 1;
  if (readingsPresent_) curves_.AddCurve(readingsCount, readingsX, readingsY, kReadingsColour, kShownFlags);
  UpdatePenWidths();
}

void CurveEditorLogic::GetResult(std::uint8_t& type, std::span<float, 256> custom) const {
  type = static_cast<std::uint8_t>(type_);
  // For the sampled and linear types the caller's table is left as it was.
  if (type_ != kCustom) return;
  const CurveRecord& curve = curves_.curve(kCustomSlot);
  FillCurveTable(curve.count, curve.y, curve.x, static_cast<int>(custom.size()), custom);
}

std::string CurveEditorLogic::caption() const { return editRight_ ? inkName_ : inkName_ + " - Read only"; }

void CurveEditorLogic::ChooseType(int type) {
  type_ = type;
  UpdatePenWidths();
}

// Each type's value equals the slot of its curve (sampled 0, linear 1 for the reference, custom
// 2). Comparing slot with type_ therefore picks the curve drawn 2 pixels wide.
void CurveEditorLogic::UpdatePenWidths() {
  // A type outside the three draws all three curves thin: none of them is in use.
  for (int slot : {kSampledSlot, kReferenceSlot, kCustomSlot})
    if (curves_.curve(slot).inUse()) curves_.SetPenWidth(slot, slot == type_ ? 2 : 1);
}

void CurveEditorLogic::MoveSlider(Slider which, int position) {
  SliderState& state = sliders_[static_cast<std::size_t>(which)];
  // The position is clamped first, then snapped downward by the case: bleed point and gamma to
  // multiples of 5, rounding to multiples of 2.
  position = std::clamp(position, state.minimum, state.maximum);
  switch (which) {
    case Slider::kBleedPoint:
      position = position / 5 * 5;
      shape_.bleedPoint = static_cast<float>(position) / 100;
      // For example 47 snaps to 45, a bleed point of 0.45. The added half keeps a product such as
      // 44.99 from showing as 44%.
      state.text = Percent(static_cast<int>(shape_.bleedPoint * 100 + 0.5f));
      break;
    case Slider::kRounding:
      position = position / 2 * 2;
      shape_.rounding = static_cast<float>(position) / 10;
      state.text = Fixed(shape_.rounding);
      break;
    case Slider::kContrast:
      // Position 0 gives contrast 0.0, 10 gives 1.0 and 21 gives 2.1.
      shape_.contrast = static_cast<float>(position - 10) * 0.1f + 1;
      state.text = Fixed(shape_.contrast);
      break;
    case Slider::kGamma:
      // The position is the gamma in hundredths, so the starting position is 1.00 again.
      position = position / 5 * 5;
      gamma_ = static_cast<float>(position);
      state.text = Fixed(gamma_ / 100);
      break;
  }
  // slider() returns the snapped position, not the requested one.
  state.position = position;
  ShapeCustomCurve();
}

void CurveEditorLogic::ShapeCustomCurve() {
  if (type_ != kCustom && type_ != kSampled) return;  // a straight line keeps the custom curve
  const CurveRecord& custom = curves_.curve(kCustomSlot);
  const CurveRecord& sampled = curves_.curve(kSampledSlot);
  std::array<float, CurveRecord::kMaxPoints> ys = custom.y;
  const float c = shape_.contrast;
  // Setup gives both curves 21 points, so count is 21 either way. Copying custom.y first keeps any
  // point past count unchanged.
  const int count = type_ == kCustom ? kPoints : std::min(sampled.count, custom.count);
  for (int k = 0; k < count; ++k) {
    float s = 0;
    if (type_ == kCustom) {
      s = curve_shapes::SRamp(k, kPoints - 1, c);
    } else {
      // The sampled curve steepened around its middle.
      const float d = sampled.y[static_cast<std::size_t>(k)];
      // Below 128 the value is scaled from 0..128, above it down from 255 by 127, each part raised
      // to the contrast. With contrast 2, d = 64 gives about 32 and d = 200 about 231; with
      // contrast 1, d barely moves.
      s = d < 128 ? std::pow(2 * d / kFull, c) * 128 : kFull - std::pow(2 * (kFull - d) / kFull, c) * 127;
    }
    s = curve_shapes::RoundAndBleed(s, shape_.rounding, shape_.bleedPoint);
    // Gamma is applied on the 0..1 scale: gamma 200 turns s = 127.5 into 63.75, and gamma 100
    // leaves s as it is.
    ys[static_cast<std::size_t>(k)] = std::pow(s / kFull, gamma_ / 100) * kFull;
  }
  // Only y values are replaced. They are recomputed from the sliders every time, so shaping
  // overwrites points that were dragged by hand.
  curves_.SetCurveValues(kCustomSlot, 1, std::span<const float>(ys).first(static_cast<std::size_t>(custom.count)));
}
