/*
 * Provides FakeEyeOne and FakeI1Pro3, which override the two library interfaces and share
 * FakeLibraryScript for recording, scripted results, stored options and queued button presses. A
 * test sets `results`, `options`, `presses` or `samplesPerMeasurement` before it runs the layer.
 * Afterwards it checks `calls` with Count and Called, and `measurements` counts only the triggers
 * that succeeded. Spectra are made by LibrarySpectrum from the sample number, so tests can tell
 * samples apart.
 */
#pragma once
// Scripted stand-ins of the two maker libraries for the instrument layer's tests. Every
// call is recorded as a short text ("Set MeasurementMode=ReflectanceScan", "Trigger",
// "Spectrum 3"); `results` makes the call of that text return another result; options set
// are kept and read back, `options` answers the rest.

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "caltools/library/eye_one_library.h"
#include "caltools/library/i1pro3_library.h"

namespace caltools_test {

// A library spectrum whose layer record is 10, 11, ..., 25 % plus `offset`.
inline std::array<float, 36> LibrarySpectrum(float offset) {
  std::array<float, 36> values{};
  // Value i is (9 + i/2 + offset) / 100. For offset 0 that gives 0.09 at i 0, 0.10 at i 2 and
  // 0.265 at i 35: fractions, not percents.
  for (int i = 0; i < 36; ++i) values[i] = (9.0f + i / 2.0f + offset) / 100.0f;
  return values;
}

class FakeLibraryScript {
 public:
  std::vector<std::string> calls;
  std::map<std::string, int> results;  // call text -> result instead of success
  std::map<std::string, std::string> options;
  int presses = 0;
  int samplesPerMeasurement = 1;
  int measurements = 0;

  // Each call is recorded before the lookup, so scripted failures show up in `calls` too.
  // `success` is the answer when nothing is scripted; SampleCount and KeyState use it to return
  // data instead of 0.
  int Result(const std::string& call, int success = 0) {
    calls.push_back(call);
    const auto scripted = results.find(call);
    return scripted != results.end() ? scripted->second : success;
  }
  int SetOption(const std::string& key, const std::string& value) {
    const int result = Result("Set " + key + "=" + value);
    // Only a result of 0 stores the value, so a scripted failure leaves the earlier option in
    // place for later reads.
    if (result == 0) options[key] = value;
    return result;
  }
  // Each press in `presses` is handed out once, to one button or key poll.
  bool TakePress() {
    if (presses == 0) return false;
    --presses;
    return true;
  }
  int Count(const std::string& call) const { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }
  // Starting rfind at position 0 makes this a prefix test. For example, "Set " matches any
  // recorded option write.
  bool Called(const std::string& prefix) const {
    for (const std::string& call : calls)
      if (call.rfind(prefix, 0) == 0) return true;
    return false;
  }
};

class FakeEyeOne : public caltools::EyeOneLibrary, public FakeLibraryScript {
 public:
  std::map<std::string, std::array<float, 3>> tristimulus;  // by colour space

  int Calibrate() override { return Result("Calibrate"); }
  int TriggerMeasurement() override {
    const int result = Result("Trigger");
    if (result == 0) ++measurements;
    return result;
  }
  int SampleCount() override { return Result("SampleCount", samplesPerMeasurement); }
  // The spectrum is written even when a failure is scripted, so a caller that ignores the result
  // still gets values.
  int GetSpectrum(float spectrum[36], int sample) override {
    const int result = Result("Spectrum " + std::to_string(sample));
    const std::array<float, 36> values = LibrarySpectrum(static_cast<float>(sample));
    std::copy(values.begin(), values.end(), spectrum);
    return result;
  }
  int GetTristimulus(float values[3], int sample) override {
    // Both map reads use operator[], so an unset colour space reads as "" and unknown tristimulus
    // values as zeros. This lookup is not recorded as a "Get" call.
    const std::string space = options["ColorSpaceDescription.Type"];
    const int result = Result("Tristimulus " + space + " " + std::to_string(sample));
    const std::array<float, 3> given = tristimulus[space];
    std::copy(given.begin(), given.end(), values);
    return result;
  }
  int SetOption(const std::string& key, const std::string& value) override {
    return FakeLibraryScript::SetOption(key, value);
  }
  std::string GetOption(const std::string& key) override {
    calls.push_back("Get " + key);
    return options[key];
  }
  // A queued press makes KeyState return 0, and no press returns 1, unless a result for "KeyState"
  // is scripted.
  int KeyState() override { return Result("KeyState", TakePress() ? 0 : 1); }
  int ConnectionState() override { return Result("ConnectionState"); }
};

class FakeI1Pro3 : public caltools::I1Pro3Library, public FakeLibraryScript {
 public:
  // One device, numbered 77, is listed unless a test replaces the list.
  std::vector<caltools::I1Pro3Device> devices = {77};
  caltools::I1Pro3EventHandler handler = nullptr;
  std::vector<int> sizesAsked;  // the buffer size of every option read

  std::vector<caltools::I1Pro3Device> GetDevices() override {
    calls.push_back("GetDevices");
    return devices;
  }
  int OpenDevice(caltools::I1Pro3Device device) override { return Result("Open " + std::to_string(device)); }
  void CloseDevice(caltools::I1Pro3Device device) override { calls.push_back("Close " + std::to_string(device)); }
  int SetOption(caltools::I1Pro3Device, const char* key, const char* value) override {
    return FakeLibraryScript::SetOption(key, value);
  }
  // Each offered buffer size is recorded, even when the call fails. On success snprintf cuts the
  // stored text to fit and ends it with a terminator; `*size` is left as given.
  int GetOption(caltools::I1Pro3Device, const char* key, char* buffer, int* size) override {
    sizesAsked.push_back(*size);
    const int result = Result(std::string("Get ") + key);
    if (result == 0) std::snprintf(buffer, static_cast<std::size_t>(*size), "%s", options[key].c_str());
    return result;
  }
  int Calibrate(caltools::I1Pro3Device) override { return Result("Calibrate"); }
  int TriggerMeasurement(caltools::I1Pro3Device) override {
    const int result = Result("Trigger");
    if (result == 0) ++measurements;
    return result;
  }
  int GetNumberOfAvailableSamples(caltools::I1Pro3Device) override {
    return Result("SampleCount", samplesPerMeasurement);
  }
  int GetSpectrum(caltools::I1Pro3Device, float spectrum[36], int sample) override {
    const int result = Result("Spectrum " + std::to_string(sample));
    const std::array<float, 36> values = LibrarySpectrum(static_cast<float>(sample));
    std::copy(values.begin(), values.end(), spectrum);
    return result;
  }
  int GetButtonStatusD(caltools::I1Pro3Device) override {
    // The pressed code is returned only while a queued press remains, and 0 otherwise.
    return Result("Button", TakePress() ? caltools::kI1Pro3ButtonPressed : 0);
  }
  // The handler is kept so a test can call it later to fake device events.
  void RegisterDeviceEventHandler(caltools::I1Pro3EventHandler registered) override {
    calls.push_back("RegisterHandler");
    handler = registered;
  }
};

}  // namespace caltools_test
