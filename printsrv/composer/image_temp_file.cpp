/*
 * Holds image rows in a uniquely named scratch file, in the running server's temporary folder or
 * else the user's. Create makes the file, and WriteAt and ReadAt move bytes at absolute offsets
 * with pwrite and pread. The destructor closes and deletes the file, so the object alone owns the
 * descriptor.
 */
#include "printsrv/composer/image_temp_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "foundation/records/queue_texts.h"
#include "platform/known_folders.h"
#include "platform/paths.h"
#include "printsrv/job_loop.h"

namespace composer {

using platform::Error;
using platform::Status;

std::string ImageTempFolder() {
  std::string folder = RunningServerTempFolder();
  if (!folder.empty()) return folder;
  platform::Result<std::string> user = platform::tempFolder();
  // An empty folder, when neither is known, makes Create fail.
  return user ? *user : std::string();
}

platform::Result<std::unique_ptr<ImageTempFile>> ImageTempFile::Create(const std::string& folder) {
  if (folder.empty()) return Error{"no temporary folder"};
  // The ".tmp" ending lets the next server of the printer find files a crash left.
  std::string name = platform::joinPath(folder, "imageXXXXXX.tmp");
  std::vector<char> pattern(name.begin(), name.end());
  pattern.push_back('\0');
  // The 4 keeps the ".tmp" suffix out of the six X's that mkstemps replaces, and the pattern
  // buffer receives the chosen name.
  const int fd = ::mkstemps(pattern.data(), 4);
  if (fd < 0) return Error{FillQueueText(kScratchCreateText, {folder, std::strerror(errno)})};
  return std::unique_ptr<ImageTempFile>(new ImageTempFile(std::string(pattern.data()), fd));
}

ImageTempFile::~ImageTempFile() {
  ::close(fd_);
  ::unlink(path_.c_str());
}

Status ImageTempFile::WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (written < 0 && errno == EINTR) continue;
    // A zero-byte write sets no errno, so it is reported as a full disk; an interrupted call is
    // simply retried.
    if (written <= 0) {
      return Error{FillQueueText(kScratchWriteText, {path_, std::strerror(written < 0 ? errno : ENOSPC)})};
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
    offset += static_cast<std::uint64_t>(written);
  }
  return {};
}

Status ImageTempFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> bytes) const {
  while (!bytes.empty()) {
    const ssize_t read = ::pread(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (read < 0 && errno == EINTR) continue;
    if (read < 0) return Error{FillQueueText(kScratchReadText, {path_, std::strerror(errno)})};
    // End of file came before the span was filled, as for a row past those written.
    if (read == 0) return Error{FillQueueText(kScratchShortText, {path_})};
    bytes = bytes.subspan(static_cast<std::size_t>(read));
    offset += static_cast<std::uint64_t>(read);
  }
  return {};
}

}  // namespace composer
