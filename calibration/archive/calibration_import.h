#pragma once
// Importing a calibration archive into the calibration store: the calibration of the
// archive becomes <root>/<name>, after the operator agrees to overwrite one of that name.
//
// The files are unpacked into a hidden folder beside the calibrations first and moved
// into the calibration only when the whole archive has read, so a damaged or truncated
// archive leaves no file of it behind and an existing calibration as it was. Every
// failure is told to the operator with its fixed text; progress is reported per block.

#include <string>
#include <string_view>

#include "platform/result.h"

inline constexpr const char* kCannotOpenArchiveText = "Cannot open input file\n(Try to modify the file name!)";
inline constexpr const char* kInvalidArchiveText = "Invalid file format";
inline constexpr const char* kCalibrationImportedText = "Calibration imported correctly.";
inline constexpr const char* kImportCaption = "Import calibration";

// The operator's side of an import: the workstation shows these as message boxes and a
// progress dialog, tests record them.
class CalibrationImportUi {
 public:
  virtual ~CalibrationImportUi() = default;
  virtual bool askYesNo(const std::string& question) = 0;
  virtual void showError(const std::string& text) = 0;
  virtual void showInformation(const std::string& text) = 0;
  // percent 0..100 and the text "Loading calibration... (n%)".
  virtual void showProgress(int percent, const std::string& text) = 0;
};

// Imports the archive at `path` (a path that starts and ends with a double quote is taken
// without them) into the
// calibration folder `root`. The calibration's name on success; on failure an error
// whose text the operator has been shown already (empty when the operator declined to
// overwrite).
platform::Result<std::string> ImportCalibrationArchive(std::string_view path, const std::string& root,
                                                       CalibrationImportUi& ui);
