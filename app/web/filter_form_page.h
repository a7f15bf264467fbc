#pragma once
// The filter form of the web job list, made for each request from the filter in force:
// the view, the grouping, the period (its choice and the dates typed), the name and the
// jobs a page show what the lists follow now, whichever browser posted them, and a
// reloaded form posts the same filter again. A post it cannot follow is answered with a
// page that says why, as is any request the service refuses.

#include <string>
#include <string_view>

#include "app/web/job_list_filter.h"

namespace web {

// The form's address, as the frameset loads it.
inline constexpr std::string_view kFilterFormPath = "/job_list_filter.html";

std::string BuildFilterFormPage(const JobListFilter& filter);

// The answer to a form the filter cannot follow, or to any request refused, in the lists'
// frame: why (`why`, plain text), that the lists keep the filter in force, and the way
// back to them.
std::string BuildRefusedRequestPage(std::string_view why);

}  // namespace web
