#include "printsrv/queue_access.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <thread>

#include "foundation/log/debug_log.h"
#include "foundation/records/driver_devmode.h"
#include "foundation/records/job_reason_file.h"
#include "foundation/records/print_server_heads.h"
#include "foundation/records/status_text_fit.h"
#include "foundation/records/queue_texts.h"
#include "foundation/records/run_record.h"
#include "foundation/system/system_folders.h"
#include "platform/atomic_file.h"
#include "platform/byte_order.h"
#include "platform/system_error_text.h"
#include "printsrv/server_queue_texts.h"
#include "printsrv/status_text_patterns.h"

namespace {

using platform::Error;
using platform::Result;
using platform::Status;
using platform::systemError;

constexpr std::size_t kRecord = QueueEntry::kSize;
constexpr std::size_t kStatusTextOffset = 100;
constexpr std::size_t kStatusOffset = 180;
constexpr std::size_t kStartTimeOffset = 192;

// Adds one failure to a result that may already hold others.
void note(Status& outcome, const std::string& text) {
  outcome = Error{outcome ? text : outcome.error() + "; " + text};
}

// Moves a job file into Que/Done unless a file of that name is there already.
Status moveWithoutReplacing(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return Status::success();
  if (errno == EINVAL || errno == ENOSYS) {
    // A file system without the no-replace rename: a hard link refuses an existing target too.
    if (::link(from.c_str(), to.c_str()) == 0) {
      ::unlink(from.c_str());
      return Status::success();
    }
  }
  if (errno == ENOENT) return Status::success();  // nothing to move
  return Error{systemError("cannot move " + from + " to " + to, errno)};
}

// The byte of the queue folder the server of `printer` claims: the name's 64-bit FNV-1a
// hash, cut to 62 bits to stay within file offsets. Two printers' servers would meet only
// where two names hash alike.
std::uint64_t QueueClaimOffset(std::string_view printer) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : printer) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return hash >> 2;
}

Status deleteIfPresent(const std::string& path) {
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return Status::success();
  return Error{systemError("cannot delete " + path, errno)};
}

std::atomic<PrintServerQueue*> updateTarget{nullptr};

std::int32_t StartTimeOf(std::span<const std::uint8_t> head) {
  return platform::loadLE<std::int32_t>(head, kStartTimeOffset);
}

// Writes `queue`, as read under the held `session`, without its record at `at`; `queue`
// stays as it was read.
Status DropRecord(queuefiles::LockedFile& session, std::span<const std::uint8_t> queue, std::size_t at) {
  if (at == 0) return session.replace(queue.subspan(kRecord));
  std::vector<std::uint8_t> without(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(at));
  without.insert(without.end(), queue.begin() + static_cast<std::ptrdiff_t>(at + kRecord), queue.end());
  return session.replace(without);
}

}  // namespace

PrintServerQueue::PrintServerQueue(std::string printer) : PrintServerQueue(std::move(printer), Options{}) {}

PrintServerQueue::PrintServerQueue(std::string printer, Options options)
    : printer_(std::move(printer)), options_(std::move(options)) {
  if (options_.dataFolder.empty()) options_.dataFolder = GetMakerFolder();
  if (!options_.clock) {
    options_.clock = [] {
      return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    };
  }
  if (Result<std::string> path = queuefiles::QueueFilePath(options_.dataFolder, printer_)) queuePath_ = *path;
}

std::int64_t PrintServerQueue::now() const { return options_.clock(); }

void PrintServerQueue::sleepFor(std::chrono::milliseconds wait) const {
  if (options_.sleep) {
    options_.sleep(wait);
  } else {
    std::this_thread::sleep_for(wait);
  }
}

std::chrono::milliseconds PrintServerQueue::steadyNow() const {
  if (options_.steadyClock) return options_.steadyClock();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

void PrintServerQueue::pause() const {
  if (options_.completionPause > std::chrono::milliseconds::zero()) sleepFor(options_.completionPause);
}

QueueEntry PrintServerQueue::entry() const { return QueueEntry::decode(entry_); }

void PrintServerQueue::setEntry(const QueueEntry& entry) { entry.encode(entry_); }

std::string PrintServerQueue::shownText() const {
  return platform::loadFixedText(std::span<const std::uint8_t>(entry_), kStatusTextOffset,
                                 QueueEntry::kStatusTextWidth);
}

void PrintServerQueue::dropDriverTextReason() {
  const std::string shown = shownText();
  if (shown == serverText_) return;
  if (queuefiles::FullStatusText(options_.dataFolder, entry().jobName, shown) != shown) RemoveFullReason();
}

void PrintServerQueue::SetStatusText(std::string_view text) {
  dropDriverTextReason();
  statusText_ = text;
  serverText_ = FitStatusText(text, kServerStatusTextPatterns);
  platform::storeFixedText(entry_, kStatusTextOffset, QueueEntry::kStatusTextWidth, serverText_);
}

void PrintServerQueue::KeepFullReason() {
  const std::string shown = shownText();
  const std::string job = entry().jobName;
  if (shown == serverText_) {
    if (Status kept = queuefiles::KeepFullReason(options_.dataFolder, job, statusText_); !kept)
      LogPrintf("the whole reason is not kept: %s\r\n", kept.error().c_str());
    return;
  }
  // The driver has written its own text since, and kept it whole beside the job when it
  // shortened it: only a reason of another text goes.
  if (queuefiles::FullStatusText(options_.dataFolder, job, shown) == shown) RemoveFullReason();
}

void PrintServerQueue::KeepEndReason() {
  if (Status kept = queuefiles::KeepReason(options_.dataFolder, entry().jobName, statusText_); !kept)
    LogPrintf("the reason the job ended is not kept: %s\r\n", kept.error().c_str());
}

void PrintServerQueue::RemoveFullReason() {
  if (Status removed = queuefiles::RemoveFullReason(options_.dataFolder, entry().jobName); !removed)
    LogPrintf("%s\r\n", removed.error().c_str());
}

void PrintServerQueue::BeginJobLog() {
  const QueueEntry job = entry();
  jobLog_ = JobLogRecord{};
  jobLog_.jobName = job.jobName;
  jobLog_.description = job.description;
  if (settings_.size() >= devmode::kHeadLength) jobLog_.calibrationName = ConstDevmodeView(settings_).calibrationName();
}

Result<bool> PrintServerQueue::LockPrinterQueue() {
  Result<std::string> path = queuefiles::ServerLockPath(options_.dataFolder, printer_);
  if (!path) return Error{path.error()};
  // The lock file is created when missing, its folder never: without it there is no queue.
  const std::string folder = queuefiles::QueueFolder(options_.dataFolder);
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) {
    return Error{"the queue folder " + folder + " does not exist"};
  }
  // The workstation makes a printer's queue when it first opens or fills it: a printer
  // without one is no printer of this workstation, and gets no lock file either.
  if (queuePath_.empty() || !std::filesystem::exists(queuePath_, error))
    return Error{"the printer \"" + printer_ + "\" has no queue" +
                 (queuePath_.empty() ? std::string() : " (" + queuePath_ + " does not exist)")};
  Result<bool> serves = serverLock_.tryAcquire(*path);
  if (serves && *serves) {
    // A lock file removed or replaced while its server prints (a clean-up of Que) would
    // let a later server lock a new one and print the same job again: the claim on the
    // folder, which no change of its entries takes away, keeps the queue its server's.
    serves = queueClaim_.tryClaim(folder, QueueClaimOffset(printer_), options_.lockBound);
    if (!serves || !*serves) serverLock_.release();
  }
  if (!serves) {
    if (Status shown = showAtHead(FillQueueText(kQueueNotServedText, {InsideDataFolder(serves.error())}), false);
        !shown)
      LogPrintf("the head does not show why the queue is not served: %s\r\n", shown.error().c_str());
    return serves;
  }
  // A writer killed while it rewrote the queue left its temporary copy beside it, which
  // nothing else would ever remove.
  if (*serves) {
    if (Status removed = platform::removeAbandonedTemporaryCopies(queuePath_); !removed)
      LogPrintf("%s\r\n", removed.error().c_str());
  }
  return serves;
}

Result<std::unique_ptr<queuefiles::LockedFile>> PrintServerQueue::lockQueue(std::chrono::milliseconds retry,
                                                                           std::chrono::milliseconds bound) {
  if (queuePath_.empty()) return Error{"the printer name \"" + printer_ + "\" cannot name a queue"};
  return queuefiles::LockedFile::acquire(queuePath_, {retry, bound}, queuefiles::CreateFile::No);
}

Result<std::unique_ptr<queuefiles::LockedFile>> PrintServerQueue::lockForStart() {
  for (;;) {
    Result<std::unique_ptr<queuefiles::LockedFile>> session = lockQueue(options_.lockRetry, {});
    if (!session || *session) return session;
    // The first read that finds the lock held starts the one wait the start's reads share.
    const std::chrono::milliseconds now = steadyNow();
    if (!startDeadline_) startDeadline_ = now + options_.lockBound;
    // A clock that stands still or steps back would hold the wait for good: the pauses
    // taken end it too.
    const std::chrono::milliseconds left = std::min(*startDeadline_ - now, options_.lockBound - startWaited_);
    if (left <= std::chrono::milliseconds::zero()) return session;
    // Each pause at least a millisecond: a pause of none or less returns at once and
    // would count nothing.
    const std::chrono::milliseconds pause = std::clamp(options_.lockRetry, std::chrono::milliseconds(1), left);
    sleepFor(pause);
    startWaited_ += pause;
  }
}

std::string PrintServerQueue::stayedLocked() const { return "the queue " + queuePath_ + " stayed locked"; }

Status PrintServerQueue::ShowWhyDeleteWaits(std::string_view text) { return showAtHead(text, true); }

Status PrintServerQueue::showAtHead(std::string_view text, bool thisJobOnly) {
  Result<std::unique_ptr<queuefiles::LockedFile>> session = lockQueue(options_.lockRetry, options_.lockBound);
  if (!session) return Error{session.error()};
  if (!*session) return Error{stayedLocked()};
  Result<std::vector<std::uint8_t>> bytes = (*session)->readAll(queuefiles::kMaxQueueBytes);
  if (!bytes) return Error{bytes.error()};
  if (bytes->size() < kRecord) return Status::success();  // no job waits
  // A head waiting for the operator already says why; a record that names no job has
  // nobody to show it to.
  const std::uint8_t status = (*bytes)[kStatusOffset];
  if ((*bytes)[0] == 0 || !PrintServerTakes(status)) return Status::success();
  if (thisJobOnly && (!headIsThisJob(*bytes) || status != kQueueDeleteRequested)) return Status::success();
  std::copy_n(bytes->begin(), kRecord, entry_.begin());
  headStartTime_ = StartTimeOf(entry_);
  // A Delete stays one, for the first server that can finish it (the view leaves to a
  // server only a Delete whose page or run has to be logged): its text says why it is not
  // finished yet. Said already by a server before, the head and the kept reason stay.
  if (status == kQueueDeleteRequested) {
    if (queuefiles::FullStatusText(options_.dataFolder, entry().jobName, shownText(),
                                   {&kServerStatusTextPatterns, 1}) == text)
      return Status::success();
    return writeHeadStatus(**session, *bytes, kQueueDeleteRequested, text);
  }
  return writeHeadStatus(**session, *bytes, kQueueError, text);
}

bool PrintServerQueue::headNamesThisJob(std::span<const std::uint8_t> head) const {
  return head.size() >= kRecord && platform::loadFixedText(head, 0, QueueEntry::kJobNameWidth) ==
                                       platform::loadFixedText(std::span<const std::uint8_t>(entry_), 0,
                                                               QueueEntry::kJobNameWidth);
}

bool PrintServerQueue::headIsThisJob(std::span<const std::uint8_t> head) const {
  return headNamesThisJob(head) && StartTimeOf(head) == headStartTime_;
}

std::optional<std::size_t> PrintServerQueue::findThisJob(std::span<const std::uint8_t> queue) const {
  for (std::size_t offset = 0; offset + kRecord <= queue.size(); offset += kRecord) {
    if (headIsThisJob(queue.subspan(offset, kRecord))) return offset;
  }
  return std::nullopt;
}

std::string PrintServerQueue::whyNotTaken(std::span<const std::uint8_t> head) const {
  const std::uint8_t status = head[kStatusOffset];
  if (status > kQueueCreatingPreview) return "its status " + std::to_string(status) + " is unknown";
  if (!PrintServerTakes(status)) return {};
  // The workstation ends every job name within its field.
  const auto nameEnd = head.begin() + QueueEntry::kJobNameWidth;
  if (std::find(head.begin(), nameEnd, 0) == nameEnd) return "its job name fills its field";
  Result<std::string> named = queuefiles::JobFilePath(
      options_.dataFolder, platform::loadFixedText(head, 0, QueueEntry::kJobNameWidth), "cfg");
  return named ? std::string() : named.error();
}

Status PrintServerQueue::MarkHeadNotTaken(std::string_view text) {
  Result<std::unique_ptr<queuefiles::LockedFile>> session = lockQueue(options_.lockRetry, options_.lockBound);
  if (!session) return Error{session.error()};
  if (!*session) return Error{stayedLocked()};
  Result<std::vector<std::uint8_t>> bytes = (*session)->readAll(queuefiles::kMaxQueueBytes);
  if (!bytes) return Error{bytes.error()};
  if (bytes->size() < kRecord || !std::equal(entry_.begin(), entry_.end(), bytes->begin())) return Status::success();
  return writeHeadStatus(**session, *bytes, kQueueError, text);
}

int PrintServerQueue::ReadFirstQueueEntry() {
  settingsProblem_.clear();
  headUnread_.clear();
  headNotTaken_.clear();
  // A queue that cannot be read is no empty queue: the caller learns why.
  auto unread = [this](std::string why) {
    LogPrintf("queue not read: %s\r\n", why.c_str());
    headUnread_ = std::move(why);
    return 0;
  };
  Result<std::unique_ptr<queuefiles::LockedFile>> session = lockForStart();
  if (!session) return unread(session.error());
  if (!*session) return unread(stayedLocked());
  Result<std::vector<std::uint8_t>> head = (*session)->read(kRecord);
  session->reset();
  if (!head) return unread(head.error());

  entry_.fill(0);
  std::copy(head->begin(), head->end(), entry_.begin());
  const int sizeWrong = head->size() == kRecord ? 0 : 1;
  const int status = entry_[kStatusOffset];
  headStartTime_ = StartTimeOf(entry_);
  // Passed over, such a head would hold the jobs behind it in silence.
  if (!sizeWrong) headNotTaken_ = whyNotTaken(entry_);
  if (!headNotTaken_.empty()) {
    LogPrintf("the head is not taken: %s\r\n", headNotTaken_.c_str());
    return 0;
  }
  if (sizeWrong || !PrintServerTakes(static_cast<std::uint8_t>(status))) {
    LogPrintf("size=%d qe.status=%d\r\n", sizeWrong, status);
    return 0;
  }

  const QueueEntry job = entry();
  Result<std::string> cfgPath = queuefiles::JobFilePath(options_.dataFolder, job.jobName, "cfg");
  if (!cfgPath) {
    LogPrintf("%s\r\n", cfgPath.error().c_str());
    return 0;
  }
  // Without its settings the job cannot print; said at the head, where the operator sees it,
  // it no longer holds up the queue in silence.
  auto unusable = [&](std::string text) {
    LogPrintf("%s\r\n", text.c_str());
    // A Delete needs no settings to be finished.
    if (status == kQueueDeleteRequested) return 1;
    settingsProblem_ = InsideDataFolder(text);
    return 0;
  };
  if (::access(cfgPath->c_str(), F_OK) != 0) {
    LogPrintf("cfg file not present\r\n");
    return unusable(FillQueueText(kSettingsFileNotFoundText, {*cfgPath}));
  }
  // One byte more than any driver's record, to tell a file that is too long.
  Result<std::vector<std::uint8_t>> settings = queuefiles::ReadFileUnlocked(*cfgPath, devmode::kMaxLength + 1);
  if (!settings) return unusable(FillQueueText(kSettingsFileNotReadText, {settings.error()}));
  if (settings->size() < devmode::kMinLength || settings->size() > devmode::kMaxLength) {
    return unusable(FillQueueText(kSettingsFileNotReadText,
                                  {*cfgPath + " has " + std::to_string(settings->size()) + " bytes"}));
  }
  settings_ = std::move(*settings);
  return 1;
}

int PrintServerQueue::UpdateQueueEntry(bool wait) {
  Result<std::unique_ptr<queuefiles::LockedFile>> session =
      wait ? lockQueue(options_.writeBackRetry, options_.lockBound) : lockQueue(options_.writeBackRetry, {});
  auto failed = [this](const std::string& why) {
    writeBackError_ = why;
    LogPrintf("queue not written back: %s\r\n", why.c_str());
    return kUpdateFailed;
  };
  if (!session) return failed(session.error());
  if (!*session) {
    if (wait) LogPrintf("queue not written back: it stayed locked\r\n");
    return kUpdateBusy;
  }
  Result<std::vector<std::uint8_t>> bytes = (*session)->readAll(queuefiles::kMaxQueueBytes);
  if (!bytes) return failed(bytes.error());
  // The workstation's request is read from the job's own record, wherever it moved it: a
  // record moved down the queue and then suspended or deleted asks for that.
  const std::optional<std::size_t> at = findThisJob(*bytes);
  const std::uint8_t request = at ? (*bytes)[*at + kStatusOffset] : 0;
  const bool atHead = at == std::size_t{0};
  if (!atHead && request != kQueueSuspended && request != kQueueDeleteRequested) {
    LogPrintf("queue not written back: its head is no longer the job %s\r\n", entry().jobName.c_str());
    requestSeen_ = kUpdateNotThisJob;
    return kUpdateNotThisJob;
  }

  // A request of the workstation is adopted and stays in the file.
  if (request == kQueueSuspended || request == kQueueDeleteRequested) {
    entry_[kStatusOffset] = request;
    requestSeen_ = request;
    return request;
  }
  std::copy(entry_.begin(), entry_.end(), bytes->begin());
  if (Status written = writeRecord(**session, *bytes, 0); !written) return failed(written.error());
  return kUpdateWritten;
}

Result<bool> PrintServerQueue::SuspendQueueEntry(std::string_view statusText) {
  Result<std::unique_ptr<queuefiles::LockedFile>> session = lockQueue(options_.lockRetry, options_.lockBound);
  if (!session) return Error{session.error()};
  if (!*session) return Error{"the queue " + queuePath_ + " stayed locked: the job was not marked suspended"};
  Result<std::vector<std::uint8_t>> bytes = (*session)->readAll(queuefiles::kMaxQueueBytes);
  if (!bytes) return Error{bytes.error()};
  const std::optional<std::size_t> at = findThisJob(*bytes);
  if (!at) return Error{"the job " + entry().jobName + " is no longer in the queue: it was not marked suspended"};

  std::span<std::uint8_t, kRecord> recordBytes = std::span<std::uint8_t>(*bytes).subspan(*at).first<kRecord>();
  QueueEntry record = QueueEntry::decode(recordBytes);
  // The operator may have deleted the job since the Suspend was seen: the Delete stands.
  if (record.status == kQueueDeleteRequested) {
    entry_[kStatusOffset] = kQueueDeleteRequested;
    requestSeen_ = kUpdateDelete;
    return false;
  }
  // Or resumed it: the job waits to be printed again from its start, as one suspended and
  // then resumed does, rather than suspended again over the operator's Resume.
  const bool resumed = record.status == kQueueQueued;
  if (resumed) LogPrintf("the job %s was resumed while it was being suspended\r\n", record.jobName.c_str());
  record.status = resumed ? kQueueQueued : kQueueSuspended;
  record.statusText = resumed ? std::string_view() : statusText;
  record.currentLine = 0;
  record.startTime = 0;
  record.encode(recordBytes);
  if (Status written = writeRecord(**session, *bytes, *at); !written) return Error{written.error()};
  return true;
}

Status PrintServerQueue::ReserveJobLog() {
  if (reservedStartTime_ == headStartTime_) return Status::success();
  JobLogRecord begun = jobLog_;
  begun.startTime = headStartTime_;
  begun.customer = entry().customer;
  if (Status written = runrecord::Write(options_.dataFolder, begun); !written) return written;
  reservedStartTime_ = headStartTime_;
  return Status::success();
}

Status PrintServerQueue::CompleteQueueEntry(bool finished, double xResolution, double yResolution, int width,
                                            int lines, bool waitsAgain) {
  headNotDropped_ = true;
  heldAs_ = HeldAs::kNo;
  dropDriverTextReason();
  const bool endedInError = entry_[kStatusOffset] == kQueueError;
  Status outcome;
  const QueueEntry job = entry();
  jobLog_.result = finished ? "OK" : "Aborted";
  // The start time the queue's record holds, by which a next server knows this run
  // (CompleteEndedHead); the server's copy differs only when no write-back of it got through.
  jobLog_.startTime = headStartTime_ != 0 ? headStartTime_ : job.startTime;
  jobLog_.endTime = ToRecordSeconds(now());
  jobLog_.width = xResolution > 0 ? static_cast<float>(width * 25.4 / xResolution) : 0.0f;
  jobLog_.height = yResolution > 0 ? static_cast<float>(lines * 25.4 / yResolution) : 0.0f;
  jobLog_.customer = job.customer;
  const int inkCount = settings_.size() >= devmode::kHeadLength ? ConstDevmodeView(settings_).channelCount() : 0;
  jobLog_.inkUse = InkUsePerChannel(job.statistics, inkCount);
  // The run's end goes beside the job first, over the place reserved for it: a server
  // that ends before the job log takes the record and the queue drops the job (killed,
  // the machine off) leaves the job to the next one, which logs this run rather than
  // printing the job again (an internal job, never logged, is only dropped).
  // A job that waits to be printed again says so there, for a next server that finds the
  // run ended when the job's turn comes.
  const runrecord::AfterRun after = waitsAgain ? runrecord::AfterRun::kWaitsAgain : runrecord::AfterRun::kLeavesQueue;
  if (Status kept = runrecord::Write(options_.dataFolder, jobLog_, after); !kept) note(outcome, kept.error());

  Status logged = Status::success();
  auto logRun = [&] {
    if (job.isInternalJob()) return;
    logged = appendJobLog(jobLog_);
    if (!logged) note(outcome, "the job was not logged: " + logged.error());
  };
  if (endedInError) pause();
  Result<std::unique_ptr<queuefiles::LockedFile>> session = lockQueue(options_.lockRetry, options_.lockBound);
  if (!session) {
    note(outcome, session.error());
    // The queue file is gone or no queue file any more (removed, a folder or a socket in
    // its place): no server would find the run beside the job, so the job log takes it
    // now; what went to the printer is known. Should the queue come back as it was, the
    // server that takes it finds the run logged and prints nothing twice.
    logRun();
    return outcome;
  }
  if (!*session) {
    note(outcome, "the queue " + queuePath_ + " stayed locked: the job was not completed");
    return outcome;
  }

  bool dropped = false;
  Result<std::vector<std::uint8_t>> bytes = (*session)->readAll(queuefiles::kMaxQueueBytes);
  if (!bytes) {
    // Logged all the same (or kept beside the job): the next server finds the run and
    // drops the record.
    note(outcome, bytes.error());
    logRun();
  } else if (headIsThisJob(*bytes)) {
    logRun();
    if (!logged) {
      const std::string reason = InsideDataFolder(logged.error());
      holdEndedHead(**session, *bytes, FillQueueText(kJobNotLoggedText, {reason}),
                    FillQueueText(kDeleteNotLoggedText, {reason}), outcome);
    } else if (Status written = DropRecord(**session, *bytes, 0); !written) {
      // Logged, but still at the head: shown ended in error, it is neither printed again
      // nor left showing "Printing..." with no server behind it.
      note(outcome, written.error());
      const std::string reason = InsideDataFolder(written.error());
      holdEndedHead(**session, *bytes, FillQueueText(kJobNotDroppedText, {reason}),
                    FillQueueText(kDeleteNotDroppedText, {reason}), outcome);
    } else {
      dropped = true;
      headNotDropped_ = false;
    }
  } else if (const std::optional<std::size_t> at = findThisJob(*bytes)) {
    // Moved down the queue by the workstation.
    headNotDropped_ = false;
    logRun();
    if (waitsAgain) {
      if (Status requeued = requeueMovedRecord(**session, *bytes, *at); !requeued) note(outcome, requeued.error());
    } else if (!logged) {
      // Its ended run stays beside it: the server that meets it at the head logs it then.
      note(outcome, "the job " + job.jobName + " stays in the queue until its run is logged");
    } else {
      if (Status written = DropRecord(**session, *bytes, *at); !written) {
        note(outcome, "the job " + job.jobName + " did not leave the queue: " + written.error());
      } else {
        dropped = true;
      }
    }
  } else {
    headNotDropped_ = false;
    logRun();
    note(outcome, "the job " + job.jobName + " is no longer in the queue");
  }
  session->reset();
  if (dropped) {
    if (Status moved = moveJobFiles(job); !moved) note(outcome, moved.error());
  }
  if (!endedInError) pause();
  return outcome;
}

Status PrintServerQueue::DiscardQueueEntry() {
  headNotDropped_ = true;
  heldAs_ = HeldAs::kNo;
  const QueueEntry job = entry();
  Result<std::unique_ptr<queuefiles::LockedFile>> session = lockQueue(options_.lockRetry, options_.lockBound);
  if (!session) return Error{session.error()};
  if (!*session) return Error{"the queue " + queuePath_ + " stayed locked: the job " + job.jobName + " was not removed"};
  Result<std::vector<std::uint8_t>> bytes = (*session)->readAll(queuefiles::kMaxQueueBytes);
  if (!bytes) return Error{bytes.error()};
  const std::optional<std::size_t> at = findThisJob(*bytes);
  if (!at || (*bytes)[*at + kStatusOffset] != kQueueDeleteRequested) {
    headNotDropped_ = false;
    return Error{"the job " + job.jobName + " is no longer in the queue being deleted: it was left as it is"};
  }
  if (Status written = DropRecord(**session, *bytes, *at); !written)
    return Error{"the job " + job.jobName + " was not removed: " + written.error()};
  headNotDropped_ = false;
  session->reset();
  Status outcome;
  for (std::string_view extension : queuefiles::kJobFileExtensions) {
    Result<std::string> file = queuefiles::JobFilePath(options_.dataFolder, job.jobName, extension);
    Status deleted = file ? deleteIfPresent(*file) : Status(Error{file.error()});
    if (!deleted) note(outcome, deleted.error());
  }
  return outcome;
}

Status PrintServerQueue::requeueMovedRecord(queuefiles::LockedFile& session, std::vector<std::uint8_t>& queue,
                                            std::size_t at) {
  std::span<std::uint8_t, kRecord> bytes = std::span<std::uint8_t>(queue).subspan(at).first<kRecord>();
  QueueEntry record = QueueEntry::decode(bytes);
  if (record.status == kQueuePrinting || record.status == kQueuePrinterNotReady ||
      record.status == kQueueCreatingPreview) {
    record.status = kQueueQueued;
    record.statusText.clear();
  }
  record.startTime = 0;
  record.currentLine = 0;
  record.encode(bytes);
  const std::string moved = "the job " + record.jobName + " was moved down the queue";
  if (Status written = writeRecord(session, queue, at); !written) return Error{moved + ": " + written.error()};
  LogPrintf("%s: its record waits there to be printed again\r\n", moved.c_str());
  return Status::success();
}

Status PrintServerQueue::RequeueMovedJob() {
  Result<std::unique_ptr<queuefiles::LockedFile>> session = lockQueue(options_.lockRetry, options_.lockBound);
  if (!session) return Error{session.error()};
  if (!*session) return Error{"the queue " + queuePath_ + " stayed locked: the job " + entry().jobName + " was left as it is"};
  Result<std::vector<std::uint8_t>> bytes = (*session)->readAll(queuefiles::kMaxQueueBytes);
  if (!bytes) return Error{bytes.error()};
  const std::optional<std::size_t> at = findThisJob(*bytes);
  if (!at) return Error{"the job " + entry().jobName + " is no longer in the queue"};
  if (*at == 0) return Status::success();  // back at the head: the next server takes it
  return requeueMovedRecord(**session, *bytes, *at);
}

Result<bool> PrintServerQueue::runLogged(std::string_view job, std::int32_t startTime) const {
  Result<bool> logged = joblog::HoldsRun(joblog::JobLogPath(options_.dataFolder), job, startTime);
  if (!logged) return Error{"the job log cannot be read: " + logged.error()};
  return *logged;
}

Status PrintServerQueue::appendJobLog(const JobLogRecord& record) const {
  std::error_code ignored;  // a missing folder shows as the append's error
  std::filesystem::create_directories(queuefiles::DoneFolder(options_.dataFolder), ignored);
  return joblog::AppendJobLogRecord(joblog::JobLogPath(options_.dataFolder), record);
}

void PrintServerQueue::holdEndedHead(queuefiles::LockedFile& session, std::vector<std::uint8_t>& queue,
                                     std::string_view text, std::string_view deleteText, Status& outcome) {
  // The head names the run that ended, which a next server looks for in the job log and
  // beside the job.
  platform::storeLE<std::int32_t>(entry_, kStartTimeOffset, jobLog_.startTime);
  // The queue's own head tells: a Delete written after the server's last write-back asks
  // for it as much as one the server met.
  const bool deleting = queue[kStatusOffset] == kQueueDeleteRequested;
  const std::string_view shown = deleting ? deleteText : text;
  if (Status written = writeHeadStatus(session, queue, deleting ? kQueueDeleteRequested : kQueueError, shown);
      !written) {
    const std::string_view what = deleting ? "the job's Delete does not show why it waits: "
                                           : "the job was not marked failed: ";
    note(outcome, std::string(what) + written.error());
    return;
  }
  heldAs_ = deleting ? HeldAs::kDeleteWaits : HeldAs::kFailed;
}

Status PrintServerQueue::writeHeadStatus(queuefiles::LockedFile& session, std::vector<std::uint8_t>& queue,
                                         std::uint8_t status, std::string_view text) {
  entry_[kStatusOffset] = status;
  SetStatusText(text);
  KeepFullReason();
  std::copy(entry_.begin(), entry_.end(), queue.begin());
  if (Status written = writeRecord(session, queue, 0); !written) {
    RemoveFullReason();
    return written;
  }
  return Status::success();
}

Status PrintServerQueue::writeRecord(queuefiles::LockedFile& session, std::span<const std::uint8_t> queue,
                                     std::size_t at) {
  const std::span<const std::uint8_t> record = queue.subspan(at, kRecord);
  if (Status copied = session.replace(queue); !copied) {
    // Only this record differs from the file: written over itself it needs no new block,
    // which a full disk no longer has for the new copy.
    if (Status inPlace = session.overwrite(at, record); !inPlace) {
      // The same job's bytes over its own: only the fields may mix old and new.
      Result<std::vector<std::uint8_t>> bytes = session.readAll(queuefiles::kMaxQueueBytes);
      if (bytes && bytes->size() >= at + kRecord) {
        const std::span<const std::uint8_t> left = std::span<const std::uint8_t>(*bytes).subspan(at, kRecord);
        if (headNamesThisJob(left)) headStartTime_ = StartTimeOf(left);
      }
      return Error{copied.error() + "; " + inPlace.error()};
    }
    LogPrintf("queue record written in place: %s\r\n", copied.error().c_str());
  }
  headStartTime_ = StartTimeOf(record);
  return Status::success();
}

Status PrintServerQueue::moveJobFiles(const QueueEntry& job) const {
  Status outcome;
  for (std::string_view extension : queuefiles::kJobFileExtensions) {
    Result<std::string> from = queuefiles::JobFilePath(options_.dataFolder, job.jobName, extension);
    Result<std::string> to = queuefiles::JobFilePath(options_.dataFolder, job.jobName, extension, true);
    if (!from || !to) {
      note(outcome, from ? to.error() : from.error());
      continue;
    }
    // The run record has been logged by now: it goes.
    const bool deleted = job.isInternalJob() || extension == queuefiles::kRunRecordExtension;
    Status handled = deleted ? deleteIfPresent(*from) : moveWithoutReplacing(*from, *to);
    if (!handled) note(outcome, handled.error());
  }
  return outcome;
}

PrintServerQueue::HeadCheck PrintServerQueue::CompleteEndedHead() {
  auto unknown = [](std::string reason) { return HeadCheck{HeadRun::kUnknown, std::move(reason)}; };
  auto unreadable = [](std::string reason) { return HeadCheck{HeadRun::kUnreadable, std::move(reason)}; };
  for (;;) {
    Result<std::unique_ptr<queuefiles::LockedFile>> session = lockForStart();
    if (!session) return unreadable(session.error());
    if (!*session) return unreadable(stayedLocked());
    Result<std::vector<std::uint8_t>> headBytes = (*session)->read(kRecord);
    if (!headBytes) return unreadable(headBytes.error());
    if (headBytes->size() < kRecord) return {};
    const QueueEntry head = QueueEntry::decode(std::span<const std::uint8_t>(*headBytes).first<kRecord>());

    if (head.jobName.empty()) {
      Result<std::vector<std::uint8_t>> bytes = (*session)->readAll(queuefiles::kMaxQueueBytes);
      if (!bytes) return unreadable(bytes.error());
      std::size_t nameless = 0;
      while (nameless + kRecord <= bytes->size() && (*bytes)[nameless] == 0) nameless += kRecord;
      if (Status dropped = (*session)->replace(std::span<const std::uint8_t>(*bytes).subspan(nameless)); !dropped)
        return unreadable("the head record of " + queuePath_ + " names no job and cannot be dropped: " +
                          dropped.error());
      LogPrintf("%zu record(s) at the head of %s named no job: dropped\r\n", nameless / kRecord,
                queuePath_.c_str());
      continue;  // the head behind them, under the lock again
    }
    if (!whyNotTaken(*headBytes).empty()) return {};
    if (head.startTime == 0) return logEarlierRun(head);

    // An internal job is never logged: the ended run beside it is all there is of it.
    bool logged = false;
    if (!head.isInternalJob()) {
      Result<bool> inLog = runLogged(head.jobName, head.startTime);
      if (!inLog) return unknown(inLog.error());
      logged = *inLog;
    }
    // A run record that cannot be read may hold the run's end, and says whether the job
    // waits to be printed again.
    Result<std::optional<runrecord::EndedRun>> found =
        runrecord::FindEnded(options_.dataFolder, head.jobName, head.startTime);
    if (!found) return {HeadRun::kRunUnread, found.error()};
    const std::optional<runrecord::EndedRun>& ended = *found;
    if (!logged) {
      if (!ended) return {};
      if (!head.isInternalJob()) {
        if (Status appended = appendJobLog(ended->record); !appended) return {HeadRun::kNotLogged, appended.error()};
      }
    }

    Result<std::vector<std::uint8_t>> bytes = (*session)->readAll(queuefiles::kMaxQueueBytes);
    if (!bytes) return unknown(bytes.error());
    if (ended && ended->after == runrecord::AfterRun::kWaitsAgain) {
      // Its page was cut short after the operator moved it down the queue: it waits to be
      // printed whole, now that its turn has come.
      if (Status requeued = requeueMovedRecord(**session, *bytes, 0); !requeued)
        return {HeadRun::kNotDropped, requeued.error()};
      return {};
    }
    if (Status written = DropRecord(**session, *bytes, 0); !written) return {HeadRun::kNotDropped, written.error()};
    session->reset();
    if (Status moved = moveJobFiles(head); !moved) LogPrintf("%s\r\n", moved.error().c_str());
    return {HeadRun::kCompleted, {}};
  }
}

PrintServerQueue::HeadCheck PrintServerQueue::logEarlierRun(const QueueEntry& head) const {
  if (head.isInternalJob()) return {};
  Result<std::optional<runrecord::EndedRun>> found = runrecord::FindEnded(options_.dataFolder, head.jobName);
  if (!found) return {HeadRun::kRunUnread, found.error()};
  const std::optional<runrecord::EndedRun>& earlier = *found;
  if (!earlier) return {};
  // Until it is known to be logged, the job does not print: its run would take the place
  // of this one.
  Result<bool> logged = runLogged(head.jobName, earlier->record.startTime);
  if (!logged) return {HeadRun::kUnknown, logged.error()};
  if (*logged) return {};
  if (Status appended = appendJobLog(earlier->record); !appended) return {HeadRun::kNotLogged, appended.error()};
  LogPrintf("the ended run of %s that began at %d was not logged: logged now\r\n", head.jobName.c_str(),
            earlier->record.startTime);
  return {};
}

void PrintServerQueue::LeaveNothingOfARemovedJob() {
  const QueueEntry job = entry();
  if (job.jobName.empty()) return;
  Result<std::unique_ptr<queuefiles::LockedFile>> session = lockQueue(options_.lockRetry, options_.lockBound);
  if (!session || !*session) return;
  Result<std::vector<std::uint8_t>> bytes = (*session)->readAll(queuefiles::kMaxQueueBytes);
  if (!bytes) return;
  for (std::size_t offset = 0; offset + kRecord <= bytes->size(); offset += kRecord) {
    if (headNamesThisJob(std::span<const std::uint8_t>(*bytes).subspan(offset, kRecord))) return;
  }
  // Still under the lock, so that no new job of the same name comes meanwhile.
  RemoveFullReason();
  Result<std::optional<runrecord::EndedRun>> found = runrecord::FindEnded(options_.dataFolder, job.jobName);
  if (!found) {
    LogPrintf("the job %s left the queue with a run record that cannot be read: it stays (%s)\r\n",
              job.jobName.c_str(), found.error().c_str());
    return;
  }
  const std::optional<runrecord::EndedRun>& ended = *found;
  if (ended && !job.isInternalJob()) {
    if (Result<bool> logged = runLogged(job.jobName, ended->record.startTime); !logged || !*logged) {
      LogPrintf("the job %s left the queue with a run the job log lacks: its run record stays\r\n",
                job.jobName.c_str());
      return;
    }
  }
  if (Status removed = runrecord::Remove(options_.dataFolder, job.jobName); !removed)
    LogPrintf("%s\r\n", removed.error().c_str());
}

std::string PrintServerQueue::WriteRefusal() const {
  return queuePath_.empty() ? std::string() : InsideDataFolder(queuefiles::WriteRefusal(queuePath_));
}

std::string PrintServerQueue::InsideDataFolder(std::string_view text) const {
  return queuefiles::InsideDataFolder(options_.dataFolder, text);
}

void SetUpdateQueueTarget(PrintServerQueue* queue) { updateTarget.store(queue); }

int UpdateQueueEntryCallback(int wait) {
  PrintServerQueue* queue = updateTarget.load();
  return queue ? queue->UpdateQueueEntry(wait != 0) : kUpdateFailed;
}
