#pragma once
// The pages the web service makes from the job log: the job list in a simple or an
// extended view, the list grouped by job description, the column headings that fit the
// view, and the CSV export. Each is built whole in memory from the records and the
// filter; nothing here touches a socket, so the pages are tested as text.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>
#include <string>

#include "app/web/job_list_filter.h"
#include "foundation/records/job_log_record.h"

namespace web {

// The inks of a finished job, from the head of its settings record.
struct JobInks {
  int count = 0;                      // channels, at most 16
  std::array<std::uint8_t, 16> ids{};  // InkTable ids in channel order
};

struct JobListContext {
  // The whole log, oldest first; shared by the requests that find the log unchanged.
  std::shared_ptr<const std::vector<JobLogRecord>> log = std::make_shared<const std::vector<JobLogRecord>>();
  JobListFilter filter;
  std::int64_t now = 0;  // the time of the request, seconds since 1970
  std::int32_t inkPrice = 0;        // price of a millilitre of ink; 0 hides the cost
  std::uint32_t costWarning = 0;    // thousandths of the cost a metre from which it is coloured
  // The inks of a job by its job name; nothing when its settings cannot be read. Only
  // the grouped list with paging asks.
  std::function<std::optional<JobInks>(const std::string& jobName)> jobInks;
};

std::string BuildJobListPage(const JobListContext& context);
std::string BuildGroupedJobListPage(const JobListContext& context);
std::string BuildTableHeaderPage(const JobListContext& context);
// The CSV text, lines ending with CR LF: a heading line, a totals line dated `now`, then
// one line a job, newest first.
std::string BuildJobListCsv(const JobListContext& context);

// The background attribute of a cost cell ("bgcolor=#FFxx00"), empty when not coloured:
// from a cost above 0.75 with a warning level, yellow up to the level, then 51 less green
// for each further 0.25, red from the level + 1.25.
std::string CostColour(float cost, std::uint32_t costWarning);

}  // namespace web
