#include "printsrv/job_end.h"

JobEnd DecideJobEnd(PageTaken taken, OperatorRequest request) {
  if (taken == PageTaken::kWhole) return JobEnd::kLoggedOk;
  const bool begun = taken == PageTaken::kPart;
  switch (request) {
    case OperatorRequest::kSuspend:
      return JobEnd::kSuspended;
    case OperatorRequest::kDelete:
      return begun ? JobEnd::kLoggedAborted : JobEnd::kRemoved;
    case OperatorRequest::kMovedDown:
      return begun ? JobEnd::kWaitsAgain : JobEnd::kWaitsUnlogged;
    case OperatorRequest::kNone:
      break;
  }
  return JobEnd::kFailed;
}

std::string_view JobEndName(JobEnd end) {
  switch (end) {
    case JobEnd::kLoggedOk:
      return "logged OK";
    case JobEnd::kLoggedAborted:
      return "logged Aborted";
    case JobEnd::kFailed:
      return "failed, logged Aborted";
    case JobEnd::kSuspended:
      return "suspended";
    case JobEnd::kRemoved:
      return "removed";
    case JobEnd::kWaitsAgain:
      return "logged Aborted, waits to print again";
    case JobEnd::kWaitsUnlogged:
      return "waits to print again";
  }
  return "?";
}
