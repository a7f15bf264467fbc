/*
 * Simulates a library instrument that reads patches from a sheet file named in the simulation
 * settings. The sheet is loaded on a connection check and kept once it has patches; until then the
 * device counts as disconnected. Each measurement copies the next patches, cycling through the
 * sheet, into the sample list that the spectrum and tristimulus calls read. Presses come from
 * Press or, when none waits, from an interval; the members share one mutex, and the press listener
 * runs outside it.
 */
#include "caltools/library/simulated_library_device.h"

#include <algorithm>

#include "caltools/simulation/wavelength_samples.h"
#include "foundation/colour/colour_space.h"
#include "foundation/log/debug_log.h"
#include "platform/settings_store.h"

namespace caltools {
namespace {

constexpr int kFirstLibraryNm = 380;
constexpr int kLibrarySamples = 36;
// Without a PressIntervalMs setting, a press is made up one second after the last taken press.
constexpr std::int64_t kDefaultPressIntervalMs = 1000;

bool IsScanningMode(const std::string& mode) { return mode == "ScanningReflectance" || mode == "ReflectanceScan"; }

}  // namespace

SimulatedLibraryDevice::SimulatedLibraryDevice(SimulatedDeviceSetup setup) : setup_(std::move(setup)) {
  ResetOptions();
  // The press interval counts from construction, so the first made-up press comes one interval
  // after the device is made.
  lastPressMs_ = setup_.nowMs();
}

// A reset restores these options and forgets the last measurement's samples; the calibration time,
// patch position and pending presses stay as they are.
void SimulatedLibraryDevice::ResetOptions() {
  options_ = {
      {"DeviceType", setup_.deviceType},
      {"Version", "1.0 simulated"},
      {"SDKVersion", "3.0 simulated"},
      {"SerialNumber", "SIM-0001"},
      {"AvailableIlluminationsKey", "A;D50;D65"},
      {"MeasurementMode", "SingleReflectance"},
      {"ColorSpaceDescription.Type", "CIELab"},
      {"PatchesPerLine", "1"},
  };
  samples_.clear();
}

bool SimulatedLibraryDevice::ConnectedLocked() {
  // Callers hold the mutex. The sheet is asked for only while none is held; a sheet without
  // patches is dropped, so the next check tries the file again.
  if (!sheet_ && setup_.sheet) {
    sheet_ = setup_.sheet();
    if (sheet_ && sheet_->patches.empty()) sheet_.reset();
  }
  return sheet_.has_value();
}

bool SimulatedLibraryDevice::Connected() {
  std::lock_guard lock(mutex_);
  return ConnectedLocked();
}

void SimulatedLibraryDevice::SetOption(const std::string& key, const std::string& value) {
  std::lock_guard lock(mutex_);
  if (key == "Reset" && value == "All") {
    ResetOptions();
    return;
  }
  options_[key] = value;
}

std::optional<std::string> SimulatedLibraryDevice::GetOption(const std::string& key) {
  std::lock_guard lock(mutex_);
  // Seconds since calibration round down, e.g. 1999 ms gives 1.
  const std::int64_t sinceSeconds = calibratedAtMs_ ? (setup_.nowMs() - *calibratedAtMs_) / 1000 : 0;
  if (key == "LastError") return ConnectedLocked() ? "" : "no instrument connected";
  // Never calibrated: -1 seconds since and 0 until expiry; once calibrated, the expiry is the
  // lifetime less the seconds since, never below 0.
  if (key == "TimeSinceLastCalibration") return std::to_string(calibratedAtMs_ ? sinceSeconds : -1);
  if (key == "TimeUntilCalibrationExpire")
    return std::to_string(calibratedAtMs_ ? std::max<std::int64_t>(0, kSimulatedCalibrationLifetimeSeconds - sinceSeconds) : 0);
  const auto found = options_.find(key);
  if (found == options_.end()) return std::nullopt;
  return found->second;
}

bool SimulatedLibraryDevice::Calibrate() {
  std::lock_guard lock(mutex_);
  if (!ConnectedLocked()) return false;
  calibratedAtMs_ = setup_.nowMs();
  return true;
}

bool SimulatedLibraryDevice::Measure() {
  std::lock_guard lock(mutex_);
  if (!ConnectedLocked()) return false;
  int count = 1;
  // A scanning mode reads PatchesPerLine patches, at least 1 (text that is not a number gives 1);
  // any other mode reads one. operator[] adds a missing option as empty text.
  if (IsScanningMode(options_["MeasurementMode"])) count = std::max(1, std::atoi(options_["PatchesPerLine"].c_str()));
  samples_.clear();
  // ConnectedLocked just returned true, so the sheet exists and has at least one patch.
  const std::vector<::Spectrum>& patches = sheet_->patches;
  for (int i = 0; i < count; ++i) {
    // After the last patch the operator starts the sheet again.
    if (nextPatch_ >= patches.size()) nextPatch_ = 0;
    samples_.push_back(patches[nextPatch_++]);
    ++patchesRead_;
  }
  return true;
}

int SimulatedLibraryDevice::SampleCount() {
  std::lock_guard lock(mutex_);
  return static_cast<int>(samples_.size());
}

bool SimulatedLibraryDevice::Spectrum36(int sample, float out[36]) {
  std::lock_guard lock(mutex_);
  if (sample < 0 || sample >= static_cast<int>(samples_.size())) return false;
  const std::vector<double> values =
      simulation::SpectrumOn10nmGrid(samples_[static_cast<std::size_t>(sample)], kFirstLibraryNm, kLibrarySamples);
  // The grid values are percent and the library gives factors, so 50 becomes 0.5.
  for (int i = 0; i < kLibrarySamples; ++i) out[i] = static_cast<float>(values[static_cast<std::size_t>(i)] / 100.0);
  return true;
}

bool SimulatedLibraryDevice::Tristimulus(int sample, float out[3]) {
  std::lock_guard lock(mutex_);
  if (sample < 0 || sample >= static_cast<int>(samples_.size())) return false;
  float X = 0, Y = 0, Z = 0;
  SpectrumToXYZ(samples_[static_cast<std::size_t>(sample)], X, Y, Z);
  // The output follows the colour space option, CIELab after a reset; any other space fails the
  // call.
  const std::string& space = options_["ColorSpaceDescription.Type"];
  if (space == "CIEXYZ") {
    out[0] = X, out[1] = Y, out[2] = Z;
  } else if (space == "CIExyY") {
    XYZToxyY(X, Y, Z, out[0], out[1], out[2]);
  } else if (space == "CIELab") {
    XYZToLab(X, Y, Z, out[0], out[1], out[2]);
  } else {
    return false;
  }
  return true;
}

// The listener is copied under the lock and called after it is released, so a listener that calls
// back into the device does not deadlock on the mutex.
void SimulatedLibraryDevice::Press() {
  std::function<void()> listener;
  {
    std::lock_guard lock(mutex_);
    ++pendingPresses_;
    listener = onPress_;
  }
  if (listener) listener();
}

bool SimulatedLibraryDevice::TakePress() {
  std::lock_guard lock(mutex_);
  const std::int64_t now = setup_.nowMs();
  // With no real press waiting, one is made up once the interval has passed since the last taken
  // press: interval 1000, last press at 5000, polled at 6000 gives a press. An interval of 0 turns
  // this off.
  if (pendingPresses_ == 0 && setup_.pressIntervalMs > 0 && now - lastPressMs_ >= setup_.pressIntervalMs)
    ++pendingPresses_;
  if (pendingPresses_ == 0) return false;
  --pendingPresses_;
  // Taking a press restarts the interval.
  lastPressMs_ = now;
  return true;
}

void SimulatedLibraryDevice::SetPressListener(std::function<void()> onPress) {
  std::lock_guard lock(mutex_);
  onPress_ = std::move(onPress);
}

int SimulatedLibraryDevice::PatchesRead() {
  std::lock_guard lock(mutex_);
  return patchesRead_;
}

std::shared_ptr<SimulatedLibraryDevice> OpenSimulatedLibraryDevice(const std::string& deviceType) {
  // DeviceType and PressIntervalMs are read once here; SheetFile is read by the sheet function on
  // each try, so a setting made later is picked up.
  const platform::SettingsStore store = platform::SettingsStore::fromEnvironment();
  SimulatedDeviceSetup setup;
  setup.deviceType = store.readString(kSimulationSettingsKey, "DeviceType").value_or(deviceType);
  setup.pressIntervalMs = store.readDword(kSimulationSettingsKey, "PressIntervalMs").value_or(kDefaultPressIntervalMs);
  // Milliseconds of the steady clock, so the press interval and calibration age are unaffected by
  // wall-clock changes.
  setup.nowMs = [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  };
  setup.sheet = []() -> std::optional<simulation::Sheet> {
    const std::optional<std::string> file =
        platform::SettingsStore::fromEnvironment().readString(kSimulationSettingsKey, "SheetFile");
    // No SheetFile setting, or an empty one, leaves the device disconnected.
    if (!file || file->empty()) return std::nullopt;
    platform::Result<simulation::Sheet> sheet = simulation::ReadSheetFile(*file);
    if (!sheet) {
      LogPrintf("the simulated instrument cannot read its sheet %s: %s\r\n", file->c_str(), sheet.error().c_str());
      return std::nullopt;
    }
    return std::move(*sheet);
  };
  return std::make_shared<SimulatedLibraryDevice>(std::move(setup));
}

}  // namespace caltools
