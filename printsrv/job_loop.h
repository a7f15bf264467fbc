#pragma once
// The print server's job loop: one process prints one job. It takes the head record of
// its printer's queue, binds the driver plug-in that names the printer, opens the job's
// calibration, composes the raster from the job's layout file, waits until the printer
// is ready, sends the raster line by line while it keeps the head record current, ends
// the job (job log, head record dropped, job files moved), and starts a new server for
// the same printer, which takes the next record.
//
// A job is printed once: a server that finds the head record's run in the job log (its
// predecessor ended between logging the job and dropping its record) only drops the
// record and moves the job's files; one that finds the run ended but not logged (the job
// log could not take it) logs it first, or, while it still cannot, leaves the job failed;
// a job the operator deleted stays being deleted instead, showing why, and the first
// server that can log the run finishes the Delete.
// A job whose log record has no place in the data folder is not printed, nor is one whose
// head cannot take the start of its run, by which the job log and a later server know it.
//
// The chain of servers stops by itself when the queue is empty, when another server
// already serves the queue, when the queue cannot be read or written, when the head
// record waits for the operator (suspended or failed; a job whose settings file is gone,
// or is no regular file, fails with that said), when the head is one the server will not
// take as it stands, or when the head's Delete waits for the job log. A server that leaves
// the head as it found it (nothing printed, logged or dropped) starts no next one, which
// would only find the same head: the workstation's periodic start, the next job queued or
// a server started by hand takes it up.
//
// The workstation steers a running job through its record (status 1 suspend, 3 delete,
// or moving it down the queue), which the server meets at its next write-back (after the
// page's first line, every 3 s, after its last line, and the plug-in's own while the page
// ends), and the file <data>/VXsuspend pauses sending while it exists. How the job then
// ends follows from what the printer took of the page and what the operator asked, in
// one table (job_end.h). A plug-in that marks the job suspended while the server waits for the
// printer (the printer refused it) ends it suspended with the plug-in's reason; the
// server never writes that status back, where it would read as the workstation's request.
//
// A server that takes the queue is the only one at work on it, so a head record showing
// a status only a server writes, or the workstation's Delete written over one, was left
// by a server that ended (killed, the machine restarted) or could not finish. Printing,
// waiting for the printer or creating a preview (2, 4, 6), the job is printed from its
// first line, as a queued one. Being deleted (3), the Delete is finished as the server
// that saw it would have: a job whose page had begun is logged "Aborted" with the lines
// of the last write-back and leaves with its files for Que/Done; one whose page had not
// begun is dropped and its files deleted, without a log record. A Delete that cannot
// rewrite the queue leaves the head being deleted, for the next server.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "calibration/object/calibration_types.h"
#include "platform/result.h"
#include "printsrv/composer/raster_composer.h"
#include "printsrv/server_environment.h"
#include "printsrv/server_queue_texts.h"

class KLT_CLASS;
struct QueueEntry;

// The colour bands of the job's queue record for the composer: the mirror always, the
// bands and their spacings only when the record has colour bands on.
ColorBandBlock MakeColorBandBlock(const QueueEntry& entry);

// The raster composer as the loop uses it (CLayout in the server; a scripted one in the
// loop's tests).
class JobComposer {
 public:
  virtual ~JobComposer() = default;
  virtual void SetProgressCallback(ComposerProgress callback) = 0;
  // 1 loaded, 0 failed (the reason went to the progress callback). With `rename` the
  // source images are renamed when the composer is destroyed, unless KeepSourceImages
  // was called: a job that stays queued needs them again.
  virtual int Load(const std::string& path, double xResolution, double yResolution, const ColorBandBlock& bands,
                   ComposerCalibration& calibration, bool rename, bool preview) = 0;
  virtual void KeepSourceImages() = 0;
  virtual void GetResolution(double& xResolution, double& yResolution) const = 0;
  virtual void GetBoundingBox(int& originX, int& originY, int& width, int& height) const = 0;
  // The composed line of a row, valid until the next call; null when it cannot be composed.
  virtual const std::uint8_t* GetLine(int row) = 0;
  // Why GetLine gave no line (a damaged picture, naming its file); empty when it gave no
  // reason.
  virtual std::string LineFailure() const = 0;
  virtual bool IsSimpleLayout(int& width, int& height) const = 0;
  virtual int JobType() const = 0;
  virtual std::int64_t JobLength() const = 0;
};

using ComposerFactory = std::function<std::unique_ptr<JobComposer>()>;
// The server's composer: CLayout.
std::unique_ptr<JobComposer> NewLayoutComposer();

// Opens the calibration a job's settings record names.
using JobCalibrationOpener = std::function<std::unique_ptr<KLT_CLASS>(std::span<const std::uint8_t> settings)>;

// What one server process did.
enum class ServerOutcome {
  kAlreadyServed,  // another server holds the queue: nothing touched, no restart
  // The queue's folder or file is missing, the queue file is no regular file or cannot be
  // read, the queue's lock file cannot be taken (a head waiting to be printed then shows
  // why), or another program held the queue's lock through the start's one wait, so that
  // its head could not be read: the queue is left as it was; no restart.
  kQueueUnavailable,
  kNothingToPrint, // no head record, or one that waits for the operator: no restart
  kFailed,         // status 5 written (settings, driver, calibration, layout, job log): restart
  kCompleted,      // printed and completed ("OK" or "Aborted"): restart
  kSuspended,      // a suspend request: the job stays at the head: restart
  kDeleted,        // a delete request, or a Delete an earlier server left, carried out: restart
  // The head's job had been printed and logged by a server that ended before it dropped
  // the record: dropped now, neither printed nor logged again: restart.
  kCompletedBefore,
  // The job's failure, its end or its Delete could not be written to the queue, whose head
  // still offers the job as printable or being deleted, or the queue file is one this
  // process may not write: no restart, which would only repeat it.
  kQueueNotWritten,
  // The head's Delete cannot be finished yet: its run (an ended one beside the job, or
  // the begun page's, kept there now) cannot be logged, the job log cannot be read to
  // tell whether it holds it, or the queue cannot be rewritten without the logged job.
  // The head stays being deleted (status 3) and shows why (kDeleteNotLoggedText,
  // kDeleteNotDroppedText); no restart, which would find it the same. The first server
  // started once the log can take the run finishes the Delete.
  kDeleteWaits,
  // The head is one the server will not take as it stands (a status that is none of a
  // job's, a job name that fills its field or names no file in Que), or the record beside
  // it that would hold its ended run cannot be read, so that whether the job was printed
  // cannot be told: nothing printed, no run record written; the head is marked failed
  // with why (kHeadNotTakenText, kRunRecordNotReadText) and waits for the operator, and
  // the caller is told. No restart, which would find it the same. A Delete whose run
  // record cannot be read waits instead (kDeleteWaits).
  kHeadNotTaken,
};

struct PrintServerOptions {
  std::string dataFolder;     // "<data>"; empty: the maker folder
  std::string programFolder;  // the plug-ins' folder; empty: the program folder
  // This server's own temporary folder, whose "*.tmp" files it deletes at its start;
  // empty: PrintServerTempFolder(printer).
  std::string tempFolder;
  ServerTiming timing;
  // Every wait for the queue's lock ends after this: its holder keeps it for one
  // read-modify-write, so a longer wait means the holder hangs.
  std::chrono::milliseconds queueLockBound{std::chrono::seconds(60)};
  // The server's own pauses (its polls, the completion's pause, the start's wait for the
  // queue's lock), and the steady clock that measures them; the other waits for the lock
  // retry on their own, each within queueLockBound.
  std::function<void(std::chrono::milliseconds)> sleep;  // empty: the thread sleeps
  std::function<std::chrono::milliseconds()> clock;      // a steady clock; empty: the system's
  // Seconds since 1970 for the times the records keep (a run's start and end); empty: the
  // system clock.
  std::function<std::int64_t()> wallClock;
  ComposerFactory newComposer;           // empty: NewLayoutComposer
  JobCalibrationOpener openCalibration;  // empty: OpenJobCalibration
  // Starts the next server for the printer; empty: none is started.
  std::function<platform::Status(const std::string& printer)> restart;
  // Told, beside the debug log (which may be off), what someone who started the server
  // by hand should learn: why the queue cannot be served (kQueueUnavailable) or written
  // (kQueueNotWritten), why the head's Delete waits (kDeleteWaits) or why its head is not
  // taken (kHeadNotTaken), or that another server serves it (kAlreadyServed); empty: the
  // debug log only.
  std::function<void(const std::string& message)> tellCaller;
};

// The process entry: one job of the printer's queue, then the restart.
ServerOutcome PrintServerMain(const std::string& printer, const PrintServerOptions& options);

// The running server's own temporary folder (empty while none runs in this process): the
// place for the temporary files of its job.
std::string RunningServerTempFolder();

// The progress callbacks handed to the calibration and the composers; they write to the
// job of the running PrintServerMain (nothing happens outside one).
void ReportLoadProgress(std::string_view text, int percent);
void ReportPreviewProgress(std::string_view text, int percent);
