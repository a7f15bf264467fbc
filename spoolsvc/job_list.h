#pragma once
// The job list (code 1): a 1248-byte record per spooler job of the connection's printers,
// then the head record of each spool file of the sibling product.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "spoolsvc/printer_jobs.h"
#include "spoolsvc/spool_request.h"

namespace spoolsvc {

inline constexpr int kJobsPerPrinter = 50;
inline constexpr int kMaxSpoolerJobs = 256;
inline constexpr int kMaxSpoolFiles = 256;

// The printers one connection saw at its first job list; its job keys "*<index>-<id>"
// index this table, so it stays as it was for the rest of the connection.
class PrinterTable {
 public:
  bool built() const { return built_; }
  void Build(PrinterJobSource& source) {
    names_ = source.Printers();
    built_ = true;
  }
  // The printer at `index`, nothing outside the table (also before it was built).
  std::optional<std::string> At(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= names_.size()) return std::nullopt;
    return names_[static_cast<std::size_t>(index)];
  }
  const std::vector<std::string>& names() const { return names_; }

 private:
  std::vector<std::string> names_;
  bool built_ = false;
};

// The record of one spooler job of printer `printerIndex`, machine field upper-cased.
std::vector<std::uint8_t> SpoolerJobRecord(const PrinterJob& job, const std::string& printer, int printerIndex);

// The whole list: the spooler jobs (at most kJobsPerPrinter per printer and
// kMaxSpoolerJobs in all, table order), then the first 1248 bytes of each of the first
// kMaxSpoolFiles "*.spl" files of `spoolFolder` by name without regard to case (a file
// that is shorter, no regular file or a symbolic link adds nothing). Builds the table on
// its first use; `source` may be null (no spooler).
std::vector<std::uint8_t> BuildJobList(PrinterJobSource* source, PrinterTable& table, const std::string& spoolFolder);

}  // namespace spoolsvc
