#include "app/web/job_list_source.h"

#include <algorithm>
#include <fstream>

#include "app/startup/workstation_settings.h"
#include "foundation/log/debug_log.h"
#include "foundation/records/driver_devmode.h"
#include "platform/paths.h"

namespace web {

JobListContext ReadJobListContext(const std::string& dataFolder, const platform::SettingsStore& settings,
                                  const JobListFilter& filter, std::int64_t now) {
  JobListContext context;
  platform::Result<std::vector<JobLogRecord>> records = joblog::ReadJobLog(joblog::JobLogPath(dataFolder));
  if (records) context.records = std::move(*records);
  else LogPrintf("web job list: %s\r\n", records.error().c_str());
  context.filter = filter;
  context.now = now;
  const std::string key = WorkstationSettingsKey("Settings");
  context.inkPrice = static_cast<std::int32_t>(settings.readDword(key, "InkPrice").value_or(0));
  context.costWarning = settings.readDword(key, "CostWarning").value_or(0);
  context.jobInks = [dataFolder](const std::string& jobName) { return ReadJobInks(dataFolder, jobName); };
  return context;
}

std::optional<JobInks> ReadJobInks(const std::string& dataFolder, const std::string& jobName) {
  if (!platform::isSinglePathComponent(jobName)) return std::nullopt;
  std::ifstream file(platform::joinPath(dataFolder, "Que/Done/" + jobName + ".cfg"), std::ios::binary);
  std::array<char, devmode::kHeadLength> head{};
  if (!file.read(head.data(), head.size())) return std::nullopt;
  JobInks inks;
  inks.count = std::min<int>(static_cast<std::uint8_t>(head[devmode::kChannelCountOffset]), devmode::kMaxChannels);
  for (std::size_t channel = 0; channel < inks.ids.size(); ++channel)
    inks.ids[channel] = static_cast<std::uint8_t>(head[devmode::kInkIdsOffset + channel]);
  return inks;
}

}  // namespace web
