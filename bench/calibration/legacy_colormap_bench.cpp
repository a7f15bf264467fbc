// Ink colour maps of 65,536 entries for multichannel designs of 8, 12 and 24 channels in a
// colourway of ink colours: the legacy mixes of versions 331 to 400 (each entry mixed
// whole, with its log) and above 400 (layer by layer, with the memo of channel sets), beside
// the current engine's spectral map of the same design into a calibration of the same
// eight inks. Reported beside the time: the map's size and the process's peak memory (run
// one case per process, --benchmark_filter, for a clean peak).

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/calibration/bench_data_folder.h"
#include "bench/calibration/channel_designs.h"
#include "calibration/factory/calibration_factory.h"
#include "calibration/object/klt_v600.h"
#include "tests/support/calibration/legacy_calibration.h"
#include "tests/support/calibration/synthetic_calibration.h"

namespace {

constexpr int kEntries = 65536;
const std::vector<std::string> kEightInks = {"Black", "Cyan", "Magenta", "Yellow", "Red", "Green", "Blue", "Orange"};

enum Engine { kLegacyWholeMix, kLegacyLayerMix, kCurrent };

// The three calibrations, in a data folder of their own removed at exit.
class Setting {
 public:
  Setting() {
    calibrations[kLegacyWholeMix] = openLegacy("WholeMix", 351);
    calibrations[kLegacyLayerMix] = openLegacy("LayerMix", 420);
    calibration_test::SyntheticCalibration::Options options;
    options.name = "Current";
    options.version = 650;
    options.inks = kEightInks;
    calibrations[kCurrent] = OpenCalibration(calibration_test::SyntheticCalibration::Write(options), 4);
    if (!calibrations[kCurrent]) throw std::runtime_error("cannot open the current calibration");
  }
  ~Setting() {
    for (auto& calibration : calibrations) CloseCalibration(std::move(calibration));
  }

  std::array<std::unique_ptr<KLT_CLASS>, 3> calibrations;

 private:
  static std::unique_ptr<KLT_CLASS> openLegacy(const std::string& name, std::int32_t version) {
    calibration_test::LegacyFolder::Options options;
    options.name = name;
    options.version = version;
    options.inks = kEightInks;
    std::unique_ptr<KLT_CLASS> calibration = calibration_test::WriteAndOpenLegacy(options);
    if (!calibration) throw std::runtime_error("cannot open the legacy calibration " + name);
    return calibration;
  }

  bench_support::BenchDataFolder folder_;
};

Setting& Bench() {
  static Setting setting;
  return setting;
}

// Arguments: the engine, the design's channels.
void BM_InkColormap(benchmark::State& state) {
  KLT_CLASS& calibration = *Bench().calibrations[static_cast<std::size_t>(state.range(0))];
  std::array<std::uint8_t, 256> tone{};
  std::iota(tone.begin(), tone.end(), 0);
  const PxfImageInfo design =
      bench_designs::MixedChannelDesign(static_cast<int>(state.range(1)), kEntries, static_cast<int>(kEightInks.size()) - 1);
  std::size_t mapBytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    PxfImageInfo info = design;  // the builders rewrite the colourway's colours
    state.ResumeTiming();
    ColourMap map = calibration.CreateImageColormap(info, 0, tone, 0, 0x000, nullptr);
    if (!map) {
      state.SkipWithError("no colour map");
      return;
    }
    state.PauseTiming();
    mapBytes = map->size();
    map.reset();
    if (auto* current = dynamic_cast<KLT_CLASS_V600*>(&calibration)) current->AllocSpectrumCache(0, 0);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
  state.counters["map_MB"] = static_cast<double>(mapBytes) / 1e6;
  state.counters["peak_RSS_MB"] = bench_support::PeakResidentMegabytes();
}
BENCHMARK(BM_InkColormap)
    ->ArgNames({"engine", "channels"})
    ->ArgsProduct({{kLegacyWholeMix, kLegacyLayerMix, kCurrent}, {8, 12, 24}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
