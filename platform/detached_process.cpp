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
    if (::chdir(folder) != 0) {
      reportFromChild(report[1], errno);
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
    reportFromChild(report[1], errno);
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
