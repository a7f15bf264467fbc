#pragma once
// The print spooler's jobs as the job list and the cancel command see them: the local
// printers, the first jobs of each, and a cancel by job id. CupsPrinterJobs asks the CUPS
// scheduler; tests put a fake in its place.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace spoolsvc {

enum class PrinterJobState { kPending, kHeld, kProcessing, kStopped, kCanceled, kAborted, kCompleted };

struct PrinterJob {
  int id = 0;
  std::string document;
  std::string user;
  std::string machine;       // the submitting host, as the spooler names it
  std::string stateMessage;  // what the spooler says of the job's progress; may be empty
  PrinterJobState state = PrinterJobState::kPending;
};

class PrinterJobSource {
 public:
  virtual ~PrinterJobSource() = default;
  // The local printers in the spooler's order; empty when it cannot be reached.
  virtual std::vector<std::string> Printers() = 0;
  // The printer's first `limit` jobs; nothing when the printer cannot be asked.
  virtual std::optional<std::vector<PrinterJob>> Jobs(const std::string& printer, int limit) = 0;
  // Cancels one job of the printer; false when the spooler refused.
  virtual bool Cancel(const std::string& printer, int jobId) = 0;
};

// The scheduler at `server` (a host name or the path of its local socket; empty: the
// user's choice), every request bounded by a time-out.
std::unique_ptr<PrinterJobSource> MakeCupsPrinterJobs(std::string server = {});

// The status code and text a job shows in the job list.
struct JobListStatus {
  std::uint8_t code = 0;
  std::string text;
};
JobListStatus StatusOf(const PrinterJob& job);

}  // namespace spoolsvc
