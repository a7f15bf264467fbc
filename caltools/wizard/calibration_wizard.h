#pragma once
// The calibration wizard's plain logic: the operator's parameters over one calibration
// object lent by the caller, the rules that decide which controls are enabled at each
// working step, the chart detail presets, the extra-black ramps, the linearisation curve
// blocks and what OK and Cancel do to the calibration. The window (caltools_widgets) is
// a thin shell over this class; tests drive it without a display.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "calibration/object/klt_class.h"

namespace caltools {

inline constexpr int kWizardMaxInks = 16;
inline constexpr int kWizardLastStep = 5;
// Working steps from this one on have the chart built on the density steps and the
// linearisation, which stay as they are.
inline constexpr int kWizardFirstChartStep = 3;
inline constexpr int kCurveBlockSamples = 256;
inline constexpr std::size_t kCurveBlockLength = 1280;

// One ink's linearisation curve as the wizard holds it: the type (0 sampled, 1 linear,
// any other value custom) and the curve on a 0 to 255 scale.
struct CurveBlock {
  std::uint8_t type = 0;
  std::array<float, kCurveBlockSamples> values{};
};

// "Sampled", "Linear" or "Custom".
std::string_view LinearisationLabel(std::uint8_t type);

// The chart detail a grid size opens with: 4 "Fast" .. 9 "Best", anything else "Low".
int DetailForGridSize(int gridSize);

struct DetailPreset {
  int gridSize = 0;
  int patchesPerRow = 0;
  int xSize = 0;  // millimetres
  int ySize = 0;
};
// The preset of a detail index on a page of the given width, the X size narrowed so that
// a row of patches and its label fit the page.
DetailPreset DetailPresetFor(int detail, int pageWidthMm);

// An extra-black ink's ramp in the curve window: zero up to the levels' share of the
// range, rising to the ink's percentage at 255.
struct ExtraBlackRamp {
  std::array<int, 3> x{};
  std::array<int, 3> y{};
  bool operator==(const ExtraBlackRamp&) const = default;
};
ExtraBlackRamp ExtraBlackRampFor(int levelsPercent, int inkPercent);

// The buffer WriteCurves takes: 16 blocks of 1280 bytes, per ink the type at byte 0 and
// from byte 4 the curve in percent as little-endian floats; blocks past the inks zero.
std::vector<std::uint8_t> EncodeCurveBlocks(std::span<const CurveBlock> blocks);

// Which controls the operator may use at the current working step.
struct WizardEnables {
  bool ok = false;
  bool lockSteps = false;  // Lock step and Unlock step
  bool printDensityTest = false;
  bool readDensityTest = false;
  bool colourPage = false;  // print and read the colour calibration page
  bool chartSettings = false;  // ink limit, UCR level, extra-black levels, detail
  std::array<bool, kWizardMaxInks> maxDensity{};
  std::array<bool, kWizardMaxInks> mixing{};
  std::array<bool, kWizardMaxInks> extraBlack{};  // inks after the first
  bool operator==(const WizardEnables&) const = default;
};

class CalibrationWizard {
 public:
  // `pageWidthMm`: the printable width of the page layout, whole millimetres.
  CalibrationWizard(KLT_CLASS& calibration, int pageWidthMm);

  // What opening the dialog does to the calibration and the members: the backup Cancel
  // restores, the curve blocks, the detail from the grid size (applied once, so the grid
  // size is set again from its preset), the ink limit and UCR level, the working step.
  void Open();

  KLT_CLASS& calibration() { return *calibration_; }
  // After a reading the wizard works on the newly opened object.
  void ReplaceCalibration(KLT_CLASS& calibration);

  // After a reading window the calibration's files have changed (measurements, its step,
  // after the chart its profile): it is opened again by name, so nothing the wizard saves
  // later takes them back. Only once that worked is the old object closed and `held` (the
  // caller's slot, which it closes when the wizard ends) given the new one. When it cannot
  // be opened, the old object stays for Cancel and every control but Cancel is disabled:
  // no step may run on a calibration that is not there. False then.
  using CalibrationOpener = std::function<std::unique_ptr<KLT_CLASS>(std::string_view name)>;
  using CalibrationCloser = std::function<void(std::unique_ptr<KLT_CLASS>)>;
  bool ReopenAfterReading(std::unique_ptr<KLT_CLASS>& held, const CalibrationOpener& open,
                          const CalibrationCloser& close);
  bool calibrationMissing() const { return calibrationMissing_; }

  int inkCount() const;
  // The operator names spot inks only; the other inks' names come from the ink table.
  bool NameEditable(int ink) const;
  // Mixing options belong to an ink that shares its hue with light inks.
  bool OffersMixing(int ink) const;
  int workingStep() const { return workingStep_; }
  void LockStep();
  void UnlockStep();
  WizardEnables Enables() const;

  // The detail combo's selection: sets the sizes and the calibration's grid.
  void ApplyDetail(int detail);
  int detail() const { return detail_; }
  int xSize() const { return xSize_; }
  int ySize() const { return ySize_; }
  int xMargin() const { return xMargin_; }
  int pageWidthMm() const { return pageWidthMm_; }
  // False (value not taken) outside 1 to 50.
  bool SetXSize(int millimetres);
  bool SetYSize(int millimetres);
  void SetXMargin(int millimetres) { xMargin_ = millimetres; }
  std::string TotalSizeText() const;
  std::string MaximumWidthText() const;
  std::string TitleText() const;

  // Maximum densities: the text of ink i's field, and what the field stores on leaving it.
  std::string MaxDensityText(int ink) const;
  void StoreMaxDensity(int ink, std::string_view text);

  // Extra black: an ink's field, the levels field, and the ramp the curve window shows.
  void StoreExtraBlack(int ink, std::string_view text);
  void StoreExtraBlackLevels(std::string_view text);
  int extraBlackLevels() const { return extraBlackLevels_; }
  ExtraBlackRamp RampOf(int ink) const;

  // Curve blocks: loaded from the calibration; a curve edit's result replaces one and
  // writes every block to the calibration.
  void LoadCurveBlocks();
  const CurveBlock& curveBlock(int ink) const { return blocks_.at(static_cast<std::size_t>(ink)); }
  int ApplyCurveEdit(int ink, const CurveBlock& result);

  std::string inkLimitText;  // the ink limit combo's text
  int ucrLevel = 0;          // 0 "None", 1..5 "Level n"
  bool i1Shape = false;

  // OK: ink limit, UCR level and curve, the density steps when not done, and the save.
  // Curves/UCR/<name> is looked up in the data folder, then in the program folder. The
  // result of the save (RunStep 0, after the chart step 1): nonzero keeps the dialog open
  // with the calibration's error text.
  int StoreSettings(const std::filesystem::path& dataFolder, const std::filesystem::path& programFolder);
  // Cancel: the files as they were when the wizard opened.
  void Cancel();

 private:
  int MaxDensityPercent(int ink) const;
  void SetMaxDensityPercent(int ink, int percent);

  KLT_CLASS* calibration_;
  int pageWidthMm_;
  int workingStep_ = 0;
  int detail_ = -1;
  int xSize_ = 12;
  int ySize_ = 12;
  int xMargin_ = 0;
  int extraBlackLevels_ = 0;
  bool calibrationMissing_ = false;
  std::array<CurveBlock, kWizardMaxInks> blocks_{};
};

}  // namespace caltools
