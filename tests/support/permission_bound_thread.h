#pragma once
// Work done where file permissions hold, also for the superuser (as CI runs), whom they
// would not stop: a thread of its own gives up the capabilities that pass them by. Only
// that thread gives them up, and it ends with the work, so the test goes on as it was.

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

namespace test_support {

// Runs `work` on such a thread and waits for it to end. Empty when it ran; otherwise why
// the thread could not give its capabilities up (`work` then did not run).
inline std::string RunBoundByFilePermissions(const std::function<void()>& work) {
  std::string failure;
  std::thread([&] {
    // The system call, not a library around it, changes the calling thread alone.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct sets[_LINUX_CAPABILITY_U32S_3]{};
    if (::syscall(SYS_capget, &header, sets) != 0) {
      failure = "cannot read the thread's capabilities: " + std::string(std::strerror(errno));
      return;
    }
    // Taken from the permitted set too, since access() checks the superuser with it.
    constexpr std::uint32_t kPassPermissions = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
    sets[0].effective &= ~kPassPermissions;
    sets[0].permitted &= ~kPassPermissions;
    sets[0].inheritable &= ~kPassPermissions;
    if (::syscall(SYS_capset, &header, sets) != 0) {
      failure = "cannot give up the thread's capabilities: " + std::string(std::strerror(errno));
      return;
    }
    work();
  }).join();
  return failure;
}

}  // namespace test_support
