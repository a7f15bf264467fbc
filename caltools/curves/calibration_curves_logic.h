#pragma once
// The calibration curves dialog ("Curves"): for every ink of a calibration of version 600
// or later its density readings, the ink curve derived from them, the curve stored in the
// calibration and an editable custom correction curve, shaped with the Rounding, Bleed
// point and Contrast sliders or dragged point by point. OK writes the custom curves into
// the calibration's `curves` file. A calibration whose settings record marks spot colours
// (mode byte -1) is edited in spot mode: the dialog lists its spot colours (one per
// device ink) and writes `spot_curves`.
//
// The caller opens the calibration, keeps it for the dialog's life and closes it after.
// User-interface thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "caltools/curves/curve_model.h"
#include "caltools/curves/curve_shapes.h"
#include "caltools/dialogs/dialog_services.h"
#include "foundation/inks/ink_set_helpers.h"

class KLT_CLASS;

inline constexpr std::string_view kCurvesInvalidCaption = "Calibration not valid: version < 600";
inline constexpr std::string_view kCurveImportFailedText = "Curve importing failed";

class CalibrationCurvesLogic {
 public:
  enum class Slider { kRounding, kBleedPoint, kContrast };
  struct SliderState {
    int minimum = 0, maximum = 0, position = 0, tick = 1, page = 1;
    std::string text;
  };
  struct Row {
    std::string name;
    std::string custom;  // "*" when the custom correction is in use
  };

  // The window's slots for the current colour, and its size in the dialog.
  static constexpr int kReadingsSlot = 0;
  static constexpr int kInkCurveSlot = 1;
  static constexpr int kStoredSlot = 2;
  static constexpr int kCustomSlot = 3;
  static constexpr int kWindowWidth = 520;
  static constexpr int kWindowHeight = 360;
  static constexpr std::uint32_t kCustomColour = CurveColour(12, 12, 180);

  explicit CalibrationCurvesLogic(caltools::DialogServices& services);

  // Binds the calibration and sets up every control from it. A calibration below version
  // 600 only gets the caption kCurvesInvalidCaption; its OK writes nothing.
  void SetCalibration(KLT_CLASS& calibration);

  // ---- The dialog's controls --------------------------------------------------------------
  bool valid() const { return valid_; }
  bool spotMode() const { return spotMode_; }
  const std::string& caption() const { return caption_; }
  const std::vector<Row>& rows() const { return rows_; }
  int current() const { return current_; }
  const SliderState& slider(Slider which) const { return sliders_[static_cast<std::size_t>(which)]; }
  bool customChecked() const;
  bool customEnabled() const;
  bool slidersEnabled() const { return customChecked(); }
  bool followEnabled() const { return customChecked() && customEnabled(); }
  int setIndex() const { return curves_.displayMask() == curve_flags::kFirstSet ? 0 : 1; }
  bool setEnabled() const { return valid_ && !spotMode_; }
  const curve_shapes::ShapeParameters& parameters(int colour) const;
  const CurveRecord& customCurve(int colour) const;

  // ---- Commands ---------------------------------------------------------------------------
  // A click on a row of the colour list: the edits in the window are kept for the colour
  // shown so far, then this colour is shown.
  void SelectColour(int colour);
  // The set combo: 0 "Readings", 1 "Curves".
  void ChooseSet(int entry);
  // A slider moved to this position: it may snap, and the custom curve is shaped again.
  void MoveSlider(Slider which, int position);
  // "Use custom correction": toggles the colour's custom flag and writes it into the
  // calibration object as the ink's linearisation type (1 or 0) at once.
  void ToggleCustom();
  // "Apply correction to all": every other colour takes this colour's parameters and curve.
  void ApplyToAll();
  // "Follow readings": the custom curve takes the ink curve's values.
  void FollowReadings();
  // "Import all curves" from the calibration chosen as source: its `curves` replace this
  // calibration's, the calibration object is reloaded in place and every custom curve is
  // rebuilt from the imported curves. When the copy or reload fails, or the source is this
  // calibration or has another ink count, the previous file stays (or is put back and
  // reloaded) and "Curve importing failed" is shown. True when imported.
  bool ImportAll(const std::string& sourceName);
  // OK: the custom curves are written (one 1280-byte record per colour: the custom flag,
  // then 256 floats in percent). False, with the calibration's error shown, when the file
  // could not be written; the dialog then stays open.
  bool Ok();

  // The calibrations offered as import source: those with this calibration's ink count,
  // this one selected. `models` is the current plug-in's model table (may be null).
  ComboItems SourceChoices(const PrinterListEntry* models) const;

  CurveModel& curves() { return curves_; }
  const CurveModel& curves() const { return curves_; }

  // One record per colour, as Ok writes them.
  std::vector<std::uint8_t> CurveRecords() const;

 private:
  struct Colour {
    bool custom = false;
    curve_shapes::ShapeParameters shape;
    CurveRecord readings, inkCurve, stored, correction;  // correction: the custom curve
  };

  void SetUpColours();
  void FillShownCurves(int colour);
  // The table the colour's custom curve starts from: its spot curve in spot mode, the
  // ink's correction curve otherwise.
  void CustomCurveFromTable(int colour);
  void SyncCustomCurve();
  void ShowColour(int colour);
  void UpdateControls();
  void ShowSliders();
  void PutCustomCurveInWindow();
  bool ReadingsComplete(int colour) const;
  bool ReloadCalibration();

  caltools::DialogServices& services_;
  KLT_CLASS* calibration_ = nullptr;
  bool valid_ = false;
  bool spotMode_ = false;
  int current_ = 0;
  std::string caption_;
  std::vector<Colour> colours_;
  std::vector<Row> rows_;
  std::array<SliderState, 3> sliders_;
  CurveModel curves_;
};
