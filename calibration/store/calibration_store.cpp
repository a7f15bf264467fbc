#include "calibration/store/calibration_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

#include "foundation/records/driver_devmode.h"
#include "foundation/system/folder_listing.h"
#include "foundation/system/system_folders.h"
#include "platform/atomic_file.h"
#include "platform/byte_order.h"
#include "platform/paths.h"
#include "platform/regular_file.h"
#include "platform/text_lines.h"
#include "platform/unique_fd.h"

namespace {

constexpr std::string_view kCfgFile = "cfg";
constexpr std::string_view kInitialCfgFile = "cfg_initial";
constexpr std::string_view kCannotWriteInitialCfgText = "Cannot write 'cfg_initial'!";

// Calibrations at and above this version keep their state in `parms`; older ones are
// legacy calibrations whose state shows in which of their files exist.
constexpr std::int32_t kFirstParmsVersion = 600;

struct LastError {
  std::mutex mutex;
  std::string text;
};

LastError& lastError() {
  static LastError state;
  return state;
}

std::string describeErrno(int error) { return std::strerror(error); }


std::string calibrationFolder(std::string_view name) { return platform::joinPath(GetCalibrationRoot(), name); }

std::string calibrationFile(std::string_view name, std::string_view file) {
  return platform::joinPath(calibrationFolder(name), file);
}

bool fileExists(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0;
}

platform::Error unsafeName(std::string_view name) {
  return platform::Error{"'" + std::string(name) + "' is not a calibration name."};
}

// A settings record as stored: at least the head every driver shares, at most the
// longest record a driver makes.
platform::Result<std::vector<std::uint8_t>> readRecordFile(const std::string& path) {
  platform::Result<platform::UniqueFd> opened = platform::OpenRegularFile(path);
  if (!opened) return platform::Error{opened.error()};
  const platform::UniqueFd fd = std::move(*opened);
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) return platform::Error{"cannot examine " + path + ": " + describeErrno(errno)};
  auto size = static_cast<std::size_t>(status.st_size);
  if (size < devmode::kHeadLength || size > devmode::kMaxLength)
    return platform::Error{path + " holds " + std::to_string(size) + " bytes, not a settings record (" +
                           std::to_string(devmode::kHeadLength) + " to " + std::to_string(devmode::kMaxLength) + ")"};
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t done = 0; done < size;) {
    ssize_t count = ::read(fd.get(), bytes.data() + done, size - done);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return platform::Error{"cannot read " + path + ": " + describeErrno(errno)};
    if (count == 0) return platform::Error{path + " ended early"};
    done += static_cast<std::size_t>(count);
  }
  return bytes;
}

platform::Result<std::vector<std::uint8_t>> readStampedRecord(std::string_view name, std::string_view file) {
  if (!platform::isSinglePathComponent(name)) return unsafeName(name);
  platform::Result<std::vector<std::uint8_t>> record = readRecordFile(calibrationFile(name, file));
  if (record) DevmodeView(record.value()).setCalibrationName(name);
  return record;
}

// The first int32 of a file, when it holds one.
std::optional<std::int32_t> readLeadingInt32(const std::string& path) {
  platform::Result<platform::RegularFileStream> file = platform::RegularFileStream::open(path);
  if (!file) return std::nullopt;
  std::uint8_t bytes[4];
  if (!file->stream().read(reinterpret_cast<char*>(bytes), sizeof bytes)) return std::nullopt;
  return platform::loadLE<std::int32_t>(bytes, 0);
}

// When the file was made, in seconds since 1970: its birth time where the file system
// keeps one, else its modification time. Nothing when the file cannot be examined.
std::optional<std::int64_t> creationTime(const std::string& path) {
  struct statx status {};
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME, &status) != 0) return std::nullopt;
  if (status.stx_mask & STATX_BTIME) return status.stx_btime.tv_sec;
  return status.stx_mtime.tv_sec;
}

// One name per ink position from the `heads` file: a missing line means the position is
// not used, an empty one shows " ---"; without the file, "Head <n>". Positions beyond
// the ink count stay " ---".
void readHeadNames(const std::string& folder, int inkCount, CalibrationListEntry& entry) {
  entry.headNames.fill(" ---");
  auto count = static_cast<std::size_t>(std::clamp(inkCount, 0, static_cast<int>(kCalibrationHeadCount)));
  platform::Result<platform::RegularFileStream> file = platform::RegularFileStream::open(platform::joinPath(folder, "heads"));
  if (!file) {
    for (std::size_t k = 0; k < count; ++k) entry.headNames[k] = "Head " + std::to_string(k + 1);
    return;
  }
  platform::TextLineReader reader(file->stream());
  std::string line;
  for (std::size_t k = 0; k < count; ++k) {
    if (!reader.next(line)) {
      entry.headNames[k] = "Not used";
      continue;
    }
    std::string_view name = platform::cutAtCharBoundary(line, kHeadNameLength);
    entry.headNames[k] = name.empty() ? std::string(" ---") : std::string(name);
  }
}

// State of a calibration: the step `parms` records, or for a legacy calibration the
// furthest of its files present (`klt` also gives its real version).
void readState(const std::string& folder, CalibrationListEntry& entry) {
  DevmodeView settings(entry.settings);
  entry.state = 1;
  if (settings.calibrationVersion() >= kFirstParmsVersion) {
    if (std::optional<std::int32_t> step = readLeadingInt32(platform::joinPath(folder, "parms"))) entry.state = *step;
    return;
  }
  if (fileExists(platform::joinPath(folder, "density"))) entry.state = 3;
  if (fileExists(platform::joinPath(folder, "data2"))) entry.state = 4;
  std::string klt = platform::joinPath(folder, "klt");
  if (platform::OpenRegularFile(klt)) {
    entry.state = 5;
    if (std::optional<std::int32_t> version = readLeadingInt32(klt)) settings.setCalibrationVersion(*version);
  }
}

std::optional<CalibrationListEntry> listEntry(const std::string& name) {
  std::optional<std::int64_t> cfgTime = creationTime(calibrationFile(name, kCfgFile));
  if (!cfgTime) return std::nullopt;
  platform::Result<std::vector<std::uint8_t>> settings = ReadCalibrationCfg(name);
  if (!settings) return std::nullopt;

  CalibrationListEntry entry;
  entry.cfgTime = *cfgTime;
  entry.settings = std::move(settings).value();
  // Falls back to `cfg`, which was just read, so it cannot fail but for a race.
  platform::Result<std::vector<std::uint8_t>> initial = ReadInitialCalibrationCfg(name);
  entry.initialSettings = initial ? std::move(initial).value() : entry.settings;
  entry.settingsLength = static_cast<std::int32_t>(entry.initialSettings.size());

  std::string folder = calibrationFolder(name);
  readHeadNames(folder, ConstDevmodeView(std::span<const std::uint8_t>(entry.settings)).channelCount(), entry);
  readState(folder, entry);
  entry.hasChart = fileExists(platform::joinPath(folder, "chart.xcd"));
  bool engraving = std::find(entry.headNames.begin(), entry.headNames.end(), "Engraving") != entry.headNames.end();
  entry.engravingFlag = engraving ? kEngravingCalibration : 0;
  return entry;
}

}  // namespace

std::string GetCalibrationRoot() { return platform::joinPath(GetMakerFolder(), "Klt"); }

std::string GetCalibrationError() {
  LastError& state = lastError();
  std::lock_guard lock(state.mutex);
  return state.text;
}

void SetCalibrationError(std::string_view text) {
  LastError& state = lastError();
  std::lock_guard lock(state.mutex);
  state.text = text;
}

void ClearCalibrationError() { SetCalibrationError({}); }

std::vector<CalibrationListEntry> ListCalibrations() {
  std::vector<CalibrationListEntry> list;
  for (const FileListEntry& folder : ListFolderFiles(GetCalibrationRoot(), "*", kListFoldersOnly, kSortByName)) {
    if (!platform::isSinglePathComponent(folder.name)) continue;
    if (std::optional<CalibrationListEntry> entry = listEntry(folder.name)) list.push_back(std::move(*entry));
  }
  return list;
}

platform::Result<std::vector<std::uint8_t>> ReadCalibrationCfg(std::string_view name) {
  return readStampedRecord(name, kCfgFile);
}

platform::Result<std::vector<std::uint8_t>> ReadInitialCalibrationCfg(std::string_view name) {
  platform::Result<std::vector<std::uint8_t>> initial = readStampedRecord(name, kInitialCfgFile);
  return initial ? std::move(initial) : ReadCalibrationCfg(name);
}

platform::Status WriteCalibrationCfg(std::span<const std::uint8_t> record, std::string_view name) {
  if (!platform::isSinglePathComponent(name)) return unsafeName(name);
  // Only what ReadCalibrationCfg reads back is stored; anything else would drop the
  // calibration from the list.
  if (record.size() < devmode::kHeadLength || record.size() > devmode::kMaxLength)
    return platform::Error{"a settings record of " + std::to_string(record.size()) + " bytes cannot be stored"};
  std::string cfg = calibrationFile(name, kCfgFile);
  std::string initial = calibrationFile(name, kInitialCfgFile);
  // The first record a calibration was saved with stays as its initial record. A `cfg`
  // that holds no settings record is not worth keeping; the new record replaces it.
  if (!fileExists(initial)) {
    if (platform::Result<std::vector<std::uint8_t>> current = readRecordFile(cfg))
      if (platform::Result<bool> kept = platform::createFileAtomically(initial, current.value()); !kept)
        return platform::Error{kept.error()};
  }
  return platform::replaceFileAtomically(cfg, record);
}

int DeleteCalibration(std::span<const std::uint8_t> record) {
  if (record.size() < devmode::kCalibrationNameOffset + devmode::kCalibrationNameWidth) return EINVAL;
  std::string name = ConstDevmodeView(record).calibrationName();
  if (!platform::isSinglePathComponent(name)) return EINVAL;
  std::string folder = calibrationFolder(name);

  // Opened without following a link, so only the calibration's own folder is emptied.
  int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folderFd < 0) return errno;
  platform::UniqueDir dir(::fdopendir(folderFd));
  if (!dir) {
    int error = errno;
    ::close(folderFd);
    return error;
  }
  while (const dirent* found = ::readdir(dir.get())) {
    struct stat status {};
    if (::fstatat(folderFd, found->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (S_ISDIR(status.st_mode)) continue;
    if (::unlinkat(folderFd, found->d_name, 0) != 0) return errno;
  }
  dir.reset();
  return ::rmdir(folder.c_str()) == 0 ? 0 : errno;
}

std::span<std::uint8_t> NormalizeJobSettings(std::span<std::uint8_t> record) {
  if (record.size() > devmode::kDotSettingOffset) DevmodeView(record).normalizeDotSetting();
  return record;
}

int SetCalibrationVersion(std::string_view name, std::int32_t version) {
  if (!platform::isSinglePathComponent(name)) {
    SetCalibrationError(kCalibrationNotFoundText);
    return 0;
  }
  platform::Result<std::vector<std::uint8_t>> record = ReadCalibrationCfg(name);
  if (!record) {
    SetCalibrationError(kCfgNotFoundText);
    return 0;
  }
  DevmodeView(record.value()).setCalibrationVersion(version);
  if (!platform::replaceFileAtomically(calibrationFile(name, kCfgFile), record.value())) {
    SetCalibrationError(kCfgNotFoundText);
    return 0;
  }
  if (!platform::replaceFileAtomically(calibrationFile(name, kInitialCfgFile), record.value())) {
    SetCalibrationError(kCannotWriteInitialCfgText);
    return 0;
  }
  return 1;
}

std::int32_t UpgradeVersionFor(std::int32_t version) {
  struct Step {
    std::int32_t from, to;
  };
  static constexpr Step kUpgrades[] = {{620, 624}, {624, 630}, {630, 640}, {640, 650}, {650, 680}};
  for (Step step : kUpgrades)
    if (step.from == version) return step.to;
  return 0;
}
