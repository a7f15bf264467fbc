#include "foundation/spooler/spooler_job.h"

#include <sys/resource.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "foundation/log/debug_log.h"
#include "foundation/spooler/spooler_queue_texts.h"
#include "platform/byte_order.h"

namespace spooler {
namespace {

// The fields of the job's queue record the spooler wait writes.
constexpr std::size_t kStatusTextOffset = 100;
constexpr std::size_t kStatusOffset = 180;
constexpr std::size_t kCopiesOffset = 181;
constexpr std::size_t kCurrentCopyOffset = 182;
constexpr std::size_t kTotalLinesOffset = 184;
constexpr std::size_t kCurrentLineOffset = 188;

// Progress is shown as lines out of 100.
constexpr std::int32_t kProgressLines = 100;
// The spooled bytes go over in pieces of this size.
constexpr std::size_t kHandOverPiece = 64 * 1024;
// The print server hears of the job on every fourth poll.
constexpr int kPollsPerReport = 4;
constexpr int kIdleNice = 19;

using Entry = std::span<std::uint8_t, QueueEntry::kSize>;

// "Sending..." or "Waiting...", as `copyStage` with "(copy/copies)" when the job is one of
// several.
void WriteStage(Entry entry, std::string_view stage, std::string_view copyStage) {
  const int copies = static_cast<std::int8_t>(entry[kCopiesOffset]);
  const int currentCopy = static_cast<std::int8_t>(entry[kCurrentCopyOffset]);
  const std::string text =
      copies != 0 ? FillQueueText(copyStage, {std::to_string(currentCopy + 1), std::to_string(copies)}) : std::string(stage);
  platform::storeFixedText(entry, kStatusTextOffset, QueueEntry::kStatusTextWidth, text);
}

void WriteCurrentLine(Entry entry, std::int32_t line) { platform::storeLE<std::int32_t>(entry, kCurrentLineOffset, line); }

// The operator asked to suspend or to delete the job: either way what the spooler has not
// sent yet is cancelled, so that a printer that stopped taking data does not hold the job.
bool StopRequested(Entry entry) {
  return entry[kStatusOffset] == kQueueSuspended || entry[kStatusOffset] == kQueueDeleteRequested;
}

}  // namespace

int TakenPercent(std::uint64_t bytesTaken, std::uint64_t bytesTotal) {
  if (bytesTotal == 0) return 0;
  // In double precision on whole bytes, so that 400 of 1000 shows 40, not 39.
  const double taken = static_cast<double>(std::min(bytesTaken, bytesTotal));
  return static_cast<int>(taken * 100.0 / static_cast<double>(bytesTotal));
}

SpoolerJob::SpoolerJob(Spooler& spooler, SpoolerJobOptions options) : spooler_(spooler), options_(std::move(options)) {}

SpoolerJob::~SpoolerJob() { cancelHeldJob(); }

std::unique_ptr<SpoolerConnection> SpoolerJob::openQueueFor(std::string_view modelPrefix, std::string* errorText,
                                                            std::string* queueName) {
  const std::optional<std::string> queue = FindQueueForModel(spooler_.queues(), modelPrefix);
  if (!queue) {
    if (errorText != nullptr) *errorText = kPrinterNotFoundText;
    return nullptr;
  }
  std::unique_ptr<SpoolerConnection> connection = spooler_.open(*queue);
  if (connection == nullptr && errorText != nullptr) *errorText = kOpenPrinterFailedText;
  if (queueName != nullptr) *queueName = *queue;
  return connection;
}

bool SpoolerJob::cancelSeparately() {
  std::unique_ptr<SpoolerConnection> connection = spooler_.open(queue_);
  return connection != nullptr && connection->cancel(jobId_);
}

// A held job that never gets its bytes would wait in the spooler for ever.
void SpoolerJob::cancelHeldJob() {
  if (held_ && jobId_ > 0) (void)cancelSeparately();
  held_ = false;
  documentOpen_ = false;
  spool_.reset();
}

int SpoolerJob::OpenSpoolerJob(std::string_view modelPrefix, std::string& errorText) {
  cancelHeldJob();
  jobId_ = 0;
  std::string queue;
  std::unique_ptr<SpoolerConnection> connection = openQueueFor(modelPrefix, &errorText, &queue);
  if (connection == nullptr) return 0;

  const int job = connection->startJob(kSpooledJobTitle);
  if (job <= 0) {
    LogPrintf("SPOOLER StartDocPrinter error: %d\r\n", connection->lastError());
    errorText = FillQueueText(kJobRefusedText, {queue});
    return 0;
  }
  platform::Result<SpoolFile> spool = SpoolFile::Create();
  if (!spool) {
    LogPrintf("SPOOLER StartPagePrinter error: %s\r\n", spool.error().c_str());
    errorText = FillQueueText(kNoSpoolFileText, {spool.error()});
    (void)connection->cancel(job);
    return 0;
  }
  queue_ = queue;
  jobId_ = job;
  held_ = true;
  handedOver_ = false;
  cancelledOnRequest_ = false;
  spool_.emplace(std::move(spool).value());
  documentOpen_ = true;
  bytesWritten_ = 0;
  writeError_.clear();
  bytesTaken_ = 0;
  // Lowers the calling thread, the one that prepares the job, and every thread it starts
  // from now on; nothing is raised again, the print server ends with its job.
  if (options_.lowerPriority) (void)setpriority(PRIO_PROCESS, 0, kIdleNice);
  return 1;
}

int SpoolerJob::WriteSpooler(std::span<const std::uint8_t> bytes) {
  if (!documentOpen_ || !spool_) {
    writeError_ = "no job is open";
    return 1;
  }
  if (platform::Status appended = spool_->Append(bytes); !appended) {
    LogPrintf("SPOOLER WritePrinter error: %s\r\n", appended.error().c_str());
    writeError_ = appended.error();
    return 1;
  }
  bytesWritten_ += bytes.size();
  return 0;
}

void SpoolerJob::CloseSpoolerJob() { documentOpen_ = false; }

void SpoolerJob::pause() {
  if (options_.sleep)
    options_.sleep(options_.pollInterval);
  else
    std::this_thread::sleep_for(options_.pollInterval);
}

SpoolerJob::HandOver SpoolerJob::handOver(SpoolerConnection& connection, Entry entry, StatusCallback callback) {
  // From here on the job is the spooler's, or cancelled: never cancelled a second time.
  held_ = false;
  if (!connection.startDocument(jobId_, kSpooledJobTitle)) {
    LogPrintf("SPOOLER StartPagePrinter error: %d\r\n", connection.lastError());
    return HandOver::kRefused;
  }
  std::vector<std::uint8_t> piece(static_cast<std::size_t>(std::min<std::uint64_t>(kHandOverPiece, bytesWritten_)));
  int reported = 0;
  while (bytesTaken_ < bytesWritten_) {
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), bytesWritten_ - bytesTaken_));
    const std::span<std::uint8_t> bytes(piece.data(), count);
    if (platform::Status read = spool_->ReadAt(bytesTaken_, bytes); !read) {
      LogPrintf("SPOOLER WritePrinter error: %s\r\n", read.error().c_str());
      return HandOver::kRefused;
    }
    if (!connection.write(bytes)) {
      LogPrintf("SPOOLER WritePrinter error: %d\r\n", connection.lastError());
      return HandOver::kRefused;
    }
    bytesTaken_ += count;
    const int percent = TakenPercent(bytesTaken_, bytesWritten_);
    WriteCurrentLine(entry, percent);
    // The print server hears of each new percent while bytes remain (the first poll
    // after the hand-over reports the last one), and may answer with a request to stop.
    if (bytesTaken_ < bytesWritten_ && percent != reported) {
      reported = percent;
      if (callback != nullptr) (void)callback(1);
      if (StopRequested(entry)) return HandOver::kStopped;
    }
  }
  if (!connection.finishDocument()) {
    LogPrintf("SPOOLER EndDocPrinter error: %d\r\n", connection.lastError());
    return HandOver::kRefused;
  }
  if (!connection.releaseJob(jobId_)) {
    LogPrintf("SPOOLER release error: %d\r\n", connection.lastError());
    return HandOver::kRefused;
  }
  spool_.reset();
  return HandOver::kTaken;
}

int SpoolerJob::WaitSpoolerJob(std::string_view modelPrefix, Entry entry, StatusCallback callback) {
  if (jobId_ <= 0) return 0;
  CloseSpoolerJob();
  std::unique_ptr<SpoolerConnection> connection = openQueueFor(modelPrefix, nullptr, nullptr);
  if (connection == nullptr) return 0;
  std::optional<JobProgress> progress = connection->progress(jobId_);
  if (!progress) return 0;

  platform::storeLE<std::int32_t>(entry, kTotalLinesOffset, kProgressLines);
  WriteCurrentLine(entry, TakenPercent(bytesTaken_, bytesWritten_));
  // A cancel is asked for once; should the spooler refuse it, the next poll asks again.
  bool cancelled = false;
  if (StopRequested(entry)) {
    // Stopped before it was handed over: none of it is sent.
    held_ = false;
    cancelled = connection->cancel(jobId_);
    cancelledOnRequest_ = cancelled;
  } else {
    entry[kStatusOffset] = kQueuePrinting;
    WriteStage(entry, kSendingText, kSendingCopyText);
    if (progress->ended) {
      held_ = false;  // cancelled in the spooler meanwhile
    } else if (held_) {
      const HandOver handed = handOver(*connection, entry, callback);
      handedOver_ = handed == HandOver::kTaken;
      if (handed != HandOver::kTaken) {
        // The connection may have stopped half-way through the document.
        connection.reset();
        cancelled = cancelSeparately();
        // A job stopped while it went over is followed until the spooler has ended it.
        if (handed == HandOver::kStopped) {
          cancelledOnRequest_ = cancelled;
          connection = spooler_.open(queue_);
        }
      }
    }
  }

  bool left = connection != nullptr && progress->ended;
  for (int poll = 0; connection != nullptr && !left && poll < options_.maxPolls; ++poll) {
    if (!cancelled && !progress->cancelling && StopRequested(entry))
      cancelledOnRequest_ = cancelled = connection->cancel(jobId_);
    WriteCurrentLine(entry, TakenPercent(bytesTaken_, bytesWritten_));
    if (callback != nullptr && poll % kPollsPerReport == 0) (void)callback(1);
    pause();
    progress = connection->progress(jobId_);
    // A spooler that stops answering cannot say the job was sent.
    if (!progress) break;
    left = progress->ended;
  }

  WriteCurrentLine(entry, kProgressLines);
  WriteStage(entry, kWaitingText, kWaitingCopyText);
  if (callback != nullptr) (void)callback(1);
  return left ? 1 : 0;
}

}  // namespace spooler
