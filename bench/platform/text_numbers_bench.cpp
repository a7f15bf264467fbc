// Layout files and colour tables are written and read number by number; these measure
// the C-form helpers against that load.

#include <benchmark/benchmark.h>

#include "platform/text_numbers.h"

namespace {

void formatFixedNumbers(benchmark::State& state) {
  double value = 0.0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(platform::formatFixed(value, 6, 1));
    value += 0.37;
  }
}
BENCHMARK(formatFixedNumbers);

void parseDecimalNumbers(benchmark::State& state) {
  const char* texts[] = {"  12.5", "-0.125", "1234.5678", "+3"};
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(platform::parseDouble(texts[i++ & 3]));
}
BENCHMARK(parseDecimalNumbers);

}  // namespace
