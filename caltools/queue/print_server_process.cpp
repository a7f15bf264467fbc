#include "caltools/queue/print_server_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>

#include "foundation/records/queue_entry.h"
#include "foundation/system/system_folders.h"
#include "platform/detached_process.h"
#include "platform/paths.h"

namespace {

using platform::Error;
using platform::Status;

constexpr std::chrono::milliseconds kEndWait{5000};
constexpr std::chrono::milliseconds kKillWait{1000};

// The kernel's process descriptors, called directly: the C library's header of this
// generation lacks C linkage for them.
int openProcess(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }
int signalProcess(int pidfd, int signal) { return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0)); }

// True when the process behind the descriptor ended within the wait.
bool waitForEnd(int pidfd, std::chrono::milliseconds wait) {
  pollfd entry{pidfd, POLLIN, 0};
  int ready;
  do {
    ready = ::poll(&entry, 1, static_cast<int>(wait.count()));
  } while (ready < 0 && errno == EINTR);
  return ready > 0;
}

}  // namespace

Status StartPrintServerProcess(const std::string& printer, const std::string& dataFolder) {
  if (!platform::isSinglePathComponent(printer))
    return Error{"the printer name \"" + printer + "\" cannot name a queue"};
  const std::string program = platform::joinPath(GetSystemFolder(kProgramFolderKind), "printsrv");
  return platform::SpawnDetached(program, {"printsrv", printer}, dataFolder);
}

platform::Result<bool> PrintServerServes(const std::string& printer, const std::string& dataFolder) {
  platform::Result<std::string> lockPath = queuefiles::ServerLockPath(dataFolder, printer);
  if (!lockPath) return Error{lockPath.error()};
  platform::Result<std::optional<pid_t>> holder = queuefiles::ServerLockHolder(*lockPath);
  if (!holder) return Error{holder.error()};
  return holder->has_value();
}

int EndPrintServer(const std::string& printer, const std::string& dataFolder) {
  platform::Result<std::string> lockPath = queuefiles::ServerLockPath(dataFolder, printer);
  if (!lockPath) return EINVAL;

  // The holder of the lock file is the queue's server. A pidfd pins that process; asking
  // again after taking it makes sure the pid was not reused by another process meanwhile.
  for (int attempt = 0; attempt < 3; ++attempt) {
    platform::Result<std::optional<pid_t>> holder = queuefiles::ServerLockHolder(*lockPath);
    if (!holder) return EIO;
    if (!*holder) return 0;
    const pid_t pid = **holder;
    if (pid == ::getpid()) return EPERM;
    const int pidfd = openProcess(pid);
    if (pidfd < 0) {
      if (errno == ESRCH) continue;  // it ended between the two looks
      return errno;
    }
    platform::Result<std::optional<pid_t>> again = queuefiles::ServerLockHolder(*lockPath);
    if (!again || *again != pid) {
      ::close(pidfd);
      continue;
    }
    int result = 0;
    if (signalProcess(pidfd, SIGTERM) != 0) {
      result = errno == ESRCH ? 0 : errno;
    } else if (!waitForEnd(pidfd, kEndWait)) {
      if (signalProcess(pidfd, SIGKILL) != 0 && errno != ESRCH) {
        result = errno;
      } else if (!waitForEnd(pidfd, kKillWait)) {
        result = ETIMEDOUT;
      }
    }
    ::close(pidfd);
    return result;
  }
  return 0;
}
