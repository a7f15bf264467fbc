/*
 * Builds the HTML pages of the job list's filter form. BuildFilterFormPage presets the form's
 * radio buttons, checkbox, period list, date and name fields and page-size list from the
 * JobListFilter passed in. BuildRefusedRequestPage states why a post or request was refused. Both
 * pages start from kFormHead, which leaves the style block open, so each page closes it itself.
 * Texts taken from the filter or the caller pass through EscapeHtml, while field names are fixed
 * literals.
 */
#include "app/web/filter_form_page.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <vector>

#include "app/web/page_text.h"

namespace web {
namespace {

// The texts of kPeriodChoices in the form's list, in their order.
constexpr std::array<std::string_view, 5> kPeriodLabels = {"the last 30 days", "the last 7 days", "the last 24 hours",
                                                           "this year", "all time"};
// Keeps labels and choices paired index for index, so adding a choice without its label fails to
// compile.
static_assert(kPeriodLabels.size() == std::size(kPeriodChoices));
constexpr std::array<std::int32_t, 3> kPageSizes = {20, 50, 100};

// The leading space lets the mark follow an attribute directly; when off, nothing is added.
std::string Marked(bool on, std::string_view mark) { return on ? " " + std::string(mark) : std::string(); }

std::string Option(std::string_view value, std::string_view label, bool selected) {
  return "<option value=\"" + EscapeHtml(value) + "\"" + Marked(selected, "selected") + ">" + EscapeHtml(label) +
         "</option>\n";
}

std::string TextField(std::string_view name, std::string_view value, int maxLength) {
  // The name goes in unescaped because every caller passes a fixed literal, while the value is
  // escaped.
  return "<input type=\"text\" id=\"" + std::string(name) + "\" name=\"" + std::string(name) + "\" maxlength=\"" +
         std::to_string(maxLength) + "\" value=\"" + EscapeHtml(value) + "\">\n";
}

// The page sizes offered, with the one in force among them even when a client posted
// another number.
std::string PageSizeOptions(std::int32_t pageSize) {
  std::vector<std::int32_t> sizes(kPageSizes.begin(), kPageSizes.end());
  // An off-list size is inserted in order so the size in force stays selectable: 30 gives 20, 30,
  // 50, 100 with 30 selected. A size already listed, such as 50, is not repeated. Zero or less
  // selects only "all".
  if (pageSize > 0 && std::find(sizes.begin(), sizes.end(), pageSize) == sizes.end()) {
    sizes.push_back(pageSize);
    std::sort(sizes.begin(), sizes.end());
  }
  std::string options;
  for (const std::int32_t size : sizes) options += Option(std::to_string(size), std::to_string(size), size == pageSize);
  return options + Option("all", "all", pageSize <= 0);
}

// The head of the form's pages, up to the end of their style rules.
constexpr std::string_view kFormHead =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n"
    "<html>\n<head>\n"
    "<meta http-equiv=\"content-type\" content=\"text/html;charset=UTF-8\">\n"
    "<title>Velmora Printing Solutions - filter</title>\n"
    "<style type=\"text/css\">\n"
    "body { font: 12px Arial, Helvetica, sans-serif; color: #005522; background-color: #EEFFFF; }\n";

}  // namespace

std::string BuildFilterFormPage(const JobListFilter& filter) {
  // Only 's' means simple, and any other mode checks Extended, so exactly one radio is checked.
  const bool simple = filter.viewMode == 's';
  std::string page(kFormHead);
  page +=
      "fieldset { margin-bottom: 8px; }\n"
      "label { display: block; margin-top: 4px; }\n"
      "input[type=text], select { width: 200px; }\n"
      "</style>\n</head>\n<body>\n"
      "<form name=\"job_filter\" method=\"post\" action=\"/joblist_filter\" target=\"jobs\" accept-charset=\"UTF-8\">\n";

  page += "<fieldset>\n<legend>View</legend>\n";
  page += "<label><input type=\"radio\" name=\"type\" value=\"normale\"" + Marked(simple, "checked") + "> Simple</label>\n";
  page += "<label><input type=\"radio\" name=\"type\" value=\"estesa\"" + Marked(!simple, "checked") +
          "> Extended</label>\n";
  page += "<label><input type=\"checkbox\" name=\"group_name\" value=\"on\"" + Marked(filter.grouped, "checked") +
          "> Grouped by name</label>\n";
  page += "</fieldset>\n";

  page += "<fieldset>\n<legend>Period</legend>\n";
  page += "<label for=\"last_x\">Jobs of</label>\n<select id=\"last_x\" name=\"last_x\">\n";
  // A periodChoice matching no entry marks no option, and the browser then shows the first one.
  for (std::size_t i = 0; i < kPeriodLabels.size(); ++i)
    page += Option(kPeriodChoices[i], kPeriodLabels[i], kPeriodChoices[i] == filter.periodChoice);
  page += "</select>\n";
  page += "<label for=\"date_start\">or from (dd/mm/yyyy hh:mm)</label>\n" + TextField("date_start", filter.dateStart, 16);
  page += "<label for=\"date_end\">to (empty: up to now)</label>\n" + TextField("date_end", filter.dateEnd, 16);
  page += "</fieldset>\n";

  page += "<fieldset>\n<legend>Jobs</legend>\n";
  page += "<label for=\"name_string\">Name contains</label>\n" +
          TextField("name_string", filter.nameFilter, static_cast<int>(kMaxFormValue));
  page += "<label for=\"item_number\">Jobs a page</label>\n<select id=\"item_number\" name=\"item_number\">\n";
  page += PageSizeOptions(filter.pageSize);
  page += "</select>\n</fieldset>\n";

  page += "<input type=\"submit\" id=\"apply\" value=\"Show\">\n</form>\n";
  page += "<p><a href=\"/VX2_joblist.csv\">Export the list as CSV</a></p>\n</body>\n</html>\n";
  return page;
}

std::string BuildRefusedRequestPage(std::string_view why) {
  std::string page(kFormHead);
  // Closes the style block kFormHead leaves open, adding no rules of its own.
  page += "</style>\n</head>\n<body>\n";
  page += "<p id=\"refused\"><b>" + EscapeHtml(why) + "</b></p>\n";
  page += "<p>The list still follows the filter it had.</p>\n";
  page += "<p><a href=\"/job_list_frame.html\">Back to the job list</a></p>\n</body>\n</html>\n";
  return page;
}

}  // namespace web
