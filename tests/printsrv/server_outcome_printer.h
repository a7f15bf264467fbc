#pragma once
// How a failed comparison shows how a server or a job ended, and what a starting server
// found of its head's last run: by name, not by number.

#include <ostream>
#include <string_view>

#include "printsrv/job_end.h"
#include "printsrv/job_loop.h"
#include "printsrv/queue_access.h"

inline void PrintTo(JobEnd end, std::ostream* out) { *out << JobEndName(end); }

inline void PrintTo(ServerOutcome outcome, std::ostream* out) {
  constexpr std::string_view kNames[] = {"already served", "queue unavailable", "nothing to print",
                                         "failed",         "completed",         "suspended",
                                         "deleted",        "completed before",  "queue not written",
                                         "delete waits",   "head not taken"};
  const auto index = static_cast<std::size_t>(outcome);
  *out << (index < std::size(kNames) ? kNames[index] : std::string_view("?"));
}

inline void PrintTo(PrintServerQueue::HeadRun run, std::ostream* out) {
  constexpr std::string_view kNames[] = {"not ended", "completed", "not logged", "not dropped", "unknown",
                                         "unreadable", "run unread"};
  const auto index = static_cast<std::size_t>(run);
  *out << (index < std::size(kNames) ? kNames[index] : std::string_view("?"));
}
