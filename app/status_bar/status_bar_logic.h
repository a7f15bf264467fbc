#pragma once
// The status bar's logic: what each pane shows and says in its tool tip, the blinking
// warning while no calibration is chosen, what a double click on a pane opens, and the
// queue panel that covers the panes in the editions whose window does not show the queue
// (the head job's status text, a progress bar and a stop icon that empties the queue).
// The colours of the calibration indicators are ComputeStatusIndicators'
// (app/main_frame/status_indicators.h); StatusBarWidget only paints what this class says.

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/main_frame/frame_editions.h"
#include "app/main_frame/status_indicators.h"
#include "caltools/queue/queue_status.h"
#include "platform/result.h"

inline constexpr std::string_view kCalibrationNotSelectedText = "Calibration not selected!";

// What the status bar reads and does in the workstation (WorkstationStatusHost).
class StatusBarHost {
 public:
  virtual ~StatusBarHost() = default;
  // The printer binding, the current calibration and the page, as the indicators use them.
  virtual IndicatorInputs indicatorInputs() const = 0;
  // The last completed step of the current calibration; 0 without one.
  virtual int calibrationStep() const = 0;
  // The printer properties; with `choosePrinter` (Ctrl held) the printer selection.
  virtual void openPrinterProperties(bool choosePrinter) = 0;
  // The calibration parameters dialog on the named calibration, run modally: true when the
  // operator confirmed it.
  virtual bool openCalibrationParameters(const std::string& calibrationName) = 0;
  // The page drops the extra black and ink limit its layout brought, so the
  // calibration's apply again.
  virtual void dropLayoutExtraBlack() = 0;
  // Switches the page's mirror option (bit 0x80).
  virtual void toggleMirror() = 0;
  // Empties the print queue (QueueViewModel::DeleteAll).
  virtual platform::Status deleteAllJobs() = 0;
  // The head of the print queue, read without the lock.
  virtual QueueHeadStatus readQueue() = 0;
};

// The saturation-compression gauge: its text turns from red to black as the percent rises.
struct GaugeLook {
  std::string text;  // "<percent>%"
  int percent = 0;   // 0 to 100
  Rgb textColour;
  bool full = false;  // at 100 % the gauge shows its full background
};
GaugeLook GaugeLookOf(int percent);

// What one pane shows now.
struct PaneLook {
  StatusPane pane;
  std::string text;                    // the stretching pane's text
  std::optional<IndicatorLabel> label; // an indicator's three letters (or the zoom) in colour
  StatusIcon icon = StatusIcon::kNone; // the settings pane's icon
  std::optional<GaugeLook> gauge;      // the saturation pane's gauge
  std::string toolTip;
};

// The panel over the panes that shows the head job of the queue.
struct QueuePanel {
  bool shown = false;
  std::string message;
  int percent = 0;  // the progress bar
};

class StatusBarLogic {
 public:
  // The blinking warning's period.
  static constexpr std::chrono::milliseconds kBlinkPeriod{700};

  // The panes are those of the edition's pane table (none in edition 4).
  StatusBarLogic(int edition, StatusBarHost& host);

  std::span<const StatusPane> panes() const { return panes_; }
  bool hasPane(int id) const;

  // The blink timer: the warning of the stretching pane alternates with an empty text.
  void Tick() { ++blinkCounter_; }

  // What every pane shows now, in pane order.
  std::vector<PaneLook> Look() const;

  // A double click on a pane: the printer properties (settings icon, printer and
  // calibration name), the calibration parameters (the calibration indicators and the
  // gauge, with a calibration), or the mirror option. Nothing while the queue panel
  // covers the panes.
  void DoubleClick(int paneId, bool ctrlHeld);

  // The head job of the queue, from the properties form every second: with a text the
  // panel shows it and, when the percent is 0 or more, the percent; without a text the
  // panel hides. Nothing in the editions whose window shows the queue view.
  void ShowProgress(const std::optional<std::string>& text, int percent);
  const QueuePanel& queuePanel() const { return queuePanel_; }

  // The stop icon of the shown queue panel: deletes every job, then shows the new head of
  // the queue or hides the panel. An error when the queue could not be emptied.
  platform::Status StopIcon();

 private:
  std::string ToolTip(const StatusPane& pane, const IndicatorInputs& inputs) const;

  int edition_;
  StatusBarHost& host_;
  std::span<const StatusPane> panes_;
  int blinkCounter_ = 0;
  QueuePanel queuePanel_;
};
