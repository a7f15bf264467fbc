/*
 * Reports whether any sub-folder of the calibration root, other than "..", has a name over 39
 * characters.
 */
#include "app/startup/calibration_names.h"

#include "foundation/system/folder_listing.h"

bool HasOverlongCalibrationNames(const std::string& calibrationRoot) {
  for (const FileListEntry& entry : ListFolderFiles(calibrationRoot, "*", kListFoldersOnly, 0))
    if (entry.name != ".." && entry.name.size() > kMaxListedCalibrationName) return true;
  return false;
}
