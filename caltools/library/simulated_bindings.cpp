/*
 * Adapts one simulated device to each maker library interface: every library call becomes a device
 * call, and the device's true or false becomes 0 or one of three error codes. The Eye-One adapter
 * only translates. The i1Pro 3 adapter adds an open flag that gates its device calls, and forwards
 * the device's button presses to the registered event handler.
 */
#include "caltools/library/simulated_bindings.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace caltools {
namespace {

// Error codes of the simulated libraries.
constexpr int kNoInstrument = 1;
constexpr int kNoSuchValue = 2;
constexpr int kNotOpen = 3;

class EyeOneOverDevice : public EyeOneLibrary {
 public:
  explicit EyeOneOverDevice(std::shared_ptr<SimulatedLibraryDevice> device) : device_(std::move(device)) {}

  int Calibrate() override { return device_->Calibrate() ? 0 : kNoInstrument; }
  int TriggerMeasurement() override { return device_->Measure() ? 0 : kNoInstrument; }
  int SampleCount() override { return device_->SampleCount(); }
  // A sample outside the last measurement's samples fails with kNoSuchValue.
  int GetSpectrum(float spectrum[36], int sample) override {
    return device_->Spectrum36(sample, spectrum) ? 0 : kNoSuchValue;
  }
  int GetTristimulus(float values[3], int sample) override {
    return device_->Tristimulus(sample, values) ? 0 : kNoSuchValue;
  }
  // Every option is accepted; a "Reset" of "All" is handled by the device itself, which restores
  // its starting options.
  int SetOption(const std::string& key, const std::string& value) override {
    device_->SetOption(key, value);
    return 0;
  }
  // An unknown option reads as an empty text, since this call has no error result.
  std::string GetOption(const std::string& key) override { return device_->GetOption(key).value_or(""); }
  // Turns the device's answer into the library's convention: 0 when a press was taken, 1 when none
  // was waiting.
  int KeyState() override { return device_->TakePress() ? 0 : 1; }
  int ConnectionState() override { return device_->Connected() ? 0 : kNoInstrument; }

 private:
  std::shared_ptr<SimulatedLibraryDevice> device_;
};

class I1Pro3OverDevice : public I1Pro3Library {
 public:
  // The listener captures this adapter, so the destructor clears it; otherwise a press on the
  // shared device after the adapter is gone would call into a destroyed object.
  explicit I1Pro3OverDevice(std::shared_ptr<SimulatedLibraryDevice> device) : device_(std::move(device)) {
    // The library reports the button from the thread that pressed it.
    device_->SetPressListener([this] {
      // The handler is loaded atomically because presses can come from a thread other than the one
      // that registers it.
      if (const I1Pro3EventHandler handler = handler_.load()) handler(kSimulatedI1Pro3Device, kI1Pro3ButtonEvent);
    });
  }
  ~I1Pro3OverDevice() override { device_->SetPressListener(nullptr); }

  // Lists the one simulated handle only while the device is connected, that is, holds a sheet with
  // patches.
  std::vector<I1Pro3Device> GetDevices() override {
    if (!device_->Connected()) return {};
    return {kSimulatedI1Pro3Device};
  }
  int OpenDevice(I1Pro3Device device) override {
    if (device != kSimulatedI1Pro3Device || !device_->Connected()) return kNoInstrument;
    open_ = true;
    return 0;
  }
  // Any handle clears the open flag; no check is made.
  void CloseDevice(I1Pro3Device) override { open_ = false; }
  int SetOption(I1Pro3Device device, const char* key, const char* value) override {
    if (!Usable(device)) return kNotOpen;
    device_->SetOption(key, value);
    return 0;
  }
  int GetOption(I1Pro3Device device, const char* key, char* buffer, int* size) override {
    if (!Usable(device)) return kNotOpen;
    const std::optional<std::string> value = device_->GetOption(key);
    // A size of 0 or less fails without writing; otherwise the text is cut to *size - 1 bytes so
    // its zero fits, e.g. size 4 turns "SIM-0001" into "SIM".
    if (!value || *size <= 0) return kNoSuchValue;
    const std::size_t length = std::min(value->size(), static_cast<std::size_t>(*size - 1));
    std::memcpy(buffer, value->data(), length);
    buffer[length] = '\0';
    return 0;
  }
  int Calibrate(I1Pro3Device device) override {
    if (!Usable(device)) return kNotOpen;
    return device_->Calibrate() ? 0 : kNoInstrument;
  }
  int TriggerMeasurement(I1Pro3Device device) override {
    if (!Usable(device)) return kNotOpen;
    return device_->Measure() ? 0 : kNoInstrument;
  }
  // An unusable device reports 0 samples rather than an error code.
  int GetNumberOfAvailableSamples(I1Pro3Device device) override { return Usable(device) ? device_->SampleCount() : 0; }
  int GetSpectrum(I1Pro3Device device, float spectrum[36], int sample) override {
    if (!Usable(device)) return kNotOpen;
    return device_->Spectrum36(sample, spectrum) ? 0 : kNoSuchValue;
  }
  int GetButtonStatusD(I1Pro3Device device) override {
    // The usability check comes first, so an unopened device keeps its pending presses.
    return Usable(device) && device_->TakePress() ? kI1Pro3ButtonPressed : 0;
  }
  void RegisterDeviceEventHandler(I1Pro3EventHandler handler) override { handler_.store(handler); }

 private:
  // Usable only between OpenDevice and CloseDevice, and only for the simulated handle.
  bool Usable(I1Pro3Device device) const { return open_ && device == kSimulatedI1Pro3Device; }

  std::shared_ptr<SimulatedLibraryDevice> device_;
  bool open_ = false;
  std::atomic<I1Pro3EventHandler> handler_{nullptr};
};

}  // namespace

std::unique_ptr<EyeOneLibrary> SimulatedEyeOne(std::shared_ptr<SimulatedLibraryDevice> device) {
  return std::make_unique<EyeOneOverDevice>(std::move(device));
}

std::unique_ptr<I1Pro3Library> SimulatedI1Pro3(std::shared_ptr<SimulatedLibraryDevice> device) {
  return std::make_unique<I1Pro3OverDevice>(std::move(device));
}

}  // namespace caltools
