// Opening a legacy calibration whose model image has the full grid of 256 L* planes of
// 256 x 256 cells (84 MB for four inks, filled sparsely as a measured grid is), with and
// without the folder's list of filled cells. Without the list, Load scans every cell of
// the mapped image; with it, only the list is read. Reported beside the time: the memory
// that became resident during the load (the image pages the scan touched included) and
// the process's peak.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "calibration/factory/calibration_factory.h"
#include "calibration/object/klt_variants.h"
#include "tests/support/calibration/legacy_folder.h"

namespace {

// Two folders, one with `klt_pos`, in a data folder of their own, removed at exit.
class BenchFolders {
 public:
  BenchFolders() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tessaro-bench-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create the benchmark data folder");
    folder_ = pattern;
    setenv("TESSARO_DATA_DIR", folder_.c_str(), 1);
    calibration_test::LegacyFolder::Options options;
    options.version = 420;
    options.planes = 256;
    options.columns = options.rows = 256;
    options.name = "Scanned";
    calibration_test::LegacyFolder::Write(options);
    options.name = "Listed";
    options.cellList = true;
    calibration_test::LegacyFolder::Write(options);
  }
  ~BenchFolders() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

 private:
  std::string folder_;
};

BenchFolders& Folders() {
  static BenchFolders folders;
  return folders;
}

double ResidentMegabytes() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / 1e6;
}

double PeakResidentMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_maxrss) / 1024.0;
}

void BM_LegacyLoad(benchmark::State& state) {
  Folders();
  const char* name = state.range(0) ? "Listed" : "Scanned";
  double grown = 0;
  for (auto _ : state) {
    const double before = ResidentMegabytes();
    std::unique_ptr<KLT_CLASS> calibration = OpenCalibration(name, 4);
    if (!calibration) {
      state.SkipWithError("the calibration does not open");
      return;
    }
    grown = ResidentMegabytes() - before;
    CloseCalibration(std::move(calibration));
  }
  state.counters["loaded_RSS_MB"] = grown;
  state.counters["peak_RSS_MB"] = PeakResidentMegabytes();
}

}  // namespace

BENCHMARK(BM_LegacyLoad)->ArgName("cell_list")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
