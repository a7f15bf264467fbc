/*
 * Sets up a printer whose port is a file, printer.prn in the maker folder: the constructor copies
 * the driver plug-in and the screening matrix into a Program folder there, points the
 * screening-matrix lookup at it and records FILE:<path> as kModel's port in the settings store.
 * NewSettingsRecord loads the copied plug-in to build a settings record naming a calibration, its
 * inks and a resolution. PrintHeadJob prints through PrintHeadJobIntoFile with the same model,
 * folders and port, returning what that gives.
 */
#include "tests/support/wizard_run/file_port_printer.h"

#include <stdexcept>

#include "calibration/conversion/screening_matrices.h"
#include "drivers/driver_interface.h"
#include "foundation/inks/ink_table.h"
#include "foundation/records/driver_devmode.h"
#include "foundation/system/system_folders.h"
#include "platform/byte_order.h"
#include "platform/port_devices.h"
#include "platform/settings_store.h"
#include "printsrv/file_port_job.h"
#include "tests/support/paths/test_paths.h"

namespace wizard_run {
namespace {

namespace fs = std::filesystem;

// The plug-in's own job settings it needs set here.
constexpr std::size_t kDotSizeField = 152;   // 0: large drops only
constexpr std::size_t kDitheringField = 174;  // 0: threshold matrix

}  // namespace

// Throws std::runtime_error when the settings store refuses the port; the directory and copy calls
// throw std::filesystem::filesystem_error on failure.
FilePortPrinter::FilePortPrinter()
    : programFolder_(fs::path(GetMakerFolder()) / "Program"), port_(fs::path(GetMakerFolder()) / "printer.prn") {
  // A plug-in stays mapped once loaded, so a copy made by an earlier run in this process
  // is kept rather than written over.
  fs::create_directories(programFolder_);
  fs::copy_file(TUNDRA_DRIVER_FILE, programFolder_ / fs::path(TUNDRA_DRIVER_FILE).filename(),
                fs::copy_options::skip_existing);
  fs::copy_file(TESSARO_MTX_FILE, programFolder_ / std::string(kScreeningMatrixFile), fs::copy_options::skip_existing);
  SetScreeningMatrixFolderForTesting(programFolder_.string());
  if (!platform::SettingsStore::fromEnvironment()
           .setString(platform::kPortsSettingsKey, kModel, "FILE:" + port_.string())
           .ok())
    throw std::runtime_error("the settings store refused the printer's port");
}

platform::Result<std::vector<std::uint8_t>> FilePortPrinter::NewSettingsRecord(const std::string& calibrationName,
                                                                               const std::vector<std::string>& inks,
                                                                               int dpi) const {
  // Loads the copy in programFolder_, the same folder PrintHeadJob passes to the job.
  platform::Result<driverplugin::DriverLibrary> plugin =
      driverplugin::DriverLibrary::open((programFolder_ / fs::path(TUNDRA_DRIVER_FILE).filename()).string());
  if (!plugin) return platform::Error{plugin.error()};
  auto length = plugin->function<GetDevmodeLenFn>("GetDevmodeLen");
  auto defaults = plugin->function<GetDefaultDevmodeFn>("GetDefaultDevmode");
  if (length == nullptr || defaults == nullptr) return platform::Error{"the plug-in makes no settings record"};
  // The plug-in sets the record's size and kModel's defaults before the calibration fields are
  // written over them.
  std::vector<std::uint8_t> record(static_cast<std::size_t>(length()));
  defaults(kModel, record.data());
  DevmodeView head(record);
  head.setCalibrationName(calibrationName);
  head.setCalibrationMode(devmode::kModeNormal);
  head.setChannelCount(static_cast<std::int8_t>(inks.size()));
  // Ink ids go by position, e.g. inks {A, B} give slot 0 A's id and slot 1 B's; the first unknown
  // name fails the whole record.
  for (std::size_t position = 0; position < inks.size(); ++position) {
    const std::optional<std::uint8_t> ink = FindInkId(inks[position]);
    if (!ink) return platform::Error{"no ink named " + inks[position]};
    head.setInkId(position, *ink);
  }
  head.setDotSetting(1);
  // Both resolutions are stored little-endian as int16, so dpi 720 writes the bytes 0xD0 0x02.
  platform::storeLE(std::span(record), devmode::kHorizontalResolutionOffset, static_cast<std::int16_t>(dpi));
  platform::storeLE(std::span(record), devmode::kVerticalResolutionOffset, static_cast<std::int16_t>(dpi));
  record[kDotSizeField] = 0;
  record[kDitheringField] = 0;
  return record;
}

platform::Result<std::vector<std::uint8_t>> FilePortPrinter::PrintHeadJob(JobCalibrationOpener openCalibration) {
  // openCalibration is moved into the job description and passed on untouched.
  return PrintHeadJobIntoFile({kModel, GetMakerFolder(), programFolder_.string(), port_, std::move(openCalibration)});
}

}  // namespace wizard_run
