/*
 * Turns the host's indicator inputs into what each status-bar pane shows, and sends double clicks
 * and the queue panel's stop icon back to the host. Look reads the inputs from the host on every
 * call, computes the indicators once, then builds one PaneLook per pane in the edition's table
 * order. The blink counter, advanced by Tick, decides whether the missing-calibration warning
 * appears in the current look. ShowProgress sets the queue panel, which blocks double clicks while
 * shown. StopIcon refreshes the panel from the queue head after deleting the jobs.
 */
#include "app/status_bar/status_bar_logic.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr std::string_view kNoCalibrationToolTip = "Select the calibration in the ToolBar list";
constexpr std::string_view kDifferentInkLimitToolTip = "This layout has been printed with a different Ink Limit";

// The tool tips that do not depend on the calibration or the page.
struct FixedToolTip {
  int pane;
  std::string_view text;
};
// Searched in order by ToolTip; a pane without an entry here gets an empty tool tip.
constexpr FixedToolTip kFixedToolTips[] = {
    {kPaneSaturation, "Saturation compression"},
    {kPaneUcr, "Under Color Removing"},
    {kPaneExtraBlack, "Extra black"},
    {kPaneInkLimit, "Ink limit"},
    {kPaneColourReplacement, "Color replacement"},
    {kPaneIcc, "ICC profile support"},
    {kPaneZoom, "Layout zoom (F9 out / F10 in)"},
    {kPaneMirror, "Mirror layout on X axis"},
};

// The panes whose double click opens the calibration parameters.
bool ShowsCalibrationParameter(int pane) {
  return pane == kPaneExtraBlack || pane == kPaneInkLimit || pane == kPaneColourReplacement ||
         pane == kPaneSaturation || pane == kPaneIcc || pane == kPaneUcr;
}

}  // namespace

GaugeLook GaugeLookOf(int percent) {
  GaugeLook look;
  look.percent = std::clamp(percent, 0, 100);
  look.text = GaugeText(look.percent);
  // The red part falls as the percent rises, with integer division: 40 % gives 255 - 10200 / 100 =
  // 153, and 100 % gives 0, which is black.
  look.textColour = Rgb{255 - look.percent * 255 / 100, 0, 0};
  look.full = look.percent == 100;
  return look;
}

StatusBarLogic::StatusBarLogic(int edition, StatusBarHost& host)
    : edition_(edition), host_(host), panes_(FrameEditionOf(edition).statusPanes) {}

bool StatusBarLogic::hasPane(int id) const {
  return std::any_of(panes_.begin(), panes_.end(), [id](const StatusPane& pane) { return pane.id == id; });
}

std::string StatusBarLogic::ToolTip(const StatusPane& pane, const IndicatorInputs& inputs) const {
  if (pane.id == kPaneStatusText) {
    if (!inputs.hasCalibration) return std::string(kNoCalibrationToolTip);
    char text[96];
    // The 96-byte buffer holds the fixed text with any int step.
    std::snprintf(text, sizeof text, "Step %d - Double click to see the calibration parameters", host_.calibrationStep());
    return text;
  }
  // This tip replaces the fixed "Ink limit" one only when the layout overrides the limit with a
  // value that differs from the calibration's.
  if (pane.id == kPaneInkLimit && inputs.layoutOverrides && inputs.layoutInkLimit != inputs.calibrationInkLimit)
    return std::string(kDifferentInkLimitToolTip);
  for (const FixedToolTip& tip : kFixedToolTips)
    if (tip.pane == pane.id) return std::string(tip.text);
  return {};
}

std::vector<PaneLook> StatusBarLogic::Look() const {
  const IndicatorInputs inputs = host_.indicatorInputs();
  const StatusIndicators indicators = ComputeStatusIndicators(inputs);
  std::vector<PaneLook> looks;
  for (const StatusPane& pane : panes_) {
    PaneLook look{pane};
    look.toolTip = ToolTip(pane, inputs);
    if (pane.id == kPaneSettingsWarning) {
      look.icon = indicators.icon;
    } else if (pane.id == kPaneStatusText) {
      // Without a calibration the warning blinks after the printer's name.
      look.text = indicators.statusText
                      ? *indicators.statusText
                      : inputs.printerName + ": " + std::string(blinkCounter_ % 2 == 0 ? kCalibrationNotSelectedText : "");
    } else if (pane.id == kPaneSaturation) {
      if (indicators.gaugePercent) look.gauge = GaugeLookOf(*indicators.gaugePercent);
    } else {
      for (const IndicatorLabel& label : indicators.labels)
        if (label.pane == pane.id) look.label = label;
    }
    looks.push_back(std::move(look));
  }
  return looks;
}

void StatusBarLogic::DoubleClick(int paneId, bool ctrlHeld) {
  // Pane ids that are missing from this edition's table are ignored.
  if (queuePanel_.shown || !hasPane(paneId)) return;
  if (paneId == kPaneSettingsWarning || paneId == kPaneStatusText) {
    host_.openPrinterProperties(ctrlHeld);
    return;
  }
  if (paneId == kPaneMirror) {
    host_.toggleMirror();
    return;
  }
  if (!ShowsCalibrationParameter(paneId)) return;
  const IndicatorInputs inputs = host_.indicatorInputs();
  if (!inputs.hasCalibration) return;
  // The layout's extra black is dropped only when the operator confirmed the dialog.
  if (host_.openCalibrationParameters(inputs.calibrationName)) host_.dropLayoutExtraBlack();
}

void StatusBarLogic::ShowProgress(const std::optional<std::string>& text, int percent) {
  // In these editions the panel is left as it was.
  if (ShowsQueueView(edition_)) return;
  if (!text) {
    queuePanel_.shown = false;
    return;
  }
  queuePanel_.shown = true;
  queuePanel_.message = *text;
  // A negative percent keeps the bar's last value, and anything above 100 shows as 100.
  if (percent >= 0) queuePanel_.percent = std::min(percent, 100);
}

platform::Status StatusBarLogic::StopIcon() {
  if (!queuePanel_.shown) return platform::Status::success();
  platform::Status deleted = host_.deleteAllJobs();
  const QueueHeadStatus head = host_.readQueue();
  // A negative count leaves the panel unchanged, and a count of 0 hides it. The deletion's status
  // is returned either way.
  if (head.count >= 0)
    ShowProgress(head.count > 0 ? std::optional<std::string>(head.statusText) : std::nullopt, head.percent);
  return deleted;
}
