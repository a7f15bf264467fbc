/*
 * Turns each parsed request into a complete HTTP reply string. Reply and its wrappers build the
 * head with Content-Length and any extra header lines, and RefusedRequestReply maps a refusal to a
 * status and an explanatory page. JobListSite::Answer routes on method and path to the installed
 * files, the generated job lists, the CSV export or the filter form. The filter is shared state
 * across requests: a posted form or an n_first query changes it, and every later list, heading or
 * export is built from it. Each list request builds its context anew through ReadJobListContext,
 * which reuses the cached log while the file is unchanged.
 */
#include "app/web/job_list_site.h"

#include <chrono>
#include <fstream>
#include <sstream>

#include "app/web/filter_form_page.h"
#include "app/web/job_list_pages.h"
#include "app/web/job_list_source.h"
#include "app/web/static_files.h"
#include "foundation/log/debug_log.h"
#include "platform/atomic_file.h"
#include "platform/paths.h"

namespace web {
namespace {

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

}  // namespace

// Any code other than the six named gets the reason "Error"; the status line still carries the
// number itself.
std::string Reply(int code, std::string_view body, std::string_view extraHeaderLines) {
  const char* reason = code == 200   ? "OK"
                       : code == 400 ? "Bad Request"
                       : code == 404 ? "Not Found"
                       : code == 413 ? "Payload Too Large"
                       : code == 431 ? "Request Header Fields Too Large"
                       : code == 501 ? "Not implemented"
                                     : "Error";
  std::string reply = "HTTP/1.1 " + std::to_string(code) + " " + reason + "\r\nContent-Length: " +
                      std::to_string(body.size()) + "\r\n";
  // Each extra header line must end in CR LF itself, because only one more CR LF follows and it
  // closes the head, so the body starts right after it.
  reply += extraHeaderLines;
  reply += "\r\n";
  reply += body;
  return reply;
}

std::string OkReply(std::string_view body, std::string_view extraHeaderLines) {
  return Reply(200, body, extraHeaderLines);
}

// The body is empty, so the reply says Content-Length: 0 and ends with the blank line.
std::string StatusReply(int code) { return Reply(code, {}); }

std::string RefusedRequestReply(Refusal refusal) {
  // Stays 400 for every refusal that does not set another code below.
  int code = 400;
  std::string why;
  switch (refusal) {
    case Refusal::BodyTooLong:
      code = 413;
      why = "The form sent is longer than the " + std::to_string(kMaxBody) + " bytes the job list reads.";
      break;
    case Refusal::LineTooLong:
      why = "A line of the request (its address, or a header such as its cookies) is longer than the " +
            std::to_string(kMaxRequestLine) + " bytes the job list reads.";
      break;
    case Refusal::HeadTooLarge:
      code = 431;
      why = "The head of the request (its address and header lines, such as its cookies) is longer than the " +
            std::to_string(kMaxHeadLines) + " lines or " + std::to_string(kMaxHeadBytes) +
            " bytes the job list reads.";
      break;
    case Refusal::BadBodyLength:
      why = "The length the request gives its form (Content-Length) is not a number of bytes.";
      break;
    case Refusal::ConflictingBodyLengths:
      why = "The request gives its form two different lengths (Content-Length).";
      break;
    case Refusal::ChunkedBody:
      why = "The request sends its form in pieces (Transfer-Encoding), which the job list does not read.";
      break;
    case Refusal::MalformedHeader:
      why = "A header line of the request is not a name followed directly by a colon (a blank before the colon, "
            "or a line continued on the next).";
      break;
    case Refusal::BareCarriageReturn:
      why = "A line of the request holds a carriage return (CR) without the line feed (LF) that ends a line: "
            "lines end with CR LF or LF.";
      break;
  }
  // The page type and the close header are joined into the extra lines, so the client learns the
  // connection is dropped after this reply.
  return Reply(code, BuildRefusedRequestPage(why), std::string(kHtmlContentType) + "Connection: close\r\n");
}

std::string ClosingReply(std::string reply) {
  // Every reply's status line ends at its first CR LF.
  reply.insert(reply.find("\r\n") + 2, "Connection: close\r\n");
  return reply;
}

JobListSite::JobListSite(JobListSiteOptions options) : options_(std::move(options)) {}

std::int64_t JobListSite::Now() const {
  // A clock given in the options takes precedence over the system clock, so a fixed time gives
  // repeatable dates in the pages and the form.
  if (options_.clock) return options_.clock();
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::optional<std::string> JobListSite::Answer(const HttpRequest& request, std::string_view body) {
  // A request flagged too long gets a bare 404 rather than any page.
  if (request.tooLong) return StatusReply(404);
  // The page move from n_first is applied before routing, so it takes effect whatever path the
  // request names, even one that serves a file.
  if (const std::optional<std::int32_t> firstRow = FirstRowFromQuery(request.query)) filter_.setFirstRow(*firstRow);
  const std::string& path = request.path;
  if (request.method == "GET") {
    if (path == "/") return StaticFile("/frameset.html");
    // Matched by substring and tested in this order, so any path holding /joblist is the list; a
    // GET of /joblist_filter also lands here.
    if (Contains(path, "/joblist")) return JobListPage(false);
    if (Contains(path, "/table_header")) return JobListPage(true);
    // The old export's address stays without an answer, as clients of it expect.
    if (Contains(path, "/VX_joblist.csv")) return std::nullopt;
    if (Contains(path, "/VX2_joblist.csv")) return CsvExport();
    return Page(path);
  }
  if (request.method == "POST") {
    // Other posted paths are answered like a GET of the same path, so a POST to the filter form's
    // address shows the form.
    if (path != "/joblist_filter") return Page(path);
    // A form the lists cannot follow leaves the filter as it was and says why.
    const platform::Result<JobListFilter> posted = FilterFromForm(body, Now());
    if (!posted) return Reply(400, BuildRefusedRequestPage(posted.error()), kHtmlContentType);
    // Only a form that parsed replaces the filter, and it replaces the whole filter at once.
    filter_.set(*posted);
    return StaticFile("/job_list_frame.html");
  }
  return StatusReply(501);
}

std::string JobListSite::Page(std::string_view path) const {
  // The form page is generated from the filter in force, not read from Http/.
  if (path == kFilterFormPath) return OkReply(BuildFilterFormPage(filter_.get()), kHtmlContentType);
  return StaticFile(path);
}

std::string JobListSite::StaticFile(std::string_view path) const {
  // The Http folder is joined under the program folder on each call; ResolveStaticFile does all
  // the path checks.
  const std::optional<std::filesystem::path> file =
      ResolveStaticFile(std::filesystem::path(options_.programFolder) / "Http", path);
  if (!file) return StatusReply(404);
  std::ifstream stream(*file, std::ios::binary);
  std::ostringstream content;
  content << stream.rdbuf();
  // A file that exists but cannot be read is as good as missing to the browser.
  if (!stream) return StatusReply(404);
  return OkReply(content.str(), ContentTypeLine(*file));
}

std::string JobListSite::JobListPage(bool headings) const {
  // The context is read afresh for each request: the log through the shared cache, the settings
  // from the store, and the filter as it stands now.
  const JobListContext context = ReadJobListContext(options_.dataFolder, log_, options_.settings, filter_.get(), Now());
  // Headings take precedence; otherwise the filter's grouped flag picks between the two list
  // builders.
  const std::string page = headings               ? BuildTableHeaderPage(context)
                           : context.filter.grouped ? BuildGroupedJobListPage(context)
                                                    : BuildJobListPage(context);
  return OkReply(page, kHtmlContentType);
}

std::string JobListSite::CsvExport() const {
  const JobListContext context = ReadJobListContext(options_.dataFolder, log_, options_.settings, filter_.get(), Now());
  const std::string csv = BuildJobListCsv(context);
  // The export is also left in the user's documents, as the operators are used to.
  const std::string file = platform::joinPath(options_.documentsFolder, "VX_joblist.csv");
  // A failed write is only logged, and the browser still gets the CSV.
  if (const platform::Status written = platform::replaceFileAtomically(file, csv); !written.ok())
    LogPrintf("web job list: %s\r\n", written.error().c_str());
  return OkReply(csv, kCsvContentType);
}

}  // namespace web
