#pragma once
// A host of the advanced settings window with no current calibration, so the window opens
// and closes its own; the test sheets cannot be printed.

#include <string>
#include <vector>

#include "caltools/advanced_settings/advanced_settings.h"

namespace settings_host_test {

struct NoCurrentHost : advanced_settings::SettingsHost {
  std::string programFolder;
  KLT_CLASS* CurrentCalibration() override { return nullptr; }
  KLT_CLASS* ReloadCurrentCalibration(const std::string&) override { return nullptr; }
  bool PrintExtraBlackTest(const std::string&, int, const std::vector<int>&, const std::vector<std::string>&) override {
    return false;
  }
  bool PrintExtraBlackSamples(const std::string&, const std::vector<short>&, const std::vector<std::string>&,
                              int) override {
    return false;
  }
  std::string ProgramFolder() override { return programFolder; }
};

}  // namespace settings_host_test
