#pragma once
// An instrument for the reading dialogs' tests: readings are scripted as strips of spectra
// (a single reading is a strip of one) and handed out one sample per measurement, with the
// count of samples still to come as the instrument layer gives it.

#include <array>
#include <deque>
#include <vector>

#include "caltools/reading/reading_instrument.h"

namespace caltools {

using ScriptedSpectrum = std::array<float, 16>;

class ScriptedReadingInstrument : public ReadingInstrument {
 public:
  int capabilities = 0;
  std::deque<bool> needsCalibration;  // NeedsCalibration's answers; false when none is left
  std::deque<bool> calibrations;      // Calibrate's answers; true when none is left
  std::deque<std::vector<ScriptedSpectrum>> strips;
  std::deque<int> errors;  // TakeError's answers; 0 when none is left
  int calibrationsTried = 0;
  int scanMode = -1;

  int ConfiguredCapabilities() override { return capabilities; }
  bool NeedsCalibration() override { return Next(needsCalibration, false); }
  bool Calibrate() override {
    ++calibrationsTried;
    return Next(calibrations, true);
  }
  int Measure(float* spectrum) override {
    if (pending_.empty()) {
      if (strips.empty()) return 0;
      pending_.assign(strips.front().begin(), strips.front().end());
      strips.pop_front();
      if (pending_.empty()) return 0;
    }
    const int count = static_cast<int>(pending_.size());
    if (spectrum != nullptr) std::copy(pending_.front().begin(), pending_.front().end(), spectrum);
    pending_.pop_front();
    return count;
  }
  void SetScanMode(int patchesPerStrip) override { scanMode = patchesPerStrip; }
  int TakeError() override { return Next(errors, 0); }

  bool Exhausted() const { return strips.empty() && pending_.empty(); }

 private:
  template <typename T>
  static T Next(std::deque<T>& queue, T otherwise) {
    if (queue.empty()) return otherwise;
    T value = queue.front();
    queue.pop_front();
    return value;
  }
  std::deque<ScriptedSpectrum> pending_;
};

}  // namespace caltools
