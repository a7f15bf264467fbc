#pragma once
// The calibration archive import with its dialogs: the modeless progress window
// ("Import calibration": a text line and a bar from 0 to 100), the overwrite question and
// the messages of the import. Used for an archive named on the command line and for one
// dropped on the page. Message boxes need a desktop an operator looks at; on an offscreen
// display (tests) their texts go to standard error and the debug log, and the overwrite
// question is answered No. User-interface thread only.

#include <QDialog>

#include <string>
#include <vector>

#include "calibration/archive/calibration_import.h"
#include "platform/result.h"

class QLabel;
class QProgressBar;

class ImportProgressDialog : public QDialog {
 public:
  explicit ImportProgressDialog(QWidget* owner = nullptr);
  // Moves the bar (0..100), then pauses for the delay when it is not 0, so that a short
  // import can still be followed.
  void SetPos(int position);
  void SetDelay(int milliseconds) { delayMs_ = milliseconds; }
  void SetText(const QString& text);
  int position() const;
  QString text() const;

 private:
  QLabel* text_;
  QProgressBar* bar_;
  int delayMs_ = 0;
};

// Pause after each block of an import shown in the progress window.
inline constexpr int kImportProgressDelayMs = 50;

// Imports the archive with the progress window over `owner`; the calibration's name, or
// the error the operator has been told.
platform::Result<std::string> ImportCalibrationArchiveWithDialogs(const std::string& path, QWidget* owner);

// `Tessaro <archive>.cds`: the toolkit, the import, and the exit code (0 imported, or
// the operator declined to overwrite the calibration of that name; kExitImportFailed
// otherwise, kExitNoDisplay without a display).
int RunCalibrationArchiveImport(const std::vector<std::string>& arguments, const std::string& path);
