#pragma once
// A file that no process of the test can open for writing, for the length of a scope. An
// ordinary user's file loses its write permissions; the superuser, whom permissions do
// not stop, gets the file mounted read-only over itself in the thread's own mount
// namespace (thread_mounts.h), which the programs the thread starts see too. Reading it
// goes on as before. Where it cannot be done, failure() says why, for the test to skip
// with.

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/support/thread_mounts.h"

namespace test_support {

class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(std::filesystem::path file) : file_(std::move(file)) {
    if (superuser()) {
      MountReadOnly();
    } else {
      TakeWritePermissions();
    }
  }
  ~ReadOnlyFile() {
    std::error_code ignored;
    if (mounted_) ::umount2(file_.c_str(), MNT_DETACH);
    if (permissionsTaken_) std::filesystem::permissions(file_, permissions_, ignored);
  }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  // Empty once the file is read-only.
  const std::string& failure() const { return failure_; }
  // The system's text for what a writer is told.
  static std::string refusal() { return std::strerror(superuser() ? EROFS : EACCES); }

 private:
  static constexpr std::filesystem::perms kWrite =
      std::filesystem::perms::owner_write | std::filesystem::perms::group_write | std::filesystem::perms::others_write;

  static bool superuser() { return ::geteuid() == 0; }

  void TakeWritePermissions() {
    std::error_code error;
    permissions_ = std::filesystem::status(file_, error).permissions();
    if (!error) std::filesystem::permissions(file_, kWrite, std::filesystem::perm_options::remove, error);
    if (error) {
      failure_ = "cannot take the write permissions of " + file_.string() + ": " + error.message();
      return;
    }
    permissionsTaken_ = true;
  }

  void MountReadOnly() {
    failure_ = ThreadMountsFailure();
    if (!failure_.empty()) return;
    if (::mount(file_.c_str(), file_.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      failure_ = "cannot mount " + file_.string() + " over itself: " + std::strerror(errno);
      return;
    }
    mounted_ = true;
    if (::mount("none", file_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
      failure_ = "cannot mount " + file_.string() + " read-only: " + std::strerror(errno);
  }

  std::filesystem::path file_;
  std::filesystem::perms permissions_ = std::filesystem::perms::none;  // as they were
  bool permissionsTaken_ = false;
  bool mounted_ = false;
  std::string failure_;
};

}  // namespace test_support
