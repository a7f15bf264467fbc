#pragma once
// The transparent ink dialog without its widgets: how a calibration with a transparent
// ink mixes it with the colour inks (the mixing mode, the channels linked to it, a curve
// per linked channel and the maximum concentration). It edits an open calibration lent by
// the caller: Cancel leaves it untouched, OK writes the settings into it and has the
// calibration save them (its step 1). Only the first eight channels take part.

#include <array>
#include <string>
#include <string_view>

#include "caltools/curves/curve_model.h"
#include "platform/result.h"

class KLT_CLASS;

class TransparencyLogic {
 public:
  static constexpr int kChannels = 8;
  static constexpr int kCurvePoints = 8;
  static constexpr int kDoublePenetration = 4;  // the mode that turns the links off
  static constexpr std::array<const char*, 5> kModeNames = {"MAX", "MAX LIMITED", "INPUT LIMITED", "EASY LIMITED",
                                                            "DOUBLE PENETRATION"};
  // Calibrations of this version and older store each link curve as a 256-entry table
  // and are edited only where the caller allows it; newer ones store 8 points.
  static constexpr int kTableCurveVersion = 630;
  static constexpr std::uint32_t kReferenceColour = CurveColour(120, 10, 255);
  static constexpr std::uint32_t kEditedColour = CurveColour(220, 220, 120);
  static constexpr std::string_view kConcentrationRangeText =
      "The maximum concentration must be a whole number from 0 to 300 %.";

  // The calibration outlives the logic. `editable` is the caller's: the density test's
  // caller allows editing, the advanced settings do not; newer calibrations always are.
  TransparencyLogic(KLT_CLASS& calibration, bool editable);

  bool editable() const { return editable_; }
  int mixingMode() const { return mixingMode_; }
  void SetMixingMode(int mode) { mixingMode_ = mode; }
  // Links, curves and their window are disabled in double penetration mode.
  bool linksEnabled() const { return mixingMode_ != kDoublePenetration; }

  // The maximum concentration in percent as the field first shows it.
  const std::string& concentrationText() const { return concentrationText_; }

  // The channels shown (the calibration's, at most eight); the other boxes are hidden.
  int shownChannels() const { return shownChannels_; }
  // "Link to <name>"; a box can be ticked only when editable and not the transparent ink.
  std::string LinkText(int channel) const;
  bool LinkCheckable(int channel) const;
  bool linked(int channel) const { return linked_[static_cast<std::size_t>(channel)]; }
  void SetLinked(int channel, bool on) { linked_[static_cast<std::size_t>(channel)] = on; }

  // The curve window's curves: slot 2i the reference and 2i + 1 the edited curve of
  // channel i, and display set 512.
  void AddCurves(CurveModel& curves) const;
  // Shows the two curves of one channel.
  static void ShowCurve(CurveModel& curves, int channel);

  // OK: the concentration field's text and the edited curves are written into the
  // calibration with the mode and the links, and the calibration saves them. A
  // concentration that is not a whole number from 0 to 300 is refused with the range
  // text, and a failed save with the calibration's reason; either way the calibration is
  // left as it was.
  platform::Status Ok(std::string_view concentration, const CurveModel& curves);

 private:
  KLT_CLASS& calibration_;
  bool editable_;
  int mixingMode_ = 0;
  int shownChannels_ = 0;
  std::string concentrationText_;
  std::array<bool, kChannels> linked_{};
  std::array<std::array<float, kCurvePoints>, kChannels> curves_{};
};
