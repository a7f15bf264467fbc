// Opening a legacy calibration whose model image has the full grid of 256 L* planes of
// 256 x 256 cells (84 MB for four inks, filled sparsely as a measured grid is), with and
// without the folder's list of filled cells. Without the list, Load scans every cell of
// the mapped image; with it, only the list is read. Reported beside the time: the memory
// that became resident during the load (the image pages the scan touched included) and
// the process's peak.

#include <benchmark/benchmark.h>

#include <string>

#include "bench/calibration/bench_data_folder.h"
#include "calibration/factory/calibration_factory.h"
#include "calibration/object/klt_variants.h"
#include "tests/support/calibration/legacy_folder.h"

namespace {

// Two folders, one with `klt_pos`, in a data folder of their own, removed at exit.
class BenchFolders {
 public:
  BenchFolders() {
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

 private:
  bench_support::BenchDataFolder folder_;
};

BenchFolders& Folders() {
  static BenchFolders folders;
  return folders;
}

void BM_LegacyLoad(benchmark::State& state) {
  Folders();
  const char* name = state.range(0) ? "Listed" : "Scanned";
  double grown = 0;
  for (auto _ : state) {
    const double before = bench_support::ResidentMegabytes();
    std::unique_ptr<KLT_CLASS> calibration = OpenCalibration(name, 4);
    if (!calibration) {
      state.SkipWithError("the calibration does not open");
      return;
    }
    grown = bench_support::ResidentMegabytes() - before;
    CloseCalibration(std::move(calibration));
  }
  state.counters["loaded_RSS_MB"] = grown;
  state.counters["peak_RSS_MB"] = bench_support::PeakResidentMegabytes();
}

}  // namespace

BENCHMARK(BM_LegacyLoad)->ArgName("cell_list")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
