#pragma once
// Starting and ending the print server of a printer's queue.
//
// The print server runs one job per process and starts its successor itself, so the
// workstation starts it detached and keeps no handle on it; a second server for a queue
// ends at once because the first holds the queue's lock file. That lock file also tells
// which process serves a queue, so ending a server ends that queue's server only.

#include <string>

#include "platform/result.h"

// Starts "printsrv <printer>": the program printsrv of the program folder, with the data
// folder as its working folder.
platform::Status StartPrintServerProcess(const std::string& printer, const std::string& dataFolder);

// Whether a print server holds the printer's queue, as its lock file tells; an error when
// that cannot be told.
platform::Result<bool> PrintServerServes(const std::string& printer, const std::string& dataFolder);

// Ends the print server that holds the printer's queue, waiting up to 5 s for it to end
// (then it is killed). 0 when no server held the queue or it ended; otherwise a system
// error code.
int EndPrintServer(const std::string& printer, const std::string& dataFolder);
