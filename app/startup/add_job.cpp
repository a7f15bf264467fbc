#include "app/startup/add_job.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "calibration/store/calibration_store.h"
#include "foundation/log/debug_log.h"
#include "foundation/records/driver_devmode.h"
#include "foundation/records/job_log_record.h"
#include "foundation/records/run_record.h"
#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/regular_file.h"
#include "platform/system_error_text.h"

namespace {

// Every refusal is logged and shown on standard error: the caller has no window to look at.
void Report(std::string_view text) {
  const std::string line(text);
  LogPrintf("Tessaro -add: %s\r\n", line.c_str());
  std::fprintf(stderr, "Tessaro -add: %s\n", line.c_str());
}

bool IsListedCalibration(std::string_view name) {
  for (const CalibrationListEntry& entry : ListCalibrations())
    if (ConstDevmodeView(std::span<const std::uint8_t>(entry.settings)).calibrationName() == name) return true;
  return false;
}

// The whole layout file: a regular file no larger than a layout can be.
platform::Result<std::vector<std::uint8_t>> ReadLayoutFile(const std::string& path) {
  platform::Result<platform::RegularFileStream> file = platform::RegularFileStream::open(path);
  if (!file) return platform::Error{file.error()};
  std::istream& in = file->stream();
  const std::streamoff size = in.seekg(0, std::ios::end).tellg();
  if (size < 0) return platform::Error{"cannot read the size of " + path};
  if (static_cast<std::uintmax_t>(size) > kMaxLayoutFileBytes)
    return platform::Error{path + " is too large for a layout file"};
  in.seekg(0);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!in || in.peek() != std::istream::traits_type::eof()) return platform::Error{"cannot read " + path + " whole"};
  return bytes;
}

// The files a job passes through on its way out of the queue: the queue file, the print
// server's lock file and the job log. Any of them that is there must be a regular file
// that opens for update, as the print server (run as this user) opens it; a missing one is
// made when it is needed, so its folder must let it be made. A missing folder of theirs
// (Que, Que/Done) is made here, as the queue and the print server make it; only one that
// cannot be made refuses the job. A job queued beside a file that does not could not be
// printed or could not leave the queue, while its spool client would be told it was queued.
platform::Status QueueRecordFilesAreUsable(std::string_view dataFolder, std::string_view printer) {
  platform::Result<std::string> queueFile = queuefiles::QueueFilePath(dataFolder, printer);
  if (!queueFile) return platform::Error{queueFile.error()};
  platform::Result<std::string> lockFile = queuefiles::ServerLockPath(dataFolder, printer);
  if (!lockFile) return platform::Error{lockFile.error()};
  for (const std::string& path : {*queueFile, *lockFile, joblog::JobLogPath(dataFolder)}) {
    // Told apart without opening them first: a device behind a link is never opened.
    if (platform::Status regular = platform::CheckRegularFileIfPresent(path); !regular) return regular;
    int errorNumber = 0;
    platform::Result<platform::UniqueFd> opened = platform::OpenRegularFileForUpdate(path, false, &errorNumber);
    if (opened) continue;
    if (errorNumber != ENOENT) return platform::Error{opened.error()};
    const std::string folder(platform::folderOf(path));
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    if (made) return platform::Error{platform::systemError("cannot create " + folder, made.value())};
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
      return platform::Error{platform::systemError("cannot create " + path, errno)};
  }
  return platform::Status::success();
}

std::int64_t NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

ColourBandOptions ReadColourBandOptions(const platform::SettingsStore& settings) {
  auto dword = [&](std::string_view name, std::uint32_t fallback) {
    return settings.readDword(kWorkstationSettingsKey, name).value_or(fallback);
  };
  // Lengths are kept in hundredths of a millimetre.
  auto millimetres = [&](std::string_view name, std::uint32_t fallback) { return dword(name, fallback) / 100.0; };

  ColourBandOptions bands;
  bands.setFromOptionsWord(dword("Options", 16));
  bands.bandDensity = static_cast<std::uint8_t>(dword("Band_level", 100));
  bands.bandSizeTop = millimetres("Band_size_top", 2000);
  bands.bandSizeLeft = millimetres("Band_size_left", 2000);
  bands.bandSizeRight = millimetres("Band_size_right", 2000);
  bands.bandSpaceTop = millimetres("Band_space_top", 500);
  bands.bandSpaceLeft = millimetres("Band_space_left", 500);
  bands.bandSpaceRight = millimetres("Band_space_right", 500);
  return bands;
}

void HeadlessDriverHost::showError(std::string_view text) { Report(text); }
void HeadlessDriverHost::showWarning(std::string_view text) { Report(text); }
void HeadlessDriverHost::showInformation(std::string_view text) { LogPrintf("%s\r\n", std::string(text).c_str()); }
bool HeadlessDriverHost::askYesNo(std::string_view question) {
  Report(std::string(question) + " (answered No: no dialogs with -add)");
  return false;
}

std::string AddJobDescription(std::string_view layoutPath, std::int64_t nowSeconds) {
  const std::size_t slash = layoutPath.rfind('/');
  if (slash == std::string_view::npos) return "#" + std::to_string(static_cast<std::int32_t>(nowSeconds));
  return std::string(layoutPath.substr(slash + 1));
}

int QueueLayoutFromCommandLine(PrinterDriver& driver, std::string_view calibration, const std::string& layoutPath,
                               const AddJobOptions& options) {
  // Only a calibration of the list is taken: the name comes from outside.
  if (!IsListedCalibration(calibration)) {
    Report("the calibration \"" + std::string(calibration) + "\" is not in the calibration list");
    return kExitUnknownCalibration;
  }

  HeadlessQueueHost host(driver);
  CQueStatus::Options queueOptions;
  queueOptions.startServer = options.startServer;
  CQueStatus queue(host, queueOptions);
  // Checked before anything is made, so that a refused job leaves nothing in the queue.
  if (platform::Status usable = QueueRecordFilesAreUsable(queue.dataFolder(), driver.printerName()); !usable) {
    Report(usable.error());
    return kExitJobRefused;
  }

  QueueEntry entry;
  std::string jobPath;
  if (platform::Status named = queue.NewJobName(entry, jobPath, true); !named) {
    Report(named.error());
    return kExitJobRefused;
  }
  platform::Result<std::string> runPath =
      queuefiles::JobFilePath(queue.dataFolder(), entry.jobName, queuefiles::kRunRecordExtension);
  if (!runPath) {
    Report(runPath.error());
    return kExitJobRefused;
  }
  auto fail = [&](int code, const std::string& why) {
    ::unlink(jobPath.c_str());
    ::unlink(runPath->c_str());
    Report(why);
    return code;
  };
  if (platform::Status opened = queue.OpenQueue(); !opened) return fail(kExitJobRefused, opened.error());

  const std::string description = AddJobDescription(layoutPath, NowSeconds());
  platform::Result<std::vector<std::uint8_t>> layout = ReadLayoutFile(layoutPath);
  if (!layout) return fail(kExitLayoutNotCopied, layout.error());
  if (platform::Status copied = platform::replaceFileAtomically(jobPath, *layout); !copied)
    return fail(kExitLayoutNotCopied, copied.error());

  std::optional<std::vector<std::uint8_t>> record = driver.LoadJobSettings(calibration);
  if (!record)
    return fail(kExitSettingsRefused,
                "the calibration \"" + std::string(calibration) + "\" gave no settings record for " + driver.printerName());
  // The job's log record takes its place beside the job now, while there is room; the
  // print server writes over it in place. A job whose end could not be kept would not
  // print, and the spool service learns that here, from the exit code, rather than the
  // operator later from a failed job in the queue.
  JobLogRecord place;
  place.jobName = entry.jobName;
  place.description = description;
  place.calibrationName = std::string(calibration);
  if (platform::Status reserved = runrecord::Write(queue.dataFolder(), place); !reserved)
    return fail(kExitJobRefused, "the job's log record cannot be written: " + reserved.error());
  if (platform::Status added = queue.AddJob(entry, description, jobPath, *record, true, false); !added)
    return fail(kExitJobRefused, added.error());
  LogPrintf("Tessaro -add: %s queued as %s\r\n", layoutPath.c_str(), entry.jobName.c_str());
  return kExitQueued;
}
