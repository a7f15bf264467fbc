/*
 * Creates a job's folder and files relative to directory descriptors that are already open, so no
 * step resolves a full path again. OpenJobParent opens the destination, makes the named subfolder
 * when it is missing and reopens it without following a link. CreateUnique and CreateFileIn then
 * work inside that descriptor. Each failure comes back as an error result that names the step and
 * gives the system's error text.
 */
#include "netjob/job_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>

#include "netjob/job_writer.h"

namespace netjob {
namespace {

// Caps the name search, so that CreateUnique ends with an error instead of looping on without end.
constexpr int kMostTries = 100000;

std::string Why(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

std::int64_t FreeDiskMegabytes(const std::filesystem::path& folder) {
  struct statvfs space {};
  if (::statvfs(folder.c_str(), &space) != 0) return 0;
  // Multiplies the blocks available to unprivileged users by the fragment size, then shifts right
  // by 20 to get whole MiB, rounding down; a failed statvfs reads as 0 MiB.
  const unsigned long long bytes = static_cast<unsigned long long>(space.f_bavail) * space.f_frsize;
  return static_cast<std::int64_t>(bytes >> 20);
}

platform::Result<platform::UniqueFd> OpenJobParent(const std::filesystem::path& destination,
                                                   std::string_view folderName) {
  platform::UniqueFd root(::open(destination.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!root) return platform::Error{Why("cannot open " + destination.string())};
  const std::string name(folderName);
  // A folder that already exists counts as success, so several jobs can share one parent.
  if (::mkdirat(root.get(), name.c_str(), 0755) != 0 && errno != EEXIST)
    return platform::Error{Why("cannot make " + name)};
  platform::UniqueFd parent(::openat(root.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!parent) return platform::Error{Why("cannot open " + name)};
  return parent;
}

platform::Result<CreatedEntry> CreateUnique(int parent, std::string_view name, std::string_view suffix, bool folder) {
  for (int attempt = 0; attempt < kMostTries; ++attempt) {
    const std::string candidate = attempt == 0 ? std::string(name) : std::string(name) + "-" + std::to_string(attempt);
    const std::string entry = candidate + std::string(suffix);
    if (folder) {
      if (::mkdirat(parent, entry.c_str(), 0755) == 0) {
        platform::UniqueFd fd(::openat(parent, entry.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!fd) return platform::Error{Why("cannot open " + entry)};
        return CreatedEntry{candidate, std::move(fd)};
      }
    } else {
      platform::UniqueFd fd(::openat(parent, entry.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
      if (fd) return CreatedEntry{candidate, std::move(fd)};
    }
    // Only a name that is already taken moves the search on to the next candidate; any other
    // failure ends it. With "job.tif" and "job-1.tif" taken, the third attempt creates "job-2.tif"
    // and returns the name "job-2".
    if (errno != EEXIST) return platform::Error{Why("cannot create " + entry)};
  }
  return platform::Error{"no free name for " + std::string(name)};
}

platform::Result<platform::UniqueFd> CreateFileIn(int folder, const std::string& name) {
  platform::UniqueFd fd(::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!fd) return platform::Error{Why("cannot create " + name)};
  return fd;
}

}  // namespace netjob
