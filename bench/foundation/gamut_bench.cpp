// Conversions per second of GamutLabToDevice through a sample gamut of 9, 11 and 17
// samples per side, for colours inside the gamut (Newton inversion) and outside it
// (nearest surface point, or ray tracing toward grey); and the wall time of computing the
// Lab grid of a sample gamut (ComputeGamut) and of a channel gamut (ComputeChannelGamut,
// 4 and 8 channels) on the calling thread only and on every processor.
//
// The devices are synthetic: linear RGB through the sRGB primaries to Lab, and inks over
// paper whose colours mix linearly in Lab.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "bench/foundation/synthetic_channel_gamut.h"
#include "foundation/colour/colour_space.h"
#include "foundation/gamut/gamut_grid.h"
#include "foundation/gamut/gamut_handles.h"
#include "foundation/gamut/gamut_mapping.h"

namespace {

GamutVector linearRgbLab(const GamutVector& d) {
  float L, a, b;
  XYZToLab(static_cast<float>(41.24 * d[0] + 35.76 * d[1] + 18.05 * d[2]),
           static_cast<float>(21.26 * d[0] + 71.52 * d[1] + 7.22 * d[2]),
           static_cast<float>(1.93 * d[0] + 11.92 * d[1] + 95.05 * d[2]), L, a, b);
  return {L, a, b};
}

int createRgbGamut(int n) {
  std::vector<GamutMeasurement> m(static_cast<std::size_t>(n * n * n));
  FillGamutSamples(n, 0, m);
  for (GamutMeasurement& s : m) {
    const GamutVector lab = linearRgbLab({s.R / 255.0, s.G / 255.0, s.B / 255.0});
    s.L = static_cast<float>(lab[0]);
    s.a = static_cast<float>(lab[1]);
    s.b = static_cast<float>(lab[2]);
  }
  return CreateGamut(n, 0, m);
}

enum Colours { kInside = 0, kOutsideNearest = 1, kOutsideTraced = 2 };

// Lab values of random device colours; outside ones pushed away from grey until they lie
// beyond the device.
std::vector<GamutVector> testColours(bool outside) {
  std::mt19937 random(17);
  std::uniform_real_distribution<double> level(0.05, 0.95);
  std::vector<GamutVector> colours;
  for (int i = 0; i < 512; ++i) {
    GamutVector lab = linearRgbLab({level(random), level(random), level(random)});
    if (outside) lab = {lab[0], lab[1] * 2.5 + (lab[1] >= 0 ? 20 : -20), lab[2] * 2.5 + (lab[2] >= 0 ? 20 : -20)};
    colours.push_back(lab);
  }
  return colours;
}

void BM_GamutLabToDevice(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const auto kind = static_cast<Colours>(state.range(1));
  CloseGamut(kCloseAllGamuts);
  const int handle = createRgbGamut(n);
  SetGamutOption(handle, kind == kOutsideTraced ? 1 : 0);
  const std::vector<GamutVector> colours = testColours(kind != kInside);
  std::size_t i = 0;
  int outsideCount = 0;
  for (auto _ : state) {
    const GamutVector& lab = colours[i++ % colours.size()];
    int R, G, B;
    outsideCount += GamutLabToDevice(handle, static_cast<float>(lab[0]), static_cast<float>(lab[1]),
                                     static_cast<float>(lab[2]), R, G, B);
    benchmark::DoNotOptimize(R);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  state.counters["outsideFraction"] = benchmark::Counter(static_cast<double>(outsideCount) / static_cast<double>(i));
  CloseGamut(handle);
}
BENCHMARK(BM_GamutLabToDevice)
    ->ArgNames({"n", "colours"})
    ->ArgsProduct({{9, 11, 17}, {kInside, kOutsideNearest, kOutsideTraced}});

// threads: 1 the calling thread only, 0 every processor.
void BM_ComputeGamut(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int threads = static_cast<int>(state.range(1));
  CloseGamut(kCloseAllGamuts);
  for (auto _ : state) {
    const int handle = createRgbGamut(n);
    benchmark::DoNotOptimize(ComputeGamut(handle, {}, threads));
    CloseGamut(handle);
  }
}
BENCHMARK(BM_ComputeGamut)
    ->ArgNames({"n", "threads"})
    ->ArgsProduct({{9, 11, 17}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

void BM_ComputeChannelGamut(benchmark::State& state) {
  const int channels = static_cast<int>(state.range(0));
  const int threads = static_cast<int>(state.range(1));
  CloseGamut(kCloseAllGamuts);
  for (auto _ : state) {
    const int handle = bench_gamuts::CreateChannelGamut(5, channels);
    benchmark::DoNotOptimize(ComputeChannelGamut(handle, {}, threads));
    CloseGamut(handle);
  }
}
BENCHMARK(BM_ComputeChannelGamut)
    ->ArgNames({"channels", "threads"})
    ->ArgsProduct({{4, 8}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace
