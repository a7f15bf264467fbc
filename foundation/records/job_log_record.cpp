#include "foundation/records/job_log_record.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/byte_order.h"
#include "platform/paths.h"

namespace {

using platform::Error;
using platform::loadLE;
using platform::Result;
using platform::Status;
using platform::storeLE;

constexpr std::size_t kJobNameOffset = 0;
constexpr std::size_t kDescriptionOffset = 20;
constexpr std::size_t kResultOffset = 100;
constexpr std::size_t kCalibrationNameOffset = 180;
constexpr std::size_t kStartTimeOffset = 224;
constexpr std::size_t kEndTimeOffset = 228;
constexpr std::size_t kInkUseOffset = 232;
constexpr std::size_t kWidthOffset = 296;
constexpr std::size_t kHeightOffset = 300;
constexpr std::size_t kCustomerOffset = 304;
constexpr std::size_t kReservedOffset = 336;
static_assert(kInkUseOffset + 4 * 16 == kWidthOffset);
static_assert(kCustomerOffset + JobLogRecord::kCustomerWidth == kReservedOffset);
static_assert(kReservedOffset + 48 == JobLogRecord::kSize);

Result<std::unique_ptr<queuefiles::LockedFile>> lockLog(const std::string& path, queuefiles::LockWait wait,
                                                        queuefiles::CreateFile create) {
  Result<std::unique_ptr<queuefiles::LockedFile>> session = queuefiles::LockedFile::acquire(path, wait, create);
  if (session && !*session) return Error{"the job log " + path + " stayed locked by another program"};
  return session;
}

std::vector<JobLogRecord> decodeRecords(std::span<const std::uint8_t> bytes) {
  std::vector<JobLogRecord> records;
  records.reserve(bytes.size() / JobLogRecord::kSize);
  // A record cut short by a crash is no record; it is left out.
  for (std::size_t at = 0; at + JobLogRecord::kSize <= bytes.size(); at += JobLogRecord::kSize)
    records.push_back(JobLogRecord::decode(bytes.subspan(at).first<JobLogRecord::kSize>()));
  return records;
}

}  // namespace

void JobLogRecord::encode(std::span<std::uint8_t, kSize> bytes) const {
  std::memset(bytes.data(), 0, bytes.size());
  platform::storeFixedText(bytes, kJobNameOffset, kJobNameWidth, jobName);
  platform::storeFixedText(bytes, kDescriptionOffset, kDescriptionWidth, description);
  platform::storeFixedText(bytes, kResultOffset, kResultWidth, result);
  platform::storeFixedText(bytes, kCalibrationNameOffset, kCalibrationNameWidth, calibrationName);
  storeLE<std::int32_t>(bytes, kStartTimeOffset, startTime);
  storeLE<std::int32_t>(bytes, kEndTimeOffset, endTime);
  for (std::size_t channel = 0; channel < inkUse.size(); ++channel)
    storeLE<float>(bytes, kInkUseOffset + 4 * channel, inkUse[channel]);
  storeLE<float>(bytes, kWidthOffset, width);
  storeLE<float>(bytes, kHeightOffset, height);
  queuefiles::storeFullWidthText(bytes, kCustomerOffset, kCustomerWidth, customer);
}

std::array<std::uint8_t, JobLogRecord::kSize> JobLogRecord::encode() const {
  std::array<std::uint8_t, kSize> bytes{};
  encode(std::span<std::uint8_t, kSize>(bytes));
  return bytes;
}

JobLogRecord JobLogRecord::decode(std::span<const std::uint8_t, kSize> bytes) {
  JobLogRecord record;
  record.jobName = platform::loadFixedText(bytes, kJobNameOffset, kJobNameWidth);
  record.description = platform::loadFixedText(bytes, kDescriptionOffset, kDescriptionWidth);
  record.result = platform::loadFixedText(bytes, kResultOffset, kResultWidth);
  record.calibrationName = platform::loadFixedText(bytes, kCalibrationNameOffset, kCalibrationNameWidth);
  record.startTime = loadLE<std::int32_t>(bytes, kStartTimeOffset);
  record.endTime = loadLE<std::int32_t>(bytes, kEndTimeOffset);
  for (std::size_t channel = 0; channel < record.inkUse.size(); ++channel)
    record.inkUse[channel] = loadLE<float>(bytes, kInkUseOffset + 4 * channel);
  record.width = loadLE<float>(bytes, kWidthOffset);
  record.height = loadLE<float>(bytes, kHeightOffset);
  record.customer = platform::loadFixedText(bytes, kCustomerOffset, kCustomerWidth);
  return record;
}

namespace joblog {

std::string JobLogPath(std::string_view dataFolder) {
  return platform::joinPath(queuefiles::DoneFolder(dataFolder), "log2");
}

Status AppendJobLogRecord(const std::string& path, const JobLogRecord& record, queuefiles::LockWait wait) {
  Result<std::unique_ptr<queuefiles::LockedFile>> session = lockLog(path, wait, queuefiles::CreateFile::Yes);
  if (!session) return Error{session.error()};
  const std::array<std::uint8_t, JobLogRecord::kSize> bytes = record.encode();
  return (*session)->appendRecord(bytes);
}

Result<std::vector<JobLogRecord>> ReadJobLog(const std::string& path, queuefiles::LockWait wait) {
  Result<std::unique_ptr<queuefiles::LockedFile>> session = lockLog(path, wait, queuefiles::CreateFile::No);
  if (!session) {
    // No log yet: nothing was logged.
    if (::access(path.c_str(), F_OK) != 0 && errno == ENOENT) return std::vector<JobLogRecord>();
    return Error{session.error()};
  }
  Result<std::vector<std::uint8_t>> bytes = (*session)->readAll(kMaxLogBytes);
  if (!bytes) return Error{bytes.error()};
  return decodeRecords(*bytes);
}

Result<bool> HoldsRun(const std::string& path, std::string_view job, std::int32_t startTime,
                      queuefiles::LockWait wait) {
  Result<std::vector<JobLogRecord>> log = ReadJobLog(path, wait);
  if (!log) return Error{log.error()};
  return std::any_of(log->rbegin(), log->rend(), [&](const JobLogRecord& record) {
    return record.jobName == job && record.startTime == startTime;
  });
}

Status RewriteJobLog(const std::string& path, const std::function<void(std::vector<JobLogRecord>&)>& edit,
                     queuefiles::LockWait wait) {
  Result<std::unique_ptr<queuefiles::LockedFile>> session = lockLog(path, wait, queuefiles::CreateFile::Yes);
  if (!session) return Error{session.error()};
  Result<std::vector<std::uint8_t>> bytes = (*session)->readAll(kMaxLogBytes);
  if (!bytes) return Error{bytes.error()};
  std::vector<JobLogRecord> records = decodeRecords(*bytes);
  edit(records);
  std::vector<std::uint8_t> out(records.size() * JobLogRecord::kSize);
  for (std::size_t i = 0; i < records.size(); ++i)
    records[i].encode(std::span<std::uint8_t>(out).subspan(i * JobLogRecord::kSize).first<JobLogRecord::kSize>());
  return (*session)->replace(out);
}

}  // namespace joblog
