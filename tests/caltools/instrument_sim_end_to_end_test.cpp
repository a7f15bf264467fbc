// instrument-sim and the instrument layer together, as an operator reads a density test with
// the workstation: a reading run against the program, over the 97 patches of the sheet
// again and again, with the white calibration falling due after 385 readings.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "caltools/simulation/sheet.h"
#include "caltools/instrument_calls.h"
#include "caltools/instrument_state.h"
#include "foundation/inks/ink_table.h"
#include "platform/child_process.h"
#include "platform/port_devices.h"
#include "platform/settings_store.h"
#include "tests/support/scratch_folder.h"

namespace caltools_test {
namespace {

using namespace caltools;
using std::chrono::milliseconds;

constexpr int kPort = 4;
constexpr int kDensityTestReadings = 385;

// The density test: the paper, then 24 steps of each of cyan, magenta, yellow and black.
simulation::Sheet DensityTestSheet() {
  std::vector<std::uint8_t> ids;
  for (const char* ink : {"Cyan", "Magenta", "Yellow", "Black"}) ids.push_back(*FindInkId(ink));
  std::vector<std::vector<std::uint8_t>> amounts = {{0, 0, 0, 0}};
  for (std::size_t ink = 0; ink < ids.size(); ++ink) {
    for (int step = 1; step <= 24; ++step) {
      std::vector<std::uint8_t> row(ids.size(), 0);
      row[ink] = static_cast<std::uint8_t>((255 * step + 12) / 24);
      amounts.push_back(row);
    }
  }
  return simulation::PrintSheet(simulation::PrintingModel(ids), amounts);
}

// The lines instrument-sim writes, one at a time.
class OutputLines {
 public:
  explicit OutputLines(platform::ChildProcess& child) : child_(child) {}

  // The next line without its end; empty when none came within a minute.
  std::string next() {
    std::string line;
    char c = 0;
    // A byte at a time: a read returns only once all it asked for has come.
    for (;;) {
      platform::Result<std::size_t> got = child_.read(&c, 1, milliseconds(60000));
      if (!got || *got == 0 || c == '\n') return line;
      line += c;
    }
  }

 private:
  platform::ChildProcess& child_;
};

TEST(SpectroSimEndToEnd, AReadingRunReadsTheDensityTestAndCalibratesEvery385Readings) {
  test_support::ScratchFolder scratch;
  const simulation::Sheet sheet = DensityTestSheet();
  ASSERT_EQ(sheet.patches.size(), 97u);
  const std::string sheetFile = (scratch.path() / "density-test.txt").string();
  ASSERT_TRUE(simulation::WriteSheetFile(sheetFile, sheet).ok());

  platform::Result<platform::ChildProcess> started = platform::ChildProcess::start(
      INSTRUMENT_SIM_PROGRAM, {"Gretag SpectroScan", sheetFile}, {.pipeInput = true, .pipeOutput = true});
  ASSERT_TRUE(started) << started.error();
  platform::ChildProcess& sim = *started;
  OutputLines output(sim);
  const std::string device = output.next();
  ASSERT_FALSE(device.empty());

  ResetSpectroState();
  platform::SettingsStore store = platform::SettingsStore::fromEnvironment();
  ASSERT_TRUE(store.setString(platform::kPortsSettingsKey, "COM" + std::to_string(kPort), device).ok());
  ASSERT_EQ(WriteSpectroSettings("Gretag SpectroScan", kPort), 1);

  // The reading run of the density test.
  char name[kSpectroNameSize];
  int port = 0;
  ASSERT_EQ(ReadSpectroSettings(name, &port), 1);
  const int mode = (GetSpectroCaps(name) & kSpectroTable) != 0 ? kSpectroTable : kSpectroSpot;
  EXPECT_EQ(mode, kSpectroTable);
  ASSERT_NE(OpenSpectro(name, port, mode), 0);
  SetSpectroReadingsPerCalibration(kDensityTestReadings);
  EXPECT_EQ(NeedsSpectroZeroCalibration(), 0);
  EXPECT_EQ(SetSpectroTableOption(1), 0);

  std::vector<int> calibratedBefore;
  const int readings = 4 * static_cast<int>(sheet.patches.size());
  for (int reading = 0; reading < readings; ++reading) {
    if (NeedsSpectroCalibration()) {
      ASSERT_EQ(CalibrateSpectro(), 1) << "before reading " << reading;
      calibratedBefore.push_back(reading);
    }
    ASSERT_TRUE(sim.write("\n").ok());
    ASSERT_EQ(output.next(), "patch " + std::to_string(reading + 1));
    float spectrum[16] = {};
    ASSERT_EQ(MeasureSpectro(spectrum), 1) << "reading " << reading;
    const Spectrum& expected = sheet.patches[static_cast<std::size_t>(reading) % sheet.patches.size()];
    for (int i = 0; i < 16; ++i)
      ASSERT_NEAR(spectrum[i], expected[static_cast<std::size_t>(i)], 1e-4 * expected[static_cast<std::size_t>(i)])
          << "reading " << reading << " sample " << i;
  }
  EXPECT_EQ(calibratedBefore, (std::vector<int>{0, kDensityTestReadings}));
  EXPECT_EQ(CloseSpectro(), 1);

  sim.closeInput();
  platform::Result<std::optional<platform::ExitStatus>> ended = sim.wait(milliseconds(60000));
  ASSERT_TRUE(ended && *ended);
  EXPECT_TRUE((*ended)->succeeded());
  ResetSpectroState();
  (void)store.deleteValue(platform::kPortsSettingsKey, "COM" + std::to_string(kPort));
}

}  // namespace
}  // namespace caltools_test
