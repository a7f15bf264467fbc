#pragma once
// Stand-ins for what the printer binding asks of the workstation (messages, the serial
// trigger, the calibration box, the ink window) and of the calibration factory, and a
// program folder with the test plug-ins. Shared by the binding and selection tests.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/printer/printer_driver.h"
#include "calibration/object/klt_class.h"
#include "calibration/store/calibration_store.h"
#include "platform/settings_store.h"
#include "tests/drivers/test_driver_support.h"

namespace printer_fakes {

// The calibration the workstation tests install and choose.
inline constexpr const char* kCalibration = "Silk 720";

// Records everything the binding shows or asks, in order, as "kind:text".
class FakeDriverHost : public PrinterDriverHost {
 public:
  bool answerYes = true;
  std::vector<std::string> events;
  std::vector<LoggedJobInk> inks;

  void showError(std::string_view text) override { events.push_back("error:" + std::string(text)); }
  void showWarning(std::string_view text) override { events.push_back("warning:" + std::string(text)); }
  void showInformation(std::string_view text) override { events.push_back("info:" + std::string(text)); }
  bool askYesNo(std::string_view question) override {
    events.push_back("ask:" + std::string(question));
    return answerYes;
  }
  void stopSerialTrigger() override { events.push_back("stop"); }
  void startSerialTrigger() override { events.push_back("start"); }
  void calibrationChanged(std::string_view name, const KLT_CLASS* calibration) override {
    events.push_back("changed:" + std::string(name) + (calibration != nullptr ? "+object" : ""));
  }
  void showInkUse(const LoggedJobInk& ink) override { inks.push_back(ink); }

  // The events of one kind ("error", "changed", ...), their texts only.
  std::vector<std::string> of(std::string_view kind) const {
    std::vector<std::string> texts;
    std::string prefix = std::string(kind) + ":";
    for (const std::string& event : events)
      if (event.compare(0, prefix.size(), prefix) == 0) texts.push_back(event.substr(prefix.size()));
    return texts;
  }
};

// Opens a calibration as a bare calibration object when its folder holds a `cfg`, as the
// factory would fail with "Calibration not found!" otherwise; counts the opens.
struct FakeCalibrations {
  int opens = 0;

  CalibrationOpener opener() {
    return [this](std::string_view name, int mode) -> std::unique_ptr<KLT_CLASS> {
      ++opens;
      EXPECT_EQ(mode, 4);
      if (!ReadCalibrationCfg(name).ok()) {
        SetCalibrationError(kCalibrationNotFoundText);
        return nullptr;
      }
      auto calibration = std::make_unique<KLT_CLASS>();
      calibration->name = std::string(name);
      return calibration;
    };
  }
};

// Writes a calibration folder holding `record` as its `cfg`.
inline void WriteCalibration(const std::string& name, const std::vector<std::uint8_t>& record) {
  std::filesystem::path folder = std::filesystem::path(GetCalibrationRoot()) / name;
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "cfg", std::ios::binary)
      .write(reinterpret_cast<const char*>(record.data()), static_cast<std::streamsize>(record.size()));
}

inline std::vector<std::uint8_t> ReadCfg(const std::string& name) {
  auto record = ReadCalibrationCfg(name);
  return record.ok() ? *record : std::vector<std::uint8_t>{};
}

// The process's settings and calibrations, which the binding keeps across tests, emptied.
inline void ForgetSettingsAndCalibrations() {
  std::filesystem::remove_all(platform::SettingsStore::fromEnvironment().userFolder());
  std::filesystem::remove_all(GetCalibrationRoot());
  ClearCalibrationError();
}

// A program folder with the full, the required-only and the incomplete test plug-in, a
// library without model table and a file that is no library.
inline void InstallEveryPlugin(const test_driver::PluginFolder& folder) {
  folder.install(test_driver::kFullPlugin);
  folder.install(test_driver::kRequiredOnlyPlugin);
  folder.install(test_driver::kIncompletePlugin);
  folder.install(test_driver::kNoModelsLibrary);
  folder.scratch().writeFile("broken.drv", "not a library");
}

}  // namespace printer_fakes
