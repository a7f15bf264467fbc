#pragma once
// A status bar host that answers from plain values and records what the bar asked.

#include <string>
#include <vector>

#include "app/status_bar/status_bar_logic.h"

namespace status_bar_fakes {

class FakeStatusHost : public StatusBarHost {
 public:
  IndicatorInputs inputs;
  int step = 0;
  bool confirmParameters = true;
  QueueHeadStatus head;                // what the queue reads after the stop icon
  std::vector<std::string> calls;

  // A printer with a calibration.
  static IndicatorInputs Calibrated() {
    IndicatorInputs in;
    in.hasCalibration = true;
    in.printerName = "Mimaki JV5-160.4C";
    in.calibrationName = "Silk 720";
    in.saturationCompression = 80;
    return in;
  }

  IndicatorInputs indicatorInputs() const override { return inputs; }
  int calibrationStep() const override { return step; }
  void openPrinterProperties(bool choosePrinter) override {
    calls.push_back(choosePrinter ? "choose printer" : "printer properties");
  }
  bool openCalibrationParameters(const std::string& name) override {
    calls.push_back("parameters " + name);
    return confirmParameters;
  }
  void dropLayoutExtraBlack() override { calls.push_back("drop layout extra black"); }
  void toggleMirror() override { calls.push_back("mirror"); }
  platform::Status deleteAllJobs() override {
    calls.push_back("delete all");
    return platform::Status::success();
  }
  QueueHeadStatus readQueue() override { return head; }
};

}  // namespace status_bar_fakes
