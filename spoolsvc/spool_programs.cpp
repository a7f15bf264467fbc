/*
 * Starts the programs the spool service drives: the print program detached, the same program with
 * "-l" on a connection's socket, and the workstation's "-add" run whose exit status becomes the
 * reply. The latter two are waited for in short steps that check the shared stopping flag. A stop
 * ends the hand-over program with SIGTERM and then SIGKILL, and ends the workstation run through
 * terminate().
 */
#include "spoolsvc/spool_programs.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/child_process.h"
#include "platform/detached_process.h"

// Passed to posix_spawn so that the child inherits this process's environment.
extern char** environ;

namespace spoolsvc {
namespace {

constexpr auto kExitPoll = std::chrono::milliseconds(50);
constexpr auto kTermGrace = std::chrono::seconds(5);

// Waits for `pid` until it ends or `until` passes; whether it was collected.
bool Collect(pid_t pid, std::chrono::steady_clock::time_point until) {
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    // Errors other than EINTR also count as collected, as when the child was already reaped.
    if (done == pid || (done < 0 && errno != EINTR)) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(kExitPoll);
  }
}

}  // namespace

platform::Status StartPrintProgram(const std::string& program) {
  // The program's own folder becomes its working directory.
  return platform::SpawnDetached(program, {program}, std::filesystem::path(program).parent_path().string());
}

platform::Status HandOverConnection(const std::string& program, int socket, const std::atomic<bool>& stopping) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The socket becomes the child's standard input and output; standard error stays this process's.
  posix_spawn_file_actions_adddup2(&actions, socket, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, socket, STDOUT_FILENO);
  std::vector<std::string> arguments{program, "-l"};
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int failed = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return platform::Error{"cannot start " + program + ": " + std::strerror(failed)};

  // Without a stop the wait goes on in 200 ms slices for as long as the child runs. On a stop it
  // sends SIGTERM, allows kTermGrace, then sends SIGKILL and waits without a limit.
  while (!Collect(pid, std::chrono::steady_clock::now() + std::chrono::milliseconds(200))) {
    if (!stopping.load()) continue;
    ::kill(pid, SIGTERM);
    if (!Collect(pid, std::chrono::steady_clock::now() + kTermGrace)) {
      ::kill(pid, SIGKILL);
      Collect(pid, std::chrono::steady_clock::time_point::max());
    }
    break;
  }
  // Success means only that the program started and ended; its exit status is not inspected.
  return platform::Status::success();
}

std::int32_t RunWorkstationAdd(const std::string& workstation, const std::string& calibration,
                               const std::string& layoutPath, std::chrono::milliseconds limit,
                               const std::atomic<bool>& stopping) {
  platform::Result<platform::ChildProcess> child =
      platform::ChildProcess::start(workstation, {"-add", calibration, layoutPath});
  // A start failure and a wait failure both give 0, the same reply as a run that exits 0.
  if (!child) return 0;
  // Waited for in short steps, so that a stopping server does not wait out the limit.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::optional<platform::ExitStatus> ended;
  while (!ended && !stopping.load() && std::chrono::steady_clock::now() < deadline) {
    platform::Result<std::optional<platform::ExitStatus>> step = child->wait(std::chrono::milliseconds(200));
    if (!step) return 0;
    ended = *step;
  }
  if (!ended) {
    child->terminate();
    // A timeout or a stop reports 128 + SIGKILL, which is 137 where SIGKILL is 9.
    return 128 + SIGKILL;
  }
  const platform::ExitStatus& status = *ended;
  // Follows the shell convention: exit code 2 gives 2, and an end by signal 15 gives 143.
  return status.signal != 0 ? 128 + status.signal : status.exitCode;
}

}  // namespace spoolsvc
