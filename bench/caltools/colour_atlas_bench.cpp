// The colour atlas: one page generated, and the nearest chip searched over every page of
// the Standard (72 pages) and the Extended (1530 pages) atlas, as the colour search's
// "Show in ... Atlas" buttons do.
#include <benchmark/benchmark.h>

#include "caltools/atlas/nearest_chip.h"

namespace {

void GenerateStandardPage(benchmark::State& state) {
  ColorAtlasPage page;
  page.SetPage("S12.5/120");
  for (auto _ : state) {
    page.Generate(true);
    benchmark::DoNotOptimize(page.color(0));
  }
}
BENCHMARK(GenerateStandardPage);

void NearestChipStandard(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(FindNearestChip(ColorAtlasPage::kStandard, 16, 1.0f, 128, 100, 90));
  }
}
BENCHMARK(NearestChipStandard)->Unit(benchmark::kMillisecond);

void NearestChipExtended(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(FindNearestChip(ColorAtlasPage::kExtended, 16, 1.0f, 128, 100, 90));
  }
}
BENCHMARK(NearestChipExtended)->Unit(benchmark::kMillisecond);

}  // namespace
