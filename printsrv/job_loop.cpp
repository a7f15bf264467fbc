#include "printsrv/job_loop.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "calibration/factory/calibration_factory.h"
#include "calibration/store/calibration_store.h"
#include "foundation/log/debug_log.h"
#include "foundation/records/driver_devmode.h"
#include "foundation/records/print_server_heads.h"
#include "foundation/records/queue_entry.h"
#include "foundation/system/system_folders.h"
#include "platform/byte_order.h"
#include "platform/paths.h"
#include "printsrv/driver_host.h"
#include "printsrv/job_end.h"
#include "printsrv/queue_access.h"

namespace {

using Clock = std::chrono::milliseconds;

// Fields of the head record the server writes itself. The driver writes into the same
// bytes (status text, status, dot counters) from its own calls, so they are stored field
// by field rather than through a decoded copy of the whole record (the status text through
// PrintServerQueue::SetStatusText, which makes it fit).
constexpr std::size_t kStatusOffset = 180;
constexpr std::size_t kTotalLinesOffset = 184;
constexpr std::size_t kCurrentLineOffset = 188;
constexpr std::size_t kStartTimeOffset = 192;
constexpr std::size_t kRasterWidthOffset = 212;
constexpr std::size_t kRasterHeightOffset = 216;

// A write-back's result as the operator's request: to suspend or delete the job, or,
// where the workstation has taken it from the head of the queue, that it was moved down.
OperatorRequest RequestOf(int request) {
  switch (request) {
    case kUpdateSuspend:
      return OperatorRequest::kSuspend;
    case kUpdateDelete:
      return OperatorRequest::kDelete;
    case kUpdateNotThisJob:
      return OperatorRequest::kMovedDown;
    default:
      return OperatorRequest::kNone;
  }
}

// Write-back results that stop the page.
bool StopsTheJob(int request) { return RequestOf(request) != OperatorRequest::kNone; }

constexpr int kPreviewWidth = 1000;
// A preview larger than this is not made.
constexpr std::size_t kMaxPreviewBytes = std::size_t{256} << 20;
// Resolutions outside this range cannot come from a driver.
constexpr double kMaxResolution = 100000;

// The job of the running PrintServerMain, for the progress callbacks, which are plain
// functions. Only the loop's own thread reports through them: the queue record is the
// loop's, and a report from a worker thread would race with its write-backs.
struct RunningServer {
  std::mutex guard;
  PrintServerQueue* queue = nullptr;
  std::thread::id thread;
  std::string tempFolder;
};

RunningServer& Running() {
  static RunningServer running;
  return running;
}

// Makes a server's job reachable from the callbacks for the life of the object.
class RunningScope {
 public:
  RunningScope(PrintServerQueue& queue, const std::string& tempFolder) {
    std::lock_guard lock(Running().guard);
    Running().queue = &queue;
    Running().thread = std::this_thread::get_id();
    Running().tempFolder = tempFolder;
    SetUpdateQueueTarget(&queue);
  }
  ~RunningScope() {
    SetUpdateQueueTarget(nullptr);
    std::lock_guard lock(Running().guard);
    Running().queue = nullptr;
  }
  RunningScope(const RunningScope&) = delete;
  RunningScope& operator=(const RunningScope&) = delete;
};

using EntryBytes = std::span<std::uint8_t, QueueEntry::kSize>;

void SetStatus(EntryBytes entry, QueueStatus status) { entry[kStatusOffset] = status; }
template <class T>
void Store(EntryBytes entry, std::size_t offset, T value) {
  platform::storeLE<T>(entry, offset, value);
}

// The record's resolution in dots per inch (value / 10^exponent), or nothing when it
// cannot be one.
std::optional<double> Resolution(std::int16_t value, std::uint8_t exponent) {
  const double dpi = value / std::pow(10.0, exponent);
  if (!(dpi > 0) || dpi > kMaxResolution) return std::nullopt;
  return dpi;
}

// CLayout as the loop's composer.
class LayoutComposer final : public JobComposer {
 public:
  void SetProgressCallback(ComposerProgress callback) override { layout_.SetProgressCallback(std::move(callback)); }
  int Load(const std::string& path, double xResolution, double yResolution, const ColorBandBlock& bands,
           ComposerCalibration& calibration, bool rename, bool preview) override {
    return layout_.Load(path, xResolution, yResolution, bands, calibration, rename, preview);
  }
  void KeepSourceImages() override { layout_.KeepSourceImages(); }
  void GetResolution(double& x, double& y) const override { layout_.GetResolution(x, y); }
  void GetBoundingBox(int& originX, int& originY, int& width, int& height) const override {
    layout_.GetBoundingBox(originX, originY, width, height);
  }
  const std::uint8_t* GetLine(int row) override { return layout_.GetLine(row); }
  std::string LineFailure() const override { return layout_.LineFailure(); }
  bool IsSimpleLayout(int& width, int& height) const override { return layout_.IsSimpleLayout(width, height); }
  int JobType() const override { return layout_.JobType(); }
  std::int64_t JobLength() const override { return layout_.JobLength(); }

 private:
  CLayout layout_;
};

// One job of one server process.
class JobRun {
 public:
  JobRun(const std::string& printer, const PrintServerOptions& options);
  // Serves the queue, then lets it go, and with it the job's layout and calibration.
  ServerOutcome Run();

 private:
  // Takes the queue and its head job, and prints or ends it.
  ServerOutcome Serve();
  ServerOutcome PrintJob();
  ServerOutcome Fail(std::string_view text);
  // Steps of the job; each gives the outcome that ends the job, or nothing to go on.
  std::optional<ServerOutcome> PrepareDriverAndCalibration();
  std::optional<ServerOutcome> LoadLayout();
  std::optional<ServerOutcome> WaitForPrinter();
  std::vector<std::uint8_t> MakePreview();
  ServerOutcome SendPage();
  // Ends the job as its page went (`lines` of it handed over) and as the operator asked
  // (`request`, a write-back's result), through the one table of job_end.h. A page not
  // taken whole without a request shows the plug-in's reason first, by a write-back
  // that may still meet a request.
  ServerOutcome EndJob(PageTaken taken, int request, int lines);
  // Holds the job suspended in the queue, showing `statusText`; a Delete the operator wrote
  // over the Suspend meanwhile ends it as a Delete instead.
  ServerOutcome EndSuspended(PageTaken taken, int lines, std::string_view statusText);
  // Logs the job ("OK" when `finished`, else "Aborted") with `lines` of its page and
  // drops it with its files, or, `waitsAgain`, leaves its record where the workstation
  // moved it to print again; `outcome` when that was done, else why the job stays.
  ServerOutcome Complete(bool finished, int lines, bool waitsAgain, ServerOutcome outcome);
  // A job deleted before its page began: the head record dropped and the job files
  // deleted, without a log record.
  ServerOutcome DiscardJob();
  // A head found being deleted: the Delete of a server that ended before it carried it
  // out, finished as that server would have.
  ServerOutcome FinishDelete();
  // A head being deleted whose Delete cannot be finished yet, for the reason `text`: it
  // stays a Delete and shows why.
  ServerOutcome DeleteWaits(const std::string& text);
  // A head the server does not take as it stands, for the reason `why`: marked failed
  // with `text`, whatever it asks, it waits for the operator.
  ServerOutcome NotTaken(std::string_view text, std::string why);

  // What someone who started the server by hand should learn: to the debug log and to
  // the caller.
  void TellCaller(const std::string& message) const;
  void Sleep(std::chrono::milliseconds wait) const;
  Clock Now() const;
  // The time the records name a run by, in seconds since 1970.
  std::int32_t NowSeconds() const;
  bool SuspendFileExists() const;
  void SetPrintingStatus();

  const std::string printer_;
  const PrintServerOptions& options_;
  std::string dataFolder_;
  std::string tempFolder_;
  DriverHost driver_;
  std::unique_ptr<PrintServerQueue> queue_;
  std::vector<std::uint8_t> settings_;  // the driver keeps a pointer to it for the job
  std::unique_ptr<KLT_CLASS> calibration_;
  std::unique_ptr<KltComposerCalibration> composerCalibration_;
  std::unique_ptr<JobComposer> composer_;
  std::string layoutPath_;
  ColorBandBlock bands_;
  double xResolution_ = 0;
  double yResolution_ = 0;
  int originX_ = 0, originY_ = 0, width_ = 0, height_ = 0;
  bool tookJob_ = false;    // the server worked on the head's job
  bool completed_ = false;  // the job left the queue through its completion
  std::string queueNotWritten_;  // why, when the run ends kQueueNotWritten
  std::string deleteWaits_;      // why, when the run ends kDeleteWaits
  std::string notTaken_;         // why, when the run ends kHeadNotTaken
};

JobRun::JobRun(const std::string& printer, const PrintServerOptions& options)
    : printer_(printer),
      options_(options),
      dataFolder_(options.dataFolder.empty() ? GetMakerFolder() : options.dataFolder),
      tempFolder_(options.tempFolder.empty() ? PrintServerTempFolder(printer) : options.tempFolder),
      driver_(DriverHost::Options{options.programFolder}) {
  PrintServerQueue::Options queueOptions;
  queueOptions.dataFolder = dataFolder_;
  queueOptions.completionPause = options.timing.logPause + options.timing.dropPause;
  queueOptions.lockBound = options.queueLockBound;
  queueOptions.sleep = options.sleep;
  queueOptions.steadyClock = options.clock;
  queueOptions.clock = options.wallClock;
  queue_ = std::make_unique<PrintServerQueue>(printer, queueOptions);
}

void JobRun::Sleep(std::chrono::milliseconds wait) const {
  if (options_.sleep) {
    options_.sleep(wait);
  } else {
    std::this_thread::sleep_for(wait);
  }
}

Clock JobRun::Now() const {
  if (options_.clock) return options_.clock();
  return std::chrono::duration_cast<Clock>(std::chrono::steady_clock::now().time_since_epoch());
}

std::int32_t JobRun::NowSeconds() const { return ToRecordSeconds(queue_->now()); }

bool JobRun::SuspendFileExists() const {
  struct stat status {};
  return ::lstat(platform::joinPath(dataFolder_, kSuspendFileName).c_str(), &status) == 0;
}

void JobRun::TellCaller(const std::string& message) const {
  LogPrintf("%s\r\n", message.c_str());
  if (options_.tellCaller) options_.tellCaller(message);
}

void JobRun::SetPrintingStatus() {
  EntryBytes entry = queue_->entryBytes();
  SetStatus(entry, kQueuePrinting);
  const QueueEntry job = queue_->entry();
  if (job.copies != 0) {
    queue_->SetStatusText(
        FillQueueText(kPrintingCopyText, {std::to_string(job.currentCopy + 1), std::to_string(job.copies)}));
  } else {
    queue_->SetStatusText(kPrintingText);
  }
}

ServerOutcome JobRun::Run() {
  LogPrintf("printsrv started\n");
  const ServerOutcome outcome = Serve();
  // A server started by hand under a file-size limit of 0, say, would end in silence.
  if (outcome == ServerOutcome::kQueueNotWritten)
    TellCaller("printsrv cannot write the queue of " + printer_ + ": " + queueNotWritten_);
  if (outcome == ServerOutcome::kDeleteWaits)
    TellCaller("printsrv: the Delete of the job " + queue_->entry().jobName + " waits: " + deleteWaits_);
  if (outcome == ServerOutcome::kHeadNotTaken)
    TellCaller("printsrv cannot take the head of the queue of " + printer_ + ": " + notTaken_);
  // The workstation may have removed the job and its files while the server still wrote
  // beside it. A queue that could not take the job's end still holds the job, or waited
  // out its lock already.
  if (tookJob_ && outcome != ServerOutcome::kQueueNotWritten) queue_->LeaveNothingOfARemovedJob();

  // The queue and its lock go first, so that the next server can take them; then the
  // layout (whose images are renamed only for a job that has left the queue) and the
  // calibration.
  queue_.reset();
  LogPrintf("Deleting layout ...\r\n");
  if (composer_ && !completed_) composer_->KeepSourceImages();
  composer_.reset();
  LogPrintf("Unloading calibration ...\r\n");
  composerCalibration_.reset();
  CloseCalibration(std::move(calibration_));
  return outcome;
}

ServerOutcome JobRun::Serve() {
  platform::Result<bool> locked = queue_->LockPrinterQueue();
  if (!locked) {
    TellCaller("printsrv cannot serve the queue of " + printer_ + ": " + locked.error());
    return ServerOutcome::kQueueUnavailable;
  }
  if (!*locked) {
    LogPrintf("printsrv already running (szCmd:%s)\r\n", printer_.c_str());
    TellCaller("printsrv: another print server serves the queue of " + printer_ + " already");
    return ServerOutcome::kAlreadyServed;
  }
  DeleteTempFiles(tempFolder_);
  // Nothing the server could do would reach the queue (an immutable or read-only file):
  // said at once, rather than ending in silence with the head as it was.
  if (std::string refusal = queue_->WriteRefusal(); !refusal.empty()) {
    queueNotWritten_ = std::move(refusal);
    return ServerOutcome::kQueueNotWritten;
  }
  // A queue that cannot be read, or whose lock another program held through the start's
  // one wait, is no empty queue: said, and left as it was for a later server.
  auto unavailable = [&](const std::string& why) {
    TellCaller("printsrv cannot serve the queue of " + printer_ + ": " + queue_->InsideDataFolder(why));
    return ServerOutcome::kQueueUnavailable;
  };
  using HeadRun = PrintServerQueue::HeadRun;
  const PrintServerQueue::HeadCheck head = queue_->CompleteEndedHead();
  if (head.run == HeadRun::kUnreadable) return unavailable(head.reason);
  if (head.run == HeadRun::kCompleted) {
    LogPrintf("Queue entry already printed and logged: completed without printing it again\r\n");
    return ServerOutcome::kCompletedBefore;
  }
  if (!head.reason.empty()) LogPrintf("%s\r\n", head.reason.c_str());
  if (queue_->ReadFirstQueueEntry() == 0) {
    if (!queue_->headUnread().empty()) return unavailable(queue_->headUnread());
    if (const std::string& why = queue_->headNotTaken(); !why.empty())
      return NotTaken(FillQueueText(kHeadNotTakenText, {why}), why);
    LogPrintf("No queue entry found (%s)\r\n", printer_.c_str());
    if (queue_->settingsProblem().empty()) return ServerOutcome::kNothingToPrint;
    // A job without its settings fails where the operator sees it, as one without its layout.
    RunningScope running(*queue_, tempFolder_);
    tookJob_ = true;
    return Fail(queue_->settingsProblem());
  }
  LogPrintf("Queue entry found\r\n");

  RunningScope running(*queue_, tempFolder_);
  tookJob_ = true;
  // The operator's Delete stays one while its run cannot be logged, or whether it was
  // cannot be told: a failure would have to be deleted again once the log mends.
  if (queue_->entry().status == kQueueDeleteRequested && head.run != HeadRun::kNotEnded) {
    return DeleteWaits(FillQueueText(head.run == HeadRun::kNotDropped ? kDeleteNotDroppedText : kDeleteNotLoggedText,
                                     {queue_->InsideDataFolder(head.reason)}));
  }
  switch (head.run) {
    case HeadRun::kNotEnded:
      return queue_->entry().status == kQueueDeleteRequested ? FinishDelete() : PrintJob();
    case HeadRun::kNotLogged:
      // Printed already: it waits, failed, until its run can be logged.
      return Fail(FillQueueText(kJobNotLoggedText, {queue_->InsideDataFolder(head.reason)}));
    case HeadRun::kNotDropped:
      // Printed and logged: it waits, failed, until the queue can be rewritten.
      return Fail(FillQueueText(kJobNotDroppedText, {queue_->InsideDataFolder(head.reason)}));
    case HeadRun::kRunUnread: {
      // Printed again, the job could be on the fabric twice, and its new run's record would
      // take the place of the one that may hold the last run's end.
      const std::string why = queue_->InsideDataFolder(head.reason);
      return NotTaken(FillQueueText(kRunRecordNotReadText, {why}), why);
    }
    default:
      // Printed now, a job begun before could be on the fabric twice: it waits, failed,
      // until the operator resumes it.
      return Fail(kJobNotCheckedText);
  }
}

ServerOutcome JobRun::Fail(std::string_view text) {
  EntryBytes entry = queue_->entryBytes();
  if (!text.empty()) queue_->SetStatusText(text);
  SetStatus(entry, kQueueError);
  // The whole reason is beside the job before the record shows it shortened, and goes
  // again when the record does not take the stop.
  queue_->KeepFullReason();
  const int written = queue_->UpdateQueueEntry(true);
  if (written != kUpdateWritten) queue_->RemoveFullReason();
  // Unwritten, the job stays printable at the head, and a next server would fail again.
  if (written == kUpdateBusy || written == kUpdateFailed) {
    queueNotWritten_ = (written == kUpdateBusy ? "it stayed locked" : queue_->writeBackError()) +
                       " (the job " + queue_->entry().jobName + " failed: " + queue_->statusText() + ")";
    return ServerOutcome::kQueueNotWritten;
  }
  return ServerOutcome::kFailed;
}

ServerOutcome JobRun::PrintJob() {
  settings_ = queue_->settings();
  NormalizeJobSettings(settings_);
  queue_->BeginJobLog();
  SetPrintingStatus();
  Store<std::int32_t>(queue_->entryBytes(), kStartTimeOffset, NowSeconds());
  // The start time names this run in the queue, the job log and beside the job: a job
  // whose head cannot take it is not printed, since no later server could tell that it
  // was. A request of the workstation is seen again at a later write-back.
  const int stamped = queue_->UpdateQueueEntry(true);
  if (stamped == kUpdateFailed || stamped == kUpdateBusy) {
    const std::string why = stamped == kUpdateFailed ? queue_->writeBackError() : "it stayed locked";
    return Fail(FillQueueText(kQueueNotWrittenText, {queue_->InsideDataFolder(why)}));
  }
  // A job prints only where its end can be kept: the job log may be full by then.
  if (platform::Status reserved = queue_->ReserveJobLog(); !reserved) {
    LogPrintf("%s\r\n", reserved.error().c_str());
    return Fail(FillQueueText(kJobLogNotReservedText, {queue_->InsideDataFolder(reserved.error())}));
  }

  if (std::optional<ServerOutcome> ended = PrepareDriverAndCalibration()) return *ended;
  if (std::optional<ServerOutcome> ended = LoadLayout()) return *ended;
  if (std::optional<ServerOutcome> ended = WaitForPrinter()) return *ended;
  return SendPage();
}

std::optional<ServerOutcome> JobRun::PrepareDriverAndCalibration() {
  if (driver_.LoadPrinterDriver(printer_) == 0) {
    LogPrintf("Printer driver not found\r\n");
    return Fail(kPrinterNotFoundText);
  }
  LogPrintf("Driver loaded...\r\n");
  auto calibrationError = [] {
    const std::string text = GetCalibrationError();
    return text.empty() ? std::string(kCalibrationDataNotFoundText) : text;
  };
  calibration_ = options_.openCalibration ? options_.openCalibration(settings_) : OpenJobCalibration(settings_);
  if (calibration_ == nullptr) return Fail(calibrationError());
  composerCalibration_ = std::make_unique<KltComposerCalibration>(*calibration_);
  calibration_->SetProgressCallback(ReportLoadProgress);

  const ConstDevmodeView head{std::span<const std::uint8_t>(settings_)};
  LogPrintf("GetColorSepData (flags %d)\r\n", head.flags());
  ColorSepData* separation = calibration_->GetColorSepData(head.flags());
  // A driver would read the separation through a null pointer.
  if (separation == nullptr) return Fail(calibrationError());
  LogPrintf("SetPrinterMode\r\n");
  if (platform::Status set = driver_.SetPrinterMode(settings_, separation); !set) {
    LogPrintf("%s\r\n", set.error().c_str());
    return Fail(set.error());
  }
  return std::nullopt;
}

std::optional<ServerOutcome> JobRun::LoadLayout() {
  const QueueEntry job = queue_->entry();
  bands_ = MakeColorBandBlock(job);
  const ConstDevmodeView head{std::span<const std::uint8_t>(settings_)};
  std::optional<double> x = Resolution(head.horizontalResolution(), head.resolutionExponent());
  std::optional<double> y = Resolution(head.verticalResolution(), head.resolutionExponent());
  if (!x || !y) return Fail(kResolutionNotValidText);
  xResolution_ = *x;
  yResolution_ = *y;

  platform::Result<std::string> path = queuefiles::JobFilePath(dataFolder_, job.jobName, "ldf");
  if (!path) return Fail(path.error());
  layoutPath_ = *path;
  composer_ = options_.newComposer ? options_.newComposer() : NewLayoutComposer();
  composer_->SetProgressCallback(ReportLoadProgress);
  const bool rename = (job.flags & kJobFlagRenameSourceImages) != 0;
  LogPrintf("Delete files request %d\r\n", rename ? 1 : 0);
  if (composer_->Load(layoutPath_, xResolution_, yResolution_, bands_, *composerCalibration_, rename, false) == 0)
    return Fail({});  // the status text holds the composer's last progress text
  LogPrintf("Layout created!\r\n");

  composer_->GetResolution(xResolution_, yResolution_);
  LogPrintf("Layout resolution (resx=%.1f,resy=%.1f dpi)\r\n", xResolution_, yResolution_);
  composer_->GetBoundingBox(originX_, originY_, width_, height_);
  LogPrintf("Layout bounding box (szx=%d px - szy=%d px)\r\n", width_, height_);
  Store<std::int32_t>(queue_->entryBytes(), kRasterWidthOffset, width_);
  Store<std::int32_t>(queue_->entryBytes(), kRasterHeightOffset, height_);
  // The load's last percent goes with the load: beside a raster exactly 100 lines high it
  // would read as lines of a page already sent (FinishDelete).
  Store<std::uint32_t>(queue_->entryBytes(), kCurrentLineOffset, 0);
  queue_->UpdateQueueEntry(true);
  driver_.SetJobLenght(composer_->JobLength());
  return std::nullopt;
}

std::optional<ServerOutcome> JobRun::WaitForPrinter() {
  LogPrintf("GetPrinterStatus...(%s)\r\n", ConstDevmodeView(std::span<const std::uint8_t>(settings_)).modelName().c_str());
  EntryBytes entry = queue_->entryBytes();
  while (driver_.GetPrinterStatus(entry) == 0) {
    // A plug-in whose printer refused the job marks it suspended (status 1). Written back,
    // that status would read at the next write-back as the workstation's request, and the
    // reason would give way to "Suspended": the job ends suspended with the plug-in's
    // reason instead, once the write-back has shown whether the workstation asked for
    // something else meanwhile.
    const bool refused = entry[kStatusOffset] == kQueueSuspended;
    if (refused) SetStatus(entry, kQueuePrinterNotReady);
    // The write-back also shows the driver's status text and status 4.
    if (const int request = queue_->UpdateQueueEntry(true); StopsTheJob(request))
      return EndJob(PageTaken::kNothing, request, 0);
    if (refused) return EndSuspended(PageTaken::kNothing, 0, queue_->entry().statusText);
    Sleep(options_.timing.printerPoll);
  }
  return std::nullopt;
}

ServerOutcome JobRun::DiscardJob() {
  platform::Status discarded = queue_->DiscardQueueEntry();
  if (!discarded) LogPrintf("%s\r\n", discarded.error().c_str());
  // Still asking to be deleted, the job is left to the next server, which would only
  // fail the same way now.
  if (!queue_->headNotDropped()) return ServerOutcome::kDeleted;
  queueNotWritten_ = discarded ? std::string("the job was not removed") : discarded.error();
  return ServerOutcome::kQueueNotWritten;
}

ServerOutcome JobRun::FinishDelete() {
  const QueueEntry head = queue_->entry();
  if (!PageBegun(head)) {
    LogPrintf("Queue entry deleted before its page began\r\n");
    return EndJob(PageTaken::kNothing, kUpdateDelete, 0);
  }
  LogPrintf("Queue entry deleted after %u lines of its page\r\n", head.currentLine);
  queue_->BeginJobLog();
  // Without its settings file the job is logged without its printed size.
  if (queue_->settings().size() >= devmode::kHeadLength) {
    const ConstDevmodeView job{std::span<const std::uint8_t>(queue_->settings())};
    xResolution_ = Resolution(job.horizontalResolution(), job.resolutionExponent()).value_or(0);
    yResolution_ = Resolution(job.verticalResolution(), job.resolutionExponent()).value_or(0);
  }
  width_ = head.rasterWidth;
  return EndJob(PageTaken::kPart, kUpdateDelete, static_cast<int>(head.currentLine));
}

ServerOutcome JobRun::DeleteWaits(const std::string& text) {
  if (platform::Status shown = queue_->ShowWhyDeleteWaits(text); !shown) {
    queueNotWritten_ = shown.error() + " (the Delete of the job " + queue_->entry().jobName + " waits: " + text + ")";
    return ServerOutcome::kQueueNotWritten;
  }
  deleteWaits_ = text;
  return ServerOutcome::kDeleteWaits;
}

ServerOutcome JobRun::NotTaken(std::string_view text, std::string why) {
  if (platform::Status marked = queue_->MarkHeadNotTaken(text); !marked) {
    queueNotWritten_ = marked.error() + " (the job " + queue_->entry().jobName + " is not taken: " + why + ")";
    return ServerOutcome::kQueueNotWritten;
  }
  notTaken_ = std::move(why);
  return ServerOutcome::kHeadNotTaken;
}

std::vector<std::uint8_t> JobRun::MakePreview() {
  std::vector<std::uint8_t> preview;
  EntryBytes entry = queue_->entryBytes();
  SetStatus(entry, kQueueCreatingPreview);
  queue_->SetStatusText(kCreatingPreviewText);
  queue_->UpdateQueueEntry(true);
  LogPrintf("PreviewLayout:\r\n");
  if (width_ <= 0 || height_ <= 0) return preview;

  std::unique_ptr<JobComposer> composer = options_.newComposer ? options_.newComposer() : NewLayoutComposer();
  composer->SetProgressCallback(ReportPreviewProgress);
  // Rows are repeated for a resolution finer across than along; never none.
  const int stepY = std::max(1, static_cast<int>(xResolution_ / yResolution_));
  const float scale = static_cast<float>(width_) / kPreviewWidth;
  const int previewHeight = static_cast<int>(stepY * height_ / scale);
  LogPrintf("  ::: Preview layout resolution (resx=%.1f,resy=%.1f)\r\n", xResolution_, yResolution_);
  LogPrintf("  ::: Preview bounding box (scale=%.2f, szx=%d,szy=%d, step_y=%d)\r\n", scale, kPreviewWidth,
            previewHeight, stepY);
  if (composer->Load(layoutPath_, xResolution_ / scale, stepY * yResolution_ / scale, bands_, *composerCalibration_,
                     false, true) == 0) {
    LogPrintf("  ::: Preview layout not loaded\r\n");
    return preview;
  }
  int originX = 0, originY = 0, pageWidth = 0, pageHeight = 0;
  composer->GetBoundingBox(originX, originY, pageWidth, pageHeight);
  int width = pageWidth, height = pageHeight;
  int tileWidth = 0, tileHeight = 0;
  if (driver_.SupportsSimpleLayout() && composer->IsSimpleLayout(tileWidth, tileHeight) && tileWidth != 0) {
    LogPrintf("  ::: Preview IsSimpleLayout: %d, %d\r\n", tileWidth, tileHeight);
    width = tileWidth;
    height = tileHeight;
  }
  LogPrintf("  ::: Preview ox=%x, oy=%d, szx=%d, szy=%d\r\n", originX, originY, width, height);
  const std::size_t bytes = static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(std::max(height, 0)) * 3;
  if (width <= 0 || height <= 0 || bytes / 3 / static_cast<std::size_t>(width) != static_cast<std::size_t>(height) ||
      bytes > kMaxPreviewBytes) {
    LogPrintf("  ::: preview buffer ALLOCATION FAILED!\r\n");
    return preview;
  }
  preview.assign(bytes, 0);
  // A composed line holds the page's width only; a wider tile keeps the rest black.
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
  const std::size_t copied = static_cast<std::size_t>(std::min(width, pageWidth)) * 3;
  for (int row = 0; row < height; ++row) {
    const std::uint8_t* line = composer->GetLine(row);
    if (line == nullptr) {
      LogPrintf("  ::: preview line %d not composed\r\n", row);
      preview.clear();
      return preview;
    }
    std::copy_n(line, copied, preview.begin() + static_cast<std::ptrdiff_t>(row * rowBytes));
    Sleep(options_.timing.previewLine);
  }
  LogPrintf("  ::: preview completed %d/%d\r\n", width, height);
  if (!driver_.SetPreviewMemoryHandle(preview, width, height)) preview.clear();
  return preview;
}

ServerOutcome JobRun::SendPage() {
  const QueueEntry job = queue_->entry();
  std::vector<std::uint8_t> preview;
  if ((job.flags & kJobFlagPreview) != 0) preview = MakePreview();

  EntryBytes entry = queue_->entryBytes();
  SetPrintingStatus();
  Store<std::uint32_t>(entry, kTotalLinesOffset, static_cast<std::uint32_t>(height_));
  // No line sent yet: the load's percent left here would read as lines sent.
  Store<std::uint32_t>(entry, kCurrentLineOffset, 0);
  Store<std::int32_t>(entry, kStartTimeOffset, NowSeconds());
  Clock lastWriteBack = Now();
  queue_->UpdateQueueEntry(false);
  // The head now names the run by the page's start: its reserved end follows.
  if (platform::Status reserved = queue_->ReserveJobLog(); !reserved) {
    LogPrintf("%s\r\n", reserved.error().c_str());
    return Fail(FillQueueText(kJobLogNotReservedText, {queue_->InsideDataFolder(reserved.error())}));
  }

  LogPrintf("StartPrinterPage (ox=%d, oy=%d, szx=%d, szy=%d)\r\n", originX_, originY_, width_, height_);
  driver_.SetJobType(composer_->JobType());
  driver_.StartPrinterPage(originX_, originY_, width_, height_, entry);
  preview.clear();
  preview.shrink_to_fit();
  LogPrintf("printsrv starting to send data\r\n");

  int request = kUpdateWritten;
  // Writes the lines handed over back to the head and tells whether the workstation
  // stopped the job; while the suspend file exists the record is kept current and
  // requests are seen.
  auto writeBack = [&](int lines) {
    for (;;) {
      Store<std::uint32_t>(entry, kCurrentLineOffset, static_cast<std::uint32_t>(lines));
      lastWriteBack = Now();
      request = queue_->UpdateQueueEntry(true);
      if (StopsTheJob(request) || !SuspendFileExists()) break;
      Sleep(options_.timing.suspendPoll);
    }
    return StopsTheJob(request);
  };
  int row = 0;
  int linesSent = 0;
  bool composed = true;
  while (row < height_) {
    const std::uint8_t* composedLine = composer_->GetLine(row);
    if (composedLine == nullptr) {
      composed = false;
      break;
    }
    if (driver_.SendPrinterLine(composedLine) != 0)
      return EndJob(row > 0 ? PageTaken::kPart : PageTaken::kNothing, queue_->requestSeen(), row);
    // The head shows the page begun as soon as its first line is out, and then every few
    // seconds: a page that fits the plug-in's buffers is handed over within moments.
    if ((linesSent == 0 || Now() - lastWriteBack > options_.timing.writeBack) && writeBack(row + 1)) {
      linesSent = row + 1;  // this row went out before the request was seen
      break;
    }
    // The driver may ask for a line again or skip lines; its row stays within the page.
    if (std::optional<int> line = driver_.GetLineNumber()) row = std::clamp(*line, -1, height_ - 1);
    ++row;
    linesSent = row;
  }
  // Every line handed over: the head shows it before the page's end waits for the
  // printer, and a request written meanwhile still stops the page.
  if (composed && !StopsTheJob(request)) writeBack(linesSent);

  if (StopsTheJob(request) || !composed) driver_.AbortPrinterJob();
  driver_.SetUpdateQFunc(UpdateQueueEntryCallback, entry);
  LogPrintf("EndPrinterPage\r\n");
  // Plug-ins hold the last part of a page back (a buffer, the end commands) and send it
  // only now: nonzero when the printer did not take all of it, because sending failed or
  // because the plug-in cancelled what was left for a request it met through its callback.
  const bool endedWhole = driver_.EndPrinterPage() == 0;
  if (!composed) {
    // A damaged picture stops the print where it was found: the record names the file, and
    // the job is neither logged nor dropped.
    const std::string failure = composer_->LineFailure();
    LogPrintf("Line %d not composed: %s\r\n", row, failure.empty() ? "no reason" : failure.c_str());
    return Fail(failure.empty() ? kLayoutNotComposedText : failure);
  }
  const PageTaken taken = linesSent >= height_ && endedWhole ? PageTaken::kWhole
                          : linesSent > 0                    ? PageTaken::kPart
                                                             : PageTaken::kNothing;
  return EndJob(taken, queue_->requestSeen(), linesSent);
}

ServerOutcome JobRun::EndJob(PageTaken taken, int request, int lines) {
  if (taken != PageTaken::kWhole && RequestOf(request) == OperatorRequest::kNone) {
    queue_->SetStatusText(kConnectionLostText);
    SetStatus(queue_->entryBytes(), kQueueError);
    if (std::optional<std::string> text = driver_.GetExtendedError(); text && !text->empty())
      queue_->SetStatusText(*text);
    LogPrintf("The printer did not take the whole page (%d lines sent): %s\r\n", lines,
              queue_->statusText().c_str());
    // The record shows the reason while the completion pauses; once the job has left the
    // queue its reason stays with its files in Que/Done and in this log.
    request = queue_->UpdateQueueEntry(true);
  }
  const JobEnd end = DecideJobEnd(taken, RequestOf(request));
  LogPrintf("Job end: %.*s (%d lines sent)\r\n", static_cast<int>(JobEndName(end).size()), JobEndName(end).data(),
            lines);
  switch (end) {
    case JobEnd::kLoggedOk:
      return Complete(true, lines, false, ServerOutcome::kCompleted);
    case JobEnd::kLoggedAborted:
      return Complete(false, lines, false, ServerOutcome::kDeleted);
    case JobEnd::kFailed:
      queue_->KeepEndReason();
      return Complete(false, lines, false, ServerOutcome::kCompleted);
    case JobEnd::kWaitsAgain:
      return Complete(false, lines, true, ServerOutcome::kDeleted);
    case JobEnd::kSuspended:
      return EndSuspended(taken, lines, kQueueSuspendedText);
    case JobEnd::kRemoved:
      return DiscardJob();
    case JobEnd::kWaitsUnlogged:
      if (platform::Status requeued = queue_->RequeueMovedJob(); !requeued)
        LogPrintf("%s\r\n", requeued.error().c_str());
      return ServerOutcome::kDeleted;
  }
  return ServerOutcome::kCompleted;
}

ServerOutcome JobRun::EndSuspended(PageTaken taken, int lines, std::string_view statusText) {
  platform::Result<bool> suspended = queue_->SuspendQueueEntry(statusText);
  if (!suspended) {
    LogPrintf("%s\r\n", suspended.error().c_str());
  } else if (!*suspended) {
    LogPrintf("The job was deleted while it was being suspended\r\n");
    return EndJob(taken, kUpdateDelete, lines);
  }
  return ServerOutcome::kSuspended;
}

ServerOutcome JobRun::Complete(bool finished, int lines, bool waitsAgain, ServerOutcome outcome) {
  platform::Status done = queue_->CompleteQueueEntry(finished, xResolution_, yResolution_, width_, lines, waitsAgain);
  if (!done) LogPrintf("%s\r\n", done.error().c_str());
  if (queue_->headNotDropped()) {
    // Failed, or still being deleted, the head shows why; otherwise it still offers the
    // job, and a next server would only repeat its end.
    if (queue_->headMarkedFailed()) return ServerOutcome::kFailed;
    if (queue_->headDeleteWaits()) {
      deleteWaits_ = queue_->statusText();
      return ServerOutcome::kDeleteWaits;
    }
    queueNotWritten_ = done ? std::string("the job did not leave the queue") : done.error();
    return ServerOutcome::kQueueNotWritten;
  }
  // A job that waits to be printed again needs its images then.
  completed_ = !waitsAgain;
  return outcome;
}

}  // namespace

ColorBandBlock MakeColorBandBlock(const QueueEntry& entry) {
  ColorBandBlock block;
  block.mirror = entry.mirror;
  if (entry.colourBands != 0) {
    block.topHeight = entry.bandSizeTop;
    block.leftWidth = entry.bandSizeLeft;
    block.rightWidth = entry.bandSizeRight;
    block.level = entry.bandDensity;
    block.topSpacing = entry.bandSpaceTop;
    block.leftSpacing = entry.bandSpaceLeft;
    block.rightSpacing = entry.bandSpaceRight;
  }
  return block;
}

std::unique_ptr<JobComposer> NewLayoutComposer() { return std::make_unique<LayoutComposer>(); }

ServerOutcome PrintServerMain(const std::string& printer, const PrintServerOptions& options) {
  // The run ends, and with it its hold on the queue, before the next server starts: that
  // one would otherwise find the queue still served and end at once, breaking the chain.
  const ServerOutcome outcome = JobRun(printer, options).Run();
  if (outcome == ServerOutcome::kAlreadyServed || outcome == ServerOutcome::kQueueUnavailable ||
      outcome == ServerOutcome::kNothingToPrint || outcome == ServerOutcome::kQueueNotWritten ||
      outcome == ServerOutcome::kDeleteWaits || outcome == ServerOutcome::kHeadNotTaken)
    return outcome;
  LogPrintf("Restart the printsrv (%s)\r\n", printer.c_str());
  if (options.restart) {
    if (platform::Status started = options.restart(printer); !started)
      LogPrintf("printsrv not restarted: %s\r\n", started.error().c_str());
  }
  return outcome;
}

std::string RunningServerTempFolder() {
  std::lock_guard lock(Running().guard);
  return Running().queue != nullptr ? Running().tempFolder : std::string();
}

namespace {

// The running job's queue, when the caller is the loop's thread.
PrintServerQueue* ReportingQueue() {
  PrintServerQueue* queue = Running().queue;
  return queue != nullptr && Running().thread == std::this_thread::get_id() ? queue : nullptr;
}

}  // namespace

void ReportLoadProgress(std::string_view text, int percent) {
  std::lock_guard lock(Running().guard);
  PrintServerQueue* queue = ReportingQueue();
  if (queue == nullptr) return;
  EntryBytes entry = queue->entryBytes();
  SetStatus(entry, kQueuePrinting);
  // A text that ends the load (the layout file that cannot be opened) names the job's
  // files inside the data folder, as the server's own texts do.
  queue->SetStatusText(queue->InsideDataFolder(text));
  Store<std::uint32_t>(entry, kTotalLinesOffset, 100);
  Store<std::uint32_t>(entry, kCurrentLineOffset, static_cast<std::uint32_t>(percent));
  queue->UpdateQueueEntry(false);
}

void ReportPreviewProgress(std::string_view, int) {
  std::lock_guard lock(Running().guard);
  PrintServerQueue* queue = ReportingQueue();
  if (queue == nullptr) return;
  SetStatus(queue->entryBytes(), kQueueCreatingPreview);
  queue->UpdateQueueEntry(false);
}
