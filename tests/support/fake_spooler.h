#pragma once
// A spooler that keeps its jobs in memory, for the tests of spooled output and of the
// plug-ins that print through it. Every refusal can be switched on, and what it says of a
// job at each read comes from `progressScript`, the last entry repeating.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/spooler/spooler.h"

namespace fake_spooler {

using Bytes = std::vector<std::uint8_t>;
using spooler::JobProgress;
using spooler::QueueInfo;

struct FakeJob {
  std::string queue;
  Bytes data;
  bool finished = false;
  bool released = false;  // jobs are created held
  int cancels = 0;
};

// A spooler that keeps its jobs in memory. What it says of a job at each read comes from
// `progressScript`, the last entry repeating.
class FakeSpooler : public spooler::Spooler {
 public:
  std::vector<QueueInfo> queueList = {{"Office", "HP LaserJet 4250"},
                                      {"Proof1", "EPSON Stylus Pro 4000 raw"},
                                      {"Proof2", "EPSON Stylus Pro 4000"}};
  bool refuseOpen = false;
  bool refuseJob = false;
  bool refuseDocument = false;
  bool failWrites = false;
  bool refuseFinish = false;
  bool refuseRelease = false;
  bool refuseCancel = false;
  int unreadableFromRead = -1;  // from this read on the spooler does not answer; -1 never
  std::vector<JobProgress> progressScript = {{}, {.ended = true}};  // waits, then has sent it
  std::map<std::string, std::size_t> settingsSizes = {{"Office", 1200}, {"Proof1", 0}};

  std::map<int, FakeJob> jobs;
  std::vector<std::string> openedQueues;
  int reads = 0;
  int nextId = 41;

  std::vector<QueueInfo> queues() override { return queueList; }
  std::unique_ptr<spooler::SpoolerConnection> open(const std::string& queue) override;
  std::optional<std::size_t> defaultSettingsSize(const std::string& queue) override {
    const auto found = settingsSizes.find(queue);
    if (found == settingsSizes.end()) return std::nullopt;
    return found->second;
  }
};

class FakeConnection : public spooler::SpoolerConnection {
 public:
  FakeConnection(FakeSpooler& spooler, std::string queue) : spooler_(spooler), queue_(std::move(queue)) {}

  int startJob(std::string_view) override {
    if (spooler_.refuseJob) return 0;
    const int id = spooler_.nextId++;
    spooler_.jobs[id].queue = queue_;
    return id;
  }
  bool startDocument(int job, std::string_view) override {
    job_ = job;
    return !spooler_.refuseDocument;
  }
  bool write(std::span<const std::uint8_t> bytes) override {
    if (spooler_.failWrites) return false;
    Bytes& data = spooler_.jobs.at(job_).data;
    data.insert(data.end(), bytes.begin(), bytes.end());
    return true;
  }
  bool finishDocument() override {
    if (spooler_.refuseFinish) return false;
    spooler_.jobs.at(job_).finished = true;
    return true;
  }
  bool releaseJob(int job) override {
    if (spooler_.refuseRelease) return false;
    spooler_.jobs.at(job).released = true;
    return true;
  }
  std::optional<JobProgress> progress(int) override {
    const int read = spooler_.reads++;
    if (spooler_.unreadableFromRead >= 0 && read >= spooler_.unreadableFromRead) return std::nullopt;
    const auto& script = spooler_.progressScript;
    return script[std::min<std::size_t>(read, script.size() - 1)];
  }
  bool cancel(int job) override {
    ++spooler_.jobs.at(job).cancels;
    return !spooler_.refuseCancel;
  }
  int lastError() const override { return 1030; }

 private:
  FakeSpooler& spooler_;
  std::string queue_;
  int job_ = 0;
};

inline std::unique_ptr<spooler::SpoolerConnection> FakeSpooler::open(const std::string& queue) {
  if (refuseOpen) return nullptr;
  openedQueues.push_back(queue);
  return std::make_unique<FakeConnection>(*this, queue);
}

}  // namespace fake_spooler
