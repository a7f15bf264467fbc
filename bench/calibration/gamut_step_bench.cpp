// The calibration's gamut step (step 5) from its start to the written gamut: a version-681
// calibration of four inks with calibration pages of grid 9 and 13, and a version-700
// calibration of eight channels with its mixing chart of grid 9. The computation runs on
// the calibration's worker thread; the benchmark waits for its status as the dialogs do.
// Reported beside the time: the memory that became resident during the step and the
// process's peak (run one case per process, --benchmark_filter, for a clean peak).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

#include "bench/calibration/bench_data_folder.h"
#include "calibration/factory/calibration_factory.h"
#include "calibration/object/klt_v600.h"
#include "foundation/gamut/calibration_progress.h"
#include "tests/support/calibration/synthetic_calibration.h"

namespace {

using calibration_test::SyntheticCalibration;

// A synthetic spectrum for a page colour: each third of the bands follows one of R, G, B.
Spectrum SpectrumOf(const std::array<std::uint8_t, 3>& rgb) {
  Spectrum spectrum{};
  for (std::size_t i = 0; i < spectrum.size(); ++i) {
    std::uint8_t channel = rgb[2 - std::min<std::size_t>(2, i * 3 / spectrum.size())];
    spectrum[i] = 5.0F + 85.0F * static_cast<float>(channel) / 255.0F;
  }
  return spectrum;
}

// Version 681 at a grid size: the page is built by step 3 and measured synthetically
// (the synthetic folders hold pages of grid 9 at most).
std::unique_ptr<KLT_CLASS> MeasuredRgbCalibration(int grid) {
  SyntheticCalibration::Options options;
  options.name = "Grid" + std::to_string(grid);
  options.version = 681;
  options.state = 2;
  SyntheticCalibration::Write(options);
  std::unique_ptr<KLT_CLASS> calibration = OpenCalibration(options.name, 4);
  if (!calibration) return nullptr;
  calibration->parms.gridSize = grid;
  if (calibration->RunStep(3, 0) != 1) return nullptr;
  for (PatchRecord& patch : calibration->calibrationPage.records) {
    if (patch.kind() != kPatchColour) continue;
    patch.setSpectrum(SpectrumOf(patch.rgb()));
    patch.setMeasured(true);
  }
  return calibration;
}

std::unique_ptr<KLT_CLASS> MeasuredMixingCalibration() {
  SyntheticCalibration::Options options;
  options.name = "Mixing8";
  options.version = 700;
  options.state = 4;
  options.calibrationPageGrid = 9;
  options.inks = {"Black", "Cyan", "Magenta", "Yellow", "Red", "Orange", "Green", "Blue"};
  SyntheticCalibration::Write(options);
  return OpenCalibration(options.name, 4);
}

void RunGamutStep(benchmark::State& state, const std::function<std::unique_ptr<KLT_CLASS>()>& make) {
  static bench_support::BenchDataFolder folder;
  double grown = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<KLT_CLASS> calibration = make();
    if (!calibration) {
      state.SkipWithError("the calibration cannot be made");
      return;
    }
    const double before = bench_support::ResidentMegabytes();
    state.ResumeTiming();
    if (calibration->RunStep(5, 0) != 0) {
      state.SkipWithError("the gamut step does not start");
      return;
    }
    int percent = 0;
    while (calibration->GetProgress(percent) == kProgressBusy) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    grown = bench_support::ResidentMegabytes() - before;
    if (calibration->GetProgress(percent) != kProgressDone) state.SkipWithError("the gamut computation failed");
    state.PauseTiming();
    CloseCalibration(std::move(calibration));
    state.ResumeTiming();
  }
  state.counters["step_RSS_MB"] = grown;
  state.counters["peak_RSS_MB"] = bench_support::PeakResidentMegabytes();
}

void BM_GamutStepRgb(benchmark::State& state) {
  const int grid = static_cast<int>(state.range(0));
  RunGamutStep(state, [grid] { return MeasuredRgbCalibration(grid); });
}

void BM_GamutStepMixing8Channels(benchmark::State& state) { RunGamutStep(state, MeasuredMixingCalibration); }

}  // namespace

BENCHMARK(BM_GamutStepRgb)->ArgName("grid")->Arg(9)->Arg(13)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GamutStepMixing8Channels)->Unit(benchmark::kMillisecond)->UseRealTime();
