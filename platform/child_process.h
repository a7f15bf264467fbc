#pragma once
// Starts another program with its arguments passed verbatim (no shell ever parses them),
// optionally with pipes to its standard input and from its standard output.
//
// A ChildProcess always reaps its child: destroying it closes the pipes, kills the child
// if it still runs and collects it, so no zombie is left. Callers that want the child to
// finish its work close its input and wait() for it before letting go.
//
// write() and closeInput() may run on one thread while read() and closeOutput() run on
// another (a caller feeding a filter must read while it writes, or both sides stall once
// a pipe is full). Everything else belongs to one thread at a time.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace platform {

struct ChildOptions {
  bool pipeInput = false;      // write() feeds the child's standard input; else it shares ours
  bool pipeOutput = false;     // read() takes the child's standard output; else it shares ours
  bool inheritErrors = false;  // the child's standard error is ours; else /dev/null
};

struct ExitStatus {
  int exitCode = 0;  // the code the child exited with, when it exited
  int signal = 0;    // the signal that ended it, else 0
  bool succeeded() const { return signal == 0 && exitCode == 0; }
};

class ChildProcess {
 public:
  // Runs `program` (looked up in $PATH when it holds no "/") with `arguments` after it;
  // the child sees `program` as its argv[0] and our environment. An error when it cannot
  // be started, including a child that at once exits with 127, the code for "could not
  // run" of libraries that report a failed exec only from the child.
  static Result<ChildProcess> start(const std::string& program, const std::vector<std::string>& arguments,
                                    ChildOptions options = {});

  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  // The child's process id; it stays reported after the child has been collected.
  pid_t pid() const { return pid_; }

  // One write to the child's standard input; how many bytes it took. A child that has
  // closed its input or ended gives an error, never a SIGPIPE to this process.
  Result<std::size_t> write(std::string_view bytes);

  // Reads the child's standard output into `buffer` until `size` bytes have come, the
  // output ends or `timeout` passes; how many bytes came. Fewer than `size` means the
  // output ended (outputEnded()) or the time ran out.
  Result<std::size_t> read(char* buffer, std::size_t size, std::chrono::milliseconds timeout);
  bool outputEnded() const { return outputEnded_; }

  // Closing the input is how the child learns that no more data will come.
  void closeInput();
  void closeOutput();

  // Kills the child if it still runs (SIGKILL) and collects it.
  void terminate();

  // The child's exit status once it has ended, or nullopt if it still runs after
  // `timeout`. An error when there is no child or its status was collected elsewhere
  // (for instance with SIGCHLD ignored).
  Result<std::optional<ExitStatus>> wait(std::chrono::milliseconds timeout);

 private:
  ChildProcess(pid_t pid, int input, int output) : pid_(pid), input_(input), output_(output) {}
  void record(int rawStatus);
  void dispose();

  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  bool outputEnded_ = false;
  bool collected_ = false;
  std::optional<ExitStatus> status_;
};

}  // namespace platform
