/*
 * Reloads the layout of the last job in the job log and adopts that job's settings file from the
 * log's folder. It does this only when a calibration is present.
 */
#include "app/commands/reload_last_job.h"

#include <string>
#include <vector>

#include "app/startup/workstation_app.h"
#include "foundation/records/job_log_record.h"
#include "layout/layout_writer.h"
#include "platform/paths.h"

platform::Result<LastJobReload> ReloadLastPrintedJob(WorkstationApp& app) {
  if (!app.driver().HasCalibration()) return LastJobReload::kNoCalibration;
  const std::string log = joblog::JobLogPath(app.dataFolder());
  platform::Result<std::vector<JobLogRecord>> records = joblog::ReadJobLog(log);
  if (!records) return platform::Error{records.error()};
  // An empty log is an outcome, not an error.
  if (records->empty()) return LastJobReload::kNothingLogged;

  const std::string done(platform::folderOf(log));
  const std::string& job = records->back().jobName;
  platform::Result<std::string> layout = JobLayoutPath(done, job);
  if (!layout) return platform::Error{layout.error()};
  // The settings are adopted only after the layout has loaded; on a load failure the driver is
  // left unchanged.
  if (platform::Status loaded = app.LoadLayout(*layout); !loaded) return platform::Error{loaded.error()};
  app.driver().AdoptJobSettings(platform::joinPath(done, job + ".cfg"));
  return LastJobReload::kLoaded;
}
