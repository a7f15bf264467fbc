#pragma once
// Raw output of one print job through the print spooler, for the plug-ins whose printers
// are reached through a spooler queue: the queue is found by the printer model its printer
// was set up for, the job's bytes are streamed into it, and once the job is handed over
// it is followed until the spooler has sent it, with its progress written into the job's
// queue record and a delete request of the operator passed on as a cancel.
//
// A SpoolerJob belongs to the plug-in's job object (one per job, no process-wide state)
// and is used from one thread. Its life: OpenSpoolerJob, WriteSpooler as often as
// needed, CloseSpoolerJob, then WaitSpoolerJob.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "foundation/records/queue_entry.h"
#include "foundation/spooler/spooler.h"

namespace spooler {

// The status callback of the print server (see UpdateQFunc in the driver interface): it
// writes the queue record back, waiting for the queue's lock when given 1, and copies a
// suspend (1) or delete (3) request of the operator into the record.
using StatusCallback = int (*)(int wait);

// The title of every spooled job, as the spooler's queue shows it.
inline constexpr std::string_view kSpooledJobTitle = "Brennick Tessaro";

// The percent of the job the spooler has sent: (1 - bytesLeft / bytesWritten) x 100, cut
// to a whole number within 0..100; 0 while nothing was written.
int SpooledPercent(std::uint64_t bytesLeft, std::uint64_t bytesWritten);

struct SpoolerJobOptions {
  std::chrono::milliseconds pollInterval{1000};
  int maxPolls = 720;  // about 12 minutes at one poll a second
  // How a poll waits; empty: the thread sleeps. Tests step a clock of their own instead.
  std::function<void(std::chrono::milliseconds)> sleep;
  // Spooling runs at idle priority so that it never slows the operator's work.
  bool lowerPriority = true;
};

class SpoolerJob {
 public:
  explicit SpoolerJob(Spooler& spooler, SpoolerJobOptions options = {});
  ~SpoolerJob();
  SpoolerJob(const SpoolerJob&) = delete;
  SpoolerJob& operator=(const SpoolerJob&) = delete;

  // Finds the first queue whose printer model begins with `modelPrefix`, starts a job and
  // its document there and resets the byte counter: 1 when ready for WriteSpooler. 0 with
  // "Printer not found!" or "OpenPrinter failed!" in `errorText`, or 0 with `errorText`
  // untouched and a log line when the spooler refused the job or its document (a job it
  // created is cancelled again). A job still open from an earlier call is cancelled first.
  int OpenSpoolerJob(std::string_view modelPrefix, std::string& errorText);

  // 0 when the spooler took the bytes (the counter grows by their count), 1 when the write
  // failed or no job is open (the counter stays as it was).
  int WriteSpooler(std::span<const std::uint8_t> bytes);

  // Ends the document, which hands the job to the printer, and lets go of the connection.
  void CloseSpoolerJob();

  // Follows the closed job until the spooler no longer holds it, at most maxPolls polls
  // apart by pollInterval, through a new connection to the first queue for `modelPrefix`.
  // Into `entry` (a QueueEntry's bytes) it writes status 2 with "Sending..." (or
  // "Sending... (c/n)" for copy c of n) and the progress as line 0..100 of 100, and
  // finally line 100 and "Waiting..." (or "Waiting... (c/n)"); `callback` (may be null) is
  // called with 1 on every fourth poll, from the first, and once at the end. While status 3
  // (delete requested) is in the entry the job is cancelled. 1 when the job left the
  // spooler in time, also when it had already left; 0 after maxPolls polls, when no job
  // was started, no queue matches or the spooler cannot be asked. A document still open
  // is closed first.
  int WaitSpoolerJob(std::string_view modelPrefix, std::span<std::uint8_t, QueueEntry::kSize> entry,
                     StatusCallback callback);

  std::uint64_t bytesWritten() const { return bytesWritten_; }
  int jobId() const { return jobId_; }

 private:
  std::unique_ptr<SpoolerConnection> openQueueFor(std::string_view modelPrefix, std::string* errorText);
  void cancelOpenJob();
  void pause();

  Spooler& spooler_;
  SpoolerJobOptions options_;
  std::unique_ptr<SpoolerConnection> connection_;
  int jobId_ = 0;
  bool documentOpen_ = false;
  std::uint64_t bytesWritten_ = 0;
};

}  // namespace spooler
