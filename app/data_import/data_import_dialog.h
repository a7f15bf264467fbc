#pragma once
// The data import's window: the old and new folders, a progress bar and text, a
// countdown before the copy starts (or, when forced, a "Copy data" button), and buttons
// that open either folder in the desktop's file manager when files could not be copied.
// The copy runs on a worker thread and posts its progress here, so the window stays
// responsive; Close is enabled once it has ended.

#include <QDialog>

#include <functional>
#include <memory>
#include <thread>

#include "app/data_import/data_import.h"

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTimer;

class DataImportDialog : public QDialog {
 public:
  // `import` has been prepared (PreparePaths returned true) and outlives the dialog.
  DataImportDialog(DataImport& import, QWidget* parent = nullptr);
  ~DataImportDialog() override;

  // How messages reach the operator; a message box unless a test replaces it.
  std::function<void(const QString& text)> showMessage;
  // How a folder is opened; xdg-open unless a test replaces it.
  std::function<void(const std::string& folder)> openFolder;

  // Starts the copy now, as the end of the countdown and "Copy data" do.
  void StartCopy();
  bool copying() const { return copying_; }

  // Closes unless Close is disabled, i.e. the copy runs or is about to.
  void reject() override;

 private:
  void TickCountdown();
  void ShowProgress(int percent, const QString& text);
  void CopyEnded(const ImportOutcome& outcome);

  DataImport& import_;
  QListWidget* oldFolders_;
  QListWidget* newFolders_;
  QProgressBar* progress_;
  QLabel* progressText_;
  QLabel* statusText_;
  QPushButton* close_;
  QPushButton* copyData_;
  QPushButton* openOld_;
  QPushButton* openNew_;
  QTimer* countdown_;
  bool copying_ = false;
  std::thread worker_;
};

// Runs the import's window modally when the import is to be offered (forced: always);
// returns whether it was shown. Opens the installed folders and settings of this machine.
bool RunDataImport(bool forced, QWidget* parent = nullptr);
