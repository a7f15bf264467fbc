// The job list's view of the CUPS scheduler: Get-Jobs per queue with the attributes the
// list shows, and Cancel-Job.

#include <cups/cups.h>

#include <chrono>
#include <cstdio>

#include "spoolsvc/printer_jobs.h"

namespace spoolsvc {
namespace {

// Bounds both the connect and each request; httpSetTimeout takes seconds, so 30000 becomes 30.0.
constexpr int kRequestTimeoutMs = 30000;

struct HttpClose {
  void operator()(http_t* http) const { httpClose(http); }
};
using HttpConnection = std::unique_ptr<http_t, HttpClose>;

struct IppDelete {
  void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using IppMessage = std::unique_ptr<ipp_t, IppDelete>;

// Any state not listed here, IPP_JSTATE_PENDING included, is shown as pending.
PrinterJobState StateOf(int ippState) {
  switch (ippState) {
    case IPP_JSTATE_HELD: return PrinterJobState::kHeld;
    case IPP_JSTATE_PROCESSING: return PrinterJobState::kProcessing;
    case IPP_JSTATE_STOPPED: return PrinterJobState::kStopped;
    case IPP_JSTATE_CANCELED: return PrinterJobState::kCanceled;
    case IPP_JSTATE_ABORTED: return PrinterJobState::kAborted;
    case IPP_JSTATE_COMPLETED: return PrinterJobState::kCompleted;
    default: return PrinterJobState::kPending;
  }
}

// An absent attribute, or one with no string value, reads as an empty text.
std::string Text(ipp_attribute_t* attribute) {
  const char* text = attribute != nullptr ? ippGetString(attribute, 0, nullptr) : nullptr;
  return text != nullptr ? text : "";
}

class CupsPrinterJobs : public PrinterJobSource {
 public:
  explicit CupsPrinterJobs(std::string server) : server_(std::move(server)) {}

  std::vector<std::string> Printers() override {
    std::vector<std::string> names;
    HttpConnection http = Connect();
    if (!http) return names;
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(http.get(), &dests);
    // Only base destinations are listed and instances are skipped, so each queue appears once; an
    // unreachable scheduler gives an empty list.
    for (int i = 0; i < count; ++i)
      if (dests[i].instance == nullptr) names.emplace_back(dests[i].name);
    cupsFreeDests(count, dests);
    return names;
  }

  std::optional<std::vector<PrinterJob>> Jobs(const std::string& printer, int limit) override {
    HttpConnection http = Connect();
    if (!http) return std::nullopt;
    // The request is handed to cupsDoRequest, which frees it, so unlike the response it is not
    // wrapped.
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOBS);
    const std::string uri = PrinterUri(printer);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    // Asks the scheduler for at most `limit` jobs; the loop below still enforces the limit itself.
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "limit", limit);
    static const char* const kAttributes[] = {"job-id", "job-name", "job-originating-user-name",
                                              "job-originating-host-name", "job-state",
                                              "job-printer-state-message"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(std::size(kAttributes)), nullptr, kAttributes);
    IppMessage response(cupsDoRequest(http.get(), request, "/"));
    // IPP statuses above successful-ok-conflicting are errors; a null response or such an error
    // gives nothing, and BuildJobList skips that printer.
    if (response == nullptr || cupsLastError() > IPP_STATUS_OK_CONFLICTING) return std::nullopt;

    // One group of job attributes per job, in the scheduler's order.
    std::vector<PrinterJob> jobs;
    PrinterJob job;
    // Attributes arrive in one job group after another, separated by attributes of another group
    // tag. Each time a non-job attribute or the end is met, the job gathered so far is pushed and
    // reset.
    for (ipp_attribute_t* attribute = ippFirstAttribute(response.get());;
         attribute = ippNextAttribute(response.get())) {
      if (attribute == nullptr || ippGetGroupTag(attribute) != IPP_TAG_JOB) {
        // A group without a positive job-id is dropped, and at most `limit` jobs are kept; for
        // example, limit 50 with 60 groups keeps the first 50.
        if (job.id > 0 && static_cast<int>(jobs.size()) < limit) jobs.push_back(std::move(job));
        job = {};
        if (attribute == nullptr) break;
        continue;
      }
      // Separator attributes have no name, and an empty name matches no branch.
      const std::string_view name = ippGetName(attribute) != nullptr ? ippGetName(attribute) : "";
      if (name == "job-id") job.id = ippGetInteger(attribute, 0);
      else if (name == "job-name") job.document = Text(attribute);
      else if (name == "job-originating-user-name") job.user = Text(attribute);
      else if (name == "job-originating-host-name") job.machine = Text(attribute);
      else if (name == "job-printer-state-message") job.stateMessage = Text(attribute);
      else if (name == "job-state") job.state = StateOf(ippGetInteger(attribute, 0));
    }
    return jobs;
  }

  bool Cancel(const std::string& printer, int jobId) override {
    HttpConnection http = Connect();
    if (!http) return false;
    // True for any status up to successful-ok-conflicting; a failed connection gives false.
    return cupsCancelJob2(http.get(), printer.c_str(), jobId, 0) <= IPP_STATUS_OK_CONFLICTING;
  }

 private:
  // Each public call opens its own connection, which is closed when the returned handle goes out
  // of scope. An empty server_ falls back to cupsServer(), the client's configured scheduler.
  HttpConnection Connect() const {
    const char* host = server_.empty() ? cupsServer() : server_.c_str();
    HttpConnection http(
        httpConnect2(host, ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, kRequestTimeoutMs, nullptr));
    if (http) httpSetTimeout(http.get(), kRequestTimeoutMs / 1000.0, nullptr, nullptr);
    return http;
  }

  // The printer name is encoded into an ipp URI whose host is always localhost.
  static std::string PrinterUri(const std::string& printer) {
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                     printer.c_str());
    return uri;
  }

  std::string server_;
};

}  // namespace

// Nothing connects here; the first call to Printers, Jobs or Cancel does.
std::unique_ptr<PrinterJobSource> MakeCupsPrinterJobs(std::string server) {
  return std::make_unique<CupsPrinterJobs>(std::move(server));
}

}  // namespace spoolsvc
