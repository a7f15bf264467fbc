#include "foundation/spooler/spooler_job.h"

#include <sys/resource.h>

#include <cstdio>
#include <thread>

#include "foundation/log/debug_log.h"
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
// The print server hears of the job on every fourth poll.
constexpr int kPollsPerReport = 4;
constexpr int kIdleNice = 19;

using Entry = std::span<std::uint8_t, QueueEntry::kSize>;

// "Sending..." or "Waiting...", with "(copy/copies)" when the job is one of several.
void WriteStage(Entry entry, const char* stage) {
  const int copies = static_cast<std::int8_t>(entry[kCopiesOffset]);
  const int currentCopy = static_cast<std::int8_t>(entry[kCurrentCopyOffset]);
  char text[QueueEntry::kStatusTextWidth];
  if (copies != 0)
    std::snprintf(text, sizeof text, "%s (%d/%d)", stage, currentCopy + 1, copies);
  else
    std::snprintf(text, sizeof text, "%s", stage);
  platform::storeFixedText(entry, kStatusTextOffset, QueueEntry::kStatusTextWidth, text);
}

void WriteCurrentLine(Entry entry, std::int32_t line) { platform::storeLE<std::int32_t>(entry, kCurrentLineOffset, line); }

bool DeleteRequested(Entry entry) { return entry[kStatusOffset] == kQueueDeleteRequested; }

}  // namespace

int SpooledPercent(std::uint64_t bytesLeft, std::uint64_t bytesWritten) {
  // The spooler may count in whole kilobytes, so it can report more left than was written.
  if (bytesWritten == 0 || bytesLeft >= bytesWritten) return 0;
  // In double precision on whole bytes, so that 600 of 1000 left shows 40, not 39.
  const double sent = static_cast<double>(bytesWritten - bytesLeft);
  return static_cast<int>(sent * 100.0 / static_cast<double>(bytesWritten));
}

SpoolerJob::SpoolerJob(Spooler& spooler, SpoolerJobOptions options) : spooler_(spooler), options_(std::move(options)) {}

SpoolerJob::~SpoolerJob() { cancelOpenJob(); }

std::unique_ptr<SpoolerConnection> SpoolerJob::openQueueFor(std::string_view modelPrefix, std::string* errorText) {
  const std::optional<std::string> queue = FindQueueForModel(spooler_.queues(), modelPrefix);
  if (!queue) {
    if (errorText != nullptr) *errorText = "Printer not found!";
    return nullptr;
  }
  std::unique_ptr<SpoolerConnection> connection = spooler_.open(*queue);
  if (connection == nullptr && errorText != nullptr) *errorText = "OpenPrinter failed!";
  return connection;
}

// A job whose document was never finished would wait in the spooler for ever.
void SpoolerJob::cancelOpenJob() {
  if (connection_ != nullptr && documentOpen_ && jobId_ > 0) (void)connection_->cancel(jobId_);
  connection_.reset();
  documentOpen_ = false;
}

int SpoolerJob::OpenSpoolerJob(std::string_view modelPrefix, std::string& errorText) {
  cancelOpenJob();
  jobId_ = 0;
  std::unique_ptr<SpoolerConnection> connection = openQueueFor(modelPrefix, &errorText);
  if (connection == nullptr) return 0;

  const int job = connection->startJob(kSpooledJobTitle);
  if (job <= 0) {
    LogPrintf("SPOOLER StartDocPrinter error: %d\r\n", connection->lastError());
    return 0;
  }
  if (!connection->startDocument(job, kSpooledJobTitle)) {
    LogPrintf("SPOOLER StartPagePrinter error: %d\r\n", connection->lastError());
    (void)connection->cancel(job);
    return 0;
  }
  connection_ = std::move(connection);
  jobId_ = job;
  documentOpen_ = true;
  bytesWritten_ = 0;
  // Lowers the calling thread, the one that prepares the job, and every thread it starts
  // from now on; nothing is raised again, the print server ends with its job.
  if (options_.lowerPriority) (void)setpriority(PRIO_PROCESS, 0, kIdleNice);
  return 1;
}

int SpoolerJob::WriteSpooler(std::span<const std::uint8_t> bytes) {
  if (connection_ == nullptr || !documentOpen_ || !connection_->write(bytes)) return 1;
  bytesWritten_ += bytes.size();
  return 0;
}

void SpoolerJob::CloseSpoolerJob() {
  if (connection_ != nullptr && documentOpen_ && !connection_->finishDocument())
    LogPrintf("SPOOLER EndDocPrinter error: %d\r\n", connection_->lastError());
  documentOpen_ = false;
  connection_.reset();
}

void SpoolerJob::pause() {
  if (options_.sleep)
    options_.sleep(options_.pollInterval);
  else
    std::this_thread::sleep_for(options_.pollInterval);
}

int SpoolerJob::WaitSpoolerJob(std::string_view modelPrefix, Entry entry, StatusCallback callback) {
  if (jobId_ <= 0) return 0;
  // A document still open would never leave the spooler: it is handed over first.
  if (documentOpen_) CloseSpoolerJob();
  connection_ = openQueueFor(modelPrefix, nullptr);
  if (connection_ == nullptr) return 0;
  std::optional<JobProgress> progress = connection_->progress(jobId_);
  if (!progress) {
    connection_.reset();
    return 0;
  }

  // A cancel is asked for once; should the spooler refuse it, the next poll asks again.
  bool cancelled = false;
  if (DeleteRequested(entry)) {
    cancelled = connection_->cancel(jobId_);
  } else {
    entry[kStatusOffset] = kQueuePrinting;
    WriteStage(entry, "Sending...");
  }
  platform::storeLE<std::int32_t>(entry, kTotalLinesOffset, kProgressLines);

  bool left = progress->ended;
  for (int poll = 0; !left && poll < options_.maxPolls; ++poll) {
    if (!cancelled && !progress->cancelling && DeleteRequested(entry)) cancelled = connection_->cancel(jobId_);
    WriteCurrentLine(entry, SpooledPercent(progress->bytesLeft, bytesWritten_));
    if (callback != nullptr && poll % kPollsPerReport == 0) (void)callback(1);
    pause();
    progress = connection_->progress(jobId_);
    // A spooler that stops answering cannot say the job was sent.
    if (!progress) break;
    left = progress->ended;
  }

  WriteCurrentLine(entry, kProgressLines);
  WriteStage(entry, "Waiting...");
  if (callback != nullptr) (void)callback(1);
  connection_.reset();
  return left ? 1 : 0;
}

}  // namespace spooler
