/*
 * Builds the bytes of the job list. The spooler part comes from a PrinterJobSource, with each job
 * keyed by its printer's index in a PrinterTable that is built once. The head record of each spool
 * file, read straight from disk, follows. Each spooler job becomes a fixed-size record through
 * SpoolerJobRecord and StatusOf, and each spool file contributes its first kJobRecordSize bytes.
 * Both kinds of record get their machine field upper-cased before they are appended.
 */
#include "spoolsvc/job_list.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>

#include "foundation/spool_client/spool_protocol.h"
#include "foundation/system/folder_listing.h"
#include "platform/byte_order.h"
#include "platform/unique_fd.h"

namespace spoolsvc {
namespace {

namespace p = spool_protocol;

// Upper-cases the machine field in place (ASCII letters only, so UTF-8 stays whole).
void UpperCaseMachine(std::span<std::uint8_t> record) {
  // Stops at the first zero byte or at the end of the field, whichever comes first.
  for (std::size_t i = p::kJobMachineOffset; i < p::kJobMachineOffset + p::kJobNameFieldSize && record[i] != 0; ++i)
    if (record[i] >= 'a' && record[i] <= 'z') record[i] = static_cast<std::uint8_t>(record[i] - 'a' + 'A');
}

// The head record of one spool file, nothing when it holds fewer bytes. The file is
// opened without following a link and without waiting on a pipe, and must be a plain file.
std::optional<std::vector<std::uint8_t>> SpoolFileRecord(const std::string& path) {
  platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  struct stat status {};
  if (!fd || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  std::vector<std::uint8_t> record(p::kJobRecordSize);
  std::size_t got = 0;
  // A short file, end of file or any read error (an interrupted read included) gives nothing, so
  // only full records are listed.
  while (got < record.size()) {
    const ssize_t n = ::read(fd.get(), record.data() + got, record.size() - got);
    if (n <= 0) return std::nullopt;
    got += static_cast<std::size_t>(n);
  }
  return record;
}

}  // namespace

JobListStatus StatusOf(const PrinterJob& job) {
  // A non-empty state message wins over the state and always gets code 1.
  if (!job.stateMessage.empty()) return {1, job.stateMessage};
  switch (job.state) {
    case PrinterJobState::kAborted: return {3, "error"};
    case PrinterJobState::kHeld: return {9, "job held"};
    case PrinterJobState::kStopped: return {11, "stopped"};
    case PrinterJobState::kCanceled: return {12, "cancelled"};
    case PrinterJobState::kProcessing: return {10, "printing"};
    case PrinterJobState::kCompleted: return {14, "completed"};
    // Pending falls through to code 15, "unknown status".
    case PrinterJobState::kPending: break;
  }
  return {15, "unknown status"};
}

std::vector<std::uint8_t> SpoolerJobRecord(const PrinterJob& job, const std::string& printer, int printerIndex) {
  // The record is zero-filled, so unused bytes of each fixed field stay zero.
  std::vector<std::uint8_t> record(p::kJobRecordSize, 0);
  const JobListStatus status = StatusOf(job);
  record[p::kJobStatusCodeOffset] = status.code;
  platform::storeFixedText(record, p::kJobDocumentOffset, p::kJobTextFieldSize, job.document);
  platform::storeFixedText(record, p::kJobStatusTextOffset, p::kJobTextFieldSize, status.text);
  platform::storeFixedText(record, p::kJobPrinterOffset, p::kJobTextFieldSize, printer);
  char key[p::kJobKeySize];
  // snprintf keeps the key within its field; printer index 2 and job 17 give "*2-17".
  std::snprintf(key, sizeof key, "*%d-%d", printerIndex, job.id);
  platform::storeFixedText(record, p::kJobKeyOffset, p::kJobKeySize, key);
  // Windows named machines "\\NAME"; a name given that way loses its backslashes.
  std::string_view machine = job.machine;
  if (machine.starts_with("\\\\")) machine.remove_prefix(2);
  platform::storeFixedText(record, p::kJobMachineOffset, p::kJobNameFieldSize, machine);
  platform::storeFixedText(record, p::kJobUserOffset, p::kJobNameFieldSize, job.user);
  UpperCaseMachine(record);
  return record;
}

std::vector<std::uint8_t> BuildJobList(PrinterJobSource* source, PrinterTable& table, const std::string& spoolFolder) {
  std::vector<std::uint8_t> list;
  const auto append = [&list](const std::vector<std::uint8_t>& record) {
    list.insert(list.end(), record.begin(), record.end());
  };

  if (source != nullptr) {
    // The table is built only on the first call of the connection, so later keys keep pointing at
    // the same printers.
    if (!table.built()) table.Build(*source);
    int listed = 0;
    for (std::size_t index = 0; index < table.names().size() && listed < kMaxSpoolerJobs; ++index) {
      const std::string& printer = table.names()[index];
      const std::optional<std::vector<PrinterJob>> jobs = source->Jobs(printer, kJobsPerPrinter);
      // A printer that cannot be asked is skipped, but its index still counts.
      if (!jobs) continue;
      // Both caps apply. Six printers with 50 jobs each give 300 jobs, but listing stops at 256,
      // so the sixth printer adds only 6.
      for (std::size_t j = 0; j < jobs->size() && j < kJobsPerPrinter && listed < kMaxSpoolerJobs; ++j, ++listed)
        append(SpoolerJobRecord((*jobs)[j], printer, static_cast<int>(index)));
    }
  }

  std::vector<FileListEntry> files = ListFolderFiles(spoolFolder, "*.spl", kListFilesOnly, kSortByName);
  // Only the first 256 names in sorted order are read. Files cut off here add nothing, even if
  // some of those kept are later skipped as unreadable.
  if (files.size() > kMaxSpoolFiles) files.resize(kMaxSpoolFiles);
  for (const FileListEntry& file : files) {
    std::optional<std::vector<std::uint8_t>> record = SpoolFileRecord(spoolFolder + "/" + file.name);
    if (!record) continue;
    UpperCaseMachine(*record);
    append(*record);
  }
  return list;
}

}  // namespace spoolsvc
