/*
 * Binds a printer driver plug-in library and keeps, for the printer bound, its settings record and
 * the calibration opened for it, telling the host of changes and failures. Bind releases the
 * previous plug-in, checks the required entry points, stores the driver and printer names, then
 * reselects the calibration last used for that printer. SelectCalibration takes a calibration
 * together with its stored record only when both load and the record passes ValidateRecord;
 * otherwise it keeps what it had or falls back to the plug-in's default record. SetupPort,
 * GetPrintingModeText and ShowLoggedJobInk hand the plug-in a copy of a record padded to its
 * record length.
 */
#include "app/printer/printer_driver.h"

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <utility>

#include "calibration/factory/calibration_factory.h"
#include "calibration/store/calibration_store.h"
#include "foundation/log/debug_log.h"
#include "foundation/records/driver_devmode.h"
#include "foundation/records/job_log_record.h"
#include "foundation/records/queue_entry.h"
#include "foundation/system/system_folders.h"
#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/regular_file.h"

namespace {

// The mode calibrations are opened in by the workstation.
constexpr int kOrdinaryMode = 4;
// A stored settings record larger than this is no settings record.
constexpr std::size_t kMaxStoredRecord = 64 * 1024;
// The width returned when the plug-in's default record cannot be had or gives a width of zero.
constexpr double kDefaultMediaWidth = 900;

// A whole small file, or nothing when it cannot be read or is larger than `maxBytes`.
std::optional<std::vector<std::uint8_t>> ReadSmallFile(const std::string& path, std::size_t maxBytes) {
  platform::Result<platform::RegularFileStream> file = platform::RegularFileStream::open(path);
  if (!file) return std::nullopt;
  std::istream& in = file->stream();
  // One byte more than the limit is asked for, so a larger file shows as a count above maxBytes
  // without its size being looked up.
  std::vector<std::uint8_t> bytes(maxBytes + 1);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Hitting end of file sets eof and fail, not bad, so only a failed read gives up here.
  if (in.bad()) return std::nullopt;
  auto count = static_cast<std::size_t>(in.gcount());
  if (count > maxBytes) return std::nullopt;
  bytes.resize(count);
  return bytes;
}

// A copy of a record at least `length` bytes long (zero-filled past its end), for the
// exports that read a record of the plug-in's length.
std::vector<std::uint8_t> PluginSizedCopy(std::span<const std::uint8_t> record, std::size_t length) {
  std::vector<std::uint8_t> copy(record.begin(), record.end());
  // A record already as long or longer is passed whole; for example, 300 bytes for a length of 512
  // gets 212 zero bytes appended.
  if (copy.size() < length) copy.resize(length, 0);
  return copy;
}

// The JobLogRecord `fromEnd` records before the end of the log (1: the last one).
std::optional<JobLogRecord> ReadLoggedJob(const std::string& path, int fromEnd) {
  platform::Result<platform::RegularFileStream> file = platform::RegularFileStream::open(path);
  // Counting starts at one, so zero or less names no record.
  if (!file || fromEnd < 1) return std::nullopt;
  std::istream& in = file->stream();
  in.seekg(0, std::ios::end);
  auto records = static_cast<std::uint64_t>(in.tellg()) / JobLogRecord::kSize;
  if (static_cast<std::uint64_t>(fromEnd) > records) return std::nullopt;
  // With 10 whole records and fromEnd 1, this seeks to 9 * kSize, the start of the last record;
  // integer division above leaves out a partial record at the end.
  in.seekg(static_cast<std::streamoff>((records - static_cast<std::uint64_t>(fromEnd)) * JobLogRecord::kSize));
  std::array<std::uint8_t, JobLogRecord::kSize> bytes{};
  if (!in.read(reinterpret_cast<char*>(bytes.data()), bytes.size())) return std::nullopt;
  return JobLogRecord::decode(bytes);
}

}  // namespace

PrinterDriver::PrinterDriver(PrinterDriverHost& host) : PrinterDriver(host, Options{}) {}

PrinterDriver::PrinterDriver(PrinterDriverHost& host, Options options)
    : host_(host),
      programFolder_(options.programFolder.empty() ? GetSystemFolder(kProgramFolderKind)
                                                   : std::move(options.programFolder)),
      dataFolder_(options.dataFolder.empty() ? GetMakerFolder() : std::move(options.dataFolder)),
      openCalibration_(options.openCalibration ? std::move(options.openCalibration)
                                               : CalibrationOpener([](std::string_view name, int mode) {
                                                   return OpenCalibration(name, mode);
                                                 })),
      settings_(platform::SettingsStore::fromEnvironment()) {}

PrinterDriver::~PrinterDriver() { Release(); }

// Closes the calibration and forgets the record and every entry point; the entry points are
// cleared before the library they came from is replaced by an empty one.
void PrinterDriver::Release() {
  CloseCalibration(std::move(calibration_));
  record_.clear();
  modelTable_ = nullptr;
  getDevmodeLen_ = nullptr;
  getDefaultDevmode_ = nullptr;
  setDevmode_ = nullptr;
  validateDevmode_ = nullptr;
  ioPortSetup_ = nullptr;
  getDevCaps_ = nullptr;
  getPrintingMode_ = nullptr;
  testDraw_ = nullptr;
  cleaning_ = nullptr;
  library_ = driverplugin::DriverLibrary();
}

bool PrinterDriver::Bind(std::string_view driverFile, std::string_view printerName) {
  // The serial trigger is started again only at the end of a successful bind; a refused bind
  // returns with it stopped.
  host_.stopSerialTrigger();
  Release();

  std::string file(driverFile);
  std::string printer(printerName);
  if (file.empty()) {
    file = settings_.readString(kWorkstationSettingsKey, "PrinterDriver").value_or("");
    printer = settings_.readString(kWorkstationSettingsKey, "PrinterName").value_or("");
  }
  std::string path = platform::joinPath(programFolder_, file);
  auto refuse = [&](const std::string& why) {
    LogPrintf("Driver %s not bound: %s\n", path.c_str(), why.c_str());
    host_.showError(std::string(kCannotLoadDriverText) + path);
    return false;
  };
  // Only a bare file name is taken, so the library always comes from the program folder.
  if (!platform::isSinglePathComponent(file)) return refuse("not a file name of the program folder");
  auto library = driverplugin::DriverLibrary::open(path);
  if (!library.ok()) return refuse(library.error());

  const PrinterListEntry* table = library->printerList();
  auto getDevmodeLen = library->function<GetDevmodeLenFn>("GetDevmodeLen");
  auto getDefaultDevmode = library->function<GetDefaultDevmodeFn>("GetDefaultDevmode");
  auto setDevmode = library->function<SetDevmodeFn>("SetDevmode");
  // The four required entry points are checked before any of them is kept, so a refusal up to here
  // leaves the driver in its released state.
  if (table == nullptr) return refuse("no PrinterList");
  if (getDevmodeLen == nullptr) return refuse("no GetDevmodeLen");
  if (getDefaultDevmode == nullptr) return refuse("no GetDefaultDevmode");
  if (setDevmode == nullptr) return refuse("no SetDevmode");

  library_ = std::move(*library);
  modelTable_ = table;
  getDevmodeLen_ = getDevmodeLen;
  getDefaultDevmode_ = getDefaultDevmode;
  setDevmode_ = setDevmode;
  // The remaining entry points are optional and may stay null; each use below checks for that.
  validateDevmode_ = library_.function<ValidateDevmodeFn>("ValidateDevmode");
  ioPortSetup_ = library_.function<IOPortSetupFn>("IOPortSetup");
  getDevCaps_ = library_.function<GetDevCapsFn>("GetDevCaps");
  getPrintingMode_ = library_.function<GetPrintingModeFn>("GetPrintingMode");
  testDraw_ = library_.function<TestDrawFn>("TestDraw");
  cleaning_ = library_.function<CleaningFn>("Cleaning");
  // A length outside the range devmode allows undoes the bind; the length text is taken before
  // Release clears the entry point that gives it.
  if (!PluginRecordLength()) {
    std::string length = std::to_string(getDevmodeLen_());
    Release();
    return refuse("settings record length " + length);
  }
  printerName_ = printer;
  driverFile_ = file;

  for (auto [name, value] : {std::pair{"PrinterName", printerName_}, std::pair{"PrinterDriver", driverFile_}}) {
    platform::Status stored = settings_.setString(kWorkstationSettingsKey, name, value);
    if (!stored.ok()) LogPrintf("Setting %s not stored: %s\n", name, stored.error().c_str());
  }
  // The marker keeps a remembered calibration that no longer opens from showing an error while
  // binding (see SelectCalibration).
  calibrationName_ = kNoCalibrationYet;
  SelectCalibration(settings_.readString(kLastCalibrationsKey, printerName_).value_or(""), false);
  host_.startSerialTrigger();
  return true;
}

void PrinterDriver::SetupPort() {
  if (ioPortSetup_ == nullptr) return;
  // The plug-in gets a padded copy, so whatever it writes there never reaches record_.
  std::vector<std::uint8_t> record = PluginSizedCopy(record_, PluginRecordLength().value_or(0));
  ioPortSetup_(printerName_.c_str(), record.data());
}

std::optional<std::size_t> PrinterDriver::PluginRecordLength() const {
  if (getDevmodeLen_ == nullptr) return std::nullopt;
  // The plug-in's answer counts only within devmode's minimum and maximum length; outside them, as
  // with no plug-in, there is none.
  int length = getDevmodeLen_();
  if (length < static_cast<int>(devmode::kMinLength) || length > static_cast<int>(devmode::kMaxLength))
    return std::nullopt;
  return static_cast<std::size_t>(length);
}

std::optional<std::vector<std::uint8_t>> PrinterDriver::DefaultRecord() const {
  std::optional<std::size_t> length = PluginRecordLength();
  if (!length) return std::nullopt;
  std::vector<std::uint8_t> record(*length, 0);
  getDefaultDevmode_(printerName_.c_str(), record.data());
  return record;
}

bool PrinterDriver::ValidateRecord(std::vector<std::uint8_t>& record) const {
  std::optional<std::vector<std::uint8_t>> defaults = DefaultRecord();
  // The record must be exactly the default record's length; without a default record, nothing
  // validates.
  if (!defaults || defaults->size() != record.size()) return false;
  // The caller's record takes the default's model group before it is validated, and keeps it even
  // when refused.
  DevmodeView(record).setModelGroup(ConstDevmodeView(std::span<const std::uint8_t>(*defaults)).modelGroup());
  if (validateDevmode_ == nullptr) return true;
  int length = static_cast<int>(record.size());
  // The plug-in may rewrite the length it is given; a changed length refuses the record as surely
  // as a zero result.
  return validateDevmode_(record.data(), &length) != 0 && length == static_cast<int>(record.size());
}

bool PrinterDriver::SelectDefaultRecord() {
  std::optional<std::vector<std::uint8_t>> record = DefaultRecord();
  if (!record) return false;
  CloseCalibration(std::move(calibration_));
  record_ = std::move(*record);
  calibrationName_.clear();
  host_.calibrationChanged("", nullptr);
  return true;
}

bool PrinterDriver::SelectCalibration(std::string_view requested, bool force) {
  if (!bound()) return false;
  std::string name(requested);
  // Without force, asking again for the current name succeeds at once and reloads nothing.
  if (!force && name == calibrationName_) return true;
  if (name.empty()) return SelectDefaultRecord();

  std::unique_ptr<KLT_CLASS> opened = openCalibration_(name, kOrdinaryMode);
  // When the calibration does not open, the default record is taken instead and its success is
  // returned, so true can come back for a calibration that did not open.
  if (opened == nullptr) {
    if (calibrationName_ != kNoCalibrationYet) host_.showError(GetCalibrationError());
    return SelectDefaultRecord();
  }
  auto record = ReadCalibrationCfg(name);
  // The stored record must read, match the current record's length unless none is held yet, and
  // pass ValidateRecord.
  bool usable = record.ok() && (record_.empty() || record->size() == record_.size()) && ValidateRecord(*record);
  if (!usable) {
    CloseCalibration(std::move(opened));
    // While a plug-in is being bound there is no previous record to keep.
    if (record_.empty()) SelectDefaultRecord();
    host_.showError(kUnableToLoadCalibrationText);
    return false;
  }
  // The old calibration is closed only once the new one has proved usable.
  CloseCalibration(std::move(calibration_));
  calibration_ = std::move(opened);
  record_ = std::move(*record);
  calibrationName_ = name;
  // Remembered for this printer so that Bind reselects it; a failure to store is only logged.
  platform::Status stored = settings_.setString(kLastCalibrationsKey, printerName_, name);
  if (!stored.ok()) LogPrintf("Last calibration not stored: %s\n", stored.error().c_str());
  host_.calibrationChanged(calibrationName_, calibration_.get());
  return true;
}

void PrinterDriver::ClearCalibration() {
  // Without a default record, the calibration is still closed and its name cleared, but record_
  // keeps the settings it held.
  if (SelectDefaultRecord()) return;
  CloseCalibration(std::move(calibration_));
  calibrationName_.clear();
  host_.calibrationChanged("", nullptr);
}

int PrinterDriver::GetDevCaps(int mask) const {
  int caps = getDevCaps_ != nullptr ? getDevCaps_(printerName_.c_str()) : driverplugin::kDefaultDevCaps;
  return caps & mask;
}

std::optional<std::vector<std::uint8_t>> PrinterDriver::LoadJobSettings(std::string_view calibrationName) {
  if (!bound()) return std::nullopt;
  // Reads another calibration's stored record without selecting it; ValidateRecord also gives it
  // the default's model group before the bound printer's name is written in as its model.
  auto record = ReadCalibrationCfg(calibrationName);
  if (!record.ok()) return std::nullopt;
  if (!ValidateRecord(*record)) {
    host_.showError(kDevmodeNotValidatedText);
    return std::nullopt;
  }
  DevmodeView(*record).setModelName(printerName_);
  return std::move(*record);
}

int PrinterDriver::EditSettings() {
  if (!bound() || record_.empty()) return 0;
  std::vector<CalibrationListEntry> list = ListCalibrations();
  // The plug-in edits record_ in place, offered the calibration list or null when it is empty; a
  // zero result writes and reselects nothing.
  int result = setDevmode_(record_.data(), list.empty() ? nullptr : list.data(), static_cast<int>(list.size()));
  ConstDevmodeView head{std::span<const std::uint8_t>(record_)};
  if (result != 0 && (head.flags() & devmode::kFlagParametersChanged) != 0) host_.showWarning(kParametersChangedText);
  if (result == 0) return 0;
  // The edited record names the calibration it is written to; selecting without force returns at
  // once when that is the current one, as record_ already holds the edited settings.
  std::string name = head.calibrationName();
  platform::Status written = WriteCalibrationCfg(record_, name);
  if (!written.ok()) {
    host_.showError(written.error());
    return 0;
  }
  SelectCalibration(name, false);
  return result;
}

std::optional<std::vector<std::uint8_t>> PrinterDriver::NewSettingsRecord(bool edit) {
  if (!bound()) return std::nullopt;
  std::optional<std::vector<std::uint8_t>> record = DefaultRecord();
  if (!record || !edit) return record;
  DevmodeView head(*record);
  // For the dialog, the new record carries no calibration name and the new-calibration flag; the
  // flag is cleared before the record is returned.
  head.setCalibrationName("");
  head.setFlags(devmode::kFlagNewCalibration);
  std::vector<CalibrationListEntry> list = ListCalibrations();
  int result = setDevmode_(record->data(), list.empty() ? nullptr : list.data(), static_cast<int>(list.size()));
  head.setFlags(0);
  if (result == 0) return std::nullopt;
  return record;
}

std::string PrinterDriver::GetPrintingModeText(std::span<const std::uint8_t> record) const {
  if (getPrintingMode_ == nullptr) return std::string(kPrintModeNotAvailableText);
  std::vector<std::uint8_t> copy =
      PluginSizedCopy(record.empty() ? std::span<const std::uint8_t>(record_) : record, PluginRecordLength().value_or(0));
  std::array<char, driverplugin::kPrintingModeTextSize> text{};
  getPrintingMode_(text.data(), copy.data(), static_cast<int>(text.size()));
  // The last byte is forced to a terminator, so text the plug-in fills to the buffer's end is
  // still ended.
  text.back() = '\0';
  return text.data();
}

void PrinterDriver::ShowLoggedJobInk(int fromEnd) {
  LoggedJobInk ink;
  // Heads default to their own order (0, 1, 2 and on), which is kept when no plug-in for the
  // logged model gives one.
  std::iota(ink.headOrder.begin(), ink.headOrder.end(), 0);
  std::optional<JobLogRecord> job = ReadLoggedJob(joblog::JobLogPath(dataFolder_), fromEnd);
  if (!job) return;
  auto settingsPath = queuefiles::JobFilePath(dataFolder_, job->jobName, "cfg", true);
  if (!settingsPath.ok()) return;
  std::optional<std::vector<std::uint8_t>> record = ReadSmallFile(*settingsPath, kMaxStoredRecord);
  if (!record || record->size() < devmode::kHeadLength) return;
  ConstDevmodeView head{std::span<const std::uint8_t>(*record)};

  // The logged job's model may differ from the bound printer, so its own plug-in is looked up and
  // opened just for the head order.
  if (std::optional<std::string> file = FindDriverFile(head.modelName(), programFolder_)) {
    auto library = driverplugin::DriverLibrary::open(platform::joinPath(programFolder_, *file));
    auto getHeadsOrder = library.ok() ? library->function<GetHeadsOrderFromDMFn>("GetHeadsOrderFromDM") : nullptr;
    if (getHeadsOrder != nullptr) {
      auto getLength = library->function<GetDevmodeLenFn>("GetDevmodeLen");
      // A missing or negative length gives zero, so the record goes to the plug-in unpadded.
      std::size_t length = getLength != nullptr ? static_cast<std::size_t>(std::max(getLength(), 0)) : 0;
      std::vector<std::uint8_t> copy = PluginSizedCopy(*record, length);
      getHeadsOrder(copy.data(), ink.headOrder.data(), static_cast<int>(ink.headOrder.size()));
    }
  }
  ink.inkCount = head.channelCount();
  ink.inkUse = job->inkUse;
  for (std::size_t i = 0; i < ink.inkIds.size(); ++i) ink.inkIds[i] = head.inkId(i);
  ink.width = job->width;
  ink.height = job->height;
  host_.showInkUse(ink);
}

bool PrinterDriver::AdoptJobSettings(const std::string& settingsFile) {
  if (!bound()) return false;
  std::optional<std::vector<std::uint8_t>> stored = ReadSmallFile(settingsFile, kMaxStoredRecord);
  if (!stored || stored->size() < devmode::kHeadLength) return false;
  ConstDevmodeView head{std::span<const std::uint8_t>(*stored)};

  std::string calibration = head.calibrationName();
  std::error_code ignored;
  // The calibration named in the record must be a bare name whose cfg file exists under the
  // calibration root.
  if (!platform::isSinglePathComponent(calibration) ||
      !std::filesystem::is_regular_file(platform::joinPath(platform::joinPath(GetCalibrationRoot(), calibration), "cfg"),
                                        ignored)) {
    host_.showInformation(kCalibrationUnavailableText);
    return false;
  }
  std::string model = head.modelName();
  // A bound printer whose name contains "MS JP" also takes records of a model containing "MS K".
  bool samePrinter = model == printerName_ || (printerName_.find("MS JP") != std::string::npos &&
                                               model.find("MS K") != std::string::npos);
  if (!samePrinter) {
    host_.showInformation(kDifferentPrinterText);
    return false;
  }
  // Only a record the plug-in takes may replace a calibration's settings: any other would
  // leave that calibration unloadable.
  if (!ValidateRecord(*stored)) {
    host_.showError(kDevmodeNotValidatedText);
    return false;
  }
  if (*stored == record_) return true;
  // Declined, the call still returns true with nothing changed.
  if (host_.askYesNo(kReplaceCalibrationQuestion)) {
    platform::Status written = WriteCalibrationCfg(*stored, calibration);
    if (!written.ok()) {
      host_.showError(written.error());
      return false;
    }
    // Forced, so that a calibration already selected under this name is reloaded with the written
    // record.
    SelectCalibration(calibration, true);
  }
  return true;
}

bool PrinterDriver::WriteJobSettings(const std::string& path) const {
  if (record_.empty()) return false;
  return platform::replaceFileAtomically(path, record_).ok();
}

double PrinterDriver::GetMediaWidth() const {
  std::optional<std::vector<std::uint8_t>> record = DefaultRecord();
  int width = record ? ConstDevmodeView(std::span<const std::uint8_t>(*record)).mediaWidth() : 0;
  return width != 0 ? width : kDefaultMediaWidth;
}

double PrinterDriver::GetMediaLength() const {
  std::optional<std::vector<std::uint8_t>> record = DefaultRecord();
  return record ? ConstDevmodeView(std::span<const std::uint8_t>(*record)).mediaLength() : 0;
}

void PrinterDriver::TestDraw() const {
  if (testDraw_ != nullptr) testDraw_(printerName_.c_str());
}

void PrinterDriver::Cleaning() const {
  if (cleaning_ != nullptr) cleaning_(printerName_.c_str());
}

std::optional<std::string> FindDriverFile(std::string_view modelName, const std::string& programFolder) {
  // The first driver file, in the order listed, whose model names include modelName wins;
  // libraries that do not open are skipped.
  for (const std::string& file : driverplugin::ListDriverFiles(programFolder)) {
    auto library = driverplugin::DriverLibrary::open(platform::joinPath(programFolder, file));
    if (!library.ok()) continue;
    std::optional<std::vector<std::string>> names = driverplugin::ReadModelNames(*library);
    if (names && std::find(names->begin(), names->end(), modelName) != names->end()) return file;
  }
  return std::nullopt;
}
