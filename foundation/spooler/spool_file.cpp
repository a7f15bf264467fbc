#include "foundation/spooler/spool_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/known_folders.h"
#include "platform/paths.h"

namespace spooler {

platform::Result<SpoolFile> SpoolFile::Create() {
  platform::Result<std::string> folder = platform::tempFolder();
  if (!folder) return platform::Error{folder.error()};
  const std::string pattern = platform::joinPath(*folder, ".spool-XXXXXX");
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  platform::UniqueFd fd(::mkostemp(name.data(), O_CLOEXEC));
  if (!fd) return platform::Error{"no spool file in " + *folder + ": " + std::strerror(errno)};
  ::unlink(name.data());
  return SpoolFile(std::move(fd));
}

platform::Status SpoolFile::Append(std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written =
        ::pwrite(fd_.get(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(size_ + done));
    if (written < 0 && errno == EINTR) continue;
    // Whatever part was written lies past size() and is written over by the next append.
    if (written <= 0) return platform::Error{std::string("the spool file takes no more: ") + std::strerror(written < 0 ? errno : ENOSPC)};
    done += static_cast<std::size_t>(written);
  }
  size_ += bytes.size();
  return {};
}

platform::Status SpoolFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> bytes) const {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t read = ::pread(fd_.get(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (read < 0 && errno == EINTR) continue;
    if (read <= 0) return platform::Error{std::string("the spool file cannot be read: ") + (read < 0 ? std::strerror(errno) : "it ends early")};
    done += static_cast<std::size_t>(read);
  }
  return {};
}

}  // namespace spooler
