#pragma once
// The tundra model in a program folder of its own: its calibration, a layout of bands,
// its data port turned into a file or a FIFO by the settings, a printer that stopped
// taking data, which holds the port's FIFO open without reading it, and whether a stream
// the printer got holds the whole page.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/printer/printer_driver.h"
#include "app/startup/add_job.h"
#include "calibration/factory/calibration_factory.h"
#include "calibration/store/calibration_store.h"
#include "caltools/simulation/tundra_stream.h"
#include "drivers/tundra_driver/tundra_models.h"
#include "foundation/inks/ink_table.h"
#include "foundation/records/driver_devmode.h"
#include "platform/settings_store.h"
#include "tests/e2e/e2e_harness.h"
#include "tests/e2e/fifo_port_reader.h"
#include "tests/support/fifo_guard.h"
#include "tests/support/fifo_printer.h"

namespace tundra_end_to_end {

namespace fs = std::filesystem;

inline constexpr const char* kModel = "Mimaki JV5-160.4C";
inline constexpr const char* kCalibration = "E2E Tundra";
inline constexpr const char* kPortsKey = "SOFTWARE\\QVR\\Tessaro II\\Ports";
inline constexpr const char* kInks[] = {"Black", "Cyan", "Magenta", "Yellow"};
inline constexpr int kInkCount = 4;
inline constexpr double kDpi = 720;

// A band of 10 mm per channel, one under the other, each of three 10 x 10 mm patches of
// that channel alone at falling amounts: at 720 dpi a page of some 850 pixels and 1134
// lines.
inline constexpr int kPatchMm = 10;
inline constexpr int kAmounts[] = {255, 170, 85};
inline std::string BandLayout() {
  std::string text = "VX2_LAYOUT_V1\r\n";
  for (int band = 0; band < kInkCount; ++band)
    for (std::size_t patch = 0; patch < std::size(kAmounts); ++patch) {
      const std::string side = std::to_string(kPatchMm) + ".000000";
      text += "COLOR:" + std::to_string(static_cast<int>(patch) * kPatchMm) + ".000000," +
              std::to_string(band * kPatchMm) + ".000000," + side + "," + side + ",CHANNEL";
      for (int channel = 0; channel < kInkCount; ++channel)
        text += "," + std::to_string(channel == band ? kAmounts[patch] : 0);
      text += ",\r\n";
    }
  return text;
}

// A dot size of the plug-in's settings record and what the stream carries with it.
struct DotSizeCase {
  const char* name;
  std::uint8_t dotSize;      // the record's dot size byte
  std::uint8_t dotSetting;   // drop levels, as the calibration reads them from the head
  int bitsPerPixel;          // of the QD blocks
  std::array<int, 4> drops;  // picolitres per drop level, [0] unused
};

inline void PrintTo(const DotSizeCase& c, std::ostream* out) { *out << c.name; }

inline constexpr DotSizeCase kLargeDots{"Large", 0, 1, 1, {0, 21, 0, 0}};
inline constexpr DotSizeCase kVariableDots{"Variable", 3, 3, 2, {0, 7, 14, 21}};

class TundraProgramFolder : public e2e::ProgramFolderTest {
 protected:
  TundraProgramFolder() : ProgramFolderTest(kModel, kCalibration, TUNDRA_DRIVER_FILE) {}

  // The model's data port at `port`, its calibration for `dots`, and the layout.
  void SetUpPrinter(const fs::path& port, const DotSizeCase& dots) {
    ASSERT_TRUE(platform::SettingsStore::fromEnvironment()
                    .setString(kPortsKey, kModel, "FILE:" + port.string())
                    .ok());
    MakeCalibration(dots);
    layout = root.writeFile("spool/Bands.ldf", BandLayout());
  }

  // Made as the calibration manager makes a new one: the plug-in's default record of the
  // model with four inks and the case's dot size, through the calibration factory.
  void MakeCalibration(const DotSizeCase& dots) {
    HeadlessDriverHost host;
    PrinterDriver::Options options;
    options.programFolder = bin().string();
    PrinterDriver driver(host, options);
    ASSERT_TRUE(driver.Bind(fs::path(TUNDRA_DRIVER_FILE).filename().string(), kModel));
    std::optional<std::vector<std::uint8_t>> record = driver.NewSettingsRecord(false);
    ASSERT_TRUE(record);
    DevmodeView head(*record);
    head.setCalibrationName(kCalibration);
    head.setCalibrationMode(devmode::kModeNormal);
    head.setChannelCount(kInkCount);
    for (std::size_t slot = 0; slot < std::size(kInks); ++slot) head.setInkId(slot, FindInkId(kInks[slot]).value());
    head.setDotSetting(dots.dotSetting);
    (*record)[tundra::field::kDotSize] = dots.dotSize;
    std::unique_ptr<KLT_CLASS> made = CreateCalibration(*record, 681);
    ASSERT_NE(made, nullptr) << GetCalibrationError();
    CloseCalibration(std::move(made));
  }

  fs::path layout;
};

// The model's data port is a FIFO that no program reads until a test opens it.
class TundraFifoPort : public TundraProgramFolder {
 protected:
  void SetUp() override { SetUpPrinter(test_support::MakeFifo(fifo()), kLargeDots); }

  fs::path fifo() const { return root.path() / "printer.fifo"; }
};

// A printer that has stopped taking data: the port's FIFO is held open for reading and
// nothing is read, so the plug-in's output never drains, until the test reads on.
using StalledPrinter = test_support::FifoPrinter;

// The printer got the whole page: the stream decodes to the job's end.
inline bool WholeTundraStream(const std::vector<std::uint8_t>& bytes) {
  const platform::Result<tundra_stream::DecodedStream> decoded = tundra_stream::DecodeStream(bytes);
  return decoded && decoded->ended;
}

inline std::size_t WholeTundraStreams(const e2e::FifoPortReader& reader) {
  const std::vector<std::vector<std::uint8_t>> streams = reader.streams();
  return static_cast<std::size_t>(std::count_if(streams.begin(), streams.end(), WholeTundraStream));
}

}  // namespace tundra_end_to_end
