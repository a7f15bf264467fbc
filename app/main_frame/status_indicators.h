#pragma once
// What the main window shows of the current calibration in its status bar: the printer
// and calibration name, a warning icon, the saturation-compression gauge and seven
// three-letter indicators whose colour tells whether a setting is on (black), off (grey)
// or differs between the loaded layout and the calibration (red). Computed from a plain
// snapshot, so the rules need no window.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class KLT_CLASS;
class LayoutView;
class PrinterDriver;

// What the indicators are computed from.
struct IndicatorInputs {
  bool hasCalibration = false;
  std::string printerName;
  std::string calibrationName;
  // The calibration's under-colour-removal choice and the one its calibration page was
  // prepared with.
  std::uint8_t ucrChoice = 0;
  std::uint8_t ucrPrepared = 0;
  int calibrationExtraBlack = 0;  // nonzero: extra black on
  int calibrationInkLimit = 0;    // percent, 0 none
  bool colourReplacements = false;
  bool iccSupport = false;
  int saturationCompression = 0;  // percent
  // The layout brought its own extra black and ink limit (ExtraBlackOverride).
  bool layoutOverrides = false;
  int layoutExtraBlack = 0;
  int layoutInkLimit = 0;
  int zoomFactor = 1;
  bool mirror = false;             // bit 0x80 of the page options
  bool parametersChanged = false;  // bit 0x8 of the settings record's flag word
};

IndicatorInputs GatherIndicatorInputs(const PrinterDriver& driver, const LayoutView& page);

struct Rgb {
  int red = 0, green = 0, blue = 0;
  bool operator==(const Rgb&) const = default;
};

inline constexpr Rgb kIndicatorOff{144, 144, 144};
inline constexpr Rgb kIndicatorOn{0, 0, 0};

struct IndicatorLabel {
  int pane;
  std::string text;
  Rgb colour;
  bool operator==(const IndicatorLabel&) const = default;
};

enum class StatusIcon {
  kNone,           // the pane is empty
  kNoCalibration,  // no calibration chosen
  kWarning,        // the printing parameters differ from the calibration's, or its UCR
};

struct StatusIndicators {
  // Pane by pane in the order of the full pane table; empty without a calibration.
  std::vector<IndicatorLabel> labels;
  // "<printer>: <calibration>"; nothing without a calibration (the status bar's own
  // blinking warning stands there then).
  std::optional<std::string> statusText;
  StatusIcon icon = StatusIcon::kNone;
  // The saturation-compression gauge, with a calibration.
  std::optional<int> gaugePercent;
};

StatusIndicators ComputeStatusIndicators(const IndicatorInputs& inputs);

// The widest text an indicator pane may show (the zoom's at the highest zoom), so that the
// pane can be sized for it; empty for a pane without an indicator.
std::string WidestIndicatorText(int pane);

// The gauge's text: "<percent>%".
std::string GaugeText(int percent);
