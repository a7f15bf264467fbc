#pragma once
// Raw output of one print job through the print spooler, for the plug-ins whose printers
// are reached through a spooler queue: the queue is found by the printer model its printer
// was set up for, and a job is created there, held, as soon as the printer is asked for.
// The job's bytes are gathered in a spool file while the page is made; once it is done
// they are handed to the spooler, the job is released and followed until the spooler has
// sent it, with its progress written into the job's queue record and a suspend or delete
// request of the operator passed on as a cancel.
//
// The bytes wait for the page's end because the share the spooler has taken is the one
// measure of a raw job's progress that moves: CUPS reports nothing of a raw job it passes
// on until the job has left. Streamed as it is made, a job would be taken whole before it
// could be followed; handed over whole, its progress shows while it crosses to the
// scheduler, which takes long for a large job or a scheduler on another computer.
//
// A SpoolerJob belongs to the plug-in's job object (one per job, no process-wide state)
// and is used from one thread. Its life: OpenSpoolerJob, WriteSpooler as often as
// needed, CloseSpoolerJob, then WaitSpoolerJob. A job not handed over by WaitSpoolerJob
// is cancelled when the SpoolerJob goes or opens the next one.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "foundation/records/queue_entry.h"
#include "foundation/spooler/spool_file.h"
#include "foundation/spooler/spooler.h"

namespace spooler {

// The status callback of the print server (see UpdateQFunc in the driver interface): it
// writes the queue record back, waiting for the queue's lock when given 1, and copies a
// suspend (1) or delete (3) request of the operator into the record.
using StatusCallback = int (*)(int wait);

// The title of every spooled job, as the spooler's queue shows it.
inline constexpr std::string_view kSpooledJobTitle = "Brennick Tessaro";

// The percent of a job's bytes the spooler has taken: taken / total x 100, cut to a whole
// number within 0..100; 0 for a job without bytes.
int TakenPercent(std::uint64_t bytesTaken, std::uint64_t bytesTotal);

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

  // Finds the first queue whose printer model begins with `modelPrefix`, creates a held
  // job there and a spool file for its bytes, and resets the byte counter: 1 when ready
  // for WriteSpooler. 0 with the reason in `errorText` (a text of spooler_queue_texts.h)
  // when no queue is found or opened, the spooler refuses the job or no spool file can be
  // made (a job created is then cancelled again, and the log says more). A job not yet
  // handed over from an earlier call is cancelled first.
  int OpenSpoolerJob(std::string_view modelPrefix, std::string& errorText);

  // 0 when the spool file took the bytes (the counter grows by their count), 1 when it
  // could not (the disk is full) or no job is open (the counter stays); writeError() and
  // the log say why.
  int WriteSpooler(std::span<const std::uint8_t> bytes);
  // Why the last WriteSpooler that failed did; empty while none has since the job opened.
  const std::string& writeError() const { return writeError_; }

  // Ends the job's document: it takes no more bytes.
  void CloseSpoolerJob();

  // Hands the job to the spooler and follows it until the spooler no longer holds it,
  // through a new connection to the first queue for `modelPrefix`. Into `entry` (a
  // QueueEntry's bytes) it writes status 2 with "Sending..." (or "Sending... (c/n)" for
  // copy c of n) and, as line 0..100 of 100, the share of the job's bytes the spooler has
  // taken; finally line 100 and "Waiting..." (or "Waiting... (c/n)"). `callback` (may be
  // null) is called with 1 at each new whole percent while the bytes go over, then on
  // every fourth poll, from the first (at most maxPolls polls, pollInterval apart), and
  // once at the end. While status 1 or 3 (the operator asked to suspend or to delete the
  // job) is in the entry the job is cancelled, with the bytes not yet taken left unsent,
  // whether it is still held or the spooler has it already. 1 when the job left the spooler
  // in time, also when it had already left; 0 after maxPolls polls, when no job was
  // started, no queue matches, the spooler cannot be asked, or it did not take the job
  // (which is then cancelled; the log says why). A document still open is closed first.
  int WaitSpoolerJob(std::string_view modelPrefix, std::span<std::uint8_t, QueueEntry::kSize> entry,
                     StatusCallback callback);

  // True once WaitSpoolerJob has handed the spooler every byte of the job; a job refused,
  // cancelled or never handed over does not reach the printer.
  bool handedOver() const { return handedOver_; }
  // True once WaitSpoolerJob cancelled the job at a suspend or delete request, which the
  // spooler accepted: the printer does not get the job whole, even when it was handed over.
  bool cancelledOnRequest() const { return cancelledOnRequest_; }
  std::uint64_t bytesWritten() const { return bytesWritten_; }
  int jobId() const { return jobId_; }

 private:
  enum class HandOver { kTaken, kStopped, kRefused };

  // A connection to the first queue for `modelPrefix`, whose name goes to `queueName`
  // (both texts may be null).
  std::unique_ptr<SpoolerConnection> openQueueFor(std::string_view modelPrefix, std::string* errorText,
                                                  std::string* queueName);
  HandOver handOver(SpoolerConnection& connection, std::span<std::uint8_t, QueueEntry::kSize> entry,
                    StatusCallback callback);
  // Cancels the job through a connection of its own (the one at hand may be half-way
  // through a document); false when the spooler cannot be reached or refuses.
  bool cancelSeparately();
  void cancelHeldJob();
  void pause();

  Spooler& spooler_;
  SpoolerJobOptions options_;
  std::string queue_;  // the queue the job was created in
  int jobId_ = 0;
  bool held_ = false;  // created and not yet handed over
  bool handedOver_ = false;
  bool cancelledOnRequest_ = false;
  bool documentOpen_ = false;
  std::optional<SpoolFile> spool_;
  std::uint64_t bytesWritten_ = 0;
  std::uint64_t bytesTaken_ = 0;  // by the spooler, during the hand-over
  std::string writeError_;
};

}  // namespace spooler
