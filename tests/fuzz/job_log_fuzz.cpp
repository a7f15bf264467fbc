// The job log reader: the input is a job log. Every whole record is read, a record cut
// short is left out; a rewrite that changes nothing writes the records read, and, done
// again, the same file; an appended record reads back as the last one.

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/records/job_log_record.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr queuefiles::LockWait kNoWait{};

// Records hold floats that may be NaN, so they are compared in their stored form.
std::vector<std::uint8_t> encoded(const std::vector<JobLogRecord>& records) {
  std::vector<std::uint8_t> bytes;
  for (const JobLogRecord& record : records) {
    const auto one = record.encode();
    bytes.insert(bytes.end(), one.begin(), one.end());
  }
  return bytes;
}

std::vector<JobLogRecord> read(const std::string& path) {
  platform::Result<std::vector<JobLogRecord>> records = joblog::ReadJobLog(path, kNoWait);
  fuzz::expect(bool(records), "the job log cannot be read");
  return std::move(records).value();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::writeFile("log2", std::span(data, size));
  const std::vector<JobLogRecord> records = read(path);
  fuzz::expect(records.size() == size / JobLogRecord::kSize, "the job log gives another number of records");

  auto unchanged = [](std::vector<JobLogRecord>&) {};
  fuzz::expect(bool(joblog::RewriteJobLog(path, unchanged, kNoWait)), "the job log cannot be rewritten");
  const std::vector<std::uint8_t> once = fuzz::readFile(path);
  fuzz::expect(once == encoded(records), "a rewrite wrote other records than it read");
  fuzz::expect(bool(joblog::RewriteJobLog(path, unchanged, kNoWait)), "the job log cannot be rewritten again");
  fuzz::expect(fuzz::readFile(path) == once, "a second rewrite wrote another file");

  if (records.empty()) return 0;
  fuzz::expect(bool(joblog::AppendJobLogRecord(path, records.front(), kNoWait)), "a record cannot be appended");
  const std::vector<JobLogRecord> appended = read(path);
  fuzz::expect(appended.size() == records.size() + 1 && encoded({appended.back()}) == encoded({records.front()}),
               "an appended record does not read back as the last one");
  return 0;
}
