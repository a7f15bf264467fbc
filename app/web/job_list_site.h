#pragma once
// What the web service answers to each request: the installed pages of the Http folder,
// the job lists made from the job log, the CSV export, and the filter form (its page and
// what it posts). The answer is the whole reply, head and body, so the socket side only
// sends bytes.
//
// Routes, on the path before any '?' (a query naming n_first first moves the page):
//   GET  "/"                       Http/frameset.html
//   GET, POST "/job_list_filter.html"  the filter form, showing the filter in force
//   GET  ...contains "/joblist"    the job list, grouped when the filter says so
//   GET  ...contains "/table_header"  the column headings of the current view
//   GET  ...contains "/VX_joblist.csv"   no reply at all
//   GET  ...contains "/VX2_joblist.csv"  the CSV export
//   POST "/joblist_filter"         sets the filter, answered with Http/job_list_frame.html;
//                                  400 with a page that says why when a date is not one
//   GET, POST anything else        the file of that name in Http/, or 404
//   any other method               501
// A request whose head the connection refuses (RefusedRequestReply) is answered with 413,
// 431 or 400 and a page that says why, and its connection closes.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/web/http_request.h"
#include "app/web/job_list_filter.h"
#include "app/web/job_list_source.h"
#include "platform/settings_store.h"

namespace web {

struct JobListSiteOptions {
  std::string programFolder;    // its Http folder holds the installed pages
  std::string dataFolder;       // Que/Done holds the job log and the jobs' settings
  std::string documentsFolder;  // the CSV export is also written there as VX_joblist.csv
  platform::SettingsStore settings;  // InkPrice and CostWarning of "Settings"
  std::function<std::int64_t()> clock;  // seconds since 1970; the system clock when empty
};

// "HTTP/1.1 <code> <reason>" (200 "OK", 400 "Bad Request", 404 "Not Found", 413 "Payload
// Too Large", 431 "Request Header Fields Too Large", 501 "Not implemented") with the body's
// length, the extra header lines, an empty line and the body.
std::string Reply(int code, std::string_view body, std::string_view extraHeaderLines = {});
std::string OkReply(std::string_view body, std::string_view extraHeaderLines = {});
// The reply of that code without a body.
std::string StatusReply(int code);

inline constexpr std::string_view kHtmlContentType = "Content-Type: text/html; charset=UTF-8\r\n";
inline constexpr std::string_view kCsvContentType = "Content-type: application/octet-stream;\r\n";

// The answer to a request refused while its head was read: 413 for a body over the limit,
// 431 for a head over its limits, 400 for the others, with a page that says why; it tells
// the client that the connection closes after it.
std::string RefusedRequestReply(Refusal refusal);
// The reply with the header line that tells the client the connection closes after it.
std::string ClosingReply(std::string reply);

class JobListSite {
 public:
  explicit JobListSite(JobListSiteOptions options);

  // The reply to one request with its body; nothing for a request that gets no reply.
  // Called by several connection threads at once.
  std::optional<std::string> Answer(const HttpRequest& request, std::string_view body);

  JobListFilter filter() const { return filter_.get(); }

 private:
  // The filter form's page, else the installed file.
  std::string Page(std::string_view path) const;
  std::string StaticFile(std::string_view path) const;
  std::string JobListPage(bool headings) const;
  std::string CsvExport() const;
  std::int64_t Now() const;

  JobListSiteOptions options_;
  SharedJobListFilter filter_;
  mutable JobLogCache log_;
};

}  // namespace web
