/*
 * Reads a calibration's settings record and turns a written page into a printer queue job. It
 * reserves a job name and layout path from CQueStatus, writes the page file atomically, then adds
 * the job with the record. Any failure is shown through TestPagesHost, and queueing failures are
 * also logged.
 */
#include "app/test_pages/page_jobs.h"

#include <unistd.h>

#include "app/test_pages/test_pages.h"
#include "calibration/store/calibration_store.h"
#include "caltools/queue/queue_status.h"
#include "foundation/log/debug_log.h"
#include "foundation/records/queue_entry.h"
#include "platform/atomic_file.h"

namespace test_pages {

std::optional<std::vector<std::uint8_t>> PageJobs::ReadCalibrationSettings(std::string_view calibrationName) {
  platform::Result<std::vector<std::uint8_t>> record = ReadCalibrationCfg(calibrationName);
  // The read error is shown to the operator here, so callers simply stop on nullopt.
  if (!record) {
    host_.showError(record.error());
    return std::nullopt;
  }
  return std::move(*record);
}

bool PageJobs::QueuePage(std::string_view description, std::span<const std::uint8_t> record,
                         const std::string& page, JobKind kind) {
  QueueEntry entry;
  std::string path;
  const bool ordinary = kind == JobKind::kOrdinary;
  // NewJobName fills in both the entry and the layout path. The kind decides whether it is an
  // ordinary job.
  if (platform::Status named = queue_.NewJobName(entry, path, ordinary); !named) {
    host_.showError(named.error());
    return false;
  }
  platform::Status queued = platform::replaceFileAtomically(path, page);
  // The job is added only after its layout file is in place. A failed write skips AddJob.
  if (queued) queued = queue_.AddJob(entry, description, path, record, true, true);
  if (!queued) {
    ::unlink(path.c_str());
    LogPrintf("%.*s not queued: %s\r\n", static_cast<int>(description.size()), description.data(),
              queued.error().c_str());
    host_.showError(queued.error());
    return false;
  }
  return true;
}

}  // namespace test_pages
