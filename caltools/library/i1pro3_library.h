#pragma once
// The i1Pro 3 maker library as the instrument layer calls it, one method per exported
// name (I1PRO3_<name>). Devices are 32-bit handles, options texts; calls return 0 for
// success unless their comment says otherwise. No maker library exists on this platform:
// the production binding is the simulated device (simulated_library_device.h).

#include <cstdint>
#include <vector>

namespace caltools {

using I1Pro3Device = std::uint32_t;

// The library calls it, possibly from a thread of its own, with a device and an event
// code (2: the instrument's button was pressed).
using I1Pro3EventHandler = void (*)(I1Pro3Device device, int event);

inline constexpr int kI1Pro3ButtonPressed = 1000;
inline constexpr int kI1Pro3ButtonEvent = 2;

class I1Pro3Library {
 public:
  virtual ~I1Pro3Library() = default;

  // The connected devices.
  virtual std::vector<I1Pro3Device> GetDevices() = 0;
  virtual int OpenDevice(I1Pro3Device device) = 0;
  virtual void CloseDevice(I1Pro3Device device) = 0;
  virtual int SetOption(I1Pro3Device device, const char* key, const char* value) = 0;
  // The value as a zero-ended text in `buffer` of `*size` bytes (cut to fit); the library
  // may change `*size`.
  virtual int GetOption(I1Pro3Device device, const char* key, char* buffer, int* size) = 0;
  virtual int Calibrate(I1Pro3Device device) = 0;
  // 0, or the library's error code.
  virtual int TriggerMeasurement(I1Pro3Device device) = 0;
  virtual int GetNumberOfAvailableSamples(I1Pro3Device device) = 0;
  // 36 values for 380..730 nm in 10 nm steps (factors 0..1).
  virtual int GetSpectrum(I1Pro3Device device, float spectrum[36], int sample) = 0;
  // kI1Pro3ButtonPressed when the button has been pressed since the last call.
  virtual int GetButtonStatusD(I1Pro3Device device) = 0;
  virtual void RegisterDeviceEventHandler(I1Pro3EventHandler handler) = 0;
};

}  // namespace caltools
