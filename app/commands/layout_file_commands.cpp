/*
 * Links the main window's layout commands to the layout writer and loader.
 * WorkstationLayoutContext gathers the data folder, the calibration's intent, extra black and ink
 * limit, and the driver's capabilities, settings record, model name and printing mode. Both save
 * commands write the current page with that context. The archive folder is stored under the image
 * dialog key and cut at a character boundary on both read and write.
 */
#include "app/commands/layout_file_commands.h"

#include <algorithm>

#include "app/commands/open_image_command.h"
#include "app/startup/workstation_app.h"
#include "calibration/object/klt_class.h"
#include "foundation/records/driver_devmode.h"
#include "platform/byte_order.h"

namespace {

constexpr std::string_view kArchiveFolderValue = "ArchiveDir";

}  // namespace

// Case-sensitive, so ".LDF" is not a layout file.
bool IsLayoutFileName(std::string_view path) { return path.ends_with(".ldf"); }

LayoutWriteContext WorkstationLayoutContext(const WorkstationApp& app) {
  LayoutWriteContext context;
  context.dataFolder = app.dataFolder();
  const PrinterDriver& driver = app.driver();
  context.calibration.name = driver.calibrationName();
  // Without a calibration only its name is set, and the other calibration fields keep their
  // defaults.
  if (const KLT_CLASS* calibration = driver.calibration(); calibration != nullptr) {
    const CalibrationParms& parms = calibration->parms;
    context.calibration.renderingIntent = parms.renderingIntent;
    // Written into every layout unless the page carries values of a layout file it read.
    context.calibration.extraBlack = parms.extraBlackLevels;
    // Copies exactly as many densities as extraBlackParams holds, taken from the front.
    std::copy_n(parms.extraBlackDensities.begin(), context.calibration.extraBlackParams.size(),
                context.calibration.extraBlackParams.begin());
    context.calibration.inkLimit = parms.rgbInkLimit;
  }
  // Capabilities are asked only of a bound driver and otherwise keep their default.
  if (driver.bound()) context.driver.capabilities = driver.GetDevCaps(-1);
  const std::span<const std::uint8_t> record = driver.record();
  context.driver.settings.assign(record.begin(), record.end());
  // The model name is read only from a record at least one devmode head long.
  if (record.size() >= devmode::kHeadLength) context.driver.modelName = ConstDevmodeView(record).modelName();
  if (driver.HasPrintingMode()) context.driver.printingMode = driver.GetPrintingModeText();
  return context;
}

platform::Status SaveLayout(WorkstationApp& app, const std::string& path) {
  return WriteLayoutFile(app.page(), path, nullptr, true, WorkstationLayoutContext(app));
}

platform::Status SaveLayoutArchive(WorkstationApp& app, const std::string& path, const ArchiveNotice& notice) {
  // The path serves both as the target and as the archive's description of itself.
  return WriteLayoutArchive(app.page(), path, path, WorkstationLayoutContext(app), notice);
}

std::string ReadArchiveFolder(const platform::SettingsStore& store) {
  // A missing value reads as an empty folder.
  return std::string(platform::cutAtCharBoundary(store.readString(kImageDialogKey, kArchiveFolderValue).value_or(""),
                                                 kMaxImageDirLength));
}

platform::Status WriteArchiveFolder(platform::SettingsStore& store, std::string_view folder) {
  return store.setString(kImageDialogKey, kArchiveFolderValue, platform::cutAtCharBoundary(folder, kMaxImageDirLength));
}

platform::Status OpenLayout(WorkstationApp& app, const std::string& path) {
  // The file name's ending alone picks the loader.
  return IsLayoutFileName(path) ? app.LoadLayout(path) : app.LoadLayoutArchive(path);
}
