#include "foundation/records/job_reason_file.h"

#include <unistd.h>

#include <cerrno>

#include "foundation/records/queue_entry.h"
#include "foundation/records/status_text_fit.h"
#include "platform/atomic_file.h"
#include "platform/system_error_text.h"

namespace queuefiles {

namespace {

// A reason is a line or two; anything larger is no file of ours and is not shown.
constexpr std::size_t kMaxReasonBytes = 64 * 1024;

}  // namespace

platform::Status KeepFullReason(std::string_view dataFolder, std::string_view job, std::string_view reason) {
  if (FitStatusText(reason) == reason) return RemoveFullReason(dataFolder, job);
  return KeepReason(dataFolder, job, reason);
}

platform::Status KeepReason(std::string_view dataFolder, std::string_view job, std::string_view reason) {
  platform::Result<std::string> path = JobFilePath(dataFolder, job, kFullReasonExtension);
  if (!path) return platform::Error{path.error()};
  return platform::replaceFileAtomically(*path, reason);
}

platform::Status RemoveFullReason(std::string_view dataFolder, std::string_view job) {
  platform::Result<std::string> path = JobFilePath(dataFolder, job, kFullReasonExtension);
  if (!path) return platform::Error{path.error()};
  if (::unlink(path->c_str()) == 0 || errno == ENOENT) return platform::Status::success();
  return platform::Error{platform::systemError("cannot delete " + *path, errno)};
}

std::string FullStatusText(std::string_view dataFolder, std::string_view job, std::string_view statusText,
                           std::span<const StatusTextPatterns> writers) {
  platform::Result<std::string> path = JobFilePath(dataFolder, job, kFullReasonExtension);
  if (!path) return std::string(statusText);
  platform::Result<std::vector<std::uint8_t>> bytes = ReadFileUnlocked(*path, kMaxReasonBytes);
  if (!bytes) return std::string(statusText);
  std::string reason(bytes->begin(), bytes->end());
  if (FitStatusText(reason) == statusText) return reason;
  for (const StatusTextPatterns& writer : writers)
    if (FitStatusText(reason, writer) == statusText) return reason;
  return std::string(statusText);
}

}  // namespace queuefiles
