/*
 * Writes or removes files in a calibration's folder for the steps, turning a failed platform
 * status into false plus the shared last-error text. The parms writers encode the calibration's
 * records and save them the same way.
 */
#include "calibration/steps/step_files.h"

#include <string>

#include "calibration/folder/calibration_files.h"
#include "calibration/object/klt_class.h"
#include "calibration/store/calibration_store.h"

namespace calibration_steps {
namespace files = calibration_files;

namespace {

// Only the file name goes into the error text, not the folder path.
bool Report(const platform::Status& status, std::string_view file) {
  if (status) return true;
  SetCalibrationError("Cannot write file '" + std::string(file) + "': " + status.error() + ".");
  return false;
}

}  // namespace

bool SaveFolderFile(const KLT_CLASS& calibration, std::string_view file, std::span<const std::uint8_t> bytes) {
  return Report(files::ReplaceFile(files::FolderFile(calibration.folder, file), bytes), file);
}

bool SaveFolderText(const KLT_CLASS& calibration, std::string_view file, std::string_view text) {
  return Report(files::ReplaceTextFile(files::FolderFile(calibration.folder, file), text), file);
}

bool DeleteFolderFile(const KLT_CLASS& calibration, std::string_view file) {
  return Report(files::RemoveFileIfPresent(files::FolderFile(calibration.folder, file)), file);
}

bool SaveParms(const KLT_CLASS& calibration) {
  // RunStep returns kStepFailed when this fails, even after the step's own work succeeded.
  return SaveFolderFile(calibration, files::kParms, calibration.parms.Encode());
}

bool SaveMixParms(const KLT_CLASS& calibration) {
  return SaveFolderFile(calibration, files::kMixParms, EncodeMixParms(calibration.mixParms));
}

}  // namespace calibration_steps
