#include "app/queue_view/queue_view_model.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <thread>
#include <utility>

#include "caltools/queue/print_server_process.h"
#include "drivers/cobalt_driver/cobalt_queue_texts.h"
#include "foundation/log/debug_log.h"
#include "foundation/records/job_reason_file.h"
#include "foundation/records/print_server_heads.h"
#include "foundation/records/run_record.h"
#include "platform/byte_order.h"
#include "platform/regular_file.h"
#include "printsrv/status_text_patterns.h"

namespace {

using platform::Error;
using platform::Status;

// Offsets in the driver settings record.
constexpr std::size_t kVerticalResolutionOffset = 54;  // int16, dpi
constexpr std::size_t kInkCountOffset = 64;            // signed byte
constexpr std::size_t kInkIdsOffset = 108;             // one byte per channel

// An unchanged queue file is read again on every fifth tick, in case a change came within
// the time stamp's resolution of the last read.
constexpr int kTicksPerUnchangedRead = 5;

std::int64_t systemSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// A job that prints or waits for the printer is not removed but asked to stop.
bool PrintsOrWaits(const QueueEntry& entry) {
  return entry.status == kQueuePrinting || entry.status == kQueuePrinterNotReady;
}

// A job its server is still stopping for a Suspend: the page may have reached the printer
// in part, so a Delete goes to the server as one of a printing job does, and the server
// logs what went out.
bool BeingSuspended(const QueueEntry& entry) {
  return entry.status == kQueueSuspended && entry.statusText == kSuspendingText;
}

// A run of the job ended, and its record waits beside the job (run_record.h) for the job
// log: its server ended before the log took it, or the log could not. Whether the log has
// it since is for the print server to tell, which logs it once when it takes the job at the
// head; removed by the view, the job would take that run with it, never logged.
// A run record that cannot be read may hold such a run: the server tells once it reads.
bool KeepsAnEndedRun(std::string_view dataFolder, const QueueEntry& entry) {
  if (entry.startTime != 0) {
    const platform::Result<std::optional<runrecord::EndedRun>> ended =
        runrecord::FindEnded(dataFolder, entry.jobName, entry.startTime);
    return !ended || ended->has_value();
  }
  // A record put back to wait (its page cut after a move down the queue) keeps its last
  // run beside it, which the log took unless the log could not (a full disk). Only a run
  // the log is known to hold goes with the job; an internal job's is never logged.
  if (entry.isInternalJob()) return false;
  const platform::Result<std::optional<runrecord::EndedRun>> found = runrecord::FindEnded(dataFolder, entry.jobName);
  if (!found) return true;
  const std::optional<runrecord::EndedRun>& earlier = *found;
  if (!earlier) return false;
  const platform::Result<bool> logged =
      joblog::HoldsRun(joblog::JobLogPath(dataFolder), entry.jobName, earlier->record.startTime);
  return !logged || !*logged;
}

// A job being deleted that only a print server, taking it at the head, may finish, and that
// a Delete never drops: its page had begun, so its bytes reached the printer (the server
// logs the job "Aborted" and keeps its files in Que/Done), or a run of it ended that the
// job log may not hold yet (the server logs that run, then removes the job).
bool DeleteLeftToAServer(std::string_view dataFolder, const QueueEntry& entry) {
  return entry.status == kQueueDeleteRequested && (PageBegun(entry) || KeepsAnEndedRun(dataFolder, entry));
}

// A job the print server works on stays at the head: it prints, waits for the printer,
// builds its preview, or has its Delete to be finished.
bool ServerWorksOn(std::string_view dataFolder, const QueueEntry& entry) {
  return PrintsOrWaits(entry) || entry.status == kQueueCreatingPreview || DeleteLeftToAServer(dataFolder, entry);
}

void MarkDeleting(QueueEntry& job) {
  job.status = kQueueDeleteRequested;
  job.statusText = kDeletingText;
}

int VerticalResolution(const std::vector<std::uint8_t>& record) {
  if (record.size() < kVerticalResolutionOffset + 2) return 0;
  return platform::loadLE<std::int16_t>(record, kVerticalResolutionOffset);
}

// Why the queue's jobs cannot be read, for the view's notice and for a command that needs
// them: `why` is the read's reason.
std::string UnreadQueueText(std::string_view queuePath, std::string_view why) {
  return "the jobs of " + std::string(queuePath) + " cannot be read: " + std::string(why);
}

// A command on a job as the operator's messages name it: the job as the list shows it.
std::string CommandOnJob(QueueCommand command, const std::string& shownName) {
  return std::string(QueueCommandName(command)) + " of the job \"" + shownName + "\"";
}

}  // namespace

std::string_view QueueCommandName(QueueCommand command) {
  switch (command) {
    case QueueCommand::kDelete:
      return "Delete";
    case QueueCommand::kSuspend:
      return "Suspend";
    case QueueCommand::kResume:
      return "Resume";
    case QueueCommand::kMoveToTop:
      return "Move to top";
  }
  return {};
}

// What a command changed, for the steps after the lock is released.
struct QueueViewModel::Change {
  std::vector<std::string> removedJobs;  // their files go
  std::vector<std::string> resumedJobs;  // the reasons they stopped with go
  bool endServer = false;                // the head job was removed, or its Delete left to a new server
  bool rewrite = true;                   // false: the records stay as they were read
  bool clearSelection = false;
  bool rebuild = false;                  // the rows are rebuilt even when their jobs stay
};

QueueViewModel::QueueViewModel(QueueHost& host, QueueViewHost& viewHost) : QueueViewModel(host, viewHost, Options{}) {}

QueueViewModel::QueueViewModel(QueueHost& host, QueueViewHost& viewHost, Options options)
    : host_(host),
      viewHost_(viewHost),
      endServer_(options.endServer ? std::move(options.endServer) : ServerEnder(EndPrintServer)),
      serverServes_(options.serverServes ? std::move(options.serverServes) : ServerLookup(PrintServerServes)),
      clock_(options.clock ? std::move(options.clock) : Clock(systemSeconds)),
      pause_(options.pause ? std::move(options.pause)
                           : Pause([](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); })),
      commandTicks_(std::max(options.commandTicks, 1)),
      deleteAllAttempts_(std::max(options.deleteAllAttempts, 1)),
      deleteAllPause_(options.deleteAllPause),
      // One attempt at the lock: the view never waits for it.
      queue_(host, CQueStatus::Options{options.dataFolder, nullptr, std::move(options.startServer),
                                       queuefiles::LockWait{std::chrono::milliseconds(0), std::chrono::milliseconds(0)}}) {
  dataFolder_ = queue_.dataFolder();
}

QueueViewModel::~QueueViewModel() = default;

void QueueViewModel::Notify() {
  if (listener_) listener_();
}

std::vector<std::uint8_t> QueueViewModel::SettingsRecord() const { return viewHost_.currentSettingsRecord(); }

std::string QueueViewModel::ForOperator(std::string_view text) const {
  return queuefiles::InsideDataFolder(dataFolder_, text);
}

Status QueueViewModel::ReopenWhenPrinterChanged() {
  const bool otherPrinter = host_.currentPrinterName() != queue_.printerName();
  if (queue_.isOpen() && !otherPrinter) return Status::success();
  // Commands waiting for the lock were meant for the queue that was shown.
  pending_.clear();
  startedFor_.reset();
  unchangedTicks_ = 0;
  // A queue that still cannot be opened keeps what is to be said of it, and says it once.
  if (otherPrinter) {
    notice_.clear();
    unreadSaid_ = false;
  }
  Status opened = queue_.OpenQueue();
  if (!opened) {
    error_ = ForOperator(opened.error());
    SayWhyUnread(opened.error());
  } else if (!queue_.writeRefusal().empty()) {
    notice_ = "the jobs of " + ForOperator(queue_.queuePath()) + " are shown, but no command can change them: " +
              ForOperator(queue_.writeRefusal());
  }
  if (!rows_.empty() || selected_ >= 0) {
    rows_.clear();
    selected_ = -1;
    Notify();
  }
  return opened;
}

bool QueueViewModel::Tick() {
  bool allDone = true;
  while (!pending_.empty()) {
    PendingCommand& command = pending_.front();
    const CommandOutcome outcome = Attempt(command);
    if (outcome == CommandOutcome::kPending) {
      if (--command.ticksLeft > 0) break;
      error_ = CommandOnJob(command.command, command.shownName) +
               " was given up: the queue stayed locked by another program";
      LogPrintf("queue view: %s\r\n", error_.c_str());
    }
    if (outcome != CommandOutcome::kDone) allDone = false;
    pending_.pop_front();
  }
  Refresh(false);
  StartServerOfUnservedHead();
  if (!notice_.empty()) {
    error_ = std::exchange(notice_, {});
    LogPrintf("queue view: %s\r\n", error_.c_str());
    allDone = false;
  }
  return allDone;
}

void QueueViewModel::Refresh(bool force) {
  if (!ReopenWhenPrinterChanged()) return;
  if (!force && queue_.FileTime() <= queue_.lastReadTime() && ++unchangedTicks_ < kTicksPerUnchangedRead) return;
  ReadAndShow(force);
}

void QueueViewModel::ReadAndShow(bool rebuild) {
  unchangedTicks_ = 0;
  if (queue_.ReadAll() < 0) {
    SayWhyUnread(queue_.lastError());
    return;  // the next tick tries again
  }
  unreadSaid_ = false;
  const std::vector<QueueEntry>& records = queue_.records();
  const std::vector<QueueRowSpan> spans = QueueRowSpans(records);
  bool sameJobs = spans.size() == rows_.size();
  for (std::size_t row = 0; sameJobs && row < spans.size(); ++row)
    sameJobs = rows_[row].records == spans[row] && rows_[row].jobName == records[spans[row].first].jobName;
  if (rebuild || !sameJobs) {
    Rebuild(spans);
  } else {
    Update();
  }
  Notify();
}

std::optional<std::string> QueueViewModel::WhyUnreadable() const {
  const std::string path = queue_.queuePath();
  const platform::Result<platform::UniqueFd> opened = platform::OpenRegularFile(path);
  if (opened) return std::nullopt;
  return UnreadQueueText(path, opened.error());
}

std::string QueueViewModel::WhyNotOpen(std::string_view failure) const {
  const platform::Result<std::string> path = queuefiles::QueueFilePath(dataFolder_, queue_.printerName());
  return path ? UnreadQueueText(*path, failure) : std::string(failure);
}

void QueueViewModel::SayWhyUnread(std::string_view why) {
  if (unreadSaid_) return;
  // A printer whose name makes no queue file (none is bound yet) has no jobs to show.
  const platform::Result<std::string> path = queuefiles::QueueFilePath(dataFolder_, queue_.printerName());
  if (!path) return;
  unreadSaid_ = true;
  notice_ = ForOperator(UnreadQueueText(*path, why));
}

void QueueViewModel::StartServerOfUnservedHead() {
  const std::vector<QueueEntry>& records = queue_.records();
  if (!queue_.isOpen() || records.empty() || !PrintServerTakes(records.front().status)) return;
  const HeadState head = HeadState::Of(records.front());
  if (startedFor_ == head) {
    // A clock set back counts as the pause gone by, so that it cannot hold the start off.
    const std::int64_t since = clock_() - startedAt_;
    if (since >= 0 && since < kServerRestartSeconds) return;
  }
  // Where the lock file cannot tell, the server is started all the same: an extra one
  // ends at once.
  if (ServerHoldsQueue().value_or(false)) return;
  LogPrintf("queue view: no print server serves the head job %s of %s: starting one\r\n", head.jobName.c_str(),
            queue_.printerName().c_str());
  StartServer();
}

std::optional<bool> QueueViewModel::ServerHoldsQueue() {
  const std::string printer = queue_.printerName();
  platform::Result<bool> serves = serverServes_(printer, dataFolder_);
  if (serves) return *serves;
  LogPrintf("queue view: whether a print server serves %s is not known: %s\r\n", printer.c_str(),
            serves.error().c_str());
  return std::nullopt;
}

void QueueViewModel::Rebuild(const std::vector<QueueRowSpan>& spans) {
  const std::vector<QueueEntry>& records = queue_.records();
  rows_.clear();
  for (const QueueRowSpan& span : spans) {
    QueueViewRow row;
    row.records = span;
    row.jobName = records[span.first].jobName;
    rows_.push_back(std::move(row));
  }
  selected_ = -1;
  viewHost_.showLastJobInk();
  ShowTexts();
}

void QueueViewModel::Update() {
  const float metres = ShowTexts();
  if (queue_.records().empty()) {
    viewHost_.showLastJobInk();
    return;
  }
  const std::vector<std::uint8_t> record = SettingsRecord();
  CurrentJobInk ink;
  if (record.size() > kInkCountOffset)
    ink.inkCount = std::clamp<int>(static_cast<std::int8_t>(record[kInkCountOffset]), 0, DotStatistics::kChannels);
  for (int channel = 0; channel < ink.inkCount && kInkIdsOffset + channel < record.size(); ++channel)
    ink.inkIds[channel] = record[kInkIdsOffset + channel];
  ink.statistics = queue_.records().front().statistics;
  ink.metres = metres;
  viewHost_.showCurrentJobInk(ink);
}

float QueueViewModel::ShowTexts() {
  const std::vector<QueueEntry>& records = queue_.records();
  for (QueueViewRow& row : rows_) {
    const QueueEntry& first = records[row.records.first];
    row.texts[kJobNameColumn] = JobColumnText(first);
    row.texts[kStatusColumn] = first.statusText;
  }
  if (rows_.empty()) return 0;
  const HeadProgress head = HeadProgressAt(records.front(), clock_(), VerticalResolution(SettingsRecord()));
  auto show = [&](QueueColumn column, const std::optional<std::string>& text) {
    if (text) rows_.front().texts[column] = *text;
  };
  show(kProgressColumn, head.progress);
  show(kRemainingColumn, head.remaining);
  show(kElapsedColumn, head.elapsed);
  show(kEstimatedColumn, head.estimated);
  show(kAverageColumn, head.average);
  return head.metres;
}

std::string QueueViewModel::FullStatusText(const QueueViewRow& row) const {
  // The writers that know the names in their texts: the print server and the network plug-in.
  static constexpr StatusTextPatterns kWriters[] = {kServerStatusTextPatterns, cobalt::kCobaltStatusTextPatterns};
  return queuefiles::FullStatusText(dataFolder_, row.jobName, row.texts[kStatusColumn], kWriters);
}

void QueueViewModel::SelectRow(int row) {
  const int selected = row >= 0 && static_cast<std::size_t>(row) < rows_.size() ? row : -1;
  if (selected == selected_) return;
  selected_ = selected;
  Notify();
}

CommandOutcome QueueViewModel::Run(QueueCommand command) {
  if (selected_ < 0) {
    error_ = "no job is selected";
    return CommandOutcome::kNotApplicable;
  }
  const QueueViewRow& row = rows_[selected_];
  const PendingCommand wanted{command, row.jobName, row.texts[kJobNameColumn], commandTicks_};
  // Commands keep their order: one that finds others waiting waits behind them.
  if (!pending_.empty()) {
    pending_.push_back(wanted);
    return CommandOutcome::kPending;
  }
  const CommandOutcome outcome = Attempt(wanted);
  if (outcome == CommandOutcome::kPending) pending_.push_back(wanted);
  return outcome;
}

CommandOutcome QueueViewModel::Attempt(const PendingCommand& command) {
  const auto fail = [&](const std::string& why) {
    error_ = CommandOnJob(command.command, command.shownName) + " failed and left the queue as it was: " +
             ForOperator(why);
    LogPrintf("queue view: %s\r\n", error_.c_str());
    return CommandOutcome::kFailed;
  };
  // Rows to run a command on, and commands that wait, are there only while the queue is open.
  if (!queue_.isOpen()) return fail("the queue is not open");
  if (std::optional<std::string> why = WhyUnreadable()) return fail(*why);
  if (!queue_.Lock()) return queue_.lockHeldElsewhere() ? CommandOutcome::kPending : fail(queue_.lastError());
  if (queue_.ReadAll() < 0) {
    const std::string why = UnreadQueueText(queue_.queuePath(), queue_.lastError());
    queue_.Unlock(false);
    return fail(why);
  }
  std::vector<QueueEntry>& records = queue_.records();
  const auto found = std::find_if(records.begin(), records.end(),
                                  [&](const QueueEntry& entry) { return entry.jobName == command.jobName; });
  if (found == records.end()) {
    queue_.Unlock(false);
    error_ = CommandOnJob(command.command, command.shownName) + " was not carried out: it is no longer in the queue";
    return CommandOutcome::kNotApplicable;
  }
  Change change;
  if (!Apply(command, static_cast<int>(found - records.begin()), change)) {
    queue_.Unlock(false);
    return CommandOutcome::kNotApplicable;
  }
  // Ended under the lock, so the server cannot take the next job before it goes.
  if (change.endServer) endServer_(queue_.printerName(), dataFolder_);
  if (change.rewrite && !queue_.WriteAll(static_cast<int>(records.size()))) {
    const std::string why = queue_.lastError();
    queue_.Unlock(false);
    // The queue stays as it was, and nobody would serve it.
    if (change.endServer) StartServer();
    return fail(why);
  }
  queue_.Unlock(change.rewrite);
  Finish(change);
  return CommandOutcome::kDone;
}

bool QueueViewModel::Apply(const PendingCommand& command, int at, Change& change) {
  std::vector<QueueEntry>& records = queue_.records();
  QueueEntry& job = records[at];
  const auto refuse = [&](const std::string& why) {
    error_ = CommandOnJob(command.command, command.shownName) + " was not carried out: " + why;
    return false;
  };
  switch (command.command) {
    case QueueCommand::kDelete: {
      // A group goes as a whole: the job and the rest of its group behind it.
      const int end = at + GroupRunLength(records, at);
      const bool left = LeftToAServer(job, at == 0, change);
      const int removeFrom = left ? at + 1 : at;
      for (int i = removeFrom; i < end; ++i) change.removedJobs.push_back(records[i].jobName);
      records.erase(records.begin() + removeFrom, records.begin() + end);
      change.clearSelection = true;
      // A Delete left to the server that takes the job at the head would wait for good
      // behind a job that waits for the operator (suspended, failed, or still being
      // suspended, which its server ends "Suspended"): the job goes right behind a head a
      // server takes (one may be starting on it), or to the head.
      if (left && at > 0) {
        const int top = PrintServerTakes(records.front().status) ? 1 : 0;
        std::rotate(records.begin() + top, records.begin() + at, records.begin() + at + 1);
        change.rebuild = true;
      }
      return true;
    }
    case QueueCommand::kSuspend:
      // A job being deleted stays deleted.
      if (job.status == kQueueDeleteRequested) return refuse("it is being deleted and cannot be suspended");
      if (ServerWorksOn(dataFolder_, job) && !ServerHoldsQueue().value_or(true)) {
        // No server is there to see the request and stop the job, so it is held at once, as
        // a server holds it, but with its start time: by that a next server finds a run it
        // had already ended.
        job.status = kQueueSuspended;
        job.statusText = kSuspendedText;
        job.currentLine = 0;
        return true;
      }
      job.statusText = job.status == kQueuePrinting ? kSuspendingText : kSuspendedText;
      job.status = kQueueSuspended;
      return true;
    case QueueCommand::kResume:
      // A server works on such a job or has to finish its Delete: the job stays as it is
      // and the server is started, as it was killed; a server that still runs ends the
      // extra one at once.
      if (job.status == kQueuePrinting || job.status == kQueueDeleteRequested || job.status == kQueuePrinterNotReady) {
        change.rewrite = false;
        return true;
      }
      job.status = kQueueQueued;
      job.statusText.clear();
      change.resumedJobs.push_back(job.jobName);
      return true;
    case QueueCommand::kMoveToTop: {
      // A group keeps its order; the job the server works on keeps its place.
      const int top = ServerWorksOn(dataFolder_, records.front()) ? 1 : 0;
      const std::string work = records.front().status == kQueueDeleteRequested ? "finishes deleting" : "works on";
      if (at == 0)
        return refuse(top == 1 ? "it keeps its place: the print server " + work + " it"
                               : "it is at the top of the queue already");
      if (at == top) return refuse("it is next already: the print server " + work + " the job before it");
      if (IsGroupMember(job)) return refuse("a group keeps its order in the queue");
      QueueEntry moved = std::move(job);
      records.erase(records.begin() + at);
      records.insert(records.begin() + top, std::move(moved));
      change.rebuild = true;
      return true;
    }
  }
  return false;
}

bool QueueViewModel::LeftToAServer(QueueEntry& job, bool head, Change& change) {
  // Its server stops the job and finishes the Delete.
  if (PrintsOrWaits(job) || BeingSuspended(job)) {
    MarkDeleting(job);
    return true;
  }
  // Ended under the lock, so the server cannot take the next job before it goes.
  if (head) change.endServer = true;
  // A job leaves the queue only with its log record. A waiting job with an ended run
  // beside it (its server was killed before the log took the run) is marked for Delete and
  // left, with its start time, by which the server knows that run.
  if (job.status != kQueueDeleteRequested) {
    if (!KeepsAnEndedRun(dataFolder_, job)) return false;
    MarkDeleting(job);
    return true;
  }
  // A Delete asked again of a job only a server may finish: at the head its server did not
  // finish it (it hangs, or is gone), and the new one started after the change does;
  // elsewhere (it was moved from the head) the server that takes it at the head does.
  // That server logs what went to the printer; the view would drop it without a trace.
  return DeleteLeftToAServer(dataFolder_, job);
}

void QueueViewModel::Finish(const Change& change) {
  RemoveJobFiles(change.removedJobs);
  for (const std::string& name : change.resumedJobs) {
    if (Status removed = queuefiles::RemoveFullReason(dataFolder_, name); !removed)
      LogPrintf("queue view: %s\r\n", removed.error().c_str());
  }
  if (change.clearSelection && selected_ >= 0) {
    selected_ = -1;
    Notify();
  }
  ReadAndShow(change.rebuild);
  StartServer();
}

void QueueViewModel::RemoveJobFiles(const std::vector<std::string>& jobNames) {
  for (const std::string& name : jobNames) {
    for (std::string_view extension : queuefiles::kJobFileExtensions) {
      platform::Result<std::string> path = queuefiles::JobFilePath(dataFolder_, name, extension);
      if (path && ::unlink(path->c_str()) != 0 && errno != ENOENT)
        LogPrintf("queue view: cannot delete %s (errno %d)\r\n", path->c_str(), errno);
    }
  }
}

void QueueViewModel::StartServer() {
  const std::vector<QueueEntry>& records = queue_.records();
  startedFor_ = records.empty() ? std::nullopt : std::optional(HeadState::Of(records.front()));
  startedAt_ = clock_();
  if (Status started = queue_.StartPrintServer(); !started)
    LogPrintf("queue view: print server not started: %s\r\n", started.error().c_str());
}

Status QueueViewModel::DeleteAll() {
  const auto fail = [&](const std::string& why) {
    return Error{"the queue could not be emptied: " + ForOperator(why)};
  };
  if (Status opened = ReopenWhenPrinterChanged(); !opened) return fail(WhyNotOpen(opened.error()));
  if (std::optional<std::string> why = WhyUnreadable()) return fail(*why);
  // The jobs one pass left to a server stay for the passes after it, and a head's server
  // runs on.
  std::set<std::string> leftToServers;
  for (int attempt = 0; attempt < deleteAllAttempts_; ++attempt) {
    if (attempt > 0) pause_(deleteAllPause_);
    if (!queue_.Lock()) {
      if (queue_.lockHeldElsewhere()) continue;
      return fail(queue_.lastError());
    }
    const int count = queue_.ReadAll();
    if (count < 0) {
      const std::string why = UnreadQueueText(queue_.queuePath(), queue_.lastError());
      queue_.Unlock(false);
      return fail(why);
    }
    if (count == 0) {
      queue_.Unlock(false);
      return Status::success();
    }
    std::vector<QueueEntry>& records = queue_.records();
    Change change;
    change.clearSelection = true;
    std::vector<QueueEntry> left;
    for (int i = 0; i < count; ++i) {
      if (leftToServers.contains(records[i].jobName) || LeftToAServer(records[i], i == 0, change)) {
        leftToServers.insert(records[i].jobName);
        left.push_back(std::move(records[i]));
      } else {
        change.removedJobs.push_back(records[i].jobName);
      }
    }
    records = std::move(left);
    const int kept = static_cast<int>(records.size());
    if (change.endServer) endServer_(queue_.printerName(), dataFolder_);
    if (!queue_.WriteAll(kept)) {
      const std::string why = queue_.lastError();
      queue_.Unlock(false);
      // The queue stays as it was, and nobody would serve it.
      if (change.endServer) StartServer();
      return fail(why);
    }
    queue_.Unlock(true);
    Finish(change);
    // Records beyond the 200 read at once come forward only now.
    if (queue_.recordCount() <= kept) return Status::success();
  }
  return Error{"the queue stayed locked by another program: not every job was deleted"};
}

Status QueueViewModel::OpenSelectedJobLayout() {
  if (selected_ < 0) return Error{"no job is selected"};
  platform::Result<std::string> path = queuefiles::JobFilePath(dataFolder_, rows_[selected_].jobName, "ldf");
  if (!path) return Error{path.error()};
  if (Status opened = viewHost_.openJobLayout(*path); !opened) return Error{ForOperator(opened.error())};
  return Status::success();
}

QueueHeadStatus QueueViewModel::ReadQueue() {
  // A queue that could not be opened now is not tried again by the read.
  if (!ReopenWhenPrinterChanged()) return {};
  return queue_.ReadQueue();
}
