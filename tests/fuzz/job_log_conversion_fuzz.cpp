// The conversion of an older version's job log: the input is the old log, and also the
// settings record of the job named "J" in the Done folder. Every whole record becomes one
// record of the new log; only the job "J" finds a settings record (no job name reaches a
// file outside the Done folder); converting again changes nothing.

#include <filesystem>
#include <string>
#include <vector>

#include "app/startup/job_log_conversion.h"
#include "foundation/records/job_log_record.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string dataFolder = (fuzz::privateFolder() / "data").string();
  fuzz::writeFile("data/Que/Done/log", std::span(data, size));
  fuzz::writeFile("data/Que/Done/J.cfg", std::span(data, size));
  const std::string newLog = joblog::JobLogPath(dataFolder);
  std::filesystem::remove(newLog);

  fuzz::expect(ConvertJobLog(dataFolder).ok(), "the old log is not converted");
  const platform::Result<std::vector<JobLogRecord>> records = joblog::ReadJobLog(newLog);
  fuzz::expect(records.ok(), "the new log cannot be read");
  fuzz::expect(records->size() == size / OldJobLogRecord::kSize, "the new log holds another number of records");
  for (const JobLogRecord& record : *records) {
    fuzz::expect(record.jobName == "J" || record.calibrationName.empty(), "a job found settings that are not its own");
  }

  const std::vector<std::uint8_t> converted = fuzz::readFile(newLog);
  fuzz::expect(ConvertJobLog(dataFolder).ok(), "a second conversion fails");
  fuzz::expect(fuzz::readFile(newLog) == converted, "a second conversion changed the new log");
  return 0;
}
