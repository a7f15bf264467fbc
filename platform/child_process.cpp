/*
 * Starts a program with posix_spawn, optionally joined to this process by pipes on its standard
 * input and output, and owns the child until it is collected. start builds the pipes, the spawn
 * file actions and attributes, spawns, closes the child's pipe ends here and probes once for an
 * immediate exit code 127. write and read move bytes over the pipes, read bounded by a deadline.
 * terminate and wait both store the status through record and set collected_, after which
 * terminate no longer kills; dispose runs on destruction and on move assignment.
 */
#include "platform/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <thread>
#include <utility>

#include "platform/system_error_text.h"
#include "platform/write_signal_guard.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// Leaves fd at -1, so a second call, such as dispose after an explicit close, does nothing.
void closeDescriptor(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// A close-on-exec pipe whose ends lie above 0, 1 and 2: when this process runs with a
// standard descriptor closed, a pipe end could take its number, and the child's dup2
// onto that number would then replace the other pipe end.
int makePipe(int ends[2]) {
  if (::pipe2(ends, O_CLOEXEC) != 0) return errno;
  for (int i = 0; i < 2; ++i) {
    if (ends[i] > STDERR_FILENO) continue;
    // Copies the end to the lowest free number from 3 up, keeping close-on-exec; for example pipe2
    // giving {0, 4} with stdin closed moves end 0 up and then closes 0.
    int moved = ::fcntl(ends[i], F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    // Saved before close, which may overwrite errno.
    const int error = errno;
    ::close(ends[i]);
    ends[i] = moved;
    // Both ends go, including one already moved, so the caller sees -1 in each.
    if (moved < 0) {
      closeDescriptor(ends[0]);
      closeDescriptor(ends[1]);
      return error;
    }
  }
  return 0;
}

}  // namespace

Result<ChildProcess> ChildProcess::start(const std::string& program, const std::vector<std::string>& arguments,
                                         ChildOptions options) {
  if (program.empty()) return Error{"cannot start a program without a name"};

  int inputPipe[2] = {-1, -1};
  int outputPipe[2] = {-1, -1};
  // Closes whichever of the four ends are open; ends still at -1 are skipped, so it can run at any
  // point of the setup.
  auto closePipes = [&] {
    for (int* fd : {&inputPipe[0], &inputPipe[1], &outputPipe[0], &outputPipe[1]}) closeDescriptor(*fd);
  };
  int error = 0;
  // Each later step runs only while error is 0, so the first failure is the one reported.
  if (options.pipeInput) error = makePipe(inputPipe);
  if (error == 0 && options.pipeOutput) error = makePipe(outputPipe);
  if (error != 0) {
    closePipes();
    return Error{systemError("cannot create a pipe for " + program, error)};
  }

  // The dup2 copies lose close-on-exec; every other descriptor of ours keeps it.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (options.pipeInput) error = posix_spawn_file_actions_adddup2(&actions, inputPipe[0], STDIN_FILENO);
  if (error == 0 && options.pipeOutput)
    error = posix_spawn_file_actions_adddup2(&actions, outputPipe[1], STDOUT_FILENO);
  if (error == 0 && !options.inheritErrors)
    error = posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

  // The child starts with no signal blocked and SIGPIPE at its default, whatever this
  // thread blocks or this process ignores: a filter whose reader is gone should end.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t noSignals;
  sigemptyset(&noSignals);
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  if (error == 0) error = posix_spawnattr_setsigmask(&attributes, &noSignals);
  if (error == 0) error = posix_spawnattr_setsigdefault(&attributes, &pipeSignal);
  if (error == 0) error = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  // argv[0] is the program name, then the arguments, then the terminating null; the pointers stay
  // valid because program and arguments outlive the spawn call.
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  pid_t pid = -1;
  if (error == 0) {
    // A name without a slash is searched in PATH by posix_spawnp; one with a slash is used as
    // given.
    const bool searchPath = program.find('/') == std::string::npos;
    error = (searchPath ? posix_spawnp : posix_spawn)(&pid, program.c_str(), &actions, &attributes, argv.data(),
                                                     environ);
  }
  // Destroyed on the success and the failure path alike.
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);

  // The child has its copies of these ends; ours would keep the pipes from ever ending.
  closeDescriptor(inputPipe[0]);
  // An end never created is -1 here, so this does nothing when that pipe was not asked for.
  closeDescriptor(outputPipe[1]);
  if (error != 0) {
    closePipes();
    return Error{systemError("cannot start " + program, error)};
  }

  // The object takes our ends: the input pipe's write end and the output pipe's read end, -1 when
  // not piped.
  ChildProcess child(pid, inputPipe[1], outputPipe[0]);
  int rawStatus = 0;
  // One non-blocking probe catches only a child already ended by now; a 127 that comes later shows
  // through wait. Returning the Error destroys child, and since record set collected_, dispose
  // closes the pipes without killing.
  if (::waitpid(pid, &rawStatus, WNOHANG) == pid) {
    child.record(rawStatus);
    if (child.status_->signal == 0 && child.status_->exitCode == 127)
      return Error{"cannot start " + program + ": it could not be run (exit code 127)"};
  }
  return child;
}

// The source is left with pid -1, so its destructor's terminate returns at once and kills nothing.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      input_(std::exchange(other.input_, -1)),
      output_(std::exchange(other.output_, -1)),
      outputEnded_(other.outputEnded_),
      collected_(std::exchange(other.collected_, false)),
      status_(std::exchange(other.status_, std::nullopt)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    // Our own child is killed and collected before its handles are overwritten.
    dispose();
    pid_ = std::exchange(other.pid_, -1);
    input_ = std::exchange(other.input_, -1);
    output_ = std::exchange(other.output_, -1);
    outputEnded_ = other.outputEnded_;
    collected_ = std::exchange(other.collected_, false);
    status_ = std::exchange(other.status_, std::nullopt);
  }
  return *this;
}

ChildProcess::~ChildProcess() { dispose(); }

void ChildProcess::dispose() {
  closeInput();
  closeOutput();
  terminate();
}

void ChildProcess::record(int rawStatus) {
  collected_ = true;
  ExitStatus status;
  // A signal leaves exitCode at 0; a normal exit, for example exit(3), gives exitCode 3 and signal
  // 0.
  if (WIFSIGNALED(rawStatus)) {
    status.signal = WTERMSIG(rawStatus);
  } else {
    status.exitCode = WEXITSTATUS(rawStatus);
  }
  status_ = status;
}

Result<std::size_t> ChildProcess::write(std::string_view bytes) {
  if (input_ < 0) return Error{"the child's standard input is not open"};

  // A reader that has gone turns into EPIPE, never a SIGPIPE to this process.
  WriteSignalGuard signals;
  ssize_t written;
  do {
    written = ::write(input_, bytes.data(), bytes.size());
  } while (written < 0 && errno == EINTR);
  if (written < 0) {
    const int error = errno;
    signals.noteError(error);
    return Error{systemError("cannot write to the child", error)};
  }
  return static_cast<std::size_t>(written);
}

Result<std::size_t> ChildProcess::read(char* buffer, std::size_t size, std::chrono::milliseconds timeout) {
  if (output_ < 0) return Error{"the child's standard output is not open"};

  // The deadline is fixed once, so the whole call waits at most about `timeout` over every poll.
  const Clock::time_point deadline = Clock::now() + timeout;
  std::size_t total = 0;
  while (total < size && !outputEnded_) {
    // Rounded up to whole milliseconds and clamped for poll: 0.4 ms left becomes 1, an overdue
    // deadline becomes 0, which polls once without waiting.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd entry{output_, POLLIN, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(std::clamp<decltype(left)>(left, 0, INT_MAX)));
    if (ready == 0) break;
    // A failed poll leaves got at -1 with poll's errno, handled like a failed read.
    ssize_t got = ready < 0 ? -1 : ::read(output_, buffer + total, size - total);
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      // Bytes already taken are handed over; the fault shows again on the next call.
      if (total > 0) break;
      return Error{systemError("cannot read from the child", errno)};
    }
    if (got == 0) {
      // End of file stops this loop, and later calls return 0 at once.
      outputEnded_ = true;
    } else {
      total += static_cast<std::size_t>(got);
    }
  }
  return total;
}

void ChildProcess::closeInput() { closeDescriptor(input_); }

void ChildProcess::closeOutput() { closeDescriptor(output_); }

void ChildProcess::terminate() {
  // pid_ <= 0 means a moved-from object or no child.
  if (pid_ <= 0 || collected_) return;
  // Until it is collected the child's pid cannot be reused, so the kill reaches only it.
  ::kill(pid_, SIGKILL);
  int rawStatus = 0;
  pid_t result;
  do {
    result = ::waitpid(pid_, &rawStatus, 0);
  } while (result < 0 && errno == EINTR);
  if (result == pid_) {
    record(rawStatus);
  } else {
    collected_ = true;  // ECHILD: collected elsewhere, status unknown
  }
}

Result<std::optional<ExitStatus>> ChildProcess::wait(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return Error{"there is no child to wait for"};

  const Clock::time_point deadline = Clock::now() + timeout;
  // Pauses double from 1 ms up to 50 ms, each cut short at the deadline; a zero timeout makes a
  // single probe.
  auto pause = std::chrono::milliseconds(1);
  while (!collected_) {
    int rawStatus = 0;
    const pid_t result = ::waitpid(pid_, &rawStatus, WNOHANG);
    if (result == pid_) {
      record(rawStatus);
    } else if (result < 0 && errno == ECHILD) {
      collected_ = true;
    } else if (result < 0 && errno != EINTR) {
      return Error{systemError("cannot wait for the child", errno)};
    } else {
      const Clock::time_point now = Clock::now();
      // Still running at the deadline is a value, not an error.
      if (now >= deadline) return std::optional<ExitStatus>();
      std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
      pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
  }
  // After ECHILD, here or in terminate, no status was recorded.
  if (!status_) return Error{"the child's exit status was collected elsewhere"};
  return status_;
}

}  // namespace platform
