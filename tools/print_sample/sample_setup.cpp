// tessaro-sample-setup: makes what the sample print job needs in the data folder of the
// environment ($TESSARO_DATA_DIR, settings in $TESSARO_SETTINGS_DIR):
//   - the printer selection (the workstation's PrinterName and PrinterDriver),
//   - optionally the printer's data port as a file (Ports\<model> = FILE:<path>),
//   - a calibration for the printer, made from the driver's default settings record with
//     four inks, as the calibration manager makes a new one,
//   - a sample layout of colour patches, each ink at four levels.
//
//   tessaro-sample-setup <program folder> <driver file> <printer model> <calibration> <layout file> [<port file>]

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/printer/printer_driver.h"
#include "app/startup/add_job.h"
#include "calibration/factory/calibration_factory.h"
#include "calibration/store/calibration_store.h"
#include "foundation/inks/ink_table.h"
#include "foundation/records/driver_devmode.h"
#include "platform/atomic_file.h"
#include "platform/settings_store.h"

namespace {

constexpr std::int32_t kCalibrationVersion = 681;
const char* const kInks[] = {"Black", "Cyan", "Magenta", "Yellow"};
constexpr int kLevels[] = {255, 192, 128, 64};

int Fail(const std::string& text) {
  std::fprintf(stderr, "tessaro-sample-setup: %s\n", text.c_str());
  return 1;
}

// One 15 x 15 mm patch per ink and level, the inks in rows, the levels in columns.
std::string SampleLayout() {
  std::string text = "VX2_LAYOUT_V1\r\n";
  for (int ink = 0; ink < 4; ++ink) {
    for (int level = 0; level < 4; ++level) {
      text += "COLOR:" + std::to_string(level * 15) + ".000000," + std::to_string(ink * 15) +
              ".000000,15.000000,15.000000,CHANNEL";
      for (int channel = 0; channel < 4; ++channel) text += "," + std::to_string(channel == ink ? kLevels[level] : 0);
      text += ",\r\n";
    }
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6 && argc != 7)
    return Fail("usage: tessaro-sample-setup <program folder> <driver file> <printer model> <calibration> <layout file> "
                "[<port file>]");
  const std::string programFolder = argv[1], driverFile = argv[2], printer = argv[3], calibration = argv[4];
  const std::string layoutFile = argv[5];

  std::error_code error;
  std::filesystem::create_directories(GetCalibrationRoot(), error);
  if (error) return Fail("cannot create " + GetCalibrationRoot() + ": " + error.message());
  if (argc == 7) {
    const std::string port = std::filesystem::absolute(argv[6]).string();
    if (platform::Status stored = platform::SettingsStore::fromEnvironment().setString(
            "SOFTWARE\\QVR\\Tessaro II\\Ports", printer, "FILE:" + port);
        !stored)
      return Fail(stored.error());
  }

  // Binding stores the printer selection the workstation starts with.
  HeadlessDriverHost host;
  PrinterDriver::Options options;
  options.programFolder = programFolder;
  PrinterDriver driver(host, options);
  if (!driver.Bind(driverFile, printer)) return Fail("the driver " + driverFile + " could not be bound");
  std::optional<std::vector<std::uint8_t>> record = driver.NewSettingsRecord(false);
  if (!record) return Fail("the driver gave no settings record for " + printer);

  DevmodeView head(*record);
  head.setCalibrationName(calibration);
  head.setCalibrationMode(devmode::kModeNormal);
  head.setChannelCount(static_cast<std::int8_t>(std::size(kInks)));
  for (std::size_t slot = 0; slot < std::size(kInks); ++slot) head.setInkId(slot, FindInkId(kInks[slot]).value());
  std::unique_ptr<KLT_CLASS> made = CreateCalibration(*record, kCalibrationVersion);
  if (!made) return Fail("the calibration was not made: " + GetCalibrationError());
  CloseCalibration(std::move(made));

  if (platform::Status written = platform::replaceFileAtomically(layoutFile, SampleLayout()); !written)
    return Fail(written.error());
  return 0;
}
