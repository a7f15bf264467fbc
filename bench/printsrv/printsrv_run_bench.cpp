// The whole print server run of one job: `printsrv` loads a 1 m long page (1.6 m wide, or
// the model's width when it is narrower), composes it, halftones it through
// tundra_driver.drv and writes the device stream into a file port on /dev/null. Three pages:
// colour patches through a 4-ink calibration, and one photographic RGB picture (smooth
// shapes with fine grain, never flat colour) through a measured 8-ink calibration with
// 2-bit dots, the server pinned to two cores, once on the 1 m page and once stretched
// over a page ten times as long, whose peak memory must stay that of the short one; and
// the picture once more through a 4-ink version-700 calibration (each pixel through Lab
// and the channel gamut), measured the calibration wizard's way from its own pages
// printed on a simulated printer before the run is timed. Reported: the wall time of the run, the
// page's megapixels per second and the peak resident memory of the server process
// (ru_maxrss of its rusage when it is reaped). Beside them, in the same run, Little CMS
// converts the picture's page pixels from sRGB to CMYK on the same two cores.
//
// The programs are taken from $TESSARO_BIN_DIR, else from the build's bin folder beside
// this program's folder; the benchmark is skipped when they are not there. Each run gets
// its job queued in-process, as `Tessaro -add` queues it but without starting a server,
// and data, settings and temporary files live in a scratch folder removed at the end.

#include <benchmark/benchmark.h>
#include <lcms2.h>
#include <sched.h>
#include <spawn.h>
#include <tiffio.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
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
#include "drivers/tundra_driver/tundra_models.h"
#include "app/startup/add_job.h"
#include "calibration/factory/calibration_factory.h"
#include "calibration/store/calibration_store.h"
#include "foundation/inks/ink_table.h"
#include "foundation/records/driver_devmode.h"
#include "foundation/records/job_log_record.h"
#include "foundation/system/system_folders.h"
#include "platform/atomic_file.h"
#include "platform/port_devices.h"
#include "platform/settings_store.h"
#include "tests/support/calibration/synthetic_calibration.h"
#include "tools/print_sample/printed_calibration.h"
#include "tools/print_sample/sample_calibration.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr const char* kPlugin = "tundra_driver.drv";
constexpr const char* kCalibration = "Bench";

// How the job's calibration is measured before the run.
enum class Measuring {
  kNone,
  kDensityTest,    // the density test from the sample's printing model in memory (version 681)
  kThroughPrints,  // the wizard's pages printed and read back (version 700)
};

// The job of one benchmark: printer, inks, dots and page.
struct JobSetup {
  const char* model;
  std::vector<const char*> inks;
  bool variableDots;  // 2-bit dots of three sizes, else one size
  Measuring measuring;
  bool picture;  // the photographic picture, else colour patches
  int pageLengthMm;
};
constexpr int kPageLengthMm = 1000;
const std::vector<const char*> kFourInks{"Black", "Cyan", "Magenta", "Yellow"};
const JobSetup kPatchJob{"Mimaki JV5-160.4C", kFourInks, false, Measuring::kNone, false, kPageLengthMm};
const std::vector<const char*> kPictureInks{"Black",      "Cyan",          "Magenta", "Yellow",
                                            "Light Cyan", "Light Magenta", "Orange",  "Green"};
const JobSetup kPictureJob{"Mimaki JV5-160.8C", kPictureInks, true, Measuring::kDensityTest, true, kPageLengthMm};
// The same picture stretched over a page ten times as long: the server's memory must not
// grow with the page length.
const JobSetup kLongPictureJob{"Mimaki JV5-160.8C", kPictureInks, true, Measuring::kDensityTest, true,
                               10 * kPageLengthMm};
const JobSetup kVersion700PictureJob{"Mimaki JV5-160.4C", kFourInks, true, Measuring::kThroughPrints, true,
                                     kPageLengthMm};

// The picture, enlarged to the page as a scan of a design would be.
constexpr int kPictureWidth = 4000;
constexpr int kPictureHeight = 2500;
constexpr int kPageWidthMm = 1600;
constexpr int kPatchMm = 100;
constexpr double kDpi = 720;
constexpr auto kSuccessorWait = std::chrono::seconds(30);
constexpr int kPinnedCores = 2;

// The page in pixels at the job's resolution.
std::int64_t PagePixels(int widthMm, int lengthMm) {
  return static_cast<std::int64_t>(widthMm / 25.4 * kDpi) * static_cast<std::int64_t>(lengthMm / 25.4 * kDpi);
}

// Detail like a photograph's: a few smooth shapes of different scales, with grain.
std::array<std::uint8_t, 3> PicturePixel(int x, int y) {
  const double u = x / static_cast<double>(kPictureWidth), v = y / static_cast<double>(kPictureHeight);
  std::array<std::uint8_t, 3> rgb{};
  for (int c = 0; c < 3; ++c) {
    const double smooth = 0.5 + 0.25 * std::sin(6.3 * (u * (1.5 + c) + v * 0.7) + c) +
                          0.15 * std::sin(31 * u * v + 2.0 * c) + 0.08 * std::cos(97 * (u - 0.3 * v) + c);
    const int grain = static_cast<int>(((x * 2654435761u + y * 40503u + static_cast<unsigned>(c) * 97u) >> 12) & 15) - 8;
    rgb[static_cast<std::size_t>(c)] =
        static_cast<std::uint8_t>(std::clamp(static_cast<int>(smooth * 255) + grain, 0, 255));
  }
  return rgb;
}

bool WritePicture(const fs::path& path) {
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  if (tiff == nullptr) return false;
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kPictureWidth);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kPictureHeight);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 16);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(kPictureWidth) * 3);
  bool written = true;
  for (int y = 0; y < kPictureHeight && written; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) {
      const std::array<std::uint8_t, 3> pixel = PicturePixel(x, y);
      std::copy(pixel.begin(), pixel.end(), row.begin() + 3 * x);
    }
    written = TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(y), 0) == 1;
  }
  TIFFClose(tiff);
  return written;
}

// The picture over the whole page.
std::string PictureLayout(const fs::path& picture, int widthMm, int lengthMm) {
  return "VX2_LAYOUT_V1\r\nIMAGE:" + picture.string() + ",0,0.000000,0.000000," + std::to_string(widthMm) +
         ".000000," + std::to_string(lengthMm) + ".000000," + std::to_string(widthMm) + ".000000," +
         std::to_string(lengthMm) + ".000000,0.000000,0.000000,1.00,0,0,0,3,0,0, , ,0,0,0,0,0,0,0,0,0\r\n";
}

// Keeps this process, and the programs it starts, on the first `cores` cores it may use,
// for as long as it lives.
class PinnedCores {
 public:
  explicit PinnedCores(int cores) {
    if (::sched_getaffinity(0, sizeof(saved_), &saved_) != 0) return;
    cpu_set_t pinned;
    CPU_ZERO(&pinned);
    int taken = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && taken < cores; ++cpu)
      if (CPU_ISSET(cpu, &saved_)) {
        CPU_SET(cpu, &pinned);
        ++taken;
      }
    pinned_ = taken == cores && ::sched_setaffinity(0, sizeof(pinned), &pinned) == 0;
  }
  ~PinnedCores() {
    if (pinned_) ::sched_setaffinity(0, sizeof(saved_), &saved_);
  }
  PinnedCores(const PinnedCores&) = delete;
  PinnedCores& operator=(const PinnedCores&) = delete;
  bool pinned() const { return pinned_; }

 private:
  cpu_set_t saved_{};
  bool pinned_ = false;
};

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

// Measures the made calibration as the wizard does: its pages go through the printer's
// queue and the print server into `pagesPort`, and are read back from the simulated sheet,
// as the sample job measures its calibration.
platform::Status MeasureThroughPrints(PrinterDriver& driver, std::unique_ptr<KLT_CLASS>& made, const JobSetup& job,
                                      const fs::path& pagesPort) {
  platform::SettingsStore settings = platform::SettingsStore::fromEnvironment();
  if (platform::Status mapped = settings.setString(platform::kPortsSettingsKey, job.model, "FILE:" + pagesPort.string());
      !mapped)
    return mapped;
  const platform::Status measured =
      sample::MeasureThroughPrints(made, sample::SampleMeasuring(driver, pagesPort, ProgramFolder().string()));
  if (!measured) return measured;
  return settings.setString(platform::kPortsSettingsKey, job.model, "FILE:/dev/null");
}

// The printer selection, the file port, the server's completion pauses left out (they
// wait, they do not work) and a calibration made from the plug-in's default record,
// measured as the job asks (the wizard's pages print into `pagesPort`). The page width;
// nothing, with the reason in `error`, on failure.
std::optional<int> PrepareSettings(PrinterDriver& driver, const JobSetup& job, const fs::path& pagesPort,
                                   std::string& error) {
  platform::SettingsStore settings = platform::SettingsStore::fromEnvironment();
  const char* const serverKey = "SOFTWARE\\QVR\\Tessaro II\\PrintServer";
  if (!settings.setString(platform::kPortsSettingsKey, job.model, "FILE:/dev/null") ||
      !settings.setDword(serverKey, "LogPauseMs", 0) || !settings.setDword(serverKey, "DropPauseMs", 0)) {
    error = "the settings could not be written";
    return std::nullopt;
  }
  if (!driver.Bind(kPlugin, job.model)) {
    error = std::string(kPlugin) + " could not be bound";
    return std::nullopt;
  }
  std::optional<std::vector<std::uint8_t>> record = driver.NewSettingsRecord(false);
  if (!record) {
    error = "no settings record for " + std::string(job.model);
    return std::nullopt;
  }
  DevmodeView head(*record);
  head.setCalibrationName(kCalibration);
  head.setCalibrationMode(devmode::kModeNormal);
  head.setChannelCount(static_cast<std::int8_t>(job.inks.size()));
  for (std::size_t slot = 0; slot < job.inks.size(); ++slot) head.setInkId(slot, FindInkId(job.inks[slot]).value());
  if (job.variableDots) {
    head.setDotSetting(3);
    (*record)[tundra::field::kDotSize] = 3;
  }
  std::error_code ignored;
  fs::create_directories(GetCalibrationRoot(), ignored);
  std::unique_ptr<KLT_CLASS> made = CreateCalibration(*record, job.measuring == Measuring::kThroughPrints ? 700 : 681);
  if (!made) {
    error = "the calibration was not made: " + GetCalibrationError();
    return std::nullopt;
  }
  platform::Status measured;
  if (job.measuring == Measuring::kDensityTest) measured = sample::WriteMeasuredDensityTest(*made);
  if (job.measuring == Measuring::kThroughPrints) measured = MeasureThroughPrints(driver, made, job, pagesPort);
  CloseCalibration(std::move(made));
  if (!measured) {
    error = "the calibration was not measured: " + measured.error();
    return std::nullopt;
  }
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
ServerRun RunServer(const fs::path& program, const char* model) {
  ServerRun run;
  const std::string path = program.string();
  std::vector<std::string> arguments = {"printsrv", model};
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

void PrintServerRun(benchmark::State& state, const JobSetup& job) {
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
  const std::optional<int> widthMm = PrepareSettings(driver, job, scratch.path() / "calibration-pages.prn", error);
  if (!widthMm) {
    state.SkipWithError(("not prepared: " + error).c_str());
    return;
  }
  const fs::path picture = scratch.path() / "Picture.tif";
  if (job.picture && !WritePicture(picture)) {
    state.SkipWithError("the picture was not written");
    return;
  }
  const fs::path layout = scratch.path() / (job.picture ? "Picture.ldf" : "Patches.ldf");
  if (!platform::replaceFileAtomically(layout.string(),
                                       job.picture ? PictureLayout(picture, *widthMm, job.pageLengthMm) : PatchLayout(*widthMm))) {
    state.SkipWithError("not prepared: the layout was not written");
    return;
  }
  AddJobOptions add;
  add.startServer = [](const std::string&) { return platform::Status::success(); };
  const std::string log = joblog::JobLogPath(GetMakerFolder());

  long peakKiB = 0;
  std::size_t printed = 0;
  double seconds = 0;
  for (auto _ : state) {
    const int queued = QueueLayoutFromCommandLine(driver, kCalibration, layout.string(), add);
    if (queued != kExitQueued) {
      state.SkipWithError(("the job was not queued: exit code " + std::to_string(queued)).c_str());
      break;
    }
    std::optional<PinnedCores> pinned;
    if (job.picture) {
      pinned.emplace(kPinnedCores);
      if (!pinned->pinned()) {
        state.SkipWithError("the server cannot be pinned to two cores");
        break;
      }
    }
    const ServerRun run = RunServer(bin / "printsrv", job.model);
    pinned.reset();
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
    seconds += run.seconds;
    peakKiB = std::max(peakKiB, run.peakKiB);
  }
  state.counters["peak_rss"] = benchmark::Counter(static_cast<double>(peakKiB) * 1024, benchmark::Counter::kDefaults,
                                                  benchmark::Counter::kIs1024);
  if (seconds > 0)
    state.counters["Mpx_per_s"] = static_cast<double>(PagePixels(*widthMm, job.pageLengthMm)) * static_cast<double>(printed) / seconds / 1e6;
  const auto lines = static_cast<std::int64_t>(job.pageLengthMm / 25.4 * kDpi);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * lines);
}

void BM_PrintServerRun(benchmark::State& state) { PrintServerRun(state, kPatchJob); }
void BM_PrintServerPicture(benchmark::State& state) { PrintServerRun(state, kPictureJob); }
void BM_PrintServerLongPicture(benchmark::State& state) { PrintServerRun(state, kLongPictureJob); }
void BM_PrintServerVersion700Picture(benchmark::State& state) { PrintServerRun(state, kVersion700PictureJob); }

// Little CMS converting the picture's page pixels (each page line built from its picture
// row, enlarged across as the composer enlarges it) from sRGB to CMYK, a line at a time
// on each of the two cores the server gets.
void BM_LittleCmsPicturePixels(benchmark::State& state) {
  Scratch scratch;
  const fs::path cmykPath = scratch.path() / "cmyk.icc";
  calibration_test::WriteDeviceProfile(cmykPath, 4);
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHPROFILE cmyk = cmsOpenProfileFromFile(cmykPath.c_str(), "r");
  cmsHTRANSFORM transform =
      cmyk ? cmsCreateTransform(srgb, TYPE_RGB_8, cmyk, TYPE_CMYK_8, INTENT_PERCEPTUAL, 0) : nullptr;
  if (transform == nullptr) {
    state.SkipWithError("no transform to CMYK");
    if (cmyk) cmsCloseProfile(cmyk);
    cmsCloseProfile(srgb);
    return;
  }
  const int width = static_cast<int>(kPageWidthMm / 25.4 * kDpi);
  const int lines = static_cast<int>(kPageLengthMm / 25.4 * kDpi);
  PinnedCores pinned(kPinnedCores);
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto convert = [&](int first) {
      std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * 3), out(static_cast<std::size_t>(width) * 4);
      int shownRow = -1;
      for (int line = first; line < lines; line += kPinnedCores) {
        const int row = static_cast<int>(static_cast<std::int64_t>(line) * kPictureHeight / lines);
        if (row != shownRow) {
          for (int x = 0; x < width; ++x) {
            const std::array<std::uint8_t, 3> pixel =
                PicturePixel(static_cast<int>(static_cast<std::int64_t>(x) * kPictureWidth / width), row);
            std::copy(pixel.begin(), pixel.end(), rgb.begin() + 3 * x);
          }
          shownRow = row;
        }
        cmsDoTransform(transform, rgb.data(), out.data(), static_cast<cmsUInt32Number>(width));
        benchmark::DoNotOptimize(out.data());
      }
    };
    std::vector<std::thread> threads;
    for (int core = 0; core < kPinnedCores; ++core) threads.emplace_back(convert, core);
    for (std::thread& thread : threads) thread.join();
    const double run = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(run);
    seconds += run;
  }
  cmsDeleteTransform(transform);
  cmsCloseProfile(cmyk);
  cmsCloseProfile(srgb);
  if (seconds > 0)
    state.counters["Mpx_per_s"] =
        static_cast<double>(PagePixels(kPageWidthMm, kPageLengthMm)) * static_cast<double>(state.iterations()) / seconds / 1e6;
}

}  // namespace

BENCHMARK(BM_PrintServerRun)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_PrintServerPicture)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_PrintServerLongPicture)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_PrintServerVersion700Picture)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_LittleCmsPicturePixels)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
