#include "platform/detached_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/paths.h"

namespace platform {
namespace {

// Async-signal-safe: tells the caller why the child could not go on.
void reportFromChild(int fd, int error) {
  ssize_t ignored = ::write(fd, &error, sizeof error);
  (void)ignored;
}

// Async-signal-safe: makes /dev/null the standard input, output and error and every other
// descriptor close-on-exec. `reportFd` moves above the standard descriptors when the
// starter ran without one of them, so that /dev/null does not take its place. 0, or the
// error number of the step that failed.
int handOverDescriptors(int& reportFd, long openMax) {
  if (reportFd <= STDERR_FILENO) {
    const int moved = ::fcntl(reportFd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (moved < 0) return errno;
    reportFd = moved;  // the old number becomes one of the standard descriptors below
  }
  const int null = ::open("/dev/null", O_RDWR);
  if (null < 0) return errno;
  for (int standard = STDIN_FILENO; standard <= STDERR_FILENO; ++standard)
    if (standard != null && ::dup2(null, standard) < 0) return errno;
  if (null > STDERR_FILENO) ::close(null);
  // Closed by the exec rather than now, so the report pipe stays open until it succeeds.
  if (::close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return 0;
  // Kernels before 5.11 lack the call or the flag: each possible descriptor is marked.
  for (long fd = STDERR_FILENO + 1; fd < openMax; ++fd) ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
  return 0;
}

}  // namespace

Status SpawnDetached(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& workingFolder, int* systemErrorNumber) {
  auto failed = [&](int error, std::string text) -> Status {
    if (systemErrorNumber != nullptr) *systemErrorNumber = error;
    return Error{std::move(text)};
  };
  if (systemErrorNumber != nullptr) *systemErrorNumber = 0;
  if (!platform::isAbsolutePath(program) || program.front() != '/')
    return Error{"the program to start must be named by an absolute path: " + program};
  if (arguments.empty()) return Error{"cannot start " + program + " without argv[0]"};

  // Everything the children need is made before the fork: after it they may only make
  // async-signal-safe calls, because this process may run other threads.
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const char* path = program.c_str();
  const char* folder = workingFolder.c_str();
  const long openMax = ::sysconf(_SC_OPEN_MAX);

  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    const int error = errno;
    return failed(error, std::string("cannot create a pipe: ") + std::strerror(error));
  }

  // No signal handler of ours may run in the children before the exec.
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  const pid_t middle = ::fork();
  if (middle == 0) {
    ::close(report[0]);
    ::setsid();
    const pid_t server = ::fork();
    if (server != 0) {
      if (server < 0) reportFromChild(report[1], errno);
      ::_exit(0);
    }
    int reportFd = report[1];
    if (const int error = handOverDescriptors(reportFd, openMax); error != 0) {
      reportFromChild(reportFd, error);
      ::_exit(127);
    }
    if (::chdir(folder) != 0) {
      reportFromChild(reportFd, errno);
      ::_exit(127);
    }
    // The exec resets handled signals but keeps ignored ones and the mask.
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &defaults, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execv(path, argv.data());
    reportFromChild(reportFd, errno);
    ::_exit(127);
  }
  const int forkError = errno;
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  ::close(report[1]);
  if (middle < 0) {
    ::close(report[0]);
    return failed(forkError, "cannot start " + program + ": " + std::strerror(forkError));
  }
  while (::waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
  }

  // The pipe ends when the exec closed the last copy of its write end, or carries the
  // error number of the step that failed.
  int childError = 0;
  ssize_t got;
  do {
    got = ::read(report[0], &childError, sizeof childError);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  if (got == static_cast<ssize_t>(sizeof childError))
    return failed(childError, "cannot start " + program + " in " + workingFolder + ": " + std::strerror(childError));
  return Status::success();
}

}  // namespace platform
