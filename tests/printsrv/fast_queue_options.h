#pragma once
// A print server's queue options for tests: short retries so that a held lock costs
// milliseconds, no pause after a job, and a clock that stands still at `now`.

#include <chrono>
#include <cstdint>
#include <string>

#include "printsrv/queue_access.h"

namespace printsrv_test {

inline PrintServerQueue::Options FastQueueOptions(const std::string& dataFolder, std::int64_t now) {
  using namespace std::chrono_literals;
  PrintServerQueue::Options options;
  options.dataFolder = dataFolder;
  options.lockRetry = 5ms;
  options.writeBackRetry = 5ms;
  options.lockBound = 2000ms;
  options.completionPause = 0ms;
  options.clock = [now] { return now; };
  return options;
}

}  // namespace printsrv_test
