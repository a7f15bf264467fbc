#pragma once
// The instrument behind both library bindings on this platform, where no maker library
// exists: a simulated spectrophotometer that reads the patches of a sheet in order, one
// per measurement, or a strip of "PatchesPerLine" patches in a scanning mode. It keeps the
// options it is given, computes its calibration expiry from its own clock, can report the
// display instrument type "EyeOneDisplay", and counts the operator's button presses.
//
// In the workstation the sheet is the file named by SOFTWARE\QVR\Simulation SheetFile
// (see OpenSimulatedLibraryDevice); without one no instrument is connected.
//
// Every member may be called from any thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "caltools/simulation/sheet.h"

namespace caltools {

inline constexpr char kSimulationSettingsKey[] = R"(SOFTWARE\QVR\Simulation)";

// A white calibration of the simulated instrument lasts this long.
inline constexpr std::int64_t kSimulatedCalibrationLifetimeSeconds = 1800;

struct SimulatedDeviceSetup {
  // Asked at every connection query until it gives a sheet; no sheet: no instrument.
  std::function<std::optional<simulation::Sheet>()> sheet;
  std::string deviceType;  // the "DeviceType" option ("EyeOne", "EyeOneDisplay", "i1Pro3")
  // The device's own clock, in milliseconds.
  std::function<std::int64_t()> nowMs;
  // The button presses itself this long after the last press was taken (0: never, only
  // press() presses it).
  std::int64_t pressIntervalMs = 0;
};

class SimulatedLibraryDevice {
 public:
  explicit SimulatedLibraryDevice(SimulatedDeviceSetup setup);

  bool Connected();

  // Options; "Reset" = "All" brings every option back to its start and drops the samples.
  void SetOption(const std::string& key, const std::string& value);
  // The option's value; nothing for an option the device does not know.
  std::optional<std::string> GetOption(const std::string& key);

  // False without an instrument.
  bool Calibrate();
  // Takes the next patch, or the next "PatchesPerLine" patches in a scanning mode. False
  // without an instrument.
  bool Measure();
  int SampleCount();
  // The sample's spectrum as factors 380..730 nm in 10 nm steps; false outside the samples.
  bool Spectrum36(int sample, float out[36]);
  // The sample's X, Y, Z, x, y, Y or L, a, b by the option "ColorSpaceDescription.Type".
  bool Tristimulus(int sample, float out[3]);

  // The operator presses the instrument's button; `onPress` (when set) hears of it on the
  // pressing thread.
  void Press();
  // True once for every press.
  bool TakePress();
  void SetPressListener(std::function<void()> onPress);

  // How many patches the device has read.
  int PatchesRead();

 private:
  void ResetOptions();
  bool ConnectedLocked();

  std::mutex mutex_;
  SimulatedDeviceSetup setup_;
  std::optional<simulation::Sheet> sheet_;
  std::map<std::string, std::string> options_;
  std::vector<::Spectrum> samples_;
  std::size_t nextPatch_ = 0;
  int patchesRead_ = 0;
  int pendingPresses_ = 0;
  std::int64_t lastPressMs_ = 0;
  std::optional<std::int64_t> calibratedAtMs_;
  std::function<void()> onPress_;
};

// The workstation's device: the sheet of SOFTWARE\QVR\Simulation SheetFile (read when first
// needed, again after a failure), "DeviceType" from the value DeviceType (else `deviceType`),
// a self-press every PressIntervalMs (DWORD, default 1000) milliseconds.
std::shared_ptr<SimulatedLibraryDevice> OpenSimulatedLibraryDevice(const std::string& deviceType);

}  // namespace caltools
