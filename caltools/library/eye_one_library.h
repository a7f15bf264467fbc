#pragma once
// The Eye-One maker library as the instrument layer calls it. The library exports its
// calls by ordinal only; each method names its ordinal. Every call returns 0 for success
// unless its comment says otherwise. No maker library exists on this platform: the
// production binding is the simulated device (simulated_library_device.h).

#include <string>

namespace caltools {

class EyeOneLibrary {
 public:
  virtual ~EyeOneLibrary() = default;

  // 4: white calibration in the current measurement mode.
  virtual int Calibrate() = 0;
  // 5: takes a measurement.
  virtual int TriggerMeasurement() = 0;
  // 6: the number of samples of the last measurement.
  virtual int SampleCount() = 0;
  // 7: one sample's spectrum, 36 values for 380..730 nm in 10 nm steps (factors 0..1).
  virtual int GetSpectrum(float spectrum[36], int sample) = 0;
  // 8: one sample's tristimulus values in the space of "ColorSpaceDescription.Type".
  virtual int GetTristimulus(float values[3], int sample) = 0;
  // 11, 12: options are texts.
  virtual int SetOption(const std::string& key, const std::string& value) = 0;
  virtual std::string GetOption(const std::string& key) = 0;
  // 13: 0 when the instrument's key has been pressed since the last call.
  virtual int KeyState() = 0;
  // 14: 0 when an instrument is connected.
  virtual int ConnectionState() = 0;
};

}  // namespace caltools
