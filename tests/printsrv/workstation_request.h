#pragma once
// The requests the job loop's tests make as the workstation does, named in traces and
// failed checks rather than shown as the byte they write.

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "foundation/records/queue_entry.h"

// What the operator asks of the printing job: the status its record is given (a Resume
// of a job being suspended puts it back to wait), or a move of the job down the queue
// (Move to top of the job behind it), which writes no status.
enum class WorkstationRequest : std::uint8_t {
  kSuspend = kQueueSuspended,
  kDelete = kQueueDeleteRequested,
  kResume = kQueueQueued,
  kMoveDown = 0xFF,
};

inline std::string_view RequestName(WorkstationRequest request) {
  switch (request) {
    case WorkstationRequest::kSuspend:
      return "Suspend";
    case WorkstationRequest::kDelete:
      return "Delete";
    case WorkstationRequest::kResume:
      return "Resume";
    case WorkstationRequest::kMoveDown:
      return "Move down";
  }
  return "?";
}

// The status byte as the test plug-in's request variables and its callback's answers
// hold it.
inline std::string StatusByte(WorkstationRequest request) { return std::to_string(static_cast<int>(request)); }

inline void PrintTo(WorkstationRequest request, std::ostream* out) { *out << RequestName(request); }
