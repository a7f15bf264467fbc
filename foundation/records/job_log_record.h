#pragma once
// The job log, <data>/Que/Done/log2: one 384-byte JobLogRecord per finished job, oldest
// first. The print server appends to it; the workstation's job history reads it, rewrites
// it and empties it. Both take the byte-0 lock of log2 itself (queuefiles::LockedFile):
// appends happen in place under it, rewrites replace the whole file atomically under it.
// The print server appends while it holds its queue's lock; so a holder of the log's lock
// never waits for a queue lock.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/records/queue_entry.h"
#include "platform/result.h"

struct JobLogRecord {
  static constexpr std::size_t kSize = 384;
  static constexpr std::size_t kJobNameWidth = 20;
  static constexpr std::size_t kDescriptionWidth = 80;
  static constexpr std::size_t kResultWidth = 80;
  static constexpr std::size_t kCalibrationNameWidth = 44;
  static constexpr std::size_t kCustomerWidth = 32;

  std::string jobName;          // the queue record's job name
  std::string description;      // the queue record's description
  std::string result;           // "OK" or "Aborted"
  std::string calibrationName;  // offset 66 of the job's settings record
  std::int32_t startTime = 0;   // seconds since 1970
  std::int32_t endTime = 0;
  std::array<float, 16> inkUse{};  // millilitres per channel; 0 beyond the job's ink count
  float width = 0;                 // printed size in millimetres
  float height = 0;
  std::string customer;            // fills its 32 bytes without a NUL when that long

  void encode(std::span<std::uint8_t, kSize> bytes) const;
  std::array<std::uint8_t, kSize> encode() const;
  static JobLogRecord decode(std::span<const std::uint8_t, kSize> bytes);

  bool operator==(const JobLogRecord&) const = default;
};

namespace joblog {

// <data>/Que/Done/log2.
std::string JobLogPath(std::string_view dataFolder);

// The log's lock is held for one append or one read-modify-write; waiting for it longer
// than this means its holder hangs.
inline constexpr queuefiles::LockWait kLockWait{std::chrono::milliseconds(100), std::chrono::seconds(30)};

// A log longer than this is refused rather than read into memory (over a million jobs).
inline constexpr std::size_t kMaxLogBytes = std::size_t{512} << 20;

// Appends one record, creating the log when missing (its folder must exist). The record
// is appended whole or not at all, after the last whole record: the bytes of a record cut
// short are written over.
platform::Status AppendJobLogRecord(const std::string& path, const JobLogRecord& record,
                                    queuefiles::LockWait wait = kLockWait);

// Every whole record of the log, oldest first; an empty list when the log does not exist.
platform::Result<std::vector<JobLogRecord>> ReadJobLog(const std::string& path, queuefiles::LockWait wait = kLockWait);

// Whether the log holds the run of the job `job` that began at `startTime`; an error when
// the log cannot be read.
platform::Result<bool> HoldsRun(const std::string& path, std::string_view job, std::int32_t startTime,
                                queuefiles::LockWait wait = kLockWait);

// Reads the log, lets `edit` change the list (drop, reorder, clear) and writes the result
// back as a new file, all under the log's lock, so no record appended meanwhile is lost.
platform::Status RewriteJobLog(const std::string& path, const std::function<void(std::vector<JobLogRecord>&)>& edit,
                               queuefiles::LockWait wait = kLockWait);

}  // namespace joblog
