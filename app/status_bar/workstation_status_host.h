#pragma once
// The status bar's host in the workstation: the printer binding, the page and the queue
// view's model answer it.
//
// How the main window uses it: construct it with the application's PrinterDriver, the
// page (LayoutView) and the main window's QueueViewModel, and pass it to
// StatusBarWidget; it must live as long as the bar.
//
// The printer properties and the calibration parameters dialog are not part of the
// workstation yet: a double click that would open them reports
// kPrinterPropertiesNotAvailableText or kCalibrationParametersNotAvailableText.

#include <string_view>

#include "app/status_bar/status_bar_logic.h"

class LayoutView;
class PrinterDriver;
class QueueViewModel;

inline constexpr std::string_view kPrinterPropertiesNotAvailableText = "The printer properties are not available yet";
inline constexpr std::string_view kCalibrationParametersNotAvailableText =
    "The calibration parameters dialog is not available yet";

class WorkstationStatusHost final : public StatusBarHost {
 public:
  WorkstationStatusHost(const PrinterDriver& driver, LayoutView& page, QueueViewModel& queue)
      : driver_(driver), page_(page), queue_(queue) {}

  IndicatorInputs indicatorInputs() const override;
  int calibrationStep() const override;
  platform::Status openPrinterProperties(bool choosePrinter) override;
  platform::Result<bool> openCalibrationParameters(const std::string& calibrationName) override;
  void dropLayoutExtraBlack() override;
  void toggleMirror() override;
  platform::Status deleteAllJobs() override;
  QueueHeadStatus readQueue() override;

 private:
  const PrinterDriver& driver_;
  LayoutView& page_;
  QueueViewModel& queue_;
};
