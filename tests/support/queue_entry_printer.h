#pragma once
// How a failed comparison shows a queue record: the fields an operator and the print
// server go by, not 2,400 bytes.

#include <ostream>

#include "foundation/records/queue_entry.h"

inline void PrintTo(const QueueEntry& entry, std::ostream* out) {
  *out << "{job \"" << entry.jobName << "\", status " << int{entry.status} << " \"" << entry.statusText
       << "\", line " << entry.currentLine << " of " << entry.totalLines << ", start time " << entry.startTime
       << ", \"" << entry.description << "\"}";
}
