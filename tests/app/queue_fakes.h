#pragma once
// Stand-ins for what the workstation's queue asks of its surroundings: the main window
// (dialogs, settings, refresh), the clock and the print-server start. Shared by the app
// and print-server tests.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "caltools/queue/queue_status.h"
#include "foundation/records/queue_entry.h"
#include "tests/support/queue_entry_printer.h"

namespace queue_fakes {

// An ordinary time for the fake clocks: 2024-01-12, in seconds.
inline constexpr std::int64_t kNoon = 0x65A1B2C3;

class FakeHost : public QueueHost {
 public:
  std::string printer = "Mimaki JV5-160.4C";
  ColourBandOptions bands;
  bool wantsJobName = false;
  std::optional<std::string> jobNameAnswer;
  std::vector<std::string> proposals;
  int customerDialogs = 0;
  int changes = 0;

  std::string currentPrinterName() const override { return printer; }
  ColourBandOptions colourBandOptions() const override { return bands; }
  bool driverWantsJobName() const override { return wantsJobName; }
  std::optional<std::string> askJobName(const std::string& proposal) override {
    proposals.push_back(proposal);
    return jobNameAnswer;
  }
  void askCustomer() override { ++customerDialogs; }
  void queueChanged() override { ++changes; }
};

// A clock that stands still until the caller pauses; each pause moves it on by its length.
class FakeClock : public JobClock {
 public:
  explicit FakeClock(std::int64_t seconds) : milliseconds_(seconds * 1000) {}
  std::int64_t nowSeconds() override { return milliseconds_ / 1000; }
  void pause(std::chrono::milliseconds duration) override {
    milliseconds_ += duration.count();
    ++pauses;
  }
  int pauses = 0;

 private:
  std::int64_t milliseconds_;
};

// Records the printers whose server was started.
struct FakeStarter {
  std::vector<std::string> started;
  PrintServerStarter starter() {
    return [this](const std::string& printer) {
      started.push_back(printer);
      return platform::Status::success();
    };
  }
};

// A driver settings record of the given length, with an ink count and a calibration name.
inline std::vector<std::uint8_t> settingsRecord(std::size_t length = 252, std::int8_t inkCount = 4) {
  std::vector<std::uint8_t> record(length);
  for (std::size_t i = 0; i < length; ++i) record[i] = static_cast<std::uint8_t>(i * 7);
  record[64] = static_cast<std::uint8_t>(inkCount);
  const std::string calibration = "Silk 720";
  std::fill(record.begin() + 66, record.begin() + 108, 0);
  std::copy(calibration.begin(), calibration.end(), record.begin() + 66);
  return record;
}

// Writes the records as a queue file, replacing what was there.
inline void WriteQueueFile(const std::string& path, const std::vector<QueueEntry>& records) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (const QueueEntry& entry : records) {
    const QueueEntryBytes bytes = entry.encode();
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
}

// The whole records of a queue file.
inline std::vector<QueueEntry> ReadQueueFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<QueueEntry> records;
  for (std::size_t at = 0; at + QueueEntry::kSize <= bytes.size(); at += QueueEntry::kSize)
    records.push_back(QueueEntry::decode(std::span<const std::uint8_t, QueueEntry::kSize>(
        reinterpret_cast<const std::uint8_t*>(bytes.data() + at), QueueEntry::kSize)));
  return records;
}

}  // namespace queue_fakes
