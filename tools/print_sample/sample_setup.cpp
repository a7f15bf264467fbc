// tessaro-sample-setup: makes what the sample print job needs in the data folder of the
// environment ($TESSARO_DATA_DIR, settings in $TESSARO_SETTINGS_DIR):
//   - the printer selection (the workstation's PrinterName and PrinterDriver),
//   - optionally the printer's data port as a file (Ports\<model> = FILE:<path>) for the
//     sample job,
//   - a calibration for the printer, made from the driver's default settings record with
//     four inks, as the calibration manager makes a new one, and measured as the
//     calibration wizard measures it: its density test and colour calibration page
//     printed through the print server and the plug-in into a file (calibration-pages.prn
//     beside the layout file), the sheets rendered from those bytes on the simulated
//     printer of <program folder>/printers/offscreen-printer.txt and read patch by patch
//     (printed_calibration.h),
//   - a sample picture (sample.tif beside the layout file) and a layout that prints it
//     twice across under a band of ink patches, each channel at four amounts, written
//     by the layout writer as the workstation writes its layouts.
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
#include "platform/file_size_limit.h"
#include "platform/known_folders.h"
#include "platform/port_devices.h"
#include "platform/settings_store.h"
#include "tools/print_sample/printed_calibration.h"
#include "tools/print_sample/sample_image.h"
#include "tools/print_sample/sample_layout.h"

namespace {

// The version the calibration manager gives a new calibration, whose profile separates
// the picture.
constexpr std::int32_t kCalibrationVersion = 700;
const char* const kInks[] = {"Black", "Cyan", "Magenta", "Yellow"};

int Fail(const std::string& text) {
  std::fprintf(stderr, "tessaro-sample-setup: %s\n", text.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  platform::IgnoreFileSizeLimitSignal();
  if (argc != 6 && argc != 7)
    return Fail("usage: tessaro-sample-setup <program folder> <driver file> <printer model> <calibration> <layout file> "
                "[<port file>]");
  const std::string programFolder = argv[1], driverFile = argv[2], printer = argv[3], calibration = argv[4];
  const std::string layoutFile = argv[5];

  const std::filesystem::path layoutPath = std::filesystem::absolute(layoutFile);
  std::error_code error;
  std::filesystem::create_directories(GetCalibrationRoot(), error);
  if (error) return Fail("cannot create " + GetCalibrationRoot() + ": " + error.message());
  // The calibration's pages print into a file of their own, the sample job into the port
  // file given (or the printer's own port).
  platform::SettingsStore settings = platform::SettingsStore::fromEnvironment();
  const std::filesystem::path pagesPort = layoutPath.parent_path() / "calibration-pages.prn";
  if (platform::Status stored = settings.setString(platform::kPortsSettingsKey, printer, "FILE:" + pagesPort.string());
      !stored)
    return Fail(stored.error());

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
  const platform::Status measured =
      sample::MeasureThroughPrints(made, sample::SampleMeasuring(driver, pagesPort, programFolder));
  CloseCalibration(std::move(made));
  if (!measured) return Fail("the calibration was not measured: " + measured.error());

  if (argc == 7) {
    const std::string port = std::filesystem::absolute(argv[6]).string();
    if (platform::Status stored = settings.setString(platform::kPortsSettingsKey, printer, "FILE:" + port); !stored)
      return Fail(stored.error());
  } else if (platform::Status removed = settings.deleteValue(platform::kPortsSettingsKey, printer); !removed) {
    return Fail(removed.error());
  }

  const std::string imagePath = (layoutPath.parent_path() / "sample.tif").string();
  if (platform::Status written = sample::WriteSampleImage(imagePath); !written) return Fail(written.error());
  sample::SampleLayoutRequest layout{layoutPath.string(), imagePath, platform::dataFolder(), calibration, printer,
                                     *record};
  if (platform::Status written = sample::WriteSampleLayout(layout); !written) return Fail(written.error());
  return 0;
}
