#pragma once
// The print server's side of its printer's queue: the per-queue lock file that makes the
// server unique, the head record and its settings record, the write-back of the head
// record (also on behalf of the driver, as its status callback), marking it suspended,
// and completing the job: its job log record, dropping the head record and moving or
// deleting the job's files.
//
// The server works only on its own job: before it writes the head record back, marks it
// suspended or drops it, it checks that the head record is still the one it started
// (same job name and the start time it last wrote). When the workstation has moved that
// record down the queue, the server no longer writes it back but ends the job where the
// record stands, as the request the record holds asks (job_end.h); a record that is gone
// is left gone.
//
// A run of a job is known by its job name and the start time the server wrote into its
// record. A name is unique among the jobs in Que but may come back once an earlier job's
// files have left it; the later job's record starts with start time 0 and is stamped
// when a server begins it, after the earlier run was logged. The job log holds each
// logged run's name and start time, so a server that finds the head record's run in the
// log knows that the job was printed (CompleteEndedHead).
//
// A job leaves its queue only with its log record. A run whose record the job log cannot
// take (a full data folder) keeps the record beside the job (run_record.h) in the space
// reserved before the run printed, and the job stays at the head, failed with the reason
// (being deleted with the reason, when the operator deleted it); the next server, or the
// operator's Resume, logs that run and drops the job without printing it again.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/records/job_log_record.h"
#include "foundation/records/queue_entry.h"
#include "foundation/records/queue_texts.h"
#include "platform/file_lock.h"
#include "platform/result.h"

// Results of PrintServerQueue::UpdateQueueEntry (and of the driver's status callback).
inline constexpr int kUpdateWritten = 0;               // the head record now holds the server's copy
inline constexpr int kUpdateSuspend = kQueueSuspended;         // 1: the workstation asks to suspend
inline constexpr int kUpdateDelete = kQueueDeleteRequested;    // 3: the workstation asks to delete
inline constexpr int kUpdateBusy = -1;                 // the lock was held elsewhere (for the whole wait)
inline constexpr int kUpdateNotThisJob = -2;           // the head record is no longer this job
inline constexpr int kUpdateFailed = -3;               // the queue could not be read or written

class PrintServerQueue {
 public:
  struct Options {
    std::string dataFolder;  // empty: GetMakerFolder()
    std::chrono::milliseconds lockRetry{100};       // reading, suspending, completing
    std::chrono::milliseconds writeBackRetry{500};  // the waiting write-back
    // Every wait for the queue lock ends after this; its holder keeps it for one
    // read-modify-write, so a longer wait means the holder hangs.
    std::chrono::milliseconds lockBound{std::chrono::seconds(60)};
    // The pause of a completion, never between the log record and the drop of the head
    // record, and never holding the queue's lock. A job that ends in error (status 5 in
    // the server's copy) takes it before it is logged and dropped, so that the queue view,
    // which reads the queue about once a second, shows why the job ended; any other job
    // takes it after, where it holds back the next server.
    std::chrono::milliseconds completionPause{2500};
    std::function<void(std::chrono::milliseconds)> sleep;  // empty: the thread sleeps
    std::function<std::int64_t()> clock;  // seconds since 1970; empty: the system clock
    // A steady clock that measures the start's wait for the queue's lock, which pauses
    // through `sleep`; empty: the system's steady clock.
    std::function<std::chrono::milliseconds()> steadyClock;
  };

  explicit PrintServerQueue(std::string printer);
  PrintServerQueue(std::string printer, Options options);
  PrintServerQueue(const PrintServerQueue&) = delete;
  PrintServerQueue& operator=(const PrintServerQueue&) = delete;

  const std::string& printer() const { return printer_; }

  // Takes <data>/Que/<printer>.lock (created when missing) for the life of this object,
  // and the queue's claim on the folder Que, which stays with its server whatever becomes
  // of the lock file (removed or replaced while the server prints): true when this server
  // now serves the queue (it then deletes the temporary copies of the queue file whose
  // writers were killed), false when another server holds either; an error
  // when the folder <data>/Que or the printer's queue file does not exist (no lock file
  // is made then) or the lock file or the folder cannot be opened or locked. No later server gets past
  // a lock file it cannot open (a folder in its place) either, and a server started in the
  // background has no one to tell: a head waiting to be printed is then marked failed with
  // kQueueNotServedText and the reason, where the operator sees it; a head being deleted
  // shows that text and stays a Delete, which the first server past the lock finishes.
  platform::Result<bool> LockPrinterQueue();

  // For a head being deleted (as ReadFirstQueueEntry took it) whose Delete cannot be
  // finished yet: shows `text` at the head, which stays a Delete (status 3), its whole
  // text kept beside the job where the record shows it shortened. Nothing is written when
  // the head shows that text already (a server before this one said it), or is no longer
  // this job being deleted (the operator changed it, and the workstation starts a server
  // for that). An error when the queue could not take the text.
  platform::Status ShowWhyDeleteWaits(std::string_view text);

  // Reads the head record and the job's settings record <data>/Que/<job>.cfg: 1 when the
  // server takes the head (a job name that ends within its field) and its settings were
  // read, else 0 with a log line. A server takes a head that is queued (status 0) or that
  // a server was at work on: a status only a server writes (2 printing, 4 waiting for the
  // printer, 6 creating a preview), or 3 being deleted, which the workstation writes only
  // over one of those. A server that could take the queue has no server before it that
  // still works on the job. A suspended or failed head (1, 5) waits for the operator.
  // The reads of a starting server, this one and CompleteEndedHead's, wait for the
  // queue's lock together no longer than the lock bound, from the first time they find it
  // held, pausing through Options::sleep and measured by Options::steadyClock and by the
  // pauses taken, whichever reaches the bound first. 0 too when the queue cannot be
  // read: headUnread() then says why.
  int ReadFirstQueueEntry();
  // Why the last ReadFirstQueueEntry could not read the head at all: the queue file is no
  // regular file or cannot be opened or read, or its lock stayed held through the start's
  // wait ("the queue <path> stayed locked"); empty when it was read. Such a queue is not
  // an empty one.
  const std::string& headUnread() const { return headUnread_; }
  // When ReadFirstQueueEntry took the head but its settings file is missing or unusable:
  // the text the head should show (paths inside the data folder); else empty. A head being
  // deleted is taken without its settings (settings() is then empty).
  const std::string& settingsProblem() const { return settingsProblem_; }
  // Why the last ReadFirstQueueEntry did not take the head as it stands (it returned 0),
  // though its record is whole: a status that is none of a job's, or, at a head a server
  // would take, a job name that fills its field (cut wherever the record is written again,
  // the job log, a suspended or requeued record, it would name another job, one without
  // files) or that names no file in Que ("../../x"); empty otherwise, also for a head
  // that waits for the operator. Such a head holds the queue until the operator deletes it.
  const std::string& headNotTaken() const { return headNotTaken_; }
  // For a head the server does not take as it stands: marks it failed (status 5) with
  // `text`, kept whole beside the job where the record shows it shortened, whatever it
  // asks (a Delete too: the operator's Delete of a failed job needs no server). Only the
  // head as the last ReadFirstQueueEntry read it: one changed since (the operator
  // deleted, resumed or moved it) is left as it is. An error when the queue could not
  // take the text.
  platform::Status MarkHeadNotTaken(std::string_view text);

  // Writes the server's copy of the head record over the queue's head record. With
  // `wait` it retries the lock every 500 ms up to the bound, else it tries once. Returns
  // kUpdateWritten, or the workstation's request (1 suspend, 3 delete; it is copied into
  // the server's copy and stays in the file), or kUpdateBusy, kUpdateNotThisJob,
  // kUpdateFailed, in which cases nothing was written. The request is read from the job's
  // own record wherever it stands: moved down the queue, the job asks for what its record
  // asks, and for kUpdateNotThisJob when it asks for nothing.
  int UpdateQueueEntry(bool wait);
  // The workstation's request (kUpdateSuspend, kUpdateDelete, or kUpdateNotThisJob for a
  // job moved down the queue) a write-back last met, the server's own or the driver's
  // through its callback while the page ends; 0 while none was. A request stays in the
  // file, so the job is ended as it asks.
  int requestSeen() const { return requestSeen_; }
  // Why the last write-back that returned kUpdateFailed wrote nothing.
  const std::string& writeBackError() const { return writeBackError_; }

  // Why this process cannot write the queue file (read-only or immutable to it: "cannot
  // write Que/<printer>.que: <system's reason>"); empty when it can or there is none.
  std::string WriteRefusal() const;

  // `text` with the paths inside the data folder named from there (queuefiles::InsideDataFolder).
  std::string InsideDataFolder(std::string_view text) const;

  // Marks the job's record suspended, wherever the workstation moved it: status 1, the
  // status text (already made to fit the record; "Suspended" unless the job was suspended
  // for a reason), current line and start time 0; true then. False when the record asks by
  // now to be deleted (a Delete written after the Suspend was seen): it is left as it is,
  // the Delete becomes the request seen, and the job is to end as a Delete. A record the
  // operator resumed meanwhile (status 0) is not suspended again: it waits to be printed
  // from its start (status 0, no text, line and start time 0); true too.
  platform::Result<bool> SuspendQueueEntry(std::string_view statusText = kQueueSuspendedText);

  // Reserves the place of the job's log record beside the job (run_record.h) for the run
  // about to begin, from the job log record as begun and the start time the head holds;
  // a "!" job, never logged, keeps its run's end there too. Called again once the head's
  // start time moved (the page starts), it writes the reservation anew, so that an end
  // written over it only in part (a file-size limit) still names this run; otherwise it
  // writes nothing. An error when it cannot be written: the run would then have nowhere
  // to keep its end should the server end before the job log (for a "!" job, the queue)
  // took it.
  platform::Status ReserveJobLog();

  // Ends the job: appends its log record (not for a "!" job) with "OK" when `finished`,
  // else "Aborted", the printed size from the resolutions (dots per inch), the width in
  // pixels and the lines sent, and the ink use from the dot counters; then drops the job's
  // record and moves the job's files (kJobFileExtensions) into Que/Done (deletes them for
  // a "!" job). A reason a driver kept for a text of its own that the record still shows
  // (the printer's state while it printed) is no reason the job ended: it goes first.
  // The log record is appended and the record dropped under one hold of the queue lock,
  // one right after the other. A step that fails is reported in the result; the later
  // steps still run. A record the workstation moved down the queue is dropped where it
  // stands, unless `waitsAgain`: then it goes back to waiting there (status 0 for a
  // server's status, no status text, start time and current line 0), so that the run
  // logged here is not taken for the one that prints it later. A job no longer in the
  // queue is only logged.
  // When the job log cannot take the record of this job's run, the job is not dropped:
  // the record is kept beside the job (run_record.h), the head record is marked failed
  // (status 5, kJobNotLoggedText with the reason, kept whole beside the job) with the
  // run's start time, and the job's files stay in Que. When the run is logged but the
  // queue cannot be rewritten without its head, the head is marked failed likewise, with
  // kJobNotDroppedText. A head the operator deleted (status 3 in the queue, whether or not
  // the server met the request) stays being deleted instead, showing kDeleteNotLoggedText
  // or kDeleteNotDroppedText: the operator's Delete is finished by the first server that
  // can log the run, never turned into a failure to be deleted again. A head record the
  // queue's new copy cannot carry (a full disk) is written over itself in place. A queue
  // file that cannot be opened any more (removed by hand, a folder or a socket in its
  // place) holds the job no more: its run is logged all the same, and the result says why
  // the queue could not take the job's end.
  // The run's end kept beside the job says whether the job waits again (`waitsAgain`).
  platform::Status CompleteQueueEntry(bool finished, double xResolution, double yResolution, int width, int lines,
                                      bool waitsAgain = false);
  // Ends a job deleted before its page began: drops its record, wherever the workstation
  // moved it, while it still asks to be deleted (status 3), and deletes the job's files
  // (kJobFileExtensions), without a log record. A job no longer in the queue is left as
  // it is, its files with it. What was not done is in the result.
  platform::Status DiscardQueueEntry();
  // A job the workstation moved down the queue before its page began: its record goes
  // back to waiting where it stands (as CompleteQueueEntry's `waitsAgain`), without a log
  // record.
  platform::Status RequeueMovedJob();
  // True when the last CompleteQueueEntry or DiscardQueueEntry could not drop the head
  // record although it may still hold this job: the queue then offers the ended or
  // deleted job to the next server again, or, when headMarkedFailed() or
  // headDeleteWaits(), holds it with why.
  bool headNotDropped() const { return headNotDropped_; }
  // True when the last CompleteQueueEntry kept the job at the head (its run not logged,
  // or the queue not rewritten) and the head record now shows it failed, with why.
  bool headMarkedFailed() const { return heldAs_ == HeldAs::kFailed; }
  // True when the last CompleteQueueEntry kept a job the operator deleted at the head for
  // the same reasons: the head stays being deleted and shows why the Delete waits.
  bool headDeleteWaits() const { return heldAs_ == HeldAs::kDeleteWaits; }

  // What a server that has just taken the queue finds of the head record's last run.
  enum class HeadRun {
    kNotEnded,   // no run of it has ended, or the head is no begun job: print it
    kCompleted,  // its run is logged: the record was dropped and the files moved
    kNotLogged,  // its run ended but the job log cannot take its record now
    kNotDropped, // its run is logged but the queue cannot be rewritten without it now
    kUnknown,    // whether its run was logged cannot be told
    // The queue cannot be read (no regular file, not opened) or its lock stayed held
    // through the start's wait, or a head that names no job cannot be dropped: nothing
    // was looked at or changed.
    kUnreadable,
    // The record beside the job that would hold its ended run is there but cannot be read
    // (no permission, an I/O error): whether the job was printed, or an earlier run of it
    // logged, cannot be told. Nothing was changed.
    kRunUnread,
  };
  struct HeadCheck {
    HeadRun run = HeadRun::kNotEnded;
    std::string reason;  // kNotLogged, kNotDropped, kUnknown, kUnreadable, kRunUnread: why
  };
  // For a server that has just taken the queue: when the head record's run (job name and
  // a nonzero start time) is in the job log, an earlier server printed and logged the job
  // but ended before it dropped the record; when the run's ended record is beside the
  // job, the job log could not take it then (or the server ended first), and it is
  // appended now (a "!" job is only dropped). Either way the
  // record is dropped and the job's files moved to Que/Done, without printing the job or
  // logging it twice (kCompleted), unless the ended run says that the job waits to be
  // printed again (runrecord::AfterRun): its record then goes back to waiting at the head
  // and the job is printed whole (kNotEnded). kNotLogged when the ended run cannot be
  // appended yet; kNotDropped when the run is logged (now or before) but the queue cannot
  // be rewritten; kUnknown when the job log cannot be read: it is then unknown whether the
  // job has been printed; kRunUnread likewise when the run record beside the job is there
  // but cannot be read; kUnreadable when the queue cannot be read. A head the server does
  // not take as it stands (headNotTaken) is left as it is, for ReadFirstQueueEntry to say why.
  // A head no run began (start time 0: queued, or put back to wait by a server or the
  // operator) may still have the ended run of an earlier pass beside it, whose server
  // ended before the job log took it: that run is logged now, once, before the job prints
  // again (whose run would take its place) or leaves for a Delete; kNotLogged, kUnknown or
  // kRunUnread while it cannot be.
  // Records at the head that name no job (zeros a file system can leave after a crash)
  // are dropped first, with a debug log line: they hold nothing to print or log, and the
  // jobs behind them print.
  HeadCheck CompleteEndedHead();

  // For a server that ends having taken a job: when no record of the queue names that job
  // any more (the workstation removed it, and its files, while the server still worked on
  // it), removes what the server may have written beside it since (its run record and
  // kept reason), so that nothing stays in Que that no record names. A run record that
  // holds an ended run the job log lacks, or that cannot be read, stays, the only record
  // of what went out, and the debug log says so.
  void LeaveNothingOfARemovedJob();

  // Writes a status text into the server's copy of the head record, shortened to fit
  // (FitStatusText, knowing the names in the server's texts: status_text_patterns.h); the
  // whole text is remembered for KeepFullReason. A text a driver has written since the
  // server's last is replaced, and the reason the driver kept beside the job for it goes.
  void SetStatusText(std::string_view text);
  // For a job that stops with the status text in the server's copy: keeps the whole text
  // last set beside the job (<job>.reason) when the copy shows it shortened, else removes
  // a reason an earlier stop left. A text a driver has written since keeps the reason the
  // driver kept for it (drivers/shared/entry_status.h); a reason of any other text goes.
  // A failure goes to the debug log: the record still shows the shortened reason.
  void KeepFullReason();
  // Removes the job's kept reason, for a stop the queue's record did not take.
  void RemoveFullReason();
  // For a job that ends with the status text in the server's copy as its reason: keeps
  // the whole text last set beside the job (<job>.reason) whatever its length, so that it
  // goes with the job's files into Que/Done. A failure goes to the debug log.
  void KeepEndReason();
  // The whole of the status text last set.
  const std::string& statusText() const { return statusText_; }

  // The server's copy of the head record. The driver writes its status and dot counters
  // into these bytes, which stay at one address for the object's life.
  std::span<std::uint8_t, QueueEntry::kSize> entryBytes() { return entry_; }
  QueueEntry entry() const;
  void setEntry(const QueueEntry& entry);

  // The job's settings record, as read from its .cfg.
  const std::vector<std::uint8_t>& settings() const { return settings_; }

  // The job log record under construction. BeginJobLog zeroes it and takes the job name,
  // the description and the calibration name (settings offset 66); completion fills the rest.
  JobLogRecord& jobLog() { return jobLog_; }
  void BeginJobLog();

  // Seconds since 1970 by Options::clock, by which the records name a run's start and end.
  std::int64_t now() const;

 private:
  platform::Result<std::unique_ptr<queuefiles::LockedFile>> lockQueue(std::chrono::milliseconds retry,
                                                                       std::chrono::milliseconds bound);
  // The queue's lock for the reads of a starting server, within the start's one wait.
  platform::Result<std::unique_ptr<queuefiles::LockedFile>> lockForStart();
  std::chrono::milliseconds steadyNow() const;
  void sleepFor(std::chrono::milliseconds wait) const;
  // "the queue <path> stayed locked"
  std::string stayedLocked() const;
  // Why the server does not take `head`, a whole head record, as it stands (headNotTaken);
  // empty when it takes it or it waits for the operator.
  std::string whyNotTaken(std::span<const std::uint8_t> head) const;
  // Logs the ended run of an earlier pass kept beside `head`, a record no run began, when
  // the job log lacks it (CompleteEndedHead).
  HeadCheck logEarlierRun(const QueueEntry& head) const;
  // Shows `text` at the head, if a server would take it, under the queue's lock: a head
  // being deleted stays a Delete, any other is marked failed. With `thisJobOnly`, only at
  // this server's job still being deleted. A head being deleted that shows `text` already
  // is left as it is.
  platform::Status showAtHead(std::string_view text, bool thisJobOnly);
  // Whether `head` (a queue file's first record) names the server's job; headIsThisJob
  // also asks for the run the server last knew there.
  bool headNamesThisJob(std::span<const std::uint8_t> head) const;
  bool headIsThisJob(std::span<const std::uint8_t> head) const;
  // Where this job's record (its name and the run the server last knew there) stands in
  // `queue`: at the head, or where the workstation moved it.
  std::optional<std::size_t> findThisJob(std::span<const std::uint8_t> queue) const;
  // The status text the server's copy shows.
  std::string shownText() const;
  // When the copy shows a text a driver wrote since the server's last (the printer's
  // state), removes the reason the driver kept beside the job for it: the text is being
  // replaced, or leaves with the job. A reason of any other text is left as it is.
  void dropDriverTextReason();
  // Takes the marks of this job's ended run off its record at `at`, where the workstation
  // moved it down the queue, and writes the queue.
  platform::Status requeueMovedRecord(queuefiles::LockedFile& session, std::vector<std::uint8_t>& queue,
                                      std::size_t at);
  // Whether the job log holds the run of `job` that began at `startTime`; an error when
  // the log cannot be read.
  platform::Result<bool> runLogged(std::string_view job, std::int32_t startTime) const;
  // Appends `record` to the job log (its folder made when missing).
  platform::Status appendJobLog(const JobLogRecord& record) const;
  // Gives the head record, held in entry_, `status` (5: failed) and `text` in `queue` as
  // read under the held `session`, keeps the whole text beside the job where the record
  // shows it shortened, and writes the queue; an error when it could not be written.
  platform::Status writeHeadStatus(queuefiles::LockedFile& session, std::vector<std::uint8_t>& queue,
                                   std::uint8_t status, std::string_view text);
  // Holds the head record of the run that ended at the head with the run's start time:
  // marked failed with `text`, or, when the queue's head asks for a Delete, still being
  // deleted with `deleteText` (writeHeadStatus). What failed goes to `outcome`.
  void holdEndedHead(queuefiles::LockedFile& session, std::vector<std::uint8_t>& queue, std::string_view text,
                     std::string_view deleteText, platform::Status& outcome);
  // Writes `queue`, as read under the held `session` with only this job's record at `at`
  // changed, as the queue's new copy, or, when that copy cannot be written (a full disk),
  // the record over itself in place. An error when neither could be written. The start
  // time of the record as the file now holds it becomes the one headIsThisJob asks for:
  // the one written, or, after an in-place write that stopped part way (a file-size
  // limit, a file system that allocates on write), whatever the half-written record
  // holds, so that the server still knows its job there and never takes it for another
  // run.
  platform::Status writeRecord(queuefiles::LockedFile& session, std::span<const std::uint8_t> queue, std::size_t at);
  // Moves the job's files into Que/Done (deletes them for a "!" job).
  platform::Status moveJobFiles(const QueueEntry& job) const;
  void pause() const;

  std::string printer_;
  Options options_;
  std::string queuePath_;  // empty when the printer name cannot name a queue
  queuefiles::ServerLock serverLock_;
  platform::FolderByteClaim queueClaim_;
  QueueEntryBytes entry_{};
  // The start time the queue's head record holds as far as this server knows: as read,
  // then as last written back.
  std::int32_t headStartTime_ = 0;
  // The start time of the run the reservation beside the job names; nothing before the first.
  std::optional<std::int32_t> reservedStartTime_;
  // When the start's wait for the queue's lock ends (by steadyNow); nothing before a read
  // of the start first found the lock held.
  std::optional<std::chrono::milliseconds> startDeadline_;
  // The pauses of the start's wait so far: the wait ends once they reach the lock bound,
  // whatever the steady clock says (one that stands still or steps back).
  std::chrono::milliseconds startWaited_{0};
  std::string headUnread_;
  std::string headNotTaken_;
  bool headNotDropped_ = false;
  // How the last CompleteQueueEntry held the job at the head, when it did.
  enum class HeldAs { kNo, kFailed, kDeleteWaits };
  HeldAs heldAs_ = HeldAs::kNo;
  int requestSeen_ = kUpdateWritten;
  std::string writeBackError_;
  std::string settingsProblem_;
  std::string statusText_;  // the whole of the status text last set
  std::string serverText_;  // how the copy shows it, when no driver has written since
  std::vector<std::uint8_t> settings_;
  JobLogRecord jobLog_;
};

// The driver's status callback (UpdateQFunc: int (int wait)) forwards to the write-back
// of one PrintServerQueue of the process, the one given here (null: none; the callback
// then returns kUpdateFailed). Set before handing the callback to a driver.
void SetUpdateQueueTarget(PrintServerQueue* queue);
int UpdateQueueEntryCallback(int wait);
