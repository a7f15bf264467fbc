#pragma once
// The surroundings of test pages printed into a queue folder of the test's own: a queue
// whose print-server start is only recorded, a driver that is asked nothing and windows that
// keep the errors shown. Shared by the tests of the tools that queue pages.

#include <algorithm>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/test_pages/test_pages.h"
#include "caltools/queue/queue_status.h"
#include "foundation/records/queue_entry.h"
#include "foundation/system/system_folders.h"
#include "tests/app/queue_fakes.h"

namespace queued_pages {

inline std::filesystem::path QueueFolder() { return std::filesystem::path(GetMakerFolder()) / "Que"; }

// Every file of the queue folder but the queue itself, sorted.
inline std::vector<std::string> JobFiles() {
  std::vector<std::string> files;
  for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(QueueFolder()))
    if (entry.path().extension() != ".que") files.push_back(entry.path().filename().string());
  std::sort(files.begin(), files.end());
  return files;
}

// The workstation's queue for one printer; starting the print server only records the printer.
struct TemporaryQueue {
  explicit TemporaryQueue(std::string printer) { host.printer = std::move(printer); }

  // Empties the queue folder first, so each case sees only its own jobs.
  platform::Status OpenEmpty() {
    std::filesystem::remove_all(QueueFolder());
    return queue.OpenQueue();
  }
  std::vector<QueueEntry> Jobs() const { return queue_fakes::ReadQueueFile(queue.queuePath()); }

  queue_fakes::FakeHost host;
  queue_fakes::FakeStarter starter;
  CQueStatus queue{host, CQueStatus::Options{.startServer = starter.starter()}};
};

// The tools name their calibration, so the test pages ask nothing of a driver.
class NoDriver : public test_pages::TestPagePrinter {
 public:
  std::optional<std::vector<std::uint8_t>> LoadJobSettings(std::string_view) override { return std::nullopt; }
  std::optional<std::vector<std::uint8_t>> NewSettingsRecord(bool) override { return std::nullopt; }
  std::optional<std::string> PrintingModeText(std::span<const std::uint8_t>) const override { return std::nullopt; }
  const KLT_CLASS* CurrentCalibration() const override { return nullptr; }
  std::string CurrentCalibrationName() const override { return {}; }
};

// Keeps every error shown, in order, in the caller's list; every question is answered yes
// and the calibration dialogs are not needed.
class RecordingWindows : public test_pages::TestPagesHost {
 public:
  explicit RecordingWindows(std::vector<std::string>& errors) : errors_(errors) {}
  void showError(std::string_view text) override { errors_.emplace_back(text); }
  bool askYesNo(std::string_view) override { return true; }
  bool RunTransparencyDialog(KLT_CLASS&) override { return true; }
  std::optional<test_pages::ColourPageChoice> RunColourCalibrationDialog() override { return std::nullopt; }

 private:
  std::vector<std::string>& errors_;
};

}  // namespace queued_pages
