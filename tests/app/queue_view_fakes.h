#pragma once
// What the queue view tests share: a queue folder with jobs, their files and the runs kept
// beside them, a view host that records what the view hands the ink window, and the
// print-server start and end.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/queue_view/queue_view_model.h"
#include "foundation/records/job_log_record.h"
#include "foundation/records/run_record.h"
#include "tests/app/queue_fakes.h"

namespace queue_view_fakes {

class FakeViewHost : public QueueViewHost {
 public:
  std::vector<std::uint8_t> record = queue_fakes::settingsRecord();
  std::vector<CurrentJobInk> currentInks;
  int lastJobInks = 0;
  std::vector<std::string> openedLayouts;

  std::vector<std::uint8_t> currentSettingsRecord() const override { return record; }
  void showCurrentJobInk(const CurrentJobInk& ink) override { currentInks.push_back(ink); }
  void showLastJobInk() override { ++lastJobInks; }
  platform::Status openJobLayout(const std::string& ldfPath) override {
    openedLayouts.push_back(ldfPath);
    return platform::Status::success();
  }
  int inkUpdates() const { return static_cast<int>(currentInks.size()) + lastJobInks; }
};

// Records the print servers ended.
struct FakeEnder {
  std::vector<std::string> ended;
  QueueViewModel::ServerEnder ender() {
    return [this](const std::string& printer, const std::string&) {
      ended.push_back(printer);
      return 0;
    };
  }
};

// A job record: name, status and group (size 0: a job of its own).
inline QueueEntry Job(std::string name, std::uint8_t status = kQueueQueued, int groupSize = 0, int groupIndex = 0) {
  QueueEntry entry;
  entry.jobName = std::move(name);
  entry.description = entry.jobName + ".tif";
  entry.status = status;
  entry.copies = static_cast<std::int8_t>(groupSize);
  entry.currentCopy = static_cast<std::int8_t>(groupIndex);
  return entry;
}

// A data folder's queue: the queue file and each job's .ldf and .cfg.
class QueueFolder {
 public:
  QueueFolder(std::filesystem::path data, std::string printer) : data_(std::move(data)), printer_(std::move(printer)) {
    std::filesystem::create_directories(data_ / "Que");
  }

  std::filesystem::path queueFile() const { return data_ / "Que" / (printer_ + ".que"); }
  std::filesystem::path jobFile(const std::string& job, const char* extension) const {
    return data_ / "Que" / (job + "." + extension);
  }

  // Replaces the queue file; with `withFiles`, writes each job's files too.
  void write(const std::vector<QueueEntry>& records, bool withFiles = true) const {
    queue_fakes::WriteQueueFile(queueFile().string(), records);
    if (!withFiles) return;
    for (const QueueEntry& entry : records) {
      std::ofstream(jobFile(entry.jobName, "ldf")) << "VX2_LAYOUT_V1\r\n";
      std::ofstream(jobFile(entry.jobName, "cfg")) << "settings";
    }
  }
  std::vector<QueueEntry> read() const { return queue_fakes::ReadQueueFile(queueFile().string()); }

  // The job names of the queue file, in order.
  std::vector<std::string> names() const {
    std::vector<std::string> names;
    for (const QueueEntry& entry : read()) names.push_back(entry.jobName);
    return names;
  }
  bool hasFiles(const std::string& job) const {
    return std::filesystem::exists(jobFile(job, "ldf")) || std::filesystem::exists(jobFile(job, "cfg"));
  }

  // Keeps the record of a run of the job beside it, as a server does before the job log
  // takes the run (an empty result: the place reserved for a run not ended).
  void keepRun(const std::string& job, std::int32_t startTime, std::string result,
               runrecord::AfterRun after = runrecord::AfterRun::kLeavesQueue) const {
    JobLogRecord run;
    run.jobName = job;
    run.startTime = startTime;
    run.result = std::move(result);
    const platform::Status kept = runrecord::Write(data_.string(), run, after);
    ASSERT_TRUE(kept) << kept.error();
  }
  bool keepsRun(const std::string& job) const { return std::filesystem::exists(jobFile(job, "run")); }
  // Appends the run to the job log, as a server does once the run has ended.
  void logRun(const std::string& job, std::int32_t startTime, std::string result) const {
    JobLogRecord run;
    run.jobName = job;
    run.startTime = startTime;
    run.result = std::move(result);
    std::filesystem::create_directories(queuefiles::DoneFolder(data_.string()));
    const platform::Status logged = joblog::AppendJobLogRecord(joblog::JobLogPath(data_.string()), run);
    ASSERT_TRUE(logged) << logged.error();
  }

 private:
  std::filesystem::path data_;
  std::string printer_;
};

}  // namespace queue_view_fakes
