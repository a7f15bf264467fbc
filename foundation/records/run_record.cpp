#include "foundation/records/run_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "foundation/records/queue_entry.h"
#include "platform/atomic_file.h"
#include "platform/regular_file.h"
#include "platform/system_error_text.h"
#include "platform/unique_fd.h"

namespace runrecord {

namespace {

using platform::Error;
using platform::Result;
using platform::Status;

// The byte of the log record's reserved space that holds AfterRun (0 leaves the queue).
constexpr std::size_t kAfterRunOffset = 336;
constexpr std::uint8_t kWaitsAgainMark = 1;

Result<std::string> RecordPath(std::string_view dataFolder, std::string_view job) {
  return queuefiles::JobFilePath(dataFolder, job, queuefiles::kRunRecordExtension);
}

// Writes all of `bytes` at the start of the open file, over what is there.
Status WriteInPlace(int fd, std::span<const std::uint8_t> bytes, const std::string& path) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return Error{platform::systemError("cannot write " + path, written < 0 ? errno : EIO)};
    done += static_cast<std::size_t>(written);
  }
  if (::fsync(fd) != 0) return Error{platform::systemError("cannot write " + path, errno)};
  return Status::success();
}

}  // namespace

// A record already beside the job has the size of every record, so writing over it takes
// no space, and a full data folder does not stop it. A file of another size, or anything
// but a regular file (a link, a FIFO, a socket, a device), is no record of ours: it is
// replaced, never written through or waited on.
Status Write(std::string_view dataFolder, const JobLogRecord& record, AfterRun after) {
  Result<std::string> path = RecordPath(dataFolder, record.jobName);
  if (!path) return Error{path.error()};
  std::array<std::uint8_t, JobLogRecord::kSize> bytes = record.encode();
  if (after == AfterRun::kWaitsAgain) bytes[kAfterRunOffset] = kWaitsAgainMark;
  // Without O_NONBLOCK the open would wait for a FIFO's reader for good; a FIFO without
  // one, a socket and a link do not open (ENXIO, ELOOP) and are replaced.
  platform::UniqueFd fd(::open(path->c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd && errno != ENOENT && errno != ENXIO && errno != ELOOP)
    return Error{platform::systemError("cannot open " + *path, errno)};
  struct stat status {};
  if (!fd || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
      status.st_size != static_cast<off_t>(bytes.size()))
    return platform::replaceFileAtomically(*path, bytes);
  if (Status written = WriteInPlace(fd.get(), bytes, *path); !written) return written;
  if (fd.close() != 0) return Error{platform::systemError("cannot write " + *path, errno)};
  return Status::success();
}

Result<std::optional<EndedRun>> FindEnded(std::string_view dataFolder, std::string_view job) {
  Result<std::string> path = RecordPath(dataFolder, job);
  if (!path) return std::optional<EndedRun>();
  int openError = 0;
  Result<platform::UniqueFd> fd = platform::OpenRegularFile(*path, &openError);
  if (!fd) {
    // Only a file that is not there, or one that is no regular file (no run is ever kept
    // in it), holds no run.
    if (openError == 0 || openError == ENOENT) return std::optional<EndedRun>();
    return Error{fd.error()};
  }
  // One byte more than a record, to tell a file that is longer.
  std::array<std::uint8_t, JobLogRecord::kSize + 1> bytes{};
  Result<std::size_t> got = platform::ReadAt(fd->get(), 0, bytes);
  if (!got) return Error{"cannot read " + *path + ": " + got.error()};
  if (*got != JobLogRecord::kSize) return std::optional<EndedRun>();
  JobLogRecord record = JobLogRecord::decode(std::span<const std::uint8_t>(bytes).first<JobLogRecord::kSize>());
  if (record.jobName != job || record.result.empty()) return std::optional<EndedRun>();
  const AfterRun after = bytes[kAfterRunOffset] == kWaitsAgainMark ? AfterRun::kWaitsAgain : AfterRun::kLeavesQueue;
  return std::optional(EndedRun{std::move(record), after});
}

Result<std::optional<EndedRun>> FindEnded(std::string_view dataFolder, std::string_view job,
                                          std::int32_t startTime) {
  Result<std::optional<EndedRun>> ended = FindEnded(dataFolder, job);
  if (ended && *ended && (*ended)->record.startTime != startTime) return std::optional<EndedRun>();
  return ended;
}

Status Remove(std::string_view dataFolder, std::string_view job) {
  Result<std::string> path = RecordPath(dataFolder, job);
  if (!path) return Error{path.error()};
  if (::unlink(path->c_str()) == 0 || errno == ENOENT) return Status::success();
  return Error{platform::systemError("cannot delete " + *path, errno)};
}

}  // namespace runrecord
