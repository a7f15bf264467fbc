#include "foundation/spooler/cups_spooler.h"

#include <cups/cups.h>

#include <cstdio>
#include <set>
#include <string_view>

namespace spooler {
namespace {

struct HttpClose {
  void operator()(http_t* http) const { httpClose(http); }
};
using HttpConnection = std::unique_ptr<http_t, HttpClose>;

struct IppDelete {
  void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using IppMessage = std::unique_ptr<ipp_t, IppDelete>;

HttpConnection Connect(const std::string& server, std::chrono::milliseconds timeout) {
  const char* host = server.empty() ? cupsServer() : server.c_str();
  HttpConnection http(httpConnect2(host, ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                   static_cast<int>(timeout.count()), nullptr));
  // Without a callback, a request that hears nothing for this long fails instead of
  // waiting for ever.
  if (http) httpSetTimeout(http.get(), static_cast<double>(timeout.count()) / 1000.0, nullptr, nullptr);
  return http;
}

// Sends the request (which cupsDoRequest takes over) and returns the response, or null
// when the scheduler answered with an error or not at all.
IppMessage Ask(http_t* http, ipp_t* request) {
  IppMessage response(cupsDoRequest(http, request, "/"));
  if (cupsLastError() > IPP_STATUS_OK_CONFLICTING) return nullptr;
  return response;
}

// A request about one job, in the name of this process's user.
ipp_t* JobRequest(ipp_op_t operation, int job) {
  ipp_t* request = ippNewRequest(operation);
  char uri[HTTP_MAX_URI];
  std::snprintf(uri, sizeof uri, "ipp://localhost/jobs/%d", job);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  return request;
}

class CupsConnection : public SpoolerConnection {
 public:
  CupsConnection(HttpConnection http, std::string queue) : http_(std::move(http)), queue_(std::move(queue)) {}

  int startJob(std::string_view title) override {
    const std::string name(title);
    // Held until released: a job that merely waits for its document is ended by the
    // scheduler after a while (MultipleOperationTimeout, by default a quarter of an
    // hour), however long the page takes to make.
    cups_option_t* options = nullptr;
    const int count = cupsAddOption("job-hold-until", "indefinite", 0, &options);
    const int job = cupsCreateJob(http_.get(), queue_.c_str(), name.c_str(), count, options);
    cupsFreeOptions(count, options);
    if (job <= 0) lastError_ = cupsLastError();
    return job;
  }

  bool startDocument(int job, std::string_view title) override {
    const std::string name(title);
    const http_status_t status = cupsStartDocument(http_.get(), queue_.c_str(), job, name.c_str(), CUPS_FORMAT_RAW, 1);
    if (status != HTTP_STATUS_CONTINUE) lastError_ = status;
    return status == HTTP_STATUS_CONTINUE;
  }

  bool write(std::span<const std::uint8_t> bytes) override {
    if (bytes.empty()) return true;
    const http_status_t status =
        cupsWriteRequestData(http_.get(), reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (status != HTTP_STATUS_CONTINUE) lastError_ = status;
    return status == HTTP_STATUS_CONTINUE;
  }

  bool finishDocument() override {
    const ipp_status_t status = cupsFinishDocument(http_.get(), queue_.c_str());
    if (status > IPP_STATUS_OK_CONFLICTING) lastError_ = status;
    return status <= IPP_STATUS_OK_CONFLICTING;
  }

  bool releaseJob(int job) override {
    IppMessage response(cupsDoRequest(http_.get(), JobRequest(IPP_OP_RELEASE_JOB, job), "/jobs/"));
    const ipp_status_t status = cupsLastError();
    if (status > IPP_STATUS_OK_CONFLICTING) lastError_ = status;
    return status <= IPP_STATUS_OK_CONFLICTING;
  }

  // Only the job's state: what CUPS reports of a raw job beyond it (the kilobytes
  // processed, the sheets done) stays 0 until the job has left.
  std::optional<JobProgress> progress(int job) override {
    ipp_t* request = JobRequest(IPP_OP_GET_JOB_ATTRIBUTES, job);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "job-state");
    IppMessage response(cupsDoRequest(http_.get(), request, "/"));
    const ipp_status_t status = cupsLastError();
    // The scheduler forgets a job once its history is purged: it has long left.
    if (status == IPP_STATUS_ERROR_NOT_FOUND) return JobProgress{.ended = true};
    if (status > IPP_STATUS_OK_CONFLICTING || response == nullptr) {
      lastError_ = status;
      return std::nullopt;
    }

    JobProgress progress;
    ipp_attribute_t* state = ippFindAttribute(response.get(), "job-state", IPP_TAG_ENUM);
    progress.ended = state == nullptr || ippGetInteger(state, 0) >= IPP_JSTATE_CANCELED;
    progress.cancelling = !progress.ended && cancelled_.contains(job);
    return progress;
  }

  bool cancel(int job) override {
    const ipp_status_t status = cupsCancelJob2(http_.get(), queue_.c_str(), job, 0);
    if (status > IPP_STATUS_OK_CONFLICTING) {
      lastError_ = status;
      return false;
    }
    cancelled_.insert(job);
    return true;
  }

  int lastError() const override { return lastError_; }

 private:
  HttpConnection http_;
  std::string queue_;
  std::set<int> cancelled_;  // jobs this connection cancelled: asking again is pointless
  int lastError_ = 0;
};

}  // namespace

CupsSpooler::CupsSpooler(std::string server, std::chrono::milliseconds timeout)
    : server_(std::move(server)), timeout_(timeout) {}

std::vector<QueueInfo> CupsSpooler::queues() {
  std::vector<QueueInfo> queues;
  HttpConnection http = Connect(server_, timeout_);
  if (!http) return queues;
  ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
  static const char* const kAttributes[] = {"printer-name", "printer-make-and-model", "printer-type"};
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                static_cast<int>(std::size(kAttributes)), nullptr, kAttributes);
  IppMessage response = Ask(http.get(), request);
  if (!response) return queues;

  // The answer lists one group of attributes per queue; queues shared by other
  // computers are not local printers.
  QueueInfo queue;
  bool remote = false;
  for (ipp_attribute_t* attribute = ippFirstAttribute(response.get());; attribute = ippNextAttribute(response.get())) {
    if (attribute == nullptr || ippGetGroupTag(attribute) != IPP_TAG_PRINTER) {
      if (!queue.name.empty() && !remote) queues.push_back(std::move(queue));
      queue = {};
      remote = false;
      if (attribute == nullptr) break;
      continue;
    }
    const std::string_view name = ippGetName(attribute) != nullptr ? ippGetName(attribute) : "";
    const char* text = ippGetString(attribute, 0, nullptr);
    if (name == "printer-name") {
      queue.name = text != nullptr ? text : "";
    } else if (name == "printer-make-and-model") {
      queue.makeAndModel = text != nullptr ? text : "";
    } else if (name == "printer-type") {
      remote = (ippGetInteger(attribute, 0) & CUPS_PRINTER_REMOTE) != 0;
    }
  }
  return queues;
}

std::optional<std::size_t> CupsSpooler::defaultSettingsSize(const std::string& queue) {
  HttpConnection http = Connect(server_, timeout_);
  if (!http) return std::nullopt;
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                   queue.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "all");
  IppMessage response = Ask(http.get(), request);
  if (!response) return std::nullopt;

  // The queue's "...-default" attributes are its default job settings: the standard ones
  // and one for each option of its driver, as a device-mode record holds them.
  IppMessage defaults(ippNew());
  for (ipp_attribute_t* attribute = ippFirstAttribute(response.get()); attribute != nullptr;
       attribute = ippNextAttribute(response.get())) {
    const char* name = ippGetName(attribute);
    if (name != nullptr && ippGetGroupTag(attribute) == IPP_TAG_PRINTER && std::string_view(name).ends_with("-default"))
      ippCopyAttribute(defaults.get(), attribute, 0);
  }
  return ippLength(defaults.get());
}

std::unique_ptr<SpoolerConnection> CupsSpooler::open(const std::string& queue) {
  HttpConnection http = Connect(server_, timeout_);
  if (!http) return nullptr;
  return std::make_unique<CupsConnection>(std::move(http), queue);
}

}  // namespace spooler
