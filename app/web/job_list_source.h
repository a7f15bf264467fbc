#pragma once
// Where the web job lists take their data: the job log <data>/Que/Done/log2 (read under
// its lock, so no half-appended record is seen), the ink price and cost warning of the
// workstation's settings, and the inks of each finished job from the head of its
// settings record <data>/Que/Done/<job>.cfg.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "app/web/job_list_pages.h"
#include "platform/result.h"
#include "platform/settings_store.h"

namespace web {

// The job log as last read, handed out again while the file stays the same one with the
// same size and modification time: an append or a rewrite changes them, so a request
// never sees an older log than the file holds. The service's requests read through one
// cache, one at a time, instead of each waiting for the log's lock in turn.
class JobLogCache {
 public:
  // The records of the log at `path`; none when it is missing or cannot be read (the
  // failure goes to the debug log).
  std::shared_ptr<const std::vector<JobLogRecord>> Read(const std::string& path);

 private:
  struct Stamp {
    std::uint64_t device = 0, inode = 0;
    std::int64_t size = -1, modifiedSeconds = 0, modifiedNanoseconds = 0;
    bool operator==(const Stamp&) const = default;
  };

  std::mutex mutex_;
  Stamp stamp_;
  std::shared_ptr<const std::vector<JobLogRecord>> records_;
};

// Everything a page needs at `now` under `filter`.
JobListContext ReadJobListContext(const std::string& dataFolder, JobLogCache& log,
                                  const platform::SettingsStore& settings, const JobListFilter& filter,
                                  std::int64_t now);

// The ink count and ids at the head of a job's settings record; nothing when the job name
// is not a plain file name or the file is missing or too short.
std::optional<JobInks> ReadJobInks(const std::string& dataFolder, const std::string& jobName);

}  // namespace web
