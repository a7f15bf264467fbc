#pragma once
// Where the web job lists take their data: the job log <data>/Que/Done/log2 (read under
// its lock, so no half-appended record is seen), the ink price and cost warning of the
// workstation's settings, and the inks of each finished job from the head of its
// settings record <data>/Que/Done/<job>.cfg.

#include <cstdint>
#include <string>

#include "app/web/job_list_pages.h"
#include "platform/result.h"
#include "platform/settings_store.h"

namespace web {

// Everything a page needs at `now` under `filter`. A log that cannot be read gives no
// records (reported in the debug log), as a missing log does.
JobListContext ReadJobListContext(const std::string& dataFolder, const platform::SettingsStore& settings,
                                  const JobListFilter& filter, std::int64_t now);

// The ink count and ids at the head of a job's settings record; nothing when the job name
// is not a plain file name or the file is missing or too short.
std::optional<JobInks> ReadJobInks(const std::string& dataFolder, const std::string& jobName);

}  // namespace web
