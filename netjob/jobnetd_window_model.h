#pragma once
// What jobnetd's status window shows at each one-second tick: the receiver's status text,
// the progress bar while a job is received, the free disk space and the destination.

#include <cstdint>
#include <string>

#include "netjob/receiver_status.h"

namespace netjob {

struct JobnetdWindowView {
  std::string statusText;
  bool progressVisible = false;
  int progress = 0;
  std::string diskText;
  std::string folderText;
};

JobnetdWindowView WindowViewOf(const StatusSnapshot& status, std::int64_t freeMegabytes, const std::string& folder);

}  // namespace netjob
