#pragma once
// The job list report: every logged job, oldest first, 18 to an A4 page (name, date,
// duration, result, printed size and the ink of each channel), then a summary page with
// each ink's total over the period the log covers.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/records/job_log_record.h"
#include "platform/result.h"

// The inks a job printed with, from the head of its settings record.
struct ReportJobInks {
  int count = 0;                        // channels, at most 16
  std::array<std::uint8_t, 16> ids{};   // the ink id of each channel
};

// The inks of the job from <doneFolder>/<job>.cfg; nothing when the file cannot be read
// or the job name is no single file name.
std::optional<ReportJobInks> ReadReportJobInks(const std::string& doneFolder, const std::string& jobName);

// "JobList dd-mm-yy.pdf" for the local day of `today`: two reports of one day share it.
std::string JobListReportFileName(std::int64_t today);

using ReportInksOf = std::function<std::optional<ReportJobInks>(const JobLogRecord&)>;

// Writes the report of `log` (oldest first) at `path`, replacing any file of that name.
// A job whose inks are unknown has no ink line and adds nothing to the totals.
platform::Status WriteJobListReport(const std::vector<JobLogRecord>& log, const ReportInksOf& inksOf,
                                    std::int64_t today, const std::string& path);
