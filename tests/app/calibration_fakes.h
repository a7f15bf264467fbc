#pragma once
// A calibration object held in memory for the tests of the dialogs that edit one: channels
// named from the ink table, fixed ink values for every colour, and a step 1 that records
// its calls and answers what the test asks (a failure with its reason).

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "calibration/object/klt_class.h"
#include "calibration/steps/step_results.h"
#include "calibration/store/calibration_store.h"

namespace calibration_fakes {

class MemoryCalibration : public KLT_CLASS {
 public:
  explicit MemoryCalibration(const std::vector<std::string>& channelNames, int calibrationVersion = 700) {
    version = calibrationVersion;
    channelCount = static_cast<std::int32_t>(channelNames.size());
    for (std::size_t channel = 0; channel < channelNames.size(); ++channel)
      channels[channel].SetName(channelNames[channel]);
  }

  // Every colour prints with inkValues, channel by channel.
  void RgbToInks(int, int, int, std::span<std::uint8_t> inks) override {
    for (std::size_t i = 0; i < inks.size() && i < inkValues.size(); ++i) inks[i] = inkValues[i];
  }
  int RunStep(int step, std::uint8_t) override {
    steps.push_back(step);
    if (stepResult < kStepDone && !stepError.empty()) SetCalibrationError(stepError);
    return stepResult;
  }

  std::vector<std::uint8_t> inkValues;
  std::vector<int> steps;
  int stepResult = kStepDone;
  std::string stepError;
};

}  // namespace calibration_fakes
