/*
 * Implements the shared file operations of a calibration folder using POSIX calls and platform
 * helpers. ReadOptionalFile is the single reader: it opens a regular file, takes the size from
 * fstat, refuses anything over maxBytes and reads in a loop. ReadFolderFile and both copy
 * functions build on it. Every write goes through platform's atomic replace or atomic create, and
 * error texts are filled in through FillQueueText.
 */
#include "calibration/folder/calibration_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "foundation/records/queue_texts.h"
#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/regular_file.h"
#include "platform/unique_fd.h"

namespace calibration_files {
namespace {

// Fills the pattern with the path and the strerror text of the error number, which the caller
// captures from errno right after the failing call.
platform::Error systemError(std::string_view pattern, const std::string& path, int error) {
  return platform::Error{FillQueueText(pattern, {path, std::strerror(error)})};
}

}  // namespace

std::string CorruptedFileText(std::string_view file, std::string_view detail) {
  return FillQueueText(kCorruptedText, {"File '" + std::string(file) + "'", detail});
}

std::string FolderFile(std::string_view folder, std::string_view file) { return platform::joinPath(folder, file); }

platform::Result<std::optional<std::vector<std::uint8_t>>> ReadOptionalFile(const std::string& path,
                                                                            std::size_t maxBytes) {
  int openError = 0;
  platform::Result<platform::UniqueFd> opened = platform::OpenRegularFile(path, &openError);
  if (!opened) {
    // Only ENOENT from opening counts as an absent file. Any other open failure is returned with
    // OpenRegularFile's text.
    if (openError == ENOENT) return std::optional<std::vector<std::uint8_t>>{};
    return platform::Error{opened.error()};
  }
  const platform::UniqueFd fd = std::move(*opened);
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) return systemError(platform::kCannotExamineText, path, errno);
  auto size = static_cast<std::size_t>(status.st_size);
  // The size is checked before anything is allocated or read. Example: a 70 MiB file against the
  // 64 MiB default gives kTooLargeText with its byte count.
  if (size > maxBytes) return platform::Error{FillQueueText(kTooLargeText, {path, std::to_string(size)})};
  std::vector<std::uint8_t> bytes(size);
  std::size_t done = 0;
  while (done < size) {
    // read may return fewer bytes than asked, so this loops. EINTR retries, and end of file stops
    // early with bytes cut down to what was read. A file that grew after fstat is read only up to
    // the fstat size.
    ssize_t count = ::read(fd.get(), bytes.data() + done, size - done);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return systemError(platform::kCannotReadText, path, errno);
    if (count == 0) break;  // the file shrank while it was read
    done += static_cast<std::size_t>(count);
  }
  bytes.resize(done);
  return std::optional<std::vector<std::uint8_t>>(std::move(bytes));
}

platform::Result<std::optional<std::vector<std::uint8_t>>> ReadFolderFile(std::string_view folder,
                                                                          std::string_view file) {
  platform::Result<std::optional<std::vector<std::uint8_t>>> content = ReadOptionalFile(FolderFile(folder, file));
  if (!content) return platform::Error{FillQueueText(kCannotReadFileText, {file, content.error()})};
  return content;
}

platform::Status ReplaceFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  return platform::replaceFileAtomically(path, bytes);
}

platform::Status ReplaceTextFile(const std::string& path, std::string_view text) {
  return platform::replaceFileAtomically(path, text);
}

platform::Status CopyFileReplacing(const std::string& from, const std::string& to) {
  platform::Result<std::optional<std::vector<std::uint8_t>>> content = ReadOptionalFile(from);
  if (!content) return platform::Error{content.error()};
  if (!content->has_value()) return platform::Error{"cannot copy " + from + ": it does not exist"};
  return ReplaceFile(to, **content);
}

platform::Status CopyFileUnlessPresent(const std::string& from, const std::string& to) {
  // An existing target, whatever it holds, makes this an immediate success, so cfg_initial is
  // created once and never refreshed here.
  if (FileExists(to)) return {};
  platform::Result<std::optional<std::vector<std::uint8_t>>> content = ReadOptionalFile(from);
  if (!content) return platform::Error{content.error()};
  if (!content->has_value()) return platform::Error{"cannot copy " + from + ": it does not exist"};
  // A copy made meanwhile by someone else wins.
  platform::Result<bool> created = platform::createFileAtomically(to, **content);
  if (!created) return platform::Error{created.error()};
  return {};
}

platform::Status RemoveFileIfPresent(const std::string& path) {
  // ENOENT counts as success, so deleting twice does no harm.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return systemError("cannot delete", path, errno);
  return {};
}

// Any stat success counts, so a directory at the path also exists. Any stat failure reads as
// absent.
bool FileExists(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0;
}

}  // namespace calibration_files
