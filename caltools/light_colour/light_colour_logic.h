#pragma once
// The light colour options without their widgets: how a light ink and its dark ink share
// the tone range of one colour of a calibration. For each of the two inks the start, peak
// and end of its curve as a position (percent of the tone range) and a density (percent),
// kept in the calibration's mix records named by the channel's dark and light inks. The
// two curves are drawn while the numbers are typed; OK writes the twelve values into the
// calibration, Cancel leaves it unchanged.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "caltools/curves/curve_model.h"
#include "platform/result.h"

class KLT_CLASS;

// The twelve fields, the dark ink's six then the light ink's.
enum class MixField {
  kDarkStartPosition,
  kDarkStartDensity,
  kDarkPeakPosition,
  kDarkPeakDensity,
  kDarkEndPosition,
  kDarkEndDensity,
  kLightStartPosition,
  kLightStartDensity,
  kLightPeakPosition,
  kLightPeakDensity,
  kLightEndPosition,
  kLightEndDensity,
};
inline constexpr int kMixFieldCount = 12;

class LightColourLogic {
 public:
  static constexpr std::uint32_t kDarkColour = CurveColour(121, 255, 121);
  static constexpr std::uint32_t kLightColour = CurveColour(121, 121, 255);
  static constexpr std::uint32_t kBackground = CurveColour(255, 233, 233);
  static constexpr std::string_view kPeakBeforeStartText = "The peak position cannot be less then start position";

  // The channel's dark and light mix records; refused when the channel or a record index
  // lies outside the calibration. The calibration outlives the logic.
  static platform::Result<LightColourLogic> ForChannel(KLT_CLASS& calibration, int channel);

  // The dark ink's end and the light ink's start position are fixed.
  static bool Editable(MixField field);

  float value(MixField field) const { return values_[static_cast<std::size_t>(field)]; }
  // The field as it shows its number (six significant digits, as "%g").
  std::string FieldText(MixField field) const;
  // A typed field: a number becomes the field's value and the curves follow; anything
  // else is refused and the value stays.
  bool SetField(MixField field, std::string_view text);

  // The two curves of three points each (dark slot 0, light slot 1), the window's grid,
  // margins, background and display set.
  void AddCurves(CurveModel& curves) const;
  void UpdateCurves(CurveModel& curves) const;

  // Enter: the dark start position must lie below its peak (unless there is no peak, 0);
  // otherwise both go back to the values they had when last checked and the message is
  // returned.
  std::optional<std::string> Enter();

  // OK: the twelve values go into the two mix records, unchecked.
  void Ok();

 private:
  LightColourLogic(KLT_CLASS& calibration, int darkRecord, int lightRecord);
  std::array<float, 3> CurveX(bool dark) const;
  std::array<float, 3> CurveY(bool dark) const;

  KLT_CLASS* calibration_;
  int darkRecord_;
  int lightRecord_;
  std::array<float, kMixFieldCount> values_{};
  float checkedStart_ = 0, checkedPeak_ = 0;
};
