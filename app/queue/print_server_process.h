#pragma once
// Starting and ending the print server of a printer's queue.
//
// The print server runs one job per process and starts its successor itself, so the
// workstation starts it detached and keeps no handle on it; a second server for a queue
// ends at once because the first holds the queue's lock file. That lock file also tells
// which process serves a queue, so ending a server ends that queue's server only.

#include <string>
#include <vector>

#include "platform/result.h"

// Runs the program at the absolute path `program` with the argument vector `arguments`
// (argv[0] first, passed verbatim, never through a shell) in `workingFolder`, detached: in
// a session of its own, and handed to init through an intermediate child that this call
// reaps, so it never becomes a zombie of ours. Returns once the program runs (or has
// failed to start); an error says why it could not be started.
platform::Status SpawnDetached(const std::string& program, const std::vector<std::string>& arguments,
                               const std::string& workingFolder);

// Starts "printsrv <printer>": the program printsrv of the program folder, with the data
// folder as its working folder.
platform::Status StartPrintServerProcess(const std::string& printer, const std::string& dataFolder);

// Ends the print server that holds the printer's queue, waiting up to 5 s for it to end
// (then it is killed). 0 when no server held the queue or it ended; otherwise a system
// error code.
int EndPrintServer(const std::string& printer, const std::string& dataFolder);
