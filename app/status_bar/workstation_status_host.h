#pragma once
// The status bar's host in the workstation: the printer binding, the page and the queue
// view's model answer it.
//
// How the main window uses it: construct it with the application's PrinterDriver, the
// page (LayoutView) and the main window's QueueViewModel, and pass it to
// StatusBarWidget; it must live as long as the bar.
//
// The calibration parameters are the main window's (it passes how to open them); the
// printer properties are not part of the workstation yet. A double click that would open
// one that is missing reports kPrinterPropertiesNotAvailableText or
// kCalibrationParametersNotAvailableText.

#include <functional>
#include <string>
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
  // Runs the calibration parameters of the named calibration modally: true on OK.
  using OpenCalibrationParameters = std::function<bool(const std::string& calibrationName)>;

  WorkstationStatusHost(const PrinterDriver& driver, LayoutView& page, QueueViewModel& queue,
                        OpenCalibrationParameters openParameters = {})
      : driver_(driver), page_(page), queue_(queue), openParameters_(std::move(openParameters)) {}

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
  OpenCalibrationParameters openParameters_;
};
