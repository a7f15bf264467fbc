#pragma once
// The record of the run a job is in, beside the job: <data>/Que/<job>.run, one job log
// record (384 bytes, as in the job log). `Tessaro -add` writes it when it queues a job,
// and the print server again before the page starts, with no result yet, so that the
// space for the job's log record is taken while there is space. Once a record is there,
// every later write goes over it in place, which needs no new space: the server's
// reservation and, once the run has ended, the record with its result, before the job
// log takes it. A job whose log cannot take it (a full data folder) stays in its queue. A
// later server that finds the head record's run ended here (its server ended before the
// job log took the run, or the log could not) logs it and drops the job without printing
// it again; an internal job ("!"), never logged, is only dropped.
//
// The file goes where the job's other files go (kJobFileExtensions), except that a job
// leaving the queue logged takes it nowhere: it is deleted.
//
// A run may end with the job staying to be printed again: the operator moved it down the
// queue while its page was cut short. Its record says so (one byte of the log record's
// reserved space, which the job log itself keeps zero), so that a server killed after it
// kept or logged that run leaves the job to print whole once its turn comes, never
// dropped as printed.

#include <optional>
#include <string>
#include <string_view>

#include "foundation/records/job_log_record.h"
#include "platform/result.h"

namespace runrecord {

// What becomes of the job once its ended run is logged.
enum class AfterRun {
  kLeavesQueue,  // the job leaves the queue with its run
  kWaitsAgain,   // the job stays to be printed again, from its start
};

// Writes `record` beside the job named in it: with its result empty as a job is queued or
// a run begins, which takes the record's place while there is space, or with its result
// set when a run has ended and the job log cannot take it. A record already there is
// written over in place, which needs no new space; where there is none, or something other
// than a record (a FIFO, a link), a new file is made: the write never waits. An error when
// it cannot be written whole.
platform::Status Write(std::string_view dataFolder, const JobLogRecord& record,
                       AfterRun after = AfterRun::kLeavesQueue);

struct EndedRun {
  JobLogRecord record;
  AfterRun after = AfterRun::kLeavesQueue;
};

// The ended run of the job `job` that started at `startTime`, when its record is beside
// the job; nothing when there is none, it is of another run, or the run has not ended. A
// file there that cannot be read (no permission, an I/O error) may hold an ended run:
// whether one ended cannot be told, and the result is the reason. Only no file at all
// means none, or one that is no regular file (a FIFO, a socket, a folder), which no run
// is ever kept in (Write replaces it), or a job name that names no file.
platform::Result<std::optional<EndedRun>> FindEnded(std::string_view dataFolder, std::string_view job,
                                                    std::int32_t startTime);
// The ended run beside the job `job`, whichever run it was.
platform::Result<std::optional<EndedRun>> FindEnded(std::string_view dataFolder, std::string_view job);

// Deletes the job's run record; none being there is no failure.
platform::Status Remove(std::string_view dataFolder, std::string_view job);

}  // namespace runrecord
