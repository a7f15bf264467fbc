/*
 * Turns the printer driver's and the page's state into the status bar's content in two steps.
 * GatherIndicatorInputs copies what is needed into an IndicatorInputs snapshot.
 * ComputeStatusIndicators then derives the icon, the status text, the gauge and seven labels from
 * that snapshot alone. WidestIndicatorText reuses the same computation on made-up inputs so that
 * each pane can be sized.
 */
#include "app/main_frame/status_indicators.h"

#include "app/main_frame/frame_editions.h"
#include "app/printer/printer_driver.h"
#include "calibration/object/klt_class.h"
#include "foundation/records/driver_devmode.h"
#include "layout/layout_object.h"
#include "layout/layout_view.h"

namespace {

// Each indicator has its own red for a value that differs.
constexpr Rgb kUcrDiffers{235, 0, 0};
constexpr Rgb kExtraBlackDiffers{255, 0, 0};
constexpr Rgb kInkLimitDiffers{200, 0, 0};
constexpr Rgb kMirrorOn{200, 0, 0};

Rgb OnOff(bool on) { return on ? kIndicatorOn : kIndicatorOff; }

// A value the layout may bring in place of the calibration's: red when the layout's
// differs, else on or off by the value that applies.
Rgb Overridable(bool layoutOverrides, int layoutValue, int calibrationValue, Rgb differs) {
  // If the layout does not override, only the calibration's value counts. With an override, a
  // layout value of 300 against a calibration value of 280 shows the red; equal values are on, or
  // off when both are 0.
  if (!layoutOverrides) return OnOff(calibrationValue != 0);
  if (layoutValue != calibrationValue) return differs;
  return OnOff(layoutValue != 0);
}

}  // namespace

IndicatorInputs GatherIndicatorInputs(const PrinterDriver& driver, const LayoutView& page) {
  IndicatorInputs in;
  in.printerName = driver.printerName();
  in.calibrationName = driver.calibrationName();
  in.layoutOverrides = page.ExtraBlackOverride;
  in.layoutExtraBlack = page.ExtraBlack;
  in.layoutInkLimit = page.InkLimit;
  in.zoomFactor = page.ZoomFactor();
  in.mirror = (page.Options & object_options::kMirror) != 0;
  // The flag word is read only when the driver's record is at least as long as its head; otherwise
  // parametersChanged stays false.
  if (driver.recordLength() >= devmode::kHeadLength)
    in.parametersChanged = (ConstDevmodeView(driver.record()).flags() & devmode::kFlagParametersChanged) != 0;
  if (const KLT_CLASS* calibration = driver.calibration()) {
    in.hasCalibration = true;
    const CalibrationParms& parms = calibration->parms;
    // One field packs two choices: the current one in its low byte and the prepared one in the
    // next byte. For example, 0x0201 gives choice 1 and prepared 2, which turns the UCR label red
    // and sets the warning icon.
    in.ucrChoice = static_cast<std::uint8_t>(parms.ucrChoice & 0xFF);
    in.ucrPrepared = static_cast<std::uint8_t>((parms.ucrChoice >> 8) & 0xFF);
    in.calibrationExtraBlack = parms.extraBlackLevels;
    in.calibrationInkLimit = parms.rgbInkLimit;
    // Colour replacements count as on only when the calibration has a spot chart with at least one
    // patch.
    in.colourReplacements = calibration->spotChart && calibration->spotChart->patchCount() > 0;
    in.iccSupport = parms.iccProfile != 0;
    in.saturationCompression = parms.saturationCompression;
  }
  return in;
}

StatusIndicators ComputeStatusIndicators(const IndicatorInputs& in) {
  StatusIndicators out;
  // An empty calibration name takes the no-calibration icon before the warning is checked. The
  // icon is set even when no calibration is loaded.
  if (in.calibrationName.empty())
    out.icon = StatusIcon::kNoCalibration;
  else if (in.parametersChanged || in.ucrChoice != in.ucrPrepared)
    out.icon = StatusIcon::kWarning;
  // Without a calibration the labels stay empty and the status text and gauge stay unset.
  if (!in.hasCalibration) return out;

  out.statusText = in.printerName + ": " + in.calibrationName;
  out.gaugePercent = in.saturationCompression;
  const Rgb ucr = in.ucrChoice != in.ucrPrepared ? kUcrDiffers : OnOff(in.ucrChoice != 0);
  // The zoom text is the whole-number factor times 100, so a factor of 2 shows "200%". The zoom
  // label is always grey, and the mirror label is never red-by-difference.
  out.labels = {
      {kPaneUcr, "UCR", ucr},
      {kPaneExtraBlack, "XBK",
       Overridable(in.layoutOverrides, in.layoutExtraBlack, in.calibrationExtraBlack, kExtraBlackDiffers)},
      {kPaneInkLimit, "INK", Overridable(in.layoutOverrides, in.layoutInkLimit, in.calibrationInkLimit, kInkLimitDiffers)},
      {kPaneColourReplacement, "COL", OnOff(in.colourReplacements)},
      {kPaneIcc, "ICC", OnOff(in.iccSupport)},
      {kPaneZoom, std::to_string(in.zoomFactor * 100) + "%", kIndicatorOff},
      {kPaneMirror, "MIR", in.mirror ? kMirrorOn : kIndicatorOff},
  };
  return out;
}

std::string WidestIndicatorText(int pane) {
  // Only the zoom label's text depends on the inputs, so default inputs with a calibration and the
  // highest zoom give the widest texts. A pane not in the table gets an empty string.
  IndicatorInputs widest;
  widest.hasCalibration = true;
  widest.zoomFactor = LayoutView::kMaxZoomFactor;
  for (const IndicatorLabel& label : ComputeStatusIndicators(widest).labels)
    if (label.pane == pane) return label.text;
  return {};
}

std::string GaugeText(int percent) { return std::to_string(percent) + "%"; }
