#pragma once
// Calibrations for the colour tools' tests: synthetic folders opened as objects, and a gamut
// engine whose gamut ends at a chroma of 100, so Lab colours beyond it are reported outside
// (the built-in sRGB gamut of a synthetic calibration reports nothing).

#include <cmath>
#include <memory>
#include <string>

#include "calibration/factory/calibration_factory.h"
#include "calibration/object/gamut_link.h"
#include "calibration/object/klt_class.h"
#include "tests/support/calibration/synthetic_calibration.h"

namespace colour_tools_test {

// Four inks (black, cyan, magenta, yellow); from state 4 on with a measured page.
inline std::unique_ptr<KLT_CLASS> OpenSynthetic(const std::string& name, std::int32_t state,
                                                calibration_test::ProfileKind profile) {
  calibration_test::SyntheticCalibration::Options options;
  options.name = name;
  options.state = state;
  options.calibrationPageGrid = state >= 4 ? 5 : 0;
  options.profile = profile;
  calibration_test::SyntheticCalibration::Write(options);
  return OpenCalibration(name, 4);
}

// The foundation's gamut engine, with colours beyond chroma 100 mapped onto that limit and
// reported outside. Set it before opening the calibrations that should use it.
class ChromaLimitedGamut : public GamutLink {
 public:
  static constexpr float kChromaLimit = 100.0f;
  int OpenProfileGamut(const std::string& path) override { return engine_->OpenProfileGamut(path); }
  void SetGamutOption(int handle, unsigned char value) override { engine_->SetGamutOption(handle, value); }
  void CloseGamut(int handle) override { engine_->CloseGamut(handle); }
  int GamutLabToDevice(int handle, float L, float a, float b, int& R, int& G, int& B) noexcept override {
    const float chroma = std::hypot(a, b);
    if (chroma <= kChromaLimit) return engine_->GamutLabToDevice(handle, L, a, b, R, G, B);
    engine_->GamutLabToDevice(handle, L, a * kChromaLimit / chroma, b * kChromaLimit / chroma, R, G, B);
    return 1;
  }
  int GamutDeviceToLab(int handle, int R, int G, int B, float& L, float& a, float& b) noexcept override {
    return engine_->GamutDeviceToLab(handle, R, G, B, L, a, b);
  }

 private:
  GamutLink* engine_ = GetGamutLink();
};

}  // namespace colour_tools_test
