#pragma once
// The heron model in a program folder of its own: its port settings, its calibration and
// the layout of one band per ink, on the network or on the parallel port, which the
// settings map to a FIFO that no program reads until a test opens it.

#include <filesystem>
#include <iterator>

#include "drivers/heron_driver/heron_settings.h"
#include "platform/port_devices.h"
#include "platform/settings_store.h"
#include "tests/e2e/e2e_harness.h"
#include "tests/support/fifo_guard.h"

namespace heron_end_to_end {

inline constexpr const char* kModel = "Roland XJ-740";
inline constexpr const char* kCalibration = "E2E Heron";
inline constexpr const char* kInks[] = {"Cyan", "Magenta", "Yellow", "Black", "Light Cyan", "Light Magenta"};
inline constexpr int kInkCount = 6;
inline constexpr double kDpi = 360;
inline constexpr int kPatchMm = 10;

class HeronProgramFolder : public e2e::ProgramFolderTest {
 protected:
  HeronProgramFolder() : ProgramFolderTest(kModel, kCalibration, HERON_DRIVER_FILE) {}

  void SetUpPrinter(const heron::PortSettings& port) {
    ASSERT_TRUE(heron::WritePortSettings(kModel, port).ok());
    MakeCalibration({std::begin(kInks), std::end(kInks)});
    // Some 850 lines at 360 dpi in a stream of some 34 KB, which a FIFO (64 KB) holds
    // whole: every line is handed over while the printer takes nothing.
    layout = root.writeFile("spool/Bands.ldf", e2e::ChannelBandLayout(kInkCount, kPatchMm));
  }

  std::filesystem::path layout;
};

// LPT1 stands for the FIFO fifo().
class HeronFifoPort : public HeronProgramFolder {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::SettingsStore::fromEnvironment()
                    .setString(platform::kPortsSettingsKey, "LPT1", test_support::MakeFifo(fifo()).string())
                    .ok());
    ASSERT_NO_FATAL_FAILURE(SetUpPrinter({"", heron::kParallelPort}));
  }

  std::filesystem::path fifo() const { return root.path() / "printer.fifo"; }
};

}  // namespace heron_end_to_end
