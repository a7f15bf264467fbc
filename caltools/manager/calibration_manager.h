#pragma once
// The calibration manager's plain logic: the list of every calibration of the store, the
// buttons the selection allows, and the commands on the selected calibrations (copy,
// rename, delete, archive export and import, update to the next format version, density
// test, conversion of an MS JP calibration for the MS ZoRur). The widget
// (calibration_manager_dialog.h) shows the rows, the buttons and the busy display and
// hands clicks, label edits and timer ticks to this class; tests drive it without a
// display through recording dialog services.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "caltools/dialogs/dialog_services.h"
#include "foundation/records/calibration_list_entry.h"

class KLT_CLASS;

namespace caltools {

inline constexpr const char* kManagerCaption = "Calibration manager";
inline constexpr int kUpdateTimerId = 83;
inline constexpr int kUpdateTimerIntervalMs = 250;

// What the manager needs of the workstation around it.
class CalibrationManagerHost {
 public:
  virtual ~CalibrationManagerHost() = default;
  virtual std::string CurrentCalibrationName() const = 0;
  virtual std::string CurrentPrinterModel() const = 0;
  // Leaves no calibration current, before the current one is deleted.
  virtual void ClearCurrentCalibration() = 0;
  // The printer driver's settings dialog for a new calibration; nothing on Cancel.
  virtual std::optional<std::vector<std::uint8_t>> NewSettingsRecord() = 0;
  // Queues the density test page (size 1 small .. 4 scan) of a calibration.
  virtual void PrintDensityTest(int size, const std::string& calibrationName) = 0;
  // Refills the main window's calibration chooser.
  virtual void RefillCalibrationChooser() = 0;
  // The folder of the printer driver plug-ins.
  virtual std::string ProgramFolder() const = 0;
  // Runs the calibration wizard on the calibration in `calibration`. The wizard may put a
  // newly opened object in the slot (after a density reading); the manager closes whatever
  // the slot holds afterwards.
  virtual void RunWizard(std::unique_ptr<KLT_CLASS>& calibration) = 0;
};

// One row of the list.
struct CalibrationRow {
  std::string name;
  std::string printer;
  std::string date;     // local time "%d/%m/%y %H:%M"
  std::string state;    // "Step %d"
  std::string version;  // "6.81", or the release name of an older version
  bool operator==(const CalibrationRow&) const = default;
};

struct ManagerButtons {
  bool importArchive = false, exportArchive = false, remove = false, copy = false, create = false, update = false,
       edit = false, densityTest = false, convert = false, close = true;
  std::string updateCaption = "Update";
  bool operator==(const ManagerButtons&) const = default;
};

// The busy display: a status text and a progress bar in place of Close.
struct BusyDisplay {
  bool shown = false;
  std::string text;
  int rangeMax = 100;
  int position = 0;
};

// The release name of a calibration format version: "%.2f" of version / 100 from 600 on,
// below it the name of the releases that wrote it ("Unknown" for none).
std::string VersionName(std::int32_t version);
// The row of a store entry.
CalibrationRow RowOf(const CalibrationListEntry& entry);
// The name a calibration converted for the MS ZoRur gets.
std::string ConvertedCalibrationName(std::string_view source);
// The unit of the export's progress bar: 1024 bytes below 1 MiB in all, else 1 MiB.
std::int64_t ExportProgressUnit(std::int64_t totalBytes);

class CalibrationManager {
 public:
  CalibrationManager(DialogServices& services, CalibrationManagerHost& host);
  ~CalibrationManager();
  CalibrationManager(const CalibrationManager&) = delete;
  CalibrationManager& operator=(const CalibrationManager&) = delete;

  // What the widget shows; `changed` runs after each change of rows, buttons or busy
  // display (the widget repaints at once, as long commands run on its thread).
  const std::vector<CalibrationRow>& rows() const { return rows_; }
  const ManagerButtons& buttons() const { return buttons_; }
  const BusyDisplay& busy() const { return busy_; }
  // The row to bring into view after a refill, or -1.
  int rowInView() const { return rowInView_; }
  const std::vector<int>& selection() const { return selection_; }
  const std::string& selectedName() const { return selectedName_; }
  int updateState() const { return updateState_; }
  std::function<void()> changed;
  // Opens a calibration for the commands (normal mode); tests put in calibration objects
  // whose computation they script.
  std::function<std::unique_ptr<KLT_CLASS>(std::string_view)> opener;

  // Opening: the list without a name in view, Create enabled.
  void Open();
  void FillList(std::string_view nameInView = {});
  // A click in the list: the selected rows, any order.
  void Select(std::vector<int> rows);
  void UpdateButtons();

  void ExportArchive();
  // Imports an archive the operator chooses; the list is refilled with it in view.
  void ImportArchive();
  void DeleteSelected();
  bool CopySelected(std::int32_t suffixVersion = 0);
  // The end of a label edit: true when the row took the new text.
  bool Rename(int row, const std::string& newName);
  void Create();
  void Edit();
  // The density test choice's item (0 small .. 3 scan).
  void PrintDensityTest(int sizeIndex);
  void Update();
  void Tick(int timerId);
  void ConvertToZoRur();
  // Close: refills the main window's chooser.
  void Close();
  // The window's close box: true when the dialog may end. While an update runs the
  // operator is asked whether to abort it, and the dialog stays open either way.
  bool RequestClose();

 private:
  void ShowBusy(const char* text);
  void Notify();
  // The one place the calibration wizard runs on a calibration made or opened here; the
  // calibration is closed afterwards.
  void RunWizard(std::unique_ptr<KLT_CLASS> calibration);
  void ShowError(const std::string& text);
  std::string FolderOf(std::string_view name) const;
  void EndUpdate();

  DialogServices& services_;
  CalibrationManagerHost& host_;
  std::vector<CalibrationListEntry> entries_;
  std::vector<CalibrationRow> rows_;
  std::vector<int> selection_;
  ManagerButtons buttons_;
  BusyDisplay busy_;
  int rowInView_ = -1;
  std::string selectedName_;
  std::int32_t upgradeVersion_ = 0;
  int updateState_ = 0;
  std::unique_ptr<KLT_CLASS> updating_;
};

}  // namespace caltools
