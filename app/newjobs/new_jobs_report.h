#pragma once
// The new jobs report: the listed jobs on A4 pages, 21 to a page, each with a box the
// operator ticks by hand when the job is done.

#include <cstdint>
#include <string>
#include <vector>

#include "app/newjobs/new_jobs_file.h"
#include "platform/result.h"

// "New jobs report dd.mm.yy.pdf" for the local day of `today`: two reports of one day
// have one name, and the later replaces the earlier.
std::string NewJobsReportFileName(std::int64_t today);

// Writes the entries, in the given order, as a PDF at `path`; the heading of every page
// carries its page number and the local date of `today`.
platform::Status WriteNewJobsReport(const std::vector<NewJobEntry>& entries, std::int64_t today, const std::string& path);
