/*
 * Edits the two mix records behind one channel's dark and light inks through a private copy of
 * their twelve values. Nothing reaches the calibration until Ok writes the copy back. Percent
 * values are turned into points on a 0..255 scale for two three-point curves, which UpdateCurves
 * refreshes in place. Enter enforces the one rule between fields, and the last accepted start/peak
 * pair is kept as the restore point.
 */
#include "caltools/light_colour/light_colour_logic.h"

#include "calibration/object/klt_class.h"
#include "platform/text_numbers.h"

namespace {

constexpr int kMargin = 15;
constexpr int kDivisionsAcross = 4;
constexpr int kDivisionsUp = 10;
constexpr std::uint32_t kCurveFlags = curve_flags::kInUse | curve_flags::kStraight | curve_flags::kSecondSet |
                                      curve_flags::kVisible | curve_flags::kMarkers;

// Percent to curve units: 50 becomes 127.5 and 100 becomes 255.
float ToCurve(float percent) { return percent * 255 / 100; }

// The six values of a mix record in field order: start, peak and end, each a position
// and a density.
std::array<float*, 6> RecordFields(MixParms& record) {
  // This order must match the six MixField entries of one ink; the constructor and Ok both rely on
  // it.
  return {&record.start, &record.startOutput, &record.peak, &record.peakOutput, &record.end, &record.endOutput};
}

}  // namespace

platform::Result<LightColourLogic> LightColourLogic::ForChannel(KLT_CLASS& calibration, int channel) {
  // The index must fall within both the calibration's channel count and the channel array; the
  // message numbers channels from 1.
  if (channel < 0 || channel >= calibration.channelCount || channel >= static_cast<int>(kChannelSlots))
    return platform::Error{"The calibration has no channel " + std::to_string(channel + 1) + "."};
  const InkChannel& ink = calibration.channels[static_cast<std::size_t>(channel)];
  // toneInks[0] names the dark ink's mix record and toneInks[1] the light ink's.
  const int dark = ink.toneInks[0], light = ink.toneInks[1];
  if (dark >= kMixParmsInks || light >= kMixParmsInks)
    return platform::Error{"The channel " + ink.name + " names no mix record of the calibration."};
  return LightColourLogic(calibration, dark, light);
}

LightColourLogic::LightColourLogic(KLT_CLASS& calibration, int darkRecord, int lightRecord)
    : calibration_(&calibration), darkRecord_(darkRecord), lightRecord_(lightRecord) {
  const auto dark = RecordFields(calibration.mixParms[static_cast<std::size_t>(darkRecord)]);
  const auto light = RecordFields(calibration.mixParms[static_cast<std::size_t>(lightRecord)]);
  for (std::size_t i = 0; i < 6; ++i) {
    values_[i] = *dark[i];
    values_[6 + i] = *light[i];
  }
  // The loaded start and peak form the first restore point for a refused Enter.
  checkedStart_ = value(MixField::kDarkStartPosition);
  checkedPeak_ = value(MixField::kDarkPeakPosition);
}

bool LightColourLogic::Editable(MixField field) {
  // Used only to enable or disable the widgets; SetField accepts all twelve fields.
  return field != MixField::kDarkEndPosition && field != MixField::kLightStartPosition;
}

std::string LightColourLogic::FieldText(MixField field) const { return platform::formatGeneral(value(field)); }

bool LightColourLogic::SetField(MixField field, std::string_view text) {
  // On a parse failure the stored value is kept; no range is enforced here.
  const std::optional<float> number = platform::parseFloat(text);
  if (!number) return false;
  values_[static_cast<std::size_t>(field)] = *number;
  return true;
}

std::array<float, 3> LightColourLogic::CurveX(bool dark) const {
  const std::size_t base = dark ? 0 : 6;
  std::array<float, 3> x = {ToCurve(values_[base]), ToCurve(values_[base + 2]), ToCurve(values_[base + 4])};
  // The dark ink without a peak rises straight from its start.
  if (dark && values_[base + 2] == 0) x[1] = x[0];
  return x;
}

std::array<float, 3> LightColourLogic::CurveY(bool dark) const {
  const std::size_t base = dark ? 0 : 6;
  std::array<float, 3> y = {ToCurve(values_[base + 1]), ToCurve(values_[base + 3]), ToCurve(values_[base + 5])};
  // Paired with the X case, the middle point then also takes the start density.
  if (dark && values_[base + 2] == 0) y[1] = y[0];
  return y;
}

void LightColourLogic::AddCurves(CurveModel& curves) const {
  curves.SetMargins(kMargin, kMargin);
  curves.SetGrid(true, kDivisionsUp, true, kDivisionsAcross);
  curves.SetBackColor(kBackground);
  // Only curves that carry kSecondSet are shown, and both added curves do.
  curves.SetDisplayMask(curve_flags::kSecondSet);
  curves.AddCurve(3, CurveX(true), CurveY(true), kDarkColour, kCurveFlags);
  curves.AddCurve(3, CurveX(false), CurveY(false), kLightColour, kCurveFlags);
}

void LightColourLogic::UpdateCurves(CurveModel& curves) const {
  curves.SetCurveValues(0, 0, CurveX(true));
  curves.SetCurveValues(0, 1, CurveY(true));
  curves.SetCurveValues(1, 0, CurveX(false));
  curves.SetCurveValues(1, 1, CurveY(false));
}

std::optional<std::string> LightColourLogic::Enter() {
  float& start = values_[static_cast<std::size_t>(MixField::kDarkStartPosition)];
  float& peak = values_[static_cast<std::size_t>(MixField::kDarkPeakPosition)];
  // Start 40 with peak 30, or an equal start and peak, is refused; with peak 0 any start is
  // accepted.
  if (start >= peak && peak != 0) {
    start = checkedStart_;
    peak = checkedPeak_;
    return std::string(kPeakBeforeStartText);
  }
  // The accepted pair becomes the new restore point for later refusals.
  checkedStart_ = start;
  checkedPeak_ = peak;
  return std::nullopt;
}

// All twelve values are written as they stand, including any typed after the last Enter check.
void LightColourLogic::Ok() {
  const auto dark = RecordFields(calibration_->mixParms[static_cast<std::size_t>(darkRecord_)]);
  const auto light = RecordFields(calibration_->mixParms[static_cast<std::size_t>(lightRecord_)]);
  for (std::size_t i = 0; i < 6; ++i) {
    *dark[i] = values_[i];
    *light[i] = values_[6 + i];
  }
}
