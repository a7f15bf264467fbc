#pragma once
// Programs that outlive their starter: the print server starts its successor and the
// workstation starts the print server without keeping a handle on either.

#include <string>
#include <vector>

#include "platform/result.h"

namespace platform {

// Runs the program at the absolute path `program` with the argument vector `arguments`
// (argv[0] first, passed verbatim, never through a shell) in `workingFolder`, detached: in
// a session of its own, and handed to init through an intermediate child that this call
// reaps, so it never becomes a zombie of ours. It holds none of our descriptors: its
// standard input, output and error are /dev/null, and every other one of ours is closed
// at its start. So whoever reads our output through a pipe, or waits for a lock or a
// socket of ours, sees it end when we end, however long the program runs; the program
// keeps its messages in files of its own. Returns once the program runs (or has failed
// to start); an error says why it could not be started. When systemErrorNumber is given
// it receives the system's error number of the step that failed (ENOEXEC for a file that
// is no program), and 0 otherwise.
Status SpawnDetached(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& workingFolder, int* systemErrorNumber = nullptr);

}  // namespace platform
