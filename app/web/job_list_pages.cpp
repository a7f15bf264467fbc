/*
 * Builds the HTML pages and the CSV text through which the web lists show the job log. Each
 * builder takes the log and the filter from a JobListContext and fixes the period against the
 * request's time. It then picks one page of matching items with SelectPage, walking the log newest
 * first, and writes one row per item and a summary of the rows' totals. The grouped list first
 * folds the name-matching records into one JobGroup per description and pages over those groups.
 * Page links carry the next first row as n_first for the filter code to read back.
 */
#include "app/web/job_list_pages.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/web/page_text.h"
#include "foundation/dates/dates.h"
#include "foundation/inks/ink_table.h"
#include "platform/text_numbers.h"

namespace web {
namespace {

using platform::formatFixed;

// The span used when a bound is not set, counted back from the request's time.
constexpr std::int64_t kDefaultPeriod = 30 * 86400;
// Only so much of a description is shown; a longer one gets "..." after the cut.
constexpr std::size_t kSimpleDescriptionWidth = 40, kSimpleEllipsisFrom = 30;
constexpr std::size_t kExtendedDescriptionWidth = 30, kExtendedEllipsisFrom = 31;
constexpr std::size_t kGroupDescriptionWidth = 40, kGroupEllipsisFrom = 40;
// Ink ids that are real inks, and the smallest amount a group's ink line shows.
constexpr int kFirstInkId = 1, kLastInkId = 30;
constexpr float kSmallestInkShown = 0.05f;

const char kHtmlHead[] =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\r\n"
    "<html><head><meta http-equiv=\"content-type\" content=\"text/html;charset=UTF-8\">\r\n"
    "<title>Velmora Printing Solutions</title>\r\n"
    "</head>\r\n";

const char kFonts[] = "Arial, Helvetica, Geneva, Swiss, SunSans-Regular, sans-serif";

std::string StyleElement(const std::string& rule) { return "<style type=\"text/css\">" + rule + "</style>\r\n"; }

// The style of one row id; RowStart picks between the two ids to stripe the lists.
std::string RowStyle(const char* id, const char* background) {
  return StyleElement(std::string("#") + id + " { font: 12px Helvetica; background-color: " + background + "; }");
}

std::string TitleStyle() { return StyleElement(std::string("#stile { color: #005522; font: bold 14px ") + kFonts + "; }"); }

// The head and styles of the two lists; the grouped list has a wider extended pane and
// greener even rows.
std::string ListHead(bool grouped) {
  const char* extendedWidth = grouped ? "1150px" : "1025px";
  std::string page = kHtmlHead;
  page += "<style type=\"text/css\">\n<!--\n";
  page += "#lista { overflow-x: hidden; overflow-y: scroll; position: absolute; left: 0px; top: 0px; "
          "width: 800px; height: 92%; background-color: #FFFFFF; }\n";
  page += std::string("#lista_ex { overflow-x: hidden; overflow-y: scroll; position: absolute; left: 0px; top: 0px; "
                      "width: ") + extendedWidth + "; height: 92%; background-color: #FFFFFF; }\n";
  page += std::string("#sommario { overflow: hidden; position: absolute; left: 0px; top: 92%; width: 800px; "
                      "height: 8%; background-color: #FFFFFF; vertical-align: middle; color: #005522; "
                      "font: bold 14px ") + kFonts + "; }\n";
  page += "-->\n</style>\n";
  page += RowStyle("back1", "#DDFFEE");
  page += RowStyle("back2", grouped ? "#AADDBB" : "#EEFFFF");
  page += TitleStyle();
  page += "<body>\r\n";
  return page;
}

// An empty first row whose cells only fix the column widths, in percent, for the rows that follow.
std::string FirstRow(std::initializer_list<int> widths) {
  std::string row = "<tr>";
  for (const int width : widths) row += "<td width=" + std::to_string(width) + "%></td>";
  return row + "</tr>\r\n";
}

// Times are read as unsigned 32-bit seconds, so any stored value maps into 0 to 4294967295.
std::int64_t StartOf(const JobLogRecord& record) { return static_cast<std::uint32_t>(record.startTime); }

// End minus start in 64 bits: an end before the start gives a negative duration rather than a
// wrapped one.
std::int64_t DurationOf(const JobLogRecord& record) {
  return static_cast<std::int64_t>(static_cast<std::uint32_t>(record.endTime)) - StartOf(record);
}

// The sum of all 16 ink channels in ml, added up as a double.
double InkOf(const std::array<float, 16>& inks) {
  double total = 0;
  for (const float ml : inks) total += ml;
  return total;
}

// "%.Ns %s": the description cut to `width` bytes and "..." when it is `ellipsisFrom`
// bytes or longer.
std::string ShortDescription(const std::string& description, std::size_t width, std::size_t ellipsisFrom) {
  // With the extended widths 30 and 31, a 31-byte description is cut to 30 and followed by " ...",
  // while a 30-byte one is shown whole. The cut text is escaped for HTML, and the space is always
  // appended.
  return EscapeHtml(CutAtCharacter(description, width)) + " " + (description.size() >= ellipsisFrom ? "..." : "");
}

// A case-sensitive substring match; an empty filter matches every description.
bool NameMatches(const JobListFilter& filter, const std::string& description) {
  return filter.nameFilter.empty() || description.find(filter.nameFilter) != std::string::npos;
}

struct Period {
  std::int64_t start, end;
};

// The period of one request: a bound that is not set is taken from the request's time.
// The job list also counts a negative bound (a date that could not be read) as not set.
Period RequestPeriod(const JobListFilter& filter, std::int64_t now, bool negativeIsUnset) {
  // Example: with both bounds 0 and a request at 1000000000, the period runs from 997408000 to
  // 1000000000.
  const auto unset = [negativeIsUnset](std::int64_t bound) { return bound == 0 || (negativeIsUnset && bound < 0); };
  return {unset(filter.periodStart) ? now - kDefaultPeriod : filter.periodStart,
          unset(filter.periodEnd) ? now : filter.periodEnd};
}

// One page of the matching items, walked newest first. `limit` stops the walk one page on
// (or at the number of records); `matched` is the match count where the walk ended, which
// equals `limit` when a further page may hold rows.
struct Selection {
  std::vector<std::size_t> shown;
  std::int64_t matched = 0;
  std::int64_t limit = 0;
  std::int32_t firstRow = 0;
  std::int32_t pageSize = 0;
};

template <class Matches>
Selection SelectPage(const JobListFilter& filter, std::size_t recordCount, std::size_t itemCount, Matches&& matches) {
  Selection selection;
  selection.pageSize = filter.pageSize;
  // A negative first row from a request counts as 0.
  selection.firstRow = std::max<std::int32_t>(filter.firstRow, 0);
  if (filter.pageSize > 0) {
    selection.limit = std::min<std::int64_t>(std::int64_t{selection.firstRow} + filter.pageSize,
                                             static_cast<std::int64_t>(recordCount));
  } else {
    selection.limit = static_cast<std::int64_t>(recordCount);
    selection.firstRow = 0;
  }
  for (std::size_t item = 0; item < itemCount; ++item) {
    if (!matches(item)) continue;
    ++selection.matched;
    if (selection.matched <= selection.firstRow) continue;
    // Getting here means a match past the page exists, so matched is clamped for callers to test
    // matched == limit. Exactly `limit` matches also end equal to the limit.
    if (selection.matched > selection.limit) {
      selection.matched = selection.limit;
      break;
    }
    selection.shown.push_back(item);
  }
  return selection;
}

// The record at place `item` of the log walked newest first, as every list walks it. An
// index instead of a list of them: a request allocates nothing for the walk.
std::size_t NewestFirst(std::span<const JobLogRecord> records, std::size_t item) { return records.size() - 1 - item; }

std::string PageLink(std::int64_t firstRow, const std::string& label) {
  return "<a href=\"job_list_frame.html?n_first=" + std::to_string(firstRow) + "\" target=\"_parent\">" + label + "</a>";
}

// Links to the first, the previous and (when the walk reached its limit) the next page.
std::string PageLinks(const Selection& page, bool withFirst) {
  std::string links;
  if (withFirst) links += PageLink(0, "First") + "&nbsp&nbsp\r\n";
  // Example: firstRow 40 and pageSize 20 give "From 21", linking to row 20, then "Current from 41
  // to 60". When more rows may follow, they add "From 61", linking to row 60. On the first pages
  // the previous link is held at row 0.
  const std::int64_t previous = std::max<std::int64_t>(std::int64_t{page.firstRow} - page.pageSize, 0);
  links += PageLink(previous, "From " + std::to_string(previous + 1));
  links += "&nbsp[ Current from " + std::to_string(std::int64_t{page.firstRow} + 1) + " to " +
           std::to_string(std::int64_t{page.firstRow} + page.pageSize) + " ]&nbsp";
  if (page.matched == page.limit) {
    const std::int64_t next = std::int64_t{page.firstRow} + page.pageSize;
    links += PageLink(next, "From " + std::to_string(next + 1));
  }
  return links;
}

struct Totals {
  std::size_t rows = 0;
  double lengthMm = 0;
  double inkMl = 0;
  std::int64_t seconds = 0;
};

// Lengths are summed in mm and shown in metres; ink is summed in ml and shown in litres.
std::string Summary(const Totals& totals) {
  return "<div id=sommario>"
         "<table style={ text-align: left; vertical-align: middle; } border=1 cellpadding=0 cellspacing=1 width=800>\r\n"
         "<tr id=stile><td width=10%>Number: " + std::to_string(totals.rows) + "</td>"
         "<td width=10%>Total length: " + formatFixed(totals.lengthMm / 1000, 1) + " m</td>"
         "<td width=10%>Total ink: " + formatFixed(totals.inkMl / 1000, 2) + " liters</td>"
         "<td width=10%>Total time: " + FormatLongDuration(totals.seconds) + "</td></tr></table>";
}

const char kPageEnd[] =
    "</div><table border=0 cellpadding=0 cellspacing=1 width=800><tr><td></td></tr></table>\r\n"
    "</body></html>\r\n";

// Odd indexes take back1 and even ones back2. Callers pass a log or group index, so the stripes
// follow that index, not the row's place on the page.
std::string RowStart(std::size_t index) { return index % 2 == 1 ? "<tr id=back1>" : "<tr id=back2>"; }

// The cost is inkPrice times the job's ink over its length; a job of length 0 gets an empty cell
// rather than a division by zero. Example: inkPrice 2, 150 ml and length 100 give 3.00.
std::string CostCell(const JobLogRecord& record, double ink, const JobListContext& context) {
  if (record.height == 0) return "<td align=right></td>\r\n";
  const float cost = static_cast<float>(context.inkPrice) * static_cast<float>(ink) / record.height;
  const std::string colour = CostColour(cost, context.costWarning);
  return "<td align=right " + colour + ">" + formatFixed(cost, 2) + "&nbsp&nbsp&nbsp&nbsp</td>\r\n";
}

std::string SimpleRow(const JobLogRecord& record, std::size_t index) {
  return RowStart(index) + "<td>" + FormatDateTime(StartOf(record)) + "</td>\r\n" + "<td>" +
         ShortDescription(record.description, kSimpleDescriptionWidth, kSimpleEllipsisFrom) + "</td>\r\n" + "<td>" +
         formatFixed(record.height / 1000.0, 1) + " m</td>\r\n" + "<td>" + FormatLongDuration(DurationOf(record)) +
         "</td>\r\n</tr>\r\n";
}

// The cost column is written only when an ink price is set, as BuildJobListPage and
// BuildTableHeaderPage add a column for it in the same case.
std::string ExtendedRow(const JobLogRecord& record, std::size_t index, const JobListContext& context) {
  const double ink = InkOf(record.inkUse);
  std::string row = RowStart(index) + "<td>" + FormatDateTime(StartOf(record)) + "</td>\r\n" + "<td>" +
                    ShortDescription(record.description, kExtendedDescriptionWidth, kExtendedEllipsisFrom) +
                    "</td>\r\n" + "<td align=right>" + formatFixed(record.height / 1000.0, 1) +
                    "&nbsp&nbsp&nbsp&nbsp</td>\r\n" + "<td align=right>" + formatFixed(ink, 2) +
                    "&nbsp&nbsp&nbsp&nbsp</td>\r\n";
  if (context.inkPrice != 0) row += CostCell(record, ink, context);
  row += "<td>" + EscapeHtml(record.calibrationName) + "</td>\r\n";
  row += "<td>" + EscapeHtml(record.result) + "</td>\r\n";
  row += "<td align=right>" + FormatShortDuration(DurationOf(record)) + "</td>\r\n</tr>\r\n";
  return row;
}

// A description's jobs as one: the newest job's record with the lengths, durations and
// inks of every job of that description added up.
struct JobGroup {
  JobLogRecord newest;
  double lengthMm = 0;
  std::int64_t seconds = 0;
  std::array<float, 16> inkUse{};
};

std::vector<JobGroup> GroupByDescription(std::span<const JobLogRecord> records, const JobListFilter& filter) {
  std::vector<JobGroup> groups;
  std::unordered_map<std::string_view, std::size_t> groupOf;
  for (std::size_t item = 0; item < records.size(); ++item) {
    const JobLogRecord& record = records[NewestFirst(records, item)];
    if (!NameMatches(filter, record.description)) continue;
    // The keys are views into the records' descriptions, which outlive the map. Records are met
    // newest first, so the first record of a description is its newest, and that one is copied
    // into `newest`.
    const auto [found, added] = groupOf.try_emplace(record.description, groups.size());
    if (added) groups.push_back(JobGroup{record});
    // The pointer is taken after any push_back, so growth of the vector cannot leave it dangling.
    JobGroup* const group = &groups[found->second];
    group->lengthMm += record.height;
    group->seconds += DurationOf(record);
    for (std::size_t c = 0; c < group->inkUse.size(); ++c) group->inkUse[c] += record.inkUse[c];
  }
  return groups;
}

// The ink cell of a group: one line per ink of the job's settings when the page is
// paged, else the total. Adds the ink it shows to `totalInk`.
std::string GroupInkCell(const JobGroup& group, const JobListContext& context, double& totalInk) {
  std::string cell;
  // With a page size of 0 the cell shows the total and adds it. Otherwise every channel's ink is
  // added to the total, but a line is written only for an ink id from 1 to 30 whose amount is
  // above the smallest shown.
  if (context.filter.pageSize == 0) {
    const double ink = InkOf(group.inkUse);
    totalInk += ink;
    return formatFixed(ink, 1) + " ml\r\n";
  }
  // Without a jobInks lookup, or when it finds no inks for the job name, the cell stays empty and
  // nothing is added to the total.
  const std::optional<JobInks> inks = context.jobInks ? context.jobInks(group.newest.jobName) : std::nullopt;
  if (!inks) return cell;
  for (int channel = 0; channel < std::min<int>(inks->count, 16); ++channel) {
    const float ml = group.inkUse[static_cast<std::size_t>(channel)];
    totalInk += ml;
    const int id = inks->ids[static_cast<std::size_t>(channel)];
    if (id < kFirstInkId || id > kLastInkId || !(ml > kSmallestInkShown)) continue;
    cell += std::string(FindInk(id)->code) + " " + formatFixed(ml, 1) + " ml<BR>\r\n";
  }
  return cell;
}

}  // namespace

std::string CostColour(float cost, std::uint32_t costWarning) {
  const float warning = static_cast<float>(costWarning) / 1000;
  if (costWarning == 0 || !(cost > 0.75f)) return "";
  // Below the warning level the step count would be negative: it is held to 0 (yellow).
  const float steps = std::floor((cost - warning) / 0.25f);
  const int green = 255 - std::clamp(static_cast<int>(std::clamp(steps, 0.0f, 255.0f)) * 255 / 5, 0, 255);
  static const char kHex[] = "0123456789ABCDEF";
  return std::string("bgcolor=#FF") + kHex[green / 16] + kHex[green % 16] + "00";
}

std::string BuildJobListPage(const JobListContext& context) {
  const std::vector<JobLogRecord>& records = *context.log;
  const JobListFilter& filter = context.filter;
  // Only this list counts negative bounds as unset, so a bound below 0 falls back to the last 30
  // days or to the request's time.
  const Period period = RequestPeriod(filter, context.now, true);
  const Selection page = SelectPage(filter, records.size(), records.size(), [&](std::size_t item) {
    const JobLogRecord& record = records[NewestFirst(records, item)];
    return StartOf(record) >= period.start && StartOf(record) <= period.end && NameMatches(filter, record.description);
  });

  std::string text = ListHead(false);
  const bool simple = filter.viewMode == 's';
  if (simple) {
    text += "<div id=lista ><table border=0 cellpadding=0 cellspacing=1 width=800>\r\n";
    text += FirstRow({10, 60, 10, 20});
  } else {
    text += "<div id=lista_ex><table border=0 cellpadding=0 cellspacing=1 width=1000>\r\n";
    text += context.inkPrice != 0 ? FirstRow({10, 26, 8, 8, 6, 24, 6, 8}) : FirstRow({10, 26, 8, 8, 24, 6, 8});
  }
  Totals totals;
  for (const std::size_t item : page.shown) {
    const std::size_t index = NewestFirst(records, item);
    const JobLogRecord& record = records[index];
    // The log index, not the place on the page, picks the row stripe.
    text += simple ? SimpleRow(record, index) : ExtendedRow(record, index, context);
    ++totals.rows;
    totals.lengthMm += record.height;
    totals.inkMl += InkOf(record.inkUse);
    totals.seconds += DurationOf(record);
  }
  text += "</table>\r\n</div>";
  text += Summary(totals);
  // Links appear only when the list is paged and a page may lie before or after this one.
  if (page.pageSize != 0 && (page.firstRow != 0 || page.matched == page.limit)) text += PageLinks(page, true);
  return text + kPageEnd;
}

std::string BuildGroupedJobListPage(const JobListContext& context) {
  const std::vector<JobLogRecord>& records = *context.log;
  const JobListFilter& filter = context.filter;
  // The period is tested against each group's newest job only. A group's sums cover every
  // name-matching job of its description in the log, including those outside the period.
  const Period period = RequestPeriod(filter, context.now, false);
  const std::vector<JobGroup> groups = GroupByDescription(records, filter);
  // Groups are paged, but the limit is still capped by the number of records, which is never below
  // the number of groups.
  const Selection page = SelectPage(filter, records.size(), groups.size(), [&](std::size_t item) {
    const std::int64_t start = StartOf(groups[item].newest);
    return start >= period.start && start <= period.end && NameMatches(filter, groups[item].newest.description);
  });

  std::string text = ListHead(true);
  text += "<div id=lista ><table border=0 cellpadding=0 cellspacing=1 width=800>\r\n";
  text += FirstRow({10, 50, 20, 20});
  Totals totals;
  for (const std::size_t item : page.shown) {
    const JobGroup& group = groups[item];
    text += RowStart(item) + "<td>" + FormatDateTime(StartOf(group.newest)) + "</td>\r\n";
    text += "<td><H3>" + ShortDescription(group.newest.description, kGroupDescriptionWidth, kGroupEllipsisFrom) +
            "</H3></td>\r\n";
    // GroupInkCell adds to totals.inkMl itself, since what it counts depends on the page size.
    text += "<td>" + GroupInkCell(group, context, totals.inkMl) + "</td>\r\n";
    text += "<td>" + formatFixed(group.lengthMm / 1000, 1) + " meters\r\n";
    text += "<BR>" + FormatLongDuration(group.seconds) + "</td>\r\n</tr>\r\n";
    ++totals.rows;
    totals.lengthMm += group.lengthMm;
    totals.seconds += group.seconds;
  }
  text += "</table>\r\n</div>";
  text += Summary(totals);
  // Unlike the plain list, this list shows links whenever a page size is set, and it has no First
  // link.
  if (page.pageSize != 0) text += PageLinks(page, false);
  return text + kPageEnd;
}

// The column headers as a page of their own. For each filter, the widths match the first row that
// the list pages write.
std::string BuildTableHeaderPage(const JobListContext& context) {
  std::string text = kHtmlHead + TitleStyle();
  if (context.filter.grouped) {
    text += "<table border=0 cellpadding=0 cellspacing=1 width=800>\r\n<tr id=stile>"
            "<td width=10%>Date</td><td width=50%>Name</td><td width=20%>Ink</td><td width=20%>Length&amp;Time</td>\r\n"
            "</tr></table>";
  } else if (context.filter.viewMode == 's') {
    text += "<table style={ text-align: left; } border=0 cellpadding=0 cellspacing=1 width=800>\r\n<tr id=stile>"
            "<td width=10%>Date</td><td width=60%>Name</td><td width=10%>Length</td><td width=20%>Time</td>\r\n"
            "</tr></table>";
  } else {
    text += "<table style={ text-align: left; } border=1 cellpadding=0 cellspacing=1 width=1000px>\r\n<tr id=stile>"
            "<td width=10%>Date</td><td width=26%>Name</td><td width=8% align=center>Length (m)</td>"
            "<td width=8% align=center>Ink (ml)</td>\r\n";
    if (context.inkPrice != 0) text += "<td width=6% align=center>Cost</td>\r\n";
    text += "<td width=24%>Calibration</td><td width=6%>Status</td>\r\n<td width=8%>Time</td></tr></table>";
  }
  return text + "</body></html>\r\n";
}

// The text is a header line, then a totals line dated at the request's time, then one line per row
// of the page. Text fields pass through CsvField. The totals line gives the length in metres and
// the ink in ml, and it counts no rows.
std::string BuildJobListCsv(const JobListContext& context) {
  const std::vector<JobLogRecord>& records = *context.log;
  const Period period = RequestPeriod(context.filter, context.now, false);
  const Selection page = SelectPage(context.filter, records.size(), records.size(), [&](std::size_t item) {
    const JobLogRecord& record = records[NewestFirst(records, item)];
    return StartOf(record) >= period.start && StartOf(record) <= period.end &&
           NameMatches(context.filter, record.description);
  });
  Totals totals;
  std::string rows;
  for (const std::size_t item : page.shown) {
    const JobLogRecord& record = records[NewestFirst(records, item)];
    const double ink = InkOf(record.inkUse);
    rows += FormatDate(StartOf(record), '/') + "," + CsvField(record.description) + "," +
            formatFixed(record.height / 1000.0, 2) + "," + FormatLongDuration(DurationOf(record)) + "," +
            formatFixed(ink, 1) + "," + CsvField(record.result) + "," + CsvField(record.calibrationName) + "\r\n";
    totals.lengthMm += record.height;
    totals.inkMl += ink;
    totals.seconds += DurationOf(record);
  }
  return "Date,Name,Length,Time,Ink,Status,Calibration\r\n" + FormatDate(context.now, '/') + ",TOTALS," +
         formatFixed(totals.lengthMm / 1000, 1) + "," + FormatLongDuration(totals.seconds) + "," +
         formatFixed(totals.inkMl, 1) + ", , \r\n" + rows;
}

}  // namespace web
