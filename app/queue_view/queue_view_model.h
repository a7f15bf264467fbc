#pragma once
// The queue view's logic: the current printer's queue as rows with the head job's
// progress, times, speed and ink use, and the operator's commands on it (Delete, Suspend,
// Resume, Move to top, and Delete all for the status bar's stop icon).
//
// How the main window uses it: one QueueViewModel lives as long as the main window, in
// every edition, because the status bar's stop icon empties the queue through it even
// where the view is not shown. Construct it with the application object (QueueHost) and
// a QueueViewHost (PrinterQueueViewHost over the application object). In the editions that
// show the queue, QueueViewWidget displays it and calls Tick() once a second; the
// application's QueueHost::queueChanged() should call Refresh(false), so jobs queued
// elsewhere show at once. Everything runs on the user-interface thread.
//
// The view never waits for the queue lock: a command that finds the lock held (the print
// server holds it while it writes its progress back) is kept and tried again at the next
// ticks, up to a bound; only DeleteAll, which the operator watches, retries a few times
// at once. A queue file that cannot be locked at all (read-only) fails the command at
// once with the system's reason; one found read-only at opening still shows its jobs, and
// the first tick says why they cannot be changed. A queue file that cannot be opened or
// read at all (no permission, a folder in its place) cannot show its jobs: the next tick
// says why, once, and again only when it fails after it was read once more. Commands
// find their job by its name under the lock, so a job that the print server finished
// meanwhile is never mistaken for the one behind it. Every change ends with a start of
// the print server, and so does every command that ended the server, even when the queue
// could not be written. A deleted job loses all its files, a resumed one the whole reason
// it stopped with (job_reason_file.h).
//
// A Delete (or DeleteAll) that meets a job already being deleted whose page had begun
// (PageBegun) leaves it and its files alone: at the head it ends that head's server and
// starts a new one, which finishes the Delete and logs the job "Aborted"; elsewhere the
// server that takes it at the head does, and a Delete puts it right behind a head a
// server takes (queued, printing, being deleted), or at the head, since it would wait for
// good behind a job that waits for the operator (suspended or being suspended, failed).
// Only a job whose page had not begun is dropped by the view itself, as a server would
// drop it, without a record. Such a begun head keeps its place as a printing one does: Move to top puts jobs
// behind it.
// A job leaves the queue only with its log record: a waiting job (queued, suspended,
// failed) with an ended run beside it (run_record.h: its server was killed before the job
// log took the run, or the log could not take it; for a record put back to wait, with no
// start time, only an ended run the job log lacks counts), or with a run record beside it
// that cannot be read (it may hold such a run), is not dropped either. It is
// marked for Delete and left, with its files and its start time, to a print server as a
// begun page is: that server logs the run once, then removes the job.
// A Suspend of a head a server works on while no server holds the queue cannot wait for
// that server to stop it: the head is suspended at once, keeping its start time.
//
// The texts lastError() and DeleteAll give are for the operator: a command's text names
// it and its job as the list shows it ("Delete of the job "X" ..."), and files inside the
// data folder are named from it ("Que/P.que"); a failed rewrite names the queue file, not
// the temporary copy it went through. A command on a queue whose jobs cannot be read (a
// FIFO in the queue file's place) fails saying so, in the words of the tick's notice.
//
// A queue whose head a print server would take, with no server holding the queue (it was
// killed with the machine), gets its server at the next tick: once for each state of the
// head, so that a head no server can take does not start one every second. A server can
// also end without changing the head (it gave up waiting for a queue lock another program
// kept); while no server holds the queue, the same head gets a new one every
// kServerRestartSeconds. Only the tick looks, not a refresh, so a job the Print command
// queues and then starts the server for gets no second start.

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/queue_view/queue_rows.h"
#include "app/queue_view/workstation_queue_texts.h"
#include "caltools/queue/queue_status.h"
#include "foundation/records/queue_entry.h"
#include "platform/result.h"

// Titles the ink window takes for what it is shown.
inline constexpr std::string_view kCurrentInkTitle = "Current ink consumption";
inline constexpr std::string_view kLastJobInkTitle = "Last job ink consumption";

// One row of the view.
struct QueueViewRow {
  QueueRowSpan records;  // the records of the last read the row stands for
  std::string jobName;   // of its first record: commands find their job by it
  std::array<std::string, kQueueColumnCount> texts;

  bool operator==(const QueueViewRow&) const = default;
};

// The ink use of the job that prints, for the ink window.
struct CurrentJobInk {
  int inkCount = 0;                        // channels of the current settings record
  std::array<std::uint8_t, 16> inkIds{};   // the ink of each channel
  DotStatistics statistics;                // the head record's dot counters
  float metres = 0;                        // printed so far
};

// What the view takes from the rest of the workstation besides the queue file.
class QueueViewHost {
 public:
  virtual ~QueueViewHost() = default;
  // The current driver settings record: its vertical resolution (offset 54) turns lines
  // into metres, its ink count (64) and ink ids (108) name the channels of the ink use.
  virtual std::vector<std::uint8_t> currentSettingsRecord() const = 0;
  // The ink window, when it is open and not showing a job chosen in the job history:
  // the ink use of the job that prints (title kCurrentInkTitle) ...
  virtual void showCurrentJobInk(const CurrentJobInk& ink) = 0;
  // ... or, while none prints, that of the last logged job (title kLastJobInkTitle).
  virtual void showLastJobInk() = 0;
  // Opens a queued job's layout file in the page.
  virtual platform::Status openJobLayout(const std::string& ldfPath) = 0;
};

enum class QueueCommand { kDelete, kSuspend, kResume, kMoveToTop };

// The command's name, as its button and menu entry show it.
std::string_view QueueCommandName(QueueCommand command);

enum class CommandOutcome {
  kDone,           // carried out and the print server started
  kNotApplicable,  // no selection, the job is gone, or its state forbids it (lastError() says which)
  kPending,        // the lock is held elsewhere: tried again at the next ticks
  kFailed,         // the queue could not be locked, read or written (lastError() says why)
};

class QueueViewModel {
 public:
  using Clock = std::function<std::int64_t()>;  // seconds since 1970
  using ServerEnder = std::function<int(const std::string& printer, const std::string& dataFolder)>;
  using Pause = std::function<void(std::chrono::milliseconds)>;
  // Whether a print server holds the printer's queue; an error when that cannot be told.
  using ServerLookup = std::function<platform::Result<bool>(const std::string& printer, const std::string& dataFolder)>;

  // The pause before a head that still waits for a server, in the same state, gets
  // another start.
  static constexpr std::int64_t kServerRestartSeconds = 30;

  struct Options {
    std::string dataFolder;          // empty: GetMakerFolder()
    PrintServerStarter startServer;  // empty: StartPrintServerProcess
    ServerEnder endServer;           // empty: EndPrintServer
    ServerLookup serverServes;       // empty: PrintServerServes
    Clock clock;                     // empty: the system clock
    Pause pause;                     // empty: sleeps; DeleteAll's pause between attempts
    // A command that keeps finding the lock held is given up after this many ticks.
    int commandTicks = 30;
    // DeleteAll's attempts, this far apart.
    int deleteAllAttempts = 10;
    std::chrono::milliseconds deleteAllPause{200};
  };

  QueueViewModel(QueueHost& host, QueueViewHost& viewHost);
  QueueViewModel(QueueHost& host, QueueViewHost& viewHost, Options options);
  ~QueueViewModel();
  QueueViewModel(const QueueViewModel&) = delete;
  QueueViewModel& operator=(const QueueViewModel&) = delete;

  // Called after the rows or the selection changed (one listener: the view's table model).
  void setChangeListener(std::function<void()> listener) { listener_ = std::move(listener); }

  // The one-second tick: tries the commands still waiting for the lock, refreshes, and
  // starts the print server of a head that waits for one. False when a command failed, did
  // not apply or was given up at this tick, the queue opened since the last tick cannot be
  // changed, or the queue cannot be opened or read, once until it was read again
  // (lastError() says why).
  bool Tick();
  // Reopens the queue when the printer changed; reads the queue file when it changed
  // since the last read, on every fifth call in any case, or with `force`; rebuilds the
  // rows when the jobs they stand for changed (clearing the selection), else updates
  // their texts and the head's progress, and feeds the ink window.
  void Refresh(bool force);

  const std::vector<QueueViewRow>& rows() const { return rows_; }
  // The whole reason behind a row's status text: the one the print server kept beside the
  // job when the record shows it shortened, else the status text.
  std::string FullStatusText(const QueueViewRow& row) const;
  // -1 when no row is selected.
  int selectedRow() const { return selected_; }
  bool hasSelection() const { return selected_ >= 0; }
  // Selects a row; a row outside the list clears the selection.
  void SelectRow(int row);

  // Runs a command on the selected row's job (a group: its remaining jobs). Resume of a
  // job that prints, is being deleted or waits for the printer leaves it as it is and
  // starts the print server: that is how a job whose server was killed goes on.
  CommandOutcome Run(QueueCommand command);
  std::size_t pendingCommands() const { return pending_.size(); }

  // Empties the queue: every job is removed with its files, except a head job that prints
  // or waits for the printer, which is marked for deletion, and a job being deleted whose
  // page had begun, whose Delete a server finishes (a new one for the head). Tries the
  // lock up to deleteAllAttempts times while another program holds it; an error when it
  // never got it or the queue cannot be locked, read or written.
  platform::Status DeleteAll();

  // Opens the selected row's layout file <data>/Que/<job>.ldf (a double click).
  platform::Status OpenSelectedJobLayout();

  // For the status bar: the head job's status and percent, read without the lock.
  QueueHeadStatus ReadQueue();

  CQueStatus& queue() { return queue_; }
  // Why the last command failed, did not apply or was given up, why the queue just opened
  // cannot be changed, or why it cannot be read.
  const std::string& lastError() const { return error_; }

 private:
  struct PendingCommand {
    QueueCommand command;
    std::string jobName;
    std::string shownName;  // the job as the list showed it when the operator chose it
    int ticksLeft;
  };
  // What tells one state of the head job from the next: a server that begins the job
  // again writes a new start time.
  struct HeadState {
    std::string jobName;
    std::uint8_t status = 0;
    std::int32_t startTime = 0;
    static HeadState Of(const QueueEntry& head) { return {head.jobName, head.status, head.startTime}; }
    bool operator==(const HeadState&) const = default;
  };
  struct Change;

  // Opens the queue anew when it is not open or the host's printer changed: why it could
  // not be opened, success while it is open.
  platform::Status ReopenWhenPrinterChanged();
  // Reads the queue file and shows it: rebuilt when asked or when its jobs changed.
  void ReadAndShow(bool rebuild);
  // Keeps why the queue cannot be opened or read for the next tick to say, unless that was
  // said since the queue was last read.
  void SayWhyUnread(std::string_view why);
  // Why the jobs of the open queue cannot be read at all (a FIFO or a folder in the queue
  // file's place), as the tick says it; nothing when they can. A command on such a queue
  // says it in these words, which the lock's own refusal of the file would not.
  std::optional<std::string> WhyUnreadable() const;
  // Why the queue could not be opened (no permission to read it, a link to no file in its
  // place), `failure` the open's reason, in the words of WhyUnreadable: to the operator it
  // is the same fault.
  std::string WhyNotOpen(std::string_view failure) const;
  void Rebuild(const std::vector<QueueRowSpan>& spans);
  void Update();
  // The rows' texts and the head's progress from the last read; the head's metres.
  float ShowTexts();
  CommandOutcome Attempt(const PendingCommand& command);
  // Changes the buffered records; false (with lastError()) when the command does not
  // apply to the job at `at`.
  bool Apply(const PendingCommand& command, int at, Change& change);
  // A job a Delete takes: true when it stays in the queue for a print server to finish its
  // Delete, either the one working on it, for a head a new one, or for a job elsewhere the
  // one that takes it at the head; `job` is then marked for Delete.
  bool LeftToAServer(QueueEntry& job, bool head, Change& change);
  // Whether a print server holds the queue; nullopt when that cannot be told.
  std::optional<bool> ServerHoldsQueue();
  void Finish(const Change& change);
  void RemoveJobFiles(const std::vector<std::string>& jobNames);
  // Starts the print server; the head of the buffered records counts as started for.
  void StartServer();
  // Starts it for a head of the last read that a server would take when none serves the
  // queue, once for each state of that head.
  void StartServerOfUnservedHead();
  void Notify();
  std::vector<std::uint8_t> SettingsRecord() const;
  // A library's text as the operator reads it: paths inside the data folder named from it.
  std::string ForOperator(std::string_view text) const;

  QueueHost& host_;
  QueueViewHost& viewHost_;
  std::string dataFolder_;
  ServerEnder endServer_;
  ServerLookup serverServes_;
  Clock clock_;
  Pause pause_;
  int commandTicks_;
  int deleteAllAttempts_;
  std::chrono::milliseconds deleteAllPause_;
  CQueStatus queue_;

  std::function<void()> listener_;
  std::vector<QueueViewRow> rows_;
  int selected_ = -1;
  int unchangedTicks_ = 0;
  std::deque<PendingCommand> pending_;
  std::optional<HeadState> startedFor_;  // the head the view last started the server for
  std::int64_t startedAt_ = 0;           // when, by clock_
  // For the next tick: why the queue just opened cannot be changed, or why it cannot be read.
  std::string notice_;
  // Why the queue cannot be read was said (or is to be said) since it was last read: a
  // queue that keeps failing is not said again at every tick.
  bool unreadSaid_ = false;
  std::string error_;
};
