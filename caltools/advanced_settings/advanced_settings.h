#pragma once
// The advanced calibration settings without their widgets: the parameters of a finished
// calibration that steer its colour conversion (extra black, ink limit, UCR and layer
// curves, default modes, saturation compression, gamma, contrast, brightness, ICC import
// and export). The sliders, the ICC choice and the colour list act on the calibration at
// once; everything else is taken on OK, which saves the calibration (step 6).

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "caltools/dialogs/dialog_services.h"

class KLT_CLASS;

namespace advanced_settings {

inline constexpr const char* kInvalidCalibration = "Invalid calibration!";
inline constexpr const char* kInvalidProfile = "Invalid ICC profile selected!";
inline constexpr const char* kNotReadyForIcc = "Calibration not ready to manage ICC!";
inline constexpr const char* kNoLevels = "You must select the number of levels of black";
inline constexpr const char* kCannotPrintTest = "Cannot print test";
inline constexpr const char* kCannotPrintSamples = "Cannot print samples";
// Shown when a save fails without the calibration saying why.
inline constexpr const char* kNotSaved = "The calibration settings could not be saved.";
inline constexpr const char* kDisable = "Disable";
inline constexpr const char* kNoLayerCurve = "None";
inline constexpr int kMaxInks = 16;

enum class Slider { kGamma, kContrast, kBrightness };
// A slider runs from -range to +range.
int SliderRange(Slider slider);

// "%.2f" of the gamma a slider position stands for: 1 + v x 0.2 above 0, 1 + v x 0.05 else.
std::string GammaText(int position);
// "%+d".
std::string SignedText(int position);
// "RGB ink limiting": index 0 "Disable" is no limit, index i is 300 - 10 i percent.
int InkLimitIndex(int inkLimit);
int InkLimitOfIndex(int index);
std::vector<std::string> InkLimitItems();
// The text of a field rewritten while typing: above `maximum` (or below `minimum`) it
// becomes that bound; other texts stay as typed.
std::string LimitedFieldText(const std::string& text, int minimum, int maximum);

// What the application lends and does for the dialog.
class SettingsHost {
 public:
  virtual ~SettingsHost() = default;
  // The application's current calibration object, or null.
  virtual KLT_CLASS* CurrentCalibration() = 0;
  // Reloads the current calibration after its settings were saved; the new current object.
  virtual KLT_CLASS* ReloadCurrentCalibration(const std::string& name) = 0;
  // The extra-black test and samples prints; false when they cannot be printed.
  virtual bool PrintExtraBlackTest(const std::string& calibrationName, int levels, const std::vector<int>& densities,
                                   const std::vector<std::string>& inkNames) = 0;
  virtual bool PrintExtraBlackSamples(const std::string& calibrationName, const std::vector<short>& hues,
                                      const std::vector<std::string>& inkNames, int inkCount) = 0;
  // The folder holding Curves/UCR and Curves/layers.
  virtual std::string ProgramFolder() = 0;
};

// The controls' contents; the widget shows them and writes typing back.
struct SettingsFields {
  std::string levels;                            // "Number of levels"
  std::array<std::string, kMaxInks> densities;   // "Ink densities" of inks 1..
  std::array<std::string, kMaxInks> inkLabels;   // their ink names
  std::string saturation;                        // "Saturation compression"
  int inkLimitIndex = 0;
  std::vector<std::string> ucrItems;
  int ucrIndex = 0;
  std::vector<std::string> layerItems;
  int layerIndex = 0;
  std::vector<std::string> renderingModes;
  int renderingModeIndex = 0;
  std::vector<std::string> overlayModes;
  int overlayModeIndex = 0;
  int renderingIntent = -1;
  int searchMode = -1;
  int ditherFilter = 0;
};

struct SettingsEnabled {
  bool importIcc = false, exportMeasures = false, renderingIntent = false, searchMode = false;
  bool printResult = false, renderingModes = false, overlayModes = false;
  bool transparency = false;      // "Transparent ink settings ..." shown
  bool lightCrossPoint = false;   // its text shown
  int densityFields = 0;          // inks 1 .. densityFields shown
};

class AdvancedSettings {
 public:
  // The host and services outlive the object.
  AdvancedSettings(SettingsHost& host, caltools::DialogServices& services);
  // Closes the calibration unless it was lent by the application.
  ~AdvancedSettings();
  AdvancedSettings(const AdvancedSettings&) = delete;
  AdvancedSettings& operator=(const AdvancedSettings&) = delete;

  // Borrows the current calibration of that name or opens it; false after
  // "Invalid calibration!".
  bool Open(const std::string& calibrationName);

  KLT_CLASS& calibration() { return *calibration_; }
  bool lent() const { return lent_; }
  std::string title() const;
  std::string sliderText(Slider slider) const;
  int sliderPosition(Slider slider) const;
  std::string lightCrossPointText() const;

  // Typing in the fields: the text as the field shows it afterwards.
  void LevelsTyped(const std::string& text);
  void DensityTyped(int ink, const std::string& text);
  void SaturationTyped(const std::string& text);
  // A slider moved: clamped to its range and written into the calibration at once.
  void SetSlider(Slider slider, int position);

  bool ImportIccProfile(const std::string& path);
  bool ExportMeasures(const std::string& path);
  bool PrintResult();
  bool PrintSamples();
  // OK: stores the fields, saves the calibration and reloads it when it is the current one.
  // A failed save shows the calibration's reason and returns false (the dialog stays open).
  bool Accept();

  SettingsFields fields;
  const SettingsEnabled& enabled() const { return enabled_; }

 private:
  void FillModeLists();
  void TakeExtraBlack();
  void TakeUcrCurve();
  // Saves the calibration's settings (step 6); false after showing why it failed.
  bool Save();

  SettingsHost& host_;
  caltools::DialogServices& services_;
  std::string name_;
  std::unique_ptr<KLT_CLASS> owned_;
  KLT_CLASS* calibration_ = nullptr;
  bool lent_ = false;
  SettingsEnabled enabled_;
};

}  // namespace advanced_settings
