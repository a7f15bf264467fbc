#pragma once
// The one-time import of an older installation's data: its calibrations, job queue and
// guide-line sets lived in folders beside the program and now live in the data folder.
// This class finds the old folders, lists their files and copies them without ever
// overwriting; the dialog (data_import_dialog.h) shows it and runs the copy on a worker
// thread. Nothing here touches a widget.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/settings_store.h"

// Its existence in the data folder means the import was done (or was not needed).
inline constexpr std::string_view kDataImportMarkerName = "vx690_data_updated";
// Rewritten by every copy: one line per file that could not be copied.
inline constexpr std::string_view kDataImportErrorListName = "errors.txt";
// Present in the machine's settings after an earlier installation.
inline constexpr std::string_view kPreviousInstallationKey = R"(SOFTWARE\QVR)";
inline constexpr int kDataImportCountdownSeconds = 5;

inline constexpr std::string_view kDataImportCaption = "Version 6.90 data adjustment";
inline constexpr std::string_view kImportCompletedText = "Operation completed";

// An old folder and the data folder's folder its files go to.
struct OldDataFolder {
  std::string oldPath;
  std::string newPath;
};

struct ImportFile {
  std::string source;
  std::string target;
  std::uint64_t size = 0;  // 0 when the system could not tell
};

// What the copy reports while it runs. Both are called on the copying thread.
struct ImportCopyReport {
  // A message for the operator, e.g. a folder that could not be created.
  std::function<void(const std::string& message)> message;
  // The progress bar (0..100) and, when it changed enough to be shown, a new text.
  std::function<void(int percent, const std::string* text)> progress;
};

struct ImportOutcome {
  int errorCount = 0;
  std::string summaryText;  // "Copied %d files of %d"
  // The operator's message about failed copies; empty when there were none.
  std::string errorMessage;
};

class DataImport {
 public:
  DataImport(std::string programFolder, std::string dataFolder, const platform::SettingsStore& store);

  // Whether the import is to be offered. Unless forced: not when the marker exists; and
  // without an earlier installation the marker is written, so the check runs only once.
  bool PreparePaths(bool forced);
  bool forced() const { return forced_; }

  // Finds the old folders (in any letter case) and lists every regular file below them,
  // skipping names that begin with "." and never following symbolic links.
  void ListFiles();
  const std::vector<OldDataFolder>& folders() const { return folders_; }
  const std::vector<ImportFile>& files() const { return files_; }
  std::uint64_t totalBytes() const { return totalBytes_; }
  // The progress text before the copy: "Copied 0.0MB files of <total>MB".
  std::string InitialProgressText() const;

  // One second of the countdown: its text, and whether the copy starts now. The copy
  // starts at the sixth call, right after the text was shown with 0.
  struct CountdownStep {
    std::string text;
    bool startCopy = false;
  };
  CountdownStep TickCountdown();

  // Copies every listed file into its target, creating every level of its folder and
  // never replacing an existing file; each failure is a line of the error list. Writes
  // the marker at the end. Runs on any one thread; the report's calls come from it.
  ImportOutcome CopyFiles(const ImportCopyReport& report);

  const std::string& programFolder() const { return programFolder_; }
  const std::string& dataFolder() const { return dataFolder_; }

 private:
  void WriteMarker() const;
  void ListFolder(const std::string& folder, const std::string& target);

  std::string programFolder_;
  std::string dataFolder_;
  const platform::SettingsStore& store_;
  bool forced_ = false;
  int countdown_ = kDataImportCountdownSeconds;
  std::vector<OldDataFolder> folders_;
  std::vector<ImportFile> files_;
  std::uint64_t totalBytes_ = 0;
};
