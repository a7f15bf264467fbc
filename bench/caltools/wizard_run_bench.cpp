// A whole calibration made in the calibration wizard's window, offscreen, with simulated
// instruments (tests/support/wizard_run): a six-ink version-700 calibration from its
// settings record through the density test, the colour calibration page read in strips and
// the profile, to OK. At "Fast" and "Best" detail. Reported beside the wall time: the
// process's peak resident memory (run one case per process, --benchmark_filter, for a
// clean peak) and the patches of the colour page.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "bench/calibration/bench_data_folder.h"
#include "tests/app/qt_test_application.h"
#include "tests/support/calibration/synthetic_calibration.h"
#include "tests/support/wizard_run/whole_calibration_run.h"

// Fontconfig keeps its caches to the end of the process (a build with the leak checker).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

constexpr int kFast = 0;
constexpr int kBest = 4;

void WholeCalibration(benchmark::State& state) {
  static bench_support::BenchDataFolder folder;
  // The simulated instruments are configured in the settings store: the benchmark's own.
  setenv("TESSARO_SETTINGS_DIR", (folder.path() / "settings").c_str(), 1);
  qt_test::EnsureApplication();
  wizard_run::RunOptions options;
  options.detail = static_cast<int>(state.range(0));
  std::size_t patches = 0;
  for (auto _ : state) {
    state.PauseTiming();
    calibration_test::RemoveAllCalibrations();
    std::filesystem::remove_all(folder.path() / "Que");
    state.ResumeTiming();
    const wizard_run::RunRecord run = wizard_run::RunWholeCalibration(options);
    if (!run.failure.empty()) {
      state.SkipWithError(run.failure.c_str());
      return;
    }
    patches = run.chartPatches;
  }
  state.counters["peak_MB"] = bench_support::PeakResidentMegabytes();
  state.counters["chart_patches"] = static_cast<double>(patches);
}

BENCHMARK(WholeCalibration)->ArgName("detail")->Arg(kFast)->Arg(kBest)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
