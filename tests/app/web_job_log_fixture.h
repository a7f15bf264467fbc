#pragma once
// Made-up job logs for the web job list tests: records built from a few numbers, times
// counted back from one fixed "now", and the local time zone pinned to UTC so that the
// dates the pages print do not depend on the machine.

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "foundation/records/job_log_record.h"

namespace web_test {

// 1 March 2024, 12:00 UTC.
inline constexpr std::int64_t kNow = 1709294400;
inline constexpr std::int64_t kHour = 3600, kDay = 86400;

inline void PinTimeZone() {
  setenv("TZ", "UTC", 1);
  tzset();
}

struct Job {
  std::string description;
  std::int64_t ageSeconds;   // start time before kNow
  std::int64_t seconds = 600;
  float lengthMm = 1000;
  float inkMl = 10;          // spread over the first two channels
  std::string calibration = "Glossy 720";
  std::string result = "OK";
};

inline JobLogRecord Record(const Job& job, int number) {
  JobLogRecord record;
  record.jobName = "J" + std::to_string(number);
  record.description = job.description;
  record.result = job.result;
  record.calibrationName = job.calibration;
  record.startTime = static_cast<std::int32_t>(kNow - job.ageSeconds);
  record.endTime = static_cast<std::int32_t>(kNow - job.ageSeconds + job.seconds);
  record.inkUse[0] = job.inkMl * 0.75f;
  record.inkUse[1] = job.inkMl * 0.25f;
  record.width = 1000;
  record.height = job.lengthMm;
  return record;
}

// The log in file order (oldest first) of jobs given newest first, as the lists show them.
inline std::vector<JobLogRecord> Log(const std::vector<Job>& newestFirst) {
  std::vector<JobLogRecord> records;
  for (std::size_t i = newestFirst.size(); i-- > 0;) records.push_back(Record(newestFirst[i], static_cast<int>(i)));
  return records;
}

// `count` jobs an hour apart, the newest an hour old, named "<prefix> <n>".
inline std::vector<Job> Hourly(int count, const std::string& prefix = "Job") {
  std::vector<Job> jobs;
  for (int i = 0; i < count; ++i) jobs.push_back({prefix + " " + std::to_string(i + 1), (i + 1) * kHour});
  return jobs;
}

}  // namespace web_test
