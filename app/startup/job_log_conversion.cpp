/*
 * Converts the old job log into log2 once. Each whole 408-byte record becomes a JobLogRecord, with
 * sizes turned from inches into millimetres and a calibration name read from the done job's
 * settings record. ConvertJobLog reads the whole old log, converts the records in order through
 * ConvertRecord, which calls CalibrationOfDoneJob, and writes log2 only at the end. Any size, open
 * or read failure returns an error before log2 exists.
 */
#include "app/startup/job_log_conversion.h"

#include <filesystem>
#include <span>
#include <vector>

#include "foundation/records/driver_devmode.h"
#include "foundation/records/job_log_record.h"
#include "foundation/records/queue_entry.h"
#include "platform/atomic_file.h"
#include "platform/byte_order.h"
#include "platform/paths.h"
#include "platform/regular_file.h"

namespace {

namespace fs = std::filesystem;
using platform::loadLE;

constexpr double kMillimetresPerInch = 25.4;

// The calibration name of a done job's settings record, from its first 148 bytes (the
// head every settings record shares); empty when the file is missing or shorter.
std::string CalibrationOfDoneJob(const std::string& dataFolder, const std::string& jobName) {
  platform::Result<std::string> path = queuefiles::JobFilePath(dataFolder, jobName, "cfg", true);
  if (!path) return {};
  platform::Result<platform::RegularFileStream> file = platform::RegularFileStream::open(*path);
  std::vector<std::uint8_t> head(devmode::kHeadLength);
  // A missing file, or one shorter than the head, yields an empty name rather than failing the
  // record.
  if (!file || !file->stream().read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()))) return {};
  return ConstDevmodeView(std::span<const std::uint8_t>(head)).calibrationName();
}

JobLogRecord ConvertRecord(std::span<const std::uint8_t, OldJobLogRecord::kSize> old, const std::string& dataFolder) {
  JobLogRecord record;
  record.jobName = platform::loadFixedText(old, OldJobLogRecord::kJobNameOffset, JobLogRecord::kJobNameWidth);
  record.description =
      platform::loadFixedText(old, OldJobLogRecord::kDescriptionOffset, JobLogRecord::kDescriptionWidth);
  record.result = platform::loadFixedText(old, OldJobLogRecord::kResultOffset, JobLogRecord::kResultWidth);
  record.startTime = loadLE<std::int32_t>(old, OldJobLogRecord::kStartTimeOffset);
  record.endTime = loadLE<std::int32_t>(old, OldJobLogRecord::kEndTimeOffset);
  // Example: a stored width of 8.5 inches becomes 215.9 millimetres.
  record.width = static_cast<float>(loadLE<float>(old, OldJobLogRecord::kWidthOffset) * kMillimetresPerInch);
  record.height = static_cast<float>(loadLE<float>(old, OldJobLogRecord::kHeightOffset) * kMillimetresPerInch);
  // Looked up per record, so a log of n records opens up to n settings files.
  record.calibrationName = CalibrationOfDoneJob(dataFolder, record.jobName);
  return record;
}

}  // namespace

platform::Status ConvertJobLog(const std::string& dataFolder) {
  const fs::path done = queuefiles::DoneFolder(dataFolder);
  const std::string oldLog = (done / "log").string();
  const std::string newLog = joblog::JobLogPath(dataFolder);
  std::error_code error;
  // Nothing is done when there is no old log or log2 already exists; both cases report success.
  if (!fs::exists(oldLog, error) || fs::exists(newLog, error)) return platform::Status::success();

  // An old log that cannot be read is left for the next start: writing an empty new log
  // would end the conversion for good and lose its records.
  const std::uintmax_t size = fs::file_size(oldLog, error);
  if (error) return platform::Error{"the old job log " + oldLog + " cannot be read: " + error.message()};
  // Checked before the buffer is sized from the file, so an oversized file allocates nothing.
  if (size > joblog::kMaxLogBytes) return platform::Error{"the old job log " + oldLog + " is too large to convert"};
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  platform::Result<platform::RegularFileStream> file = platform::RegularFileStream::open(oldLog);
  if (!file) return platform::Error{"the old job log " + file.error()};
  if (!file->stream().read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
    return platform::Error{"the old job log " + oldLog + " cannot be read"};

  std::vector<std::uint8_t> converted;
  // Example: 1000 bytes hold two records and the last 184 bytes are dropped; an empty old log
  // gives an empty log2.
  const std::size_t count = bytes.size() / OldJobLogRecord::kSize;
  converted.reserve(count * JobLogRecord::kSize);
  for (std::size_t index = 0; index < count; ++index) {
    const auto old = std::span<const std::uint8_t>(bytes).subspan(index * OldJobLogRecord::kSize).first<OldJobLogRecord::kSize>();
    const std::array<std::uint8_t, JobLogRecord::kSize> record = ConvertRecord(old, dataFolder).encode();
    converted.insert(converted.end(), record.begin(), record.end());
  }
  // Written only after all records are converted, because an existing log2 ends the conversion for
  // good.
  return platform::replaceFileAtomically(newLog, converted);
}
