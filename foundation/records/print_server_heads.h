#pragma once
// Which head records a print server takes when it starts: the workstation starts a server
// for a queue whose head one would take, and the server takes exactly those.

#include <cstdint>

// True when a print server that starts takes a head of this status: a queued job, or one
// that a server left printing, being deleted, waiting for the printer or making its
// preview, which no server works on any more once another one could take the queue. A
// suspended or failed head waits for the operator.
bool PrintServerTakes(std::uint8_t status);
