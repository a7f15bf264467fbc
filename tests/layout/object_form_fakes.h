#pragma once
// A properties form's host for tests: a calibration, driver and media chosen by the test,
// and a record of what the form asked for.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "layout/object_form.h"
#include "layout/object_form_lengths.h"

namespace object_form_fakes {

class FakeFormHost : public ObjectFormHost {
 public:
  FormCalibration calibration() const override { return calibrationValues; }
  void storeWhiteMode(int mode) override { storedWhiteModes.push_back(mode); }
  int driverCaps(int mask) const override { return caps & mask; }
  double mediaWidth() const override { return media.first; }
  double mediaLength() const override { return media.second; }
  int unit() const override { return unitValue; }
  bool askYesNo(std::string_view question) override {
    questions.emplace_back(question);
    return answer;
  }
  void storeLastRenderingMode(int mode) override { lastRendering = mode; }
  void wakeImageLoader() override { ++wakes; }
  void redrawPage() override { ++redraws; }

  FormCalibration calibrationValues;
  int caps = 0;
  std::pair<double, double> media{1200, 2000};
  int unitValue = form_lengths::kMillimetres;
  bool answer = false;
  std::vector<std::string> questions;
  std::vector<int> storedWhiteModes;
  int lastRendering = -1;
  int wakes = 0;
  int redraws = 0;
};

}  // namespace object_form_fakes
