#pragma once
// The programs the spool command service starts, each by argument vector (no shell):
// the sibling product's print program on a stored spool file and on a handed-over
// connection, and the workstation that queues a received layout.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

#include "platform/result.h"

namespace spoolsvc {

// Starts `program` without arguments, detached, and does not wait for it.
platform::Status StartPrintProgram(const std::string& program);

// Runs "`program` -l" with the connection `socket` as its standard input and output and
// waits for it to end; ended early (SIGTERM, then SIGKILL) once `stopping` is set.
platform::Status HandOverConnection(const std::string& program, int socket, const std::atomic<bool>& stopping);

// What the queue-layout command replies: the workstation's exit code; 0 when it could not
// be started; 128 + the signal when a signal ended it, which also happens when it ran
// past `limit` or `stopping` was set (it is then killed).
std::int32_t RunWorkstationAdd(const std::string& workstation, const std::string& calibration,
                               const std::string& layoutPath, std::chrono::milliseconds limit,
                               const std::atomic<bool>& stopping);

}  // namespace spoolsvc
