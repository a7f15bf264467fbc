#pragma once
// The status bar's host in the workstation: the printer binding, the page and the queue
// view's model answer it, and the main window opens the printer properties and the
// calibration parameters.
//
// How the main window uses it: construct it with the application's PrinterDriver, the
// page (LayoutView), the main window's QueueViewModel and the window's two commands, and
// pass it to StatusBarWidget; it must live as long as the bar.

#include <functional>
#include <string>

#include "app/status_bar/status_bar_logic.h"

class LayoutView;
class PrinterDriver;
class QueueViewModel;

class WorkstationStatusHost final : public StatusBarHost {
 public:
  // The printer properties command; with `choosePrinter` the printer selection.
  using OpenPrinterProperties = std::function<void(bool choosePrinter)>;
  // Runs the calibration parameters of the named calibration modally: true on OK.
  using OpenCalibrationParameters = std::function<bool(const std::string& calibrationName)>;

  WorkstationStatusHost(const PrinterDriver& driver, LayoutView& page, QueueViewModel& queue,
                        OpenPrinterProperties openPrinterProperties, OpenCalibrationParameters openParameters)
      : driver_(driver),
        page_(page),
        queue_(queue),
        openPrinterProperties_(std::move(openPrinterProperties)),
        openParameters_(std::move(openParameters)) {}

  IndicatorInputs indicatorInputs() const override;
  int calibrationStep() const override;
  void openPrinterProperties(bool choosePrinter) override { openPrinterProperties_(choosePrinter); }
  bool openCalibrationParameters(const std::string& calibrationName) override {
    return openParameters_(calibrationName);
  }
  void dropLayoutExtraBlack() override;
  void toggleMirror() override;
  platform::Status deleteAllJobs() override;
  QueueHeadStatus readQueue() override;

 private:
  const PrinterDriver& driver_;
  LayoutView& page_;
  QueueViewModel& queue_;
  OpenPrinterProperties openPrinterProperties_;
  OpenCalibrationParameters openParameters_;
};
