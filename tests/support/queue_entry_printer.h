#pragma once
// How a failed comparison shows a queue record: the fields an operator and the print
// server go by, not 2,400 bytes; and what becomes of a job after the run kept beside it,
// by name.

#include <ostream>

#include "foundation/records/queue_entry.h"
#include "foundation/records/run_record.h"

inline void PrintTo(const QueueEntry& entry, std::ostream* out) {
  *out << "{job \"" << entry.jobName << "\", status " << int{entry.status} << " \"" << entry.statusText
       << "\", line " << entry.currentLine << " of " << entry.totalLines << ", start time " << entry.startTime
       << ", \"" << entry.description << "\"}";
}

namespace runrecord {

inline void PrintTo(AfterRun after, std::ostream* out) {
  *out << (after == AfterRun::kWaitsAgain ? "waits to print again" : "leaves the queue");
}

}  // namespace runrecord
