/*
 * Provides the logic behind the calibration manager window. It lists calibration folders as rows,
 * tracks the selected row indices, and derives which buttons are enabled. It runs export, import,
 * delete, copy, rename, create, edit, density test, conversion and update through DialogServices
 * (message boxes, file choosers, timers) and the host. entries_ and rows_ are parallel vectors,
 * and selection_ holds indices into them. Every FillList rebuilds both vectors and clears the
 * selection, so indices never outlive a refill. Update is asynchronous: it copies the calibration,
 * starts a recompute on the copy, then Tick polls progress on a timer until EndUpdate.
 */
#include "caltools/manager/calibration_manager.h"

#include <fcntl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "calibration/archive/calibration_archive.h"
#include "calibration/archive/calibration_import.h"
#include "calibration/factory/calibration_factory.h"
#include "calibration/object/klt_class.h"
#include "calibration/store/calibration_store.h"
#include "drivers/driver_interface.h"
#include "foundation/log/debug_log.h"
#include "foundation/records/driver_devmode.h"
#include "platform/paths.h"

namespace caltools {
namespace {

namespace fs = std::filesystem;
using calibration_archive::FormatWithName;

constexpr const char* kArchiveFilter = "Tessaro II Calibrations (*.cds)|*.cds||";
// A calibration's name must fit the name field of its settings record.
constexpr std::size_t kMaxNameBytes = 39;

// Output longer than 255 characters is cut off by snprintf.
template <class... Args>
std::string Format(const char* format, Args... args) {
  char text[256];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

bool IsCalibrationName(std::string_view name) {
  // A name must be non-empty, at most 39 bytes and a single path component, so its folder stays
  // directly under the calibration root.
  return !name.empty() && name.size() <= kMaxNameBytes && platform::isSinglePathComponent(name);
}

FileRequest ArchiveRequest(std::string initialName) {
  FileRequest request;
  request.filter = kArchiveFilter;
  request.defaultExtension = ".cds";
  request.initialName = std::move(initialName);
  request.overwritePrompt = true;
  return request;
}

// The files a converted calibration takes over from its source.
constexpr const char* kConvertedFiles[] = {"density_test", "curves", "calibration_page",
                                          "gamut",        "parms",  "profile.icc"};

}  // namespace

std::string VersionName(std::int32_t version) {
  // From 600 up, the number is shown divided by 100, so 700 gives "7.00". Below that, only exact
  // table entries are named; 305, for example, gives "Unknown".
  if (version >= 600) return Format("%.2f", static_cast<double>(version) / 100.0);
  struct Release {
    std::int32_t version;
    const char* name;
  };
  static constexpr Release kReleases[] = {
      {300, "1.00 - 1.33"}, {310, "1.34"},        {320, "1.42"},        {330, "1.46 - 1.52"}, {340, "2.00 - 2.41"},
      {350, "3.00"},        {360, "3.04 - 3.12"}, {400, "4.00 - 4.05"}, {410, "4.06 - 5.02"}, {420, "5.04"},
      {550, "5.50 - 5.53"}, {554, "5.54"},        {560, "5.60 - 5.61"}, {562, "5.62 - 5.74"}, {580, "5.80 - 5.82"},
      {584, "5.84 - 5.85"}};
  for (const Release& release : kReleases)
    if (release.version == version) return release.name;
  return "Unknown";
}

CalibrationRow RowOf(const CalibrationListEntry& entry) {
  const ConstDevmodeView record(entry.settings);
  CalibrationRow row;
  row.name = record.calibrationName();
  row.printer = record.modelName();
  const std::time_t time = static_cast<std::time_t>(entry.cfgTime);
  std::tm local{};
  char date[32] = "";
  // If the time cannot be converted, the date column stays empty.
  if (localtime_r(&time, &local) != nullptr) std::strftime(date, sizeof date, "%d/%m/%y %H:%M", &local);
  row.date = date;
  row.state = Format("Step %d", entry.state);
  row.version = VersionName(record.calibrationVersion());
  return row;
}

std::string ConvertedCalibrationName(std::string_view source) {
  // Names of 36 bytes or more lose their first two characters before the "L_" prefix, so their
  // length is unchanged; a 39-byte name stays within kMaxNameBytes.
  if (source.size() < 36) return "L_" + std::string(source);
  return "L_" + std::string(source.substr(2));
}

// Progress is counted in KiB below 1 MiB and in MiB from there on: 500000 bytes give a range of
// 488, and 5 MiB give 5.
std::int64_t ExportProgressUnit(std::int64_t totalBytes) { return totalBytes < 1048576 ? 1024 : 1048576; }

// The import's questions and messages as the manager's message boxes, its progress in
// the manager's busy display.
class ManagerImportUi : public CalibrationImportUi {
 public:
  // Adapts the import's questions, messages and progress to the manager's message boxes and busy
  // display.
  ManagerImportUi(DialogServices& services, std::function<void(int, const std::string&)> progress)
      : services_(services), progress_(std::move(progress)) {}
  bool askYesNo(const std::string& question) override {
    return services_.ShowMessage(question, kManagerCaption, MessageIcon::kExclamation, MessageButtons::kYesNo) ==
           MessageAnswer::kYes;
  }
  void showError(const std::string& text) override {
    services_.ShowMessage(text, kManagerCaption, MessageIcon::kError, MessageButtons::kOk);
  }
  void showInformation(const std::string& text) override {
    services_.ShowMessage(text, kManagerCaption, MessageIcon::kInformation, MessageButtons::kOk);
  }
  void showProgress(int percent, const std::string& text) override { progress_(percent, text); }

 private:
  DialogServices& services_;
  std::function<void(int, const std::string&)> progress_;
};

CalibrationManager::CalibrationManager(DialogServices& services, CalibrationManagerHost& host)
    : opener([](std::string_view name) { return OpenCalibration(name, 4); }), services_(services), host_(host) {}

// Closes a calibration left open by an update that never reached EndUpdate.
CalibrationManager::~CalibrationManager() { CloseCalibration(std::move(updating_)); }

void CalibrationManager::Notify() {
  if (changed) changed();
}

void CalibrationManager::ShowError(const std::string& text) {
  services_.ShowMessage(text, kManagerCaption, MessageIcon::kError, MessageButtons::kOk);
}

std::string CalibrationManager::FolderOf(std::string_view name) const {
  return platform::joinPath(GetCalibrationRoot(), std::string(name));
}

void CalibrationManager::Open() {
  buttons_.create = true;
  FillList();
}

// rowInView_ ends on the last row carrying nameInView, or -1. The selection is cleared, so callers
// that want a row selected must call Select afterwards.
void CalibrationManager::FillList(std::string_view nameInView) {
  entries_ = ListCalibrations();
  rows_.clear();
  rowInView_ = -1;
  if (entries_.empty()) ShowError("No calibrations available!");
  for (const CalibrationListEntry& entry : entries_) {
    rows_.push_back(RowOf(entry));
    if (!nameInView.empty() && rows_.back().name == nameInView) rowInView_ = static_cast<int>(rows_.size()) - 1;
  }
  selection_.clear();
  UpdateButtons();
}

void CalibrationManager::Select(std::vector<int> rows) {
  // Out-of-range rows are dropped, then the rest are sorted and duplicates removed: {3, 1, 3, 9}
  // with five rows becomes {1, 3}.
  std::erase_if(rows, [this](int row) { return row < 0 || row >= static_cast<int>(rows_.size()); });
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  selection_ = std::move(rows);
  UpdateButtons();
}

void CalibrationManager::UpdateButtons() {
  const std::size_t selected = selection_.size();
  selectedName_.clear();
  // Import needs at most one selected row, export exactly one, and delete and copy at least one.
  buttons_.importArchive = selected <= 1;
  buttons_.exportArchive = selected == 1;
  buttons_.remove = buttons_.copy = selected >= 1;
  buttons_.convert = false;
  if (selected != 1) {
    buttons_.update = buttons_.densityTest = buttons_.edit = false;
    buttons_.updateCaption = "Update";
    Notify();
    return;
  }
  const CalibrationRow& row = rows_[static_cast<std::size_t>(selection_.front())];
  selectedName_ = row.name;
  // Conversion is offered only when the printer model contains "MS JP".
  buttons_.convert = row.printer.find("MS JP") != std::string::npos;
  // A calibration that does not open keeps the buttons that depend on its contents.
  if (std::unique_ptr<KLT_CLASS> calibration = opener(row.name)) {
    calibration->GetUpgradeVersion(upgradeVersion_);
    const std::int32_t step = calibration->parms.state;
    buttons_.update = upgradeVersion_ != 0 && step >= 2;
    buttons_.updateCaption = buttons_.update ? Format("Update to v%d", upgradeVersion_) : "Update";
    // The density test is offered only at step 1, for the printer that is current on the host.
    buttons_.densityTest = step == 1 && row.printer == host_.CurrentPrinterModel();
    buttons_.edit = calibration->version >= 700;
    CloseCalibration(std::move(calibration));
  }
  Notify();
}

void CalibrationManager::ShowBusy(const char* text) {
  // Showing the busy display disables almost every button. Hiding it (nullptr) enables them all
  // regardless of the selection, so UpdateButtons has to follow.
  busy_.shown = text != nullptr;
  busy_.text = text != nullptr ? text : "";
  busy_.position = 0;
  buttons_.close = !busy_.shown;
  buttons_.importArchive = buttons_.copy = buttons_.remove = buttons_.exportArchive = buttons_.update =
      buttons_.edit = buttons_.create = !busy_.shown;
  Notify();
}

void CalibrationManager::ExportArchive() {
  if (selection_.size() != 1) {
    ShowError("Select only one calibration");
    return;
  }
  const std::string name = rows_[static_cast<std::size_t>(selection_.front())].name;
  std::optional<std::string> target = services_.ChooseFileToSave(ArchiveRequest(name));
  if (!target) return;
  ShowBusy("Saving calibration...");
  const platform::Status written = calibration_archive::WriteCalibrationArchive(
      FolderOf(name), name, *target, [this](std::int64_t done, std::int64_t total) {
        // Progress callback: the unit is recomputed from the total on each call, and rangeMax and
        // position are counted in that unit.
        const std::int64_t unit = ExportProgressUnit(total);
        busy_.rangeMax = static_cast<int>(total / unit);
        busy_.position = static_cast<int>(done / unit);
        busy_.text = Format("Saving calibration... (%.0f%%)",
                            static_cast<double>(static_cast<float>(done) / static_cast<float>(total) * 100.0f));
        Notify();
      });
  ShowBusy(nullptr);
  UpdateButtons();
  if (!written) ShowError(written.error());
}

void CalibrationManager::ImportArchive() {
  std::optional<std::string> path = services_.ChooseFileToOpen(ArchiveRequest(""));
  // The file chooser may have changed the view, so observers are told even when nothing was
  // chosen.
  Notify();
  if (!path) return;
  ManagerImportUi ui(services_, [this](int percent, const std::string& text) {
    // The busy display appears only when the import reports its first progress.
    if (!busy_.shown) ShowBusy("Loading calibration...");
    busy_.rangeMax = 100;
    busy_.position = percent;
    busy_.text = text;
    Notify();
  });
  platform::Result<std::string> imported = ImportCalibrationArchive(*path, GetCalibrationRoot(), ui);
  if (busy_.shown) ShowBusy(nullptr);
  // The import reports its own failures through ManagerImportUi, so nothing more is shown here.
  if (!imported) return;
  host_.RefillCalibrationChooser();
  FillList(*imported);
}

void CalibrationManager::DeleteSelected() {
  if (selection_.empty()) return;
  // The row above the first selected one is kept in view after the list is refilled.
  const std::string nameAbove =
      selection_.front() > 0 ? rows_[static_cast<std::size_t>(selection_.front() - 1)].name : std::string();
  // The first "No" stops the loop; rows deleted before it stay deleted.
  for (int index : selection_) {
    const CalibrationListEntry& entry = entries_[static_cast<std::size_t>(index)];
    const std::string& name = rows_[static_cast<std::size_t>(index)].name;
    if (services_.ShowMessage(FormatWithName("Delete calibration '%s' ?", name), kManagerCaption,
                              MessageIcon::kQuestion, MessageButtons::kYesNo) != MessageAnswer::kYes)
      break;
    // The host lets go of its current calibration before that calibration's folder is removed.
    if (name == host_.CurrentCalibrationName()) host_.ClearCurrentCalibration();
    // A non-zero result is an errno value, which is why it goes through strerror.
    if (const int error = DeleteCalibration(entry.settings); error != 0) {
      LogPrintf("calibration %s not deleted: %s\r\n", name.c_str(), std::strerror(error));
      ShowError("Error deleting calibration");
    }
  }
  FillList(nameAbove);
}

bool CalibrationManager::CopySelected(std::int32_t suffixVersion) {
  std::string lastName;
  for (int index : selection_) {
    const std::string& name = rows_[static_cast<std::size_t>(index)].name;
    // With a version, "Proof" becomes "Proof 710"; without one, it becomes "Proof copy".
    const std::string copyName = suffixVersion != 0 ? Format("%s %d", name.c_str(), suffixVersion) : name + " copy";
    std::error_code error;
    std::vector<fs::path> files;
    // Only regular files directly in the folder are collected; subfolders are not copied.
    for (fs::directory_iterator it(FolderOf(name), error), end; !error && it != end; it.increment(error))
      if (it->is_regular_file(error)) files.push_back(it->path());
    if (error) {
      ShowError("Copy failed (FindFirstFile)");
      return false;
    }
    WaitCursor wait(services_);
    const std::string target = FolderOf(copyName);
    // create_directory returns false when the folder already exists, so a copy never merges into
    // an existing calibration.
    if (!IsCalibrationName(copyName) || !fs::create_directory(target, error)) {
      ShowError("Copy failed (mkdir)");
      return false;
    }
    for (const fs::path& file : files) {
      if (!fs::copy_file(file, fs::path(target) / file.filename(), fs::copy_options::none, error)) {
        LogPrintf("copy of %s failed: %s\r\n", file.c_str(), error.message().c_str());
        // A half copy would look like a calibration of its own.
        fs::remove_all(target, error);
        ShowError("Copy failed (CopyFile)");
        return false;
      }
    }
    // With several rows selected, the last copy is the one kept in view.
    lastName = copyName;
  }
  FillList(lastName);
  // FillList clears selectedName_ through UpdateButtons. It is set back here because Update goes
  // on to work on the copy under this name.
  selectedName_ = lastName;
  return true;
}

bool CalibrationManager::Rename(int row, const std::string& newName) {
  if (row < 0 || row >= static_cast<int>(rows_.size())) return false;
  const std::string oldName = rows_[static_cast<std::size_t>(row)].name;
  if (newName.empty() || newName == oldName) return false;
  // Never onto another calibration's folder, even an empty one.
  if (!IsCalibrationName(newName) ||
      ::renameat2(AT_FDCWD, FolderOf(oldName).c_str(), AT_FDCWD, FolderOf(newName).c_str(), RENAME_NOREPLACE) != 0) {
    ShowError("Error renaming calibration");
    return false;
  }
  FillList(newName);
  return true;
}

void CalibrationManager::RunWizard(std::unique_ptr<KLT_CLASS> calibration) {
  // The wizard borrows the calibration; this class closes it once the wizard returns.
  host_.RunWizard(calibration);
  CloseCalibration(std::move(calibration));
}

void CalibrationManager::Create() {
  std::optional<std::vector<std::uint8_t>> record = host_.NewSettingsRecord();
  if (!record) return;
  // Version 700 is high enough for the edit button to be enabled for this calibration later.
  std::unique_ptr<KLT_CLASS> calibration = CreateCalibration(*record, 700);
  if (!calibration) {
    ShowError(GetCalibrationError());
    return;
  }
  RunWizard(std::move(calibration));
  FillList(ConstDevmodeView(*record).calibrationName());
}

void CalibrationManager::Edit() {
  if (selection_.size() != 1) return;
  std::unique_ptr<KLT_CLASS> calibration = opener(rows_[static_cast<std::size_t>(selection_.front())].name);
  if (!calibration) {
    ShowError(GetCalibrationError());
    return;
  }
  RunWizard(std::move(calibration));
}

void CalibrationManager::PrintDensityTest(int sizeIndex) {
  if (selectedName_.empty()) return;
  std::unique_ptr<KLT_CLASS> calibration = opener(selectedName_);
  if (!calibration) {
    ShowError(GetCalibrationError());
    return;
  }
  // The test is printed only below step 2; the host numbers sizes from 1.
  if (calibration->parms.state < 2) host_.PrintDensityTest(sizeIndex + 1, selectedName_);
  CloseCalibration(std::move(calibration));
}

void CalibrationManager::Update() {
  const std::int32_t version = upgradeVersion_;
  // The copy takes the upgrade version as its suffix. After CopySelected, selectedName_ names the
  // copy, so the version change and recompute apply to the copy, not the source.
  if (version == 0 || !CopySelected(version)) return;
  SetCalibrationVersion(selectedName_, version);
  ShowBusy("Updating calibration ...");
  busy_.rangeMax = 100;
  // updateState_ is 1 while running, 0 after success and -1 after failure. RequestClose and Tick
  // both read it.
  updateState_ = 1;
  services_.BeginWaitCursor();
  // From here on, Tick drives the update until EndUpdate stops the timer.
  services_.StartTimer(kUpdateTimerId, kUpdateTimerIntervalMs);
  updating_ = opener(selectedName_);
  if (!updating_) {
    // The copy cannot be computed: it ends as a failed update, offered for deletion.
    ShowError(GetCalibrationError());
    updateState_ = -1;
    EndUpdate();
    return;
  }
  // Recompute only starts the work; the result arrives through GetProgress in Tick.
  updating_->Recompute();
}

void CalibrationManager::Tick(int timerId) {
  if (timerId != kUpdateTimerId || !updating_) return;
  int percent = 0;
  // GetProgress returns 0 while running, 1 when done, and a negative code for each kind of
  // failure, each mapped below.
  const int state = updating_->GetProgress(percent);
  busy_.text = Format("Updating calibration ... %d%%", percent);
  busy_.position = percent;
  Notify();
  switch (state) {
    case 0: updateState_ = 1; break;
    case 1:
      // The success message is shown only once, because updateState_ leaves 1 on the first
      // completed tick.
      if (updateState_ == 1) {
        updateState_ = 0;
        services_.ShowMessage("Update completed", kManagerCaption, MessageIcon::kInformation, MessageButtons::kOk);
      }
      break;
    case -1: updateState_ = -1; break;
    case -2: updateState_ = -1; ShowError("Error creating the gamut"); break;
    case -3:
      updateState_ = -1;
      services_.ShowMessage("Calibration incomplete\nNot all the samples have been read", kManagerCaption,
                            MessageIcon::kInformation, MessageButtons::kOk);
      break;
    case -4: updateState_ = -1; ShowError("Error converting the colors.\nSamples not found."); break;
    default: updateState_ = -1; ShowError("Unknown calibration error"); break;
  }
  // A running update keeps the timer going; any other state ends it.
  if (updateState_ != 1) EndUpdate();
}

void CalibrationManager::EndUpdate() {
  services_.StopTimer(kUpdateTimerId);
  CloseCalibration(std::move(updating_));
  ShowBusy(nullptr);
  const std::string copyName = selectedName_;
  // After a failure, the copy is located by name and offered for deletion; DeleteSelected asks the
  // user first.
  if (updateState_ == -1) {
    FillList();
    for (std::size_t i = 0; i < rows_.size(); ++i)
      if (rows_[i].name == copyName) Select({static_cast<int>(i)});
    if (!selection_.empty()) DeleteSelected();
  }
  // Refilled again so the view lands on the copy, whether or not it was deleted.
  FillList(copyName);
  services_.EndWaitCursor();
}

void CalibrationManager::ConvertToZoRur() {
  if (selection_.empty()) return;
  using driverplugin::DriverLibrary;
  // Both driver plug-ins are loaded from the program folder. Conversion needs four of their
  // exports and stops with a message if any is missing.
  platform::Result<DriverLibrary> dune =
      DriverLibrary::open(platform::joinPath(host_.ProgramFolder(), "dune_driver.drv"));
  platform::Result<DriverLibrary> ember =
      DriverLibrary::open(platform::joinPath(host_.ProgramFolder(), "ember_driver.drv"));
  auto duneLength = dune ? dune->function<GetDevmodeLenFn>("GetDevmodeLen") : nullptr;
  auto duneDefault = dune ? dune->function<GetDefaultDevmodeFn>("GetDefaultDevmode") : nullptr;
  auto emberMode = ember ? ember->function<GetPrintingModeFn>("GetPrintingMode") : nullptr;
  auto emberDefault = ember ? ember->function<GetDefaultDevmodeFn>("GetDefaultDevmode") : nullptr;
  if (!duneLength || !duneDefault || !emberMode || !emberDefault) {
    const std::string why = !dune ? dune.error() : !ember ? ember.error() : "an export is missing";
    LogPrintf("conversion to the MS ZoRur: %s\r\n", why.c_str());
    services_.ShowMessage("Fail loading library", kManagerCaption, MessageIcon::kNone, MessageButtons::kOk);
    return;
  }
  const int length = duneLength();
  // A record length outside the devmode limits ends the conversion without a message.
  if (length < static_cast<int>(devmode::kMinLength) || length > static_cast<int>(devmode::kMaxLength)) return;
  std::vector<std::uint8_t> converted(static_cast<std::size_t>(length), 0);
  duneDefault("MS ZoRur", converted.data());

  const std::string sourceName = rows_[static_cast<std::size_t>(selection_.front())].name;
  platform::Result<std::vector<std::uint8_t>> source = ReadCalibrationCfg(sourceName);
  if (!source) return;
  const ConstDevmodeView sourceView(*source);
  // The plug-in fills a record of its own length, which may exceed the source's.
  std::vector<std::uint8_t> block(devmode::kMaxLength, 0);
  emberDefault(sourceView.modelName().c_str(), block.data());
  // The source record is written over the plug-in's defaults, so bytes past the source's length
  // keep the defaults.
  std::copy(source->begin(), source->end(), block.begin());
  char mode[256] = "";
  emberMode(mode, block.data(), static_cast<int>(sizeof mode));

  const DevmodeView target(converted);
  // At most kInkIdSlots ink ids are carried over; a negative channel count carries none.
  const int channels = std::clamp<int>(sourceView.channelCount(), 0, static_cast<int>(devmode::kInkIdSlots));
  for (int slot = 0; slot < channels; ++slot)
    target.setInkId(static_cast<std::size_t>(slot), sourceView.inkId(static_cast<std::size_t>(slot)));
  const std::string name = ConvertedCalibrationName(sourceName);
  target.setCalibrationName(name);
  converted[156] = static_cast<std::uint8_t>(mode[0]);
  // A creation failure ends the conversion without a message.
  std::unique_ptr<KLT_CLASS> calibration = CreateCalibration(converted, 681);
  if (!calibration) return;
  for (const char* file : kConvertedFiles) {
    std::error_code error;
    const fs::path from = fs::path(FolderOf(sourceName)) / file;
    // Files the source lacks are skipped, and existing files of the new calibration are
    // overwritten.
    if (fs::exists(from, error))
      fs::copy_file(from, fs::path(FolderOf(name)) / file, fs::copy_options::overwrite_existing, error);
  }
  CloseCalibration(std::move(calibration));
  FillList(name);
  services_.ShowMessage("Convertion completed", kManagerCaption, MessageIcon::kInformation, MessageButtons::kOk);
}

void CalibrationManager::Close() { host_.RefillCalibrationChooser(); }

// Closing is allowed whenever no update is running. While one runs, the answer only decides
// whether RunStep(0, 0) is sent to the calibration being updated; the window stays open until Tick
// ends the update.
bool CalibrationManager::RequestClose() {
  if (updateState_ != 1) return true;
  if (services_.ShowMessage("Profiling in progress.\nDo you really want to abort ?", kManagerCaption,
                            MessageIcon::kQuestion, MessageButtons::kYesNo) == MessageAnswer::kYes &&
      updating_)
    updating_->RunStep(0, 0);
  return false;
}

}  // namespace caltools
