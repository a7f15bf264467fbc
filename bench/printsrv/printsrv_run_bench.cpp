// The whole print server run of one job: `printsrv` loads a 1 m long page of colour
// patches (1.6 m wide, or the model's width when it is narrower), composes it, halftones
// it through tundra_driver.drv and writes the device stream into a file port on
// /dev/null. Reported: the wall time of the run, and the peak resident memory of the
// server process (ru_maxrss of its rusage when it is reaped).
//
// The programs are taken from $TESSARO_BIN_DIR, else from the build's bin folder beside
// this program's folder; the benchmark is skipped when they are not there. Each run gets
// its job queued in-process, as `Tessaro -add` queues it but without starting a server,
// and data, settings and temporary files live in a scratch folder removed at the end.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/printer/printer_driver.h"
#include "app/startup/add_job.h"
#include "calibration/factory/calibration_factory.h"
#include "calibration/store/calibration_store.h"
#include "foundation/inks/ink_table.h"
#include "foundation/records/driver_devmode.h"
#include "foundation/records/job_log_record.h"
#include "foundation/system/system_folders.h"
#include "platform/atomic_file.h"
#include "platform/settings_store.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr const char* kModel = "Mimaki JV5-160.4C";
constexpr const char* kPlugin = "tundra_driver.drv";
constexpr const char* kCalibration = "Bench";
constexpr const char* kInks[] = {"Black", "Cyan", "Magenta", "Yellow"};
constexpr int kPageLengthMm = 1000;
constexpr int kPageWidthMm = 1600;
constexpr int kPatchMm = 100;
constexpr double kDpi = 720;
constexpr auto kSuccessorWait = std::chrono::seconds(30);

fs::path ProgramFolder() {
  if (const char* folder = std::getenv("TESSARO_BIN_DIR"); folder != nullptr && *folder != '\0') return folder;
  std::error_code error;
  return fs::read_symlink("/proc/self/exe", error).parent_path().parent_path() / "bin";
}

// A scratch folder holding the data, settings and temporary folders of the programs, set
// in the environment for as long as it lives.
class Scratch {
 public:
  Scratch() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/tessaro-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return;
    path_ = pattern;
    for (const char* variable : {"TESSARO_DATA_DIR", "TESSARO_SETTINGS_DIR", "TMPDIR"}) {
      const char* old = std::getenv(variable);
      saved_.push_back({variable, old != nullptr ? std::optional<std::string>(old) : std::nullopt});
    }
    set("TESSARO_DATA_DIR", "data");
    set("TESSARO_SETTINGS_DIR", "settings");
    set("TMPDIR", "tmp");
  }
  ~Scratch() {
    for (const auto& [variable, old] : saved_) old ? ::setenv(variable, old->c_str(), 1) : ::unsetenv(variable);
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  bool made() const { return !path_.empty(); }
  const fs::path& path() const { return path_; }

 private:
  void set(const char* variable, const char* folder) {
    std::error_code ignored;
    fs::create_directories(path_ / folder, ignored);
    ::setenv(variable, (path_ / folder).c_str(), 1);
  }

  fs::path path_;
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// Patches of 100 mm over the page, each its own mix of the four channels (some white).
std::string PatchLayout(int widthMm) {
  std::string text = "VX2_LAYOUT_V1\r\n";
  int patch = 0;
  for (int y = 0; y < kPageLengthMm; y += kPatchMm)
    for (int x = 0; x < widthMm; x += kPatchMm, ++patch) {
      const int w = std::min(kPatchMm, widthMm - x);
      text += "COLOR:" + std::to_string(x) + ".000000," + std::to_string(y) + ".000000," + std::to_string(w) +
              ".000000," + std::to_string(kPatchMm) + ".000000,CHANNEL";
      for (int channel = 0; channel < 4; ++channel) text += "," + std::to_string((patch * (37 + 53 * channel)) % 256);
      text += ",\r\n";
    }
  return text;
}

// The printer selection, the file port, the server's completion pauses left out (they
// wait, they do not work) and a calibration made from the plug-in's default record.
// The page width; nothing, with the reason in `error`, on failure.
std::optional<int> PrepareSettings(PrinterDriver& driver, std::string& error) {
  platform::SettingsStore settings = platform::SettingsStore::fromEnvironment();
  const char* const serverKey = "SOFTWARE\\QVR\\Tessaro II\\PrintServer";
  if (!settings.setString("SOFTWARE\\QVR\\Tessaro II\\Ports", kModel, "FILE:/dev/null") ||
      !settings.setDword(serverKey, "LogPauseMs", 0) || !settings.setDword(serverKey, "DropPauseMs", 0)) {
    error = "the settings could not be written";
    return std::nullopt;
  }
  if (!driver.Bind(kPlugin, kModel)) {
    error = std::string(kPlugin) + " could not be bound";
    return std::nullopt;
  }
  std::optional<std::vector<std::uint8_t>> record = driver.NewSettingsRecord(false);
  if (!record) {
    error = "no settings record for " + std::string(kModel);
    return std::nullopt;
  }
  DevmodeView head(*record);
  head.setCalibrationName(kCalibration);
  head.setCalibrationMode(devmode::kModeNormal);
  head.setChannelCount(static_cast<std::int8_t>(std::size(kInks)));
  for (std::size_t slot = 0; slot < std::size(kInks); ++slot) head.setInkId(slot, FindInkId(kInks[slot]).value());
  std::error_code ignored;
  fs::create_directories(GetCalibrationRoot(), ignored);
  std::unique_ptr<KLT_CLASS> made = CreateCalibration(*record, 681);
  if (!made) {
    error = "the calibration was not made: " + GetCalibrationError();
    return std::nullopt;
  }
  CloseCalibration(std::move(made));
  return std::min(kPageWidthMm, static_cast<int>(driver.GetMediaWidth()));
}

struct ServerRun {
  bool ok = false;
  std::string error;
  double seconds = 0;
  long peakKiB = 0;
};

// Runs `printsrv <model>` to its end and reaps the successor it starts for the queue
// (found empty), which this process collects as the subreaper of its descendants.
ServerRun RunServer(const fs::path& program) {
  ServerRun run;
  const std::string path = program.string();
  std::vector<std::string> arguments = {"printsrv", kModel};
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  if (const int failed = ::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ); failed != 0) {
    run.error = "printsrv not started: " + std::string(std::strerror(failed));
    return run;
  }
  int status = 0;
  rusage usage{};
  pid_t reaped = -1;
  do reaped = ::wait4(pid, &status, 0, &usage);
  while (reaped < 0 && errno == EINTR);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peakKiB = usage.ru_maxrss;

  const auto end = std::chrono::steady_clock::now() + kSuccessorWait;
  while (::waitpid(-1, nullptr, WNOHANG) >= 0) {
    if (std::chrono::steady_clock::now() > end) {
      run.error = "a successor of printsrv did not end";
      return run;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (reaped != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    run.error = "printsrv failed";
    return run;
  }
  run.ok = true;
  return run;
}

void BM_PrintServerRun(benchmark::State& state) {
  const fs::path bin = ProgramFolder();
  for (const char* file : {"printsrv", kPlugin, "Tessaro.mtx"})
    if (!fs::exists(bin / file)) {
      state.SkipWithError(("no " + (bin / file).string() + "; build the programs or set TESSARO_BIN_DIR").c_str());
      return;
    }
  if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
    state.SkipWithError("cannot collect the successors of printsrv");
    return;
  }
  Scratch scratch;
  if (!scratch.made()) {
    state.SkipWithError("no scratch folder");
    return;
  }
  HeadlessDriverHost host;
  PrinterDriver::Options options;
  options.programFolder = bin.string();
  PrinterDriver driver(host, options);
  std::string error;
  const std::optional<int> widthMm = PrepareSettings(driver, error);
  const fs::path layout = scratch.path() / "Patches.ldf";
  if (!widthMm || !platform::replaceFileAtomically(layout.string(), PatchLayout(*widthMm))) {
    state.SkipWithError(("not prepared: " + (error.empty() ? "the layout was not written" : error)).c_str());
    return;
  }
  AddJobOptions add;
  add.startServer = [](const std::string&) { return platform::Status::success(); };
  const std::string log = joblog::JobLogPath(GetMakerFolder());

  long peakKiB = 0;
  std::size_t printed = 0;
  for (auto _ : state) {
    const int queued = QueueLayoutFromCommandLine(driver, kCalibration, layout.string(), add);
    if (queued != kExitQueued) {
      state.SkipWithError(("the job was not queued: exit code " + std::to_string(queued)).c_str());
      break;
    }
    const ServerRun run = RunServer(bin / "printsrv");
    if (!run.ok) {
      state.SkipWithError(run.error.c_str());
      break;
    }
    platform::Result<std::vector<JobLogRecord>> records = joblog::ReadJobLog(log);
    if (!records || records->size() != ++printed || records->back().result != "OK") {
      state.SkipWithError("the job was not printed whole (see the job log)");
      break;
    }
    state.SetIterationTime(run.seconds);
    peakKiB = std::max(peakKiB, run.peakKiB);
  }
  state.counters["peak_rss"] = benchmark::Counter(static_cast<double>(peakKiB) * 1024, benchmark::Counter::kDefaults,
                                                  benchmark::Counter::kIs1024);
  const auto lines = static_cast<std::int64_t>(kPageLengthMm / 25.4 * kDpi);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * lines);
}

}  // namespace

BENCHMARK(BM_PrintServerRun)->UseManualTime()->Unit(benchmark::kSecond);
