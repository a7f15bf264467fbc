// The print server: "printsrv <printer model name>" prints the head job of that printer's
// queue and starts itself again for the next one (see job_loop.h).

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/log/debug_log.h"
#include "foundation/system/system_folders.h"
#include "platform/detached_process.h"
#include "platform/file_size_limit.h"
#include "platform/paths.h"
#include "printsrv/job_loop.h"

namespace {

// Every other end of the server, a failed job and a queue another server serves included,
// is a normal end (code 0).
constexpr int kExitQueueUnavailable = 1;
constexpr int kExitQueueNotWritten = 2;
// The head is not taken as it stands, or whether its job was printed cannot be told: it
// waits for the operator, marked failed with why.
constexpr int kExitHeadNotTaken = 3;

// The server works in its program folder, and so does the server it starts next.
void InitServerFolders() {
  const std::string& program = GetSystemFolder(kProgramFolderKind);
  if (program.empty() || ::chdir(program.c_str()) != 0) LogPrintf("cannot change to the program folder %s\r\n", program.c_str());
}

platform::Status StartNextServer(const std::string& printer) {
  const std::string& program = GetSystemFolder(kProgramFolderKind);
  return platform::SpawnDetached(platform::joinPath(program, "printsrv"), {"printsrv", printer}, program);
}

}  // namespace

int main(int argc, char** argv) {
  // The printer is the whole rest of the command line: model names hold blanks, and a
  // shell may have split an unquoted one.
  std::string printer;
  for (int i = 1; i < argc; ++i) printer += (i > 1 ? " " : "") + std::string(argv[i]);

  platform::IgnoreFileSizeLimitSignal();
  ReadDebugLogFlag();
  InitServerFolders();
  PrintServerOptions options;
  options.timing = ReadServerTiming();
  options.restart = StartNextServer;
  // Whoever started the server by hand learns why it cannot work, debug log or not; a
  // server started in the background has /dev/null there and only its debug log keeps it.
  options.tellCaller = [](const std::string& message) { std::fprintf(stderr, "%s\n", message.c_str()); };
  switch (PrintServerMain(printer, options)) {
    case ServerOutcome::kQueueUnavailable:
      return kExitQueueUnavailable;
    case ServerOutcome::kQueueNotWritten:
      return kExitQueueNotWritten;
    case ServerOutcome::kHeadNotTaken:
      return kExitHeadNotTaken;
    default:
      return 0;
  }
}
