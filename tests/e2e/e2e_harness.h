#pragma once
// What the end-to-end tests share. Each test runs the real programs as child processes
// from a program folder of its own holding copies of Tessaro, printsrv, one driver
// plug-in and Tessaro.mtx, as the programs find their plug-ins and matrices beside
// themselves; data and settings live in the test's own folders, where the printer
// selection names the plug-in and the print server runs with short pauses. The harness
// reads back the queue and the job log, and ends any server of the test when it ends.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/queue_view/queue_view_model.h"
#include "foundation/records/job_log_record.h"
#include "foundation/records/queue_entry.h"
#include "tests/app/queue_fakes.h"
#include "tests/app/queue_view_fakes.h"
#include "tests/drivers/test_driver_support.h"
#include "tests/support/queue_entry_printer.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wait_for.h"

namespace e2e {

using namespace std::chrono_literals;

inline constexpr auto kDeadline = 60s;
inline constexpr const char* kProductKey = "SOFTWARE\\QVR\\Tessaro II";
inline constexpr const char* kSettingsKey = "SOFTWARE\\QVR\\Tessaro II\\Settings";
inline constexpr const char* kServerKey = "SOFTWARE\\QVR\\Tessaro II\\PrintServer";

using test_support::WaitFor;

class ProgramFolderTest : public testing::Test {
 protected:
  // Installs the programs and the built plug-in `pluginFile`, and selects `printer` on it;
  // Add() queues layouts with `calibration`.
  ProgramFolderTest(std::string printer, std::string calibration, const std::filesystem::path& pluginFile);
  // No server of this test may outlive it; on failure the programs' debug logs are shown.
  void TearDown() override;

  std::filesystem::path bin() const { return root.path() / "bin"; }
  std::filesystem::path data() const { return root.path() / "data"; }
  std::filesystem::path que() const { return data() / "Que"; }
  std::filesystem::path suspendFile() const { return data() / "VXsuspend"; }
  std::string queueFile() const { return (que() / (printer_ + ".que")).string(); }

  // Runs a program of the program folder to its end; its exit code (128 + the signal
  // that ended it).
  int Run(const std::string& program, const std::vector<std::string>& arguments);
  // The same, started by hand from a terminal: its exit code and what it said there (its
  // standard output and error).
  std::pair<int, std::string> RunByHand(const std::string& program, const std::vector<std::string>& arguments);
  // `Tessaro -add <calibration> <file>`.
  int Add(const std::filesystem::path& file);
  // Starts the print server detached, as the workstation does.
  void StartServer();

  std::vector<QueueEntry> Queue() const;
  std::vector<JobLogRecord> JobLog() const;
  // The process that serves the queue, if one does.
  std::optional<pid_t> Server() const;
  // How many print servers of the program folder run; nothing when that cannot be told.
  std::optional<std::size_t> RunningServers() const;
  // No print server of the program folder runs any more. A server starts the next one
  // before it ends, and that one takes the queue only a moment later, so a queue that no
  // server holds is not yet the end of the chain: this is.
  bool ServersEnded() const { return RunningServers() == 0u; }
  // Kills the server of the queue (SIGKILL, as when the machine goes off) once it is the
  // only one running, so that no server started before (by an -add) takes the queue
  // after it, and waits until it has ended and let go of the queue's locks.
  void KillServer();
  // The queue is empty and no server serves it any more.
  bool Idle() const { return Queue().empty() && ServersEnded(); }

  // What the workstation's queue commands do to the head record, under the queue lock.
  void WorkstationSets(std::uint8_t status, const std::string& text);
  // What a queue command does to the records (a request and a move at once), under the
  // queue lock: `edit` changes the records read, which are then written back.
  void WorkstationEdits(const std::function<void(std::vector<QueueEntry>& records)>& edit);
  // Options of the operator's queue view of the test's data folder, whose commands start
  // the print server as the workstation does.
  QueueViewModel::Options QueueViewOptions();
  // The operator's queue view of the test's printer, with QueueViewOptions() unless told
  // otherwise.
  struct OperatorView {
    explicit OperatorView(ProgramFolderTest& test) : OperatorView(test, test.QueueViewOptions()) {}
    OperatorView(const ProgramFolderTest& test, QueueViewModel::Options options);

    queue_fakes::FakeHost host;
    queue_view_fakes::FakeViewHost viewHost;
    QueueViewModel model;
  };

  void DumpDebugLogs() const;

  // Makes the test's calibration for its printer as the calibration manager makes a new
  // one, from the plug-in's default record with `inks` in its first ink slots, through
  // the calibration factory (a failure fails the test).
  void MakeCalibration(const std::vector<std::string>& inks);

  test_support::ScratchFolder root;
  test_driver::ScopedEnv dataEnv;
  test_driver::ScopedEnv settingsEnv;

 private:
  std::string printer_;
  std::string calibration_;
  std::string pluginName_;
};

// A layout of one square of `sideMm` per channel, one under the other, each that channel
// alone at full: every channel's band prints on lines of its own.
std::string ChannelBandLayout(int channels, int sideMm);

// Writes an RGBA TIFF of `width` x `height` pixels through the image layer, pixel (x, y)
// in colour(x, y).
using Rgba = std::array<std::uint8_t, 4>;
void WriteRgbaImage(const std::filesystem::path& path, int width, int height,
                    const std::function<Rgba(int x, int y)>& colour);

}  // namespace e2e
