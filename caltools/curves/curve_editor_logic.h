#pragma once
// The curve editor of one ink ("Curves"): the operator chooses how the ink is linearised,
// with its sampled curve, a straight line, or a custom curve shaped with the Gamma,
// Rounding, Contrast and Bleed point sliders or dragged point by point. The calibration
// wizard hands it the ink's curves and takes back the type and, for a custom curve, its
// 256 values. Nothing is written here. User-interface thread only.

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "caltools/curves/curve_model.h"
#include "caltools/curves/curve_shapes.h"

class CurveEditorLogic {
 public:
  enum Type { kSampled = 0, kLinear = 1, kCustom = 2 };
  enum class Slider { kGamma, kRounding, kContrast, kBleedPoint };
  struct SliderState {
    int minimum = 0, maximum = 0, position = 0, tick = 1;
    std::string text;
  };

  // The window's slots, and its size in the dialog.
  static constexpr int kSampledSlot = 0;
  static constexpr int kReferenceSlot = 1;
  static constexpr int kCustomSlot = 2;
  static constexpr int kReadingsSlot = 3;
  static constexpr int kWindowWidth = 460;
  static constexpr int kWindowHeight = 320;
  static constexpr int kPoints = 21;  // at x_k = floor(k * 255 / 20)

  CurveEditorLogic();

  // The ink's name and type, its measured readings (x and y, count of them, 0..255), its
  // sampled and its current custom curve (256 values each, 0..255), and whether the
  // operator may change anything.
  void Setup(const std::string& inkName, int type, int readingsCount, std::span<const float> readingsY,
             std::span<const float> readingsX, std::span<const float, 256> sampled, std::span<const float, 256> custom,
             bool editRight);

  // After OK: the type, and for the custom type the curve's 256 values (interpolated
  // between its points); for the other types `custom` is left as it was.
  void GetResult(std::uint8_t& type, std::span<float, 256> custom) const;

  // ---- The dialog's controls --------------------------------------------------------------
  // The ink name, or "<name> - Read only" without the edit right.
  std::string caption() const;
  int type() const { return type_; }
  bool okEnabled() const { return editRight_; }
  bool linearEnabled() const { return editRight_; }
  bool customEnabled() const { return editRight_; }
  bool sampledEnabled() const { return editRight_ && readingsPresent_; }
  const SliderState& slider(Slider which) const { return sliders_[static_cast<std::size_t>(which)]; }

  // A radio button: the curve of that type is drawn wider.
  void ChooseType(int type);
  // A slider moved to this position: it may snap, its text follows, and the custom curve
  // is shaped again for the current type.
  void MoveSlider(Slider which, int position);

  CurveModel& curves() { return curves_; }
  const CurveModel& curves() const { return curves_; }

 private:
  void UpdatePenWidths();
  void ShapeCustomCurve();

  int type_ = -1;
  std::string inkName_;
  bool editRight_ = false;
  bool readingsPresent_ = false;
  curve_shapes::ShapeParameters shape_;
  float gamma_ = 100;  // in hundredths
  std::array<SliderState, 4> sliders_;
  CurveModel curves_;
};
