#pragma once
// The queues whose head a print server would take at once. A server that is killed (the
// machine went off) leaves its head behind, and nothing starts the next one until a job
// is queued for that very printer: a workstation that opens starts the servers of all
// such queues.

#include <string>

#include "caltools/queue/queue_status.h"
#include "foundation/records/print_server_heads.h"
#include "foundation/records/queue_entry.h"

// Starts the print server of every printer whose queue file <data>/Que/<printer>.que has
// a head a server takes, in the order of the printers' names. The heads are read without
// the lock, as for display. A queue file that cannot be read, or whose name is no printer
// name, is skipped with a line in the debug log, and so is a failed start. A server that
// serves a queue already ends the extra one by itself. Empty `startServer`:
// StartPrintServerProcess.
void StartServersOfWaitingQueues(const std::string& dataFolder, PrintServerStarter startServer = {});
