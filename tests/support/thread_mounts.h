#pragma once
// A mount namespace of the calling thread's own, made once for each thread, in which no
// mount reaches the system's: the programs the thread starts afterwards see its mounts,
// no other process does. Making it takes root (CAP_SYS_ADMIN), as CI has.

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace test_support {

// Empty once the thread has its own mounts; otherwise why it cannot have them.
inline const std::string& ThreadMountsFailure() {
  static thread_local const std::string failure = [] {
    if (::unshare(CLONE_NEWNS) != 0) return "cannot make a mount namespace: " + std::string(std::strerror(errno));
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      return "cannot make the mounts private: " + std::string(std::strerror(errno));
    return std::string();
  }();
  return failure;
}

}  // namespace test_support
