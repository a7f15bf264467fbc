// What version 700 adds to the folder: its own part of the load (ink curves, mixing
// parameters, the paper's XYZ) and the backups the calibration wizard takes while it
// runs, so that cancelling brings the working files back.

#include <algorithm>

#include "calibration/folder/calibration_files.h"
#include "calibration/folder/curve_records.h"
#include "calibration/object/klt_v600.h"
#include "calibration/colorimetry/reflectance_helpers.h"
#include "calibration/store/calibration_store.h"

namespace {

namespace files = calibration_files;

// The working files a backup holds. `parms` goes last: its backup is written last and
// marks a complete backup.
constexpr std::array<std::string_view, 5> kBackedUpFiles = {files::kDensityTest, files::kCalibrationPage,
                                                            files::kMixParms, files::kCurves, files::kParms};

std::string backupName(std::string_view file) { return std::string(files::kBackupPrefix) + std::string(file); }

}  // namespace

int KLT_CLASS_V700::Load() {
  if (!KLT_CLASS_V630::Load()) return 0;

  platform::Result<std::optional<std::vector<std::uint8_t>>> curves = files::ReadFolderFile(folder, files::kCurves);
  if (!curves) {
    SetCalibrationError(curves.error());
    return 0;
  }
  for (int c = 0; c < channelCount; ++c) {
    if (!*curves) {
      SetInkCurve(c, 1, {});
      continue;
    }
    // The writer stores only the process inks: a missing record reads as zeros.
    std::uint8_t state = 0;
    CurveValues curve{};
    ReadCurveRecord(**curves, static_cast<std::size_t>(c), state, curve);
    SetInkCurve(c, state, curve);
  }

  platform::Result<std::optional<std::vector<std::uint8_t>>> mixFile = files::ReadFolderFile(folder, files::kMixParms);
  if (!mixFile) {
    SetCalibrationError(mixFile.error());
    return 0;
  }
  if (*mixFile) {
    platform::Result<MixParmsTable> table = DecodeMixParms(**mixFile);
    if (!table) {
      SetCalibrationError(table.error());
      return 0;
    }
    mixParms = *table;
  } else {
    ConstDevmodeView head{std::span<const std::uint8_t>(settingsHead)};
    for (int position = 0; position < head.channelCount(); ++position)
      mixParms[static_cast<std::size_t>(position)] =
          MixParms::DefaultsFor(FindInk(head.inkId(static_cast<std::size_t>(position)))->kind);
  }

  if (!LoadDensityTest()) return 0;

  // The paper is the first unprinted patch of the calibration page.
  for (const PatchRecord& patch : calibrationPage.records) {
    if (patch.kind() != kPatchColour) continue;
    bool unprinted = true;
    for (int c = 0; c < channelCount; ++c) unprinted = unprinted && patch.inkValue(static_cast<std::size_t>(c)) == 0;
    if (!unprinted) continue;
    SpectrumToXyzD65(patch.spectrum(), paperXYZ[0], paperXYZ[1], paperXYZ[2]);
    break;
  }
  // Colours go through the gamut of the measured colour pages, scaled to their paper: a
  // folder whose gamut step never ended, or that lost its gamut or pages, separates none.
  colourCalibrationFinished = parms.state >= 5 && ownGamut && paperXYZ[1] > 0;
  return 1;
}

int KLT_CLASS_V700::BackupFiles() {
  auto fail = [](const std::string& why) {
    SetCalibrationError("Cannot back up the calibration: " + why);
    return 0;
  };
  auto path = [&](std::string_view file) { return files::FolderFile(folder, file); };
  // Without the marker a half-written backup is never restored.
  if (platform::Status removed = files::RemoveFileIfPresent(path(backupName(files::kParms))); !removed)
    return fail(removed.error());

  auto write = [&](std::string_view file, std::span<const std::uint8_t> bytes) {
    platform::Status written = files::ReplaceFile(path(backupName(file)), bytes);
    return written ? std::string() : written.error();
  };
  std::string error = write(files::kDensityTest, EncodeDensityTest(densityTest));
  if (error.empty()) error = write(files::kCalibrationPage, EncodeCalibrationPage(calibrationPage));
  if (error.empty()) error = write(files::kMixParms, EncodeMixParms(mixParms));
  if (error.empty()) {
    // A missing `curves` leaves no backup of it, which restores as no curves.
    platform::Status curves = files::FileExists(path(files::kCurves))
                                  ? files::CopyFileReplacing(path(files::kCurves), path(backupName(files::kCurves)))
                                  : files::RemoveFileIfPresent(path(backupName(files::kCurves)));
    if (!curves) error = curves.error();
  }
  if (error.empty()) error = write(files::kParms, parms.Encode());
  return error.empty() ? 1 : fail(error);
}

int KLT_CLASS_V700::RestoreBackup() {
  auto path = [&](std::string_view file) { return files::FolderFile(folder, file); };
  if (!files::FileExists(path(backupName(files::kParms)))) {
    SetCalibrationError("Cannot restore the calibration: there is no complete backup.");
    return 0;
  }
  for (std::string_view file : kBackedUpFiles) {
    std::string backup = path(backupName(file));
    platform::Status restored = file == files::kCurves && !files::FileExists(backup)
                                    ? files::RemoveFileIfPresent(path(file))
                                    : files::CopyFileReplacing(backup, path(file));
    if (!restored) {
      // The backup stays, so the restore can be tried again.
      SetCalibrationError("Cannot restore the calibration: " + restored.error());
      return 0;
    }
  }
  return DiscardBackup();
}

int KLT_CLASS_V700::DiscardBackup() {
  // The marker goes first, so a discard cut short never leaves a backup that looks whole.
  for (auto file = kBackedUpFiles.rbegin(); file != kBackedUpFiles.rend(); ++file) {
    if (platform::Status removed = files::RemoveFileIfPresent(files::FolderFile(folder, backupName(*file))); !removed) {
      SetCalibrationError("Cannot delete the calibration backup: " + removed.error());
      return 0;
    }
  }
  return 1;
}
