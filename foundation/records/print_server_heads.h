#pragma once
// Which head records a print server takes when it starts: the workstation starts a server
// for a queue whose head one would take, and the server takes exactly those.

#include <cstdint>

struct QueueEntry;

// True when a print server that starts takes a head of this status: a queued job, or one
// that a server left printing, being deleted, waiting for the printer or making its
// preview, which no server works on any more once another one could take the queue. A
// suspended or failed head waits for the operator.
bool PrintServerTakes(std::uint8_t status);

// True when the head record shows that its page had begun: a server handed at least one of
// its lines to the plug-in. The page's start sets the total lines to the raster's height
// and the current line to 0, and the write-backs then store the lines handed over; before
// the page those fields hold the load's percent of 100, and once the layout is loaded a
// current line of 0. A Delete of a begun page leaves an "Aborted" record in the job log;
// one of a page not begun removes the job without one.
bool PageBegun(const QueueEntry& head);
