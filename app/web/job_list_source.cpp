/*
 * Supplies the job list pages with their inputs. JobLogCache::Read returns the parsed job log and
 * parses it again only when the file's identity, size or modification time has changed.
 * ReadJobListContext pairs that log with the filter, the time, the ink price and the cost warning,
 * and adds a callback that reads a finished job's inks from its settings file.
 */
#include "app/web/job_list_source.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "app/startup/workstation_settings.h"
#include "foundation/log/debug_log.h"
#include "foundation/records/driver_devmode.h"
#include "platform/paths.h"

namespace web {

std::shared_ptr<const std::vector<JobLogRecord>> JobLogCache::Read(const std::string& path) {
  // Held across the stat and the parse, so concurrent requests wait here and then reuse what the
  // first one parsed.
  std::lock_guard lock(mutex_);
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    // A missing log clears the cache, so a file that appears later is always parsed, even with a
    // stamp equal to the old one.
    stamp_ = Stamp();
    records_.reset();
    return std::make_shared<const std::vector<JobLogRecord>>();
  }
  // Taken before the read: a log that grows meanwhile is read again next time.
  const Stamp stamp{status.st_dev, status.st_ino, status.st_size, status.st_mtim.tv_sec, status.st_mtim.tv_nsec};
  if (records_ && stamp == stamp_) return records_;
  platform::Result<std::vector<JobLogRecord>> records = joblog::ReadJobLog(path);
  if (!records) {
    LogPrintf("web job list: %s\r\n", records.error().c_str());
    stamp_ = Stamp();
    records_.reset();
    return std::make_shared<const std::vector<JobLogRecord>>();
  }
  stamp_ = stamp;
  // Readers keep their own shared_ptr, so replacing records_ later never frees a log a page is
  // still being built from.
  records_ = std::make_shared<const std::vector<JobLogRecord>>(std::move(*records));
  return records_;
}

JobListContext ReadJobListContext(const std::string& dataFolder, JobLogCache& log,
                                  const platform::SettingsStore& settings, const JobListFilter& filter,
                                  std::int64_t now) {
  JobListContext context;
  context.log = log.Read(joblog::JobLogPath(dataFolder));
  context.filter = filter;
  context.now = now;
  const std::string key = WorkstationSettingsKey("Settings");
  context.inkPrice = static_cast<std::int32_t>(settings.readDword(key, "InkPrice").value_or(0));
  context.costWarning = settings.readDword(key, "CostWarning").value_or(0);
  // The folder is captured by value, so the callback stays usable after this call returns.
  context.jobInks = [dataFolder](const std::string& jobName) { return ReadJobInks(dataFolder, jobName); };
  return context;
}

std::optional<JobInks> ReadJobInks(const std::string& dataFolder, const std::string& jobName) {
  if (!platform::isSinglePathComponent(jobName)) return std::nullopt;
  std::ifstream file(platform::joinPath(dataFolder, "Que/Done/" + jobName + ".cfg"), std::ios::binary);
  std::array<char, devmode::kHeadLength> head{};
  if (!file.read(head.data(), head.size())) return std::nullopt;
  JobInks inks;
  // The count is capped at kMaxChannels, while all 16 id bytes are copied whatever the count.
  inks.count = std::min<int>(static_cast<std::uint8_t>(head[devmode::kChannelCountOffset]), devmode::kMaxChannels);
  for (std::size_t channel = 0; channel < inks.ids.size(); ++channel)
    inks.ids[channel] = static_cast<std::uint8_t>(head[devmode::kInkIdsOffset + channel]);
  return inks;
}

}  // namespace web
