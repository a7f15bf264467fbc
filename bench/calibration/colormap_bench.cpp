// Colour maps of 65,536 entries into a loaded calibration of 12 channels (10 process
// inks and 2 spot inks): an indexed image's palette, and a design of four channels
// mixed in a colourway with one channel feeding a spot ink. Then the spectral mixing:
// MixInks over 12 design channels with and without its memo of mixed channel sets, and
// spectral colour maps of 100,000 entries at 8, 16 and 24 design channels, with the
// memory they hold (the map, the spectrum cache, the memo) and the process's peak.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/calibration/bench_data_folder.h"
#include "bench/calibration/channel_designs.h"
#include "calibration/factory/calibration_factory.h"
#include "calibration/object/klt_v600.h"
#include "tests/support/calibration/synthetic_calibration.h"

namespace {

constexpr int kEntries = 65536;

// A calibration in a data folder of its own under the temporary folder, removed at exit.
class BenchCalibration {
 public:
  BenchCalibration() {
    calibration_test::SyntheticCalibration::Options options;
    options.name = "Bench";
    options.version = 650;
    options.inks = {"Black", "Red",  "Orange", "Golden Yellow", "Yellow", "Green",
                    "Cyan",  "Blue", "Violet", "Magenta",       "Spot1",  "Spot2"};
    calibration = OpenCalibration(calibration_test::SyntheticCalibration::Write(options), 4);
    if (!calibration || calibration->channelCount != 12) throw std::runtime_error("cannot open the calibration");
  }
  ~BenchCalibration() {
    CloseCalibration(std::move(calibration));
  }

  std::unique_ptr<KLT_CLASS> calibration;

 private:
  bench_support::BenchDataFolder folder_;
};

BenchCalibration& Calibration() {
  static BenchCalibration calibration;
  return calibration;
}

std::array<std::uint8_t, 256> IdentityTone() {
  std::array<std::uint8_t, 256> tone{};
  std::iota(tone.begin(), tone.end(), 0);
  return tone;
}

PxfImageInfo IndexedImage() {
  PxfImageInfo info;
  info.imageType = kPxfTypeIndexed;
  info.entryCount = kEntries;
  std::mt19937 random(7);
  for (int i = 0; i < kEntries; ++i) {
    auto value = static_cast<std::uint32_t>(random());
    info.palette.push_back({255, static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                            static_cast<std::uint8_t>(value >> 16)});
  }
  return info;
}

// Four channels of 16 levels each: every entry a combination of their levels.
PxfImageInfo ChannelDesign() {
  PxfImageInfo info;
  info.imageType = kPxfTypeMultiChannel;
  info.entryCount = kEntries;
  const char* names[] = {"Ground", "Leaf", "Flower", "Spot1"};
  PxfColorway colorway{"Summer", {}};
  for (int c = 0; c < 4; ++c) {
    PxfChannel channel;
    channel.name = names[c];
    channel.levelCount = 16;
    for (int l = 0; l < 16; ++l)
      channel.tint[static_cast<std::size_t>(l)] = channel.opacity[static_cast<std::size_t>(l)] =
          static_cast<std::uint8_t>(l * 17);
    for (int e = 0; e < kEntries; ++e) channel.entryLevels.push_back(static_cast<std::uint8_t>((e >> (4 * c)) & 15));
    info.channels.push_back(std::move(channel));
    ColorwayColor colour;
    colour.kind = kColorKindOwnRgb;
    colour.ownRgb = {static_cast<std::uint8_t>(60 * c), 200, static_cast<std::uint8_t>(255 - 50 * c)};
    colorway.colors.push_back(colour);
  }
  info.colorways.push_back(std::move(colorway));
  return info;
}

void BM_IndexedPalette(benchmark::State& state) {
  KLT_CLASS& calibration = *Calibration().calibration;
  const std::array<std::uint8_t, 256> tone = IdentityTone();
  PxfImageInfo info = IndexedImage();
  for (auto _ : state) {
    ColourMap map = calibration.CreateImageColormap(info, 0, tone, 0, 0x100, nullptr);
    if (!map) state.SkipWithError("no colour map");
    benchmark::DoNotOptimize(map);
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_IndexedPalette)->Unit(benchmark::kMillisecond);

void BM_ChannelDesignInColourway(benchmark::State& state) {
  KLT_CLASS& calibration = *Calibration().calibration;
  const std::array<std::uint8_t, 256> tone = IdentityTone();
  const PxfImageInfo design = ChannelDesign();
  for (auto _ : state) {
    state.PauseTiming();
    PxfImageInfo info = design;  // the builder rewrites the colourway's colours
    state.ResumeTiming();
    ColourMap map = calibration.CreateImageColormap(info, 0, tone, 0, 0x100, nullptr);
    if (!map) state.SkipWithError("no colour map");
    benchmark::DoNotOptimize(map);
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_ChannelDesignInColourway)->Unit(benchmark::kMillisecond);

// ---- Spectral mixing ------------------------------------------------------------------------

KLT_CLASS_V600& MixingCalibration() {
  auto* calibration = dynamic_cast<KLT_CLASS_V600*>(Calibration().calibration.get());
  if (calibration == nullptr) throw std::runtime_error("the calibration is not of versions 600 to 700");
  return *calibration;
}

// A spectrum with one absorption band, different for each design channel.
Spectrum ChannelSpectrum(int channel) {
  Spectrum spectrum;
  for (int i = 0; i < kSpectrumSamples; ++i)
    spectrum[static_cast<std::size_t>(i)] = std::abs(i - (channel * 5) % kSpectrumSamples) < 3 ? 15.0F : 85.0F;
  return spectrum;
}

constexpr int kMixChannels = 12;

// Ink vectors of 12 design channels, two to four of them set, from few amounts, so channel
// sets repeat as they do in a design.
std::vector<std::vector<std::uint8_t>> MixVectors() {
  std::mt19937 random(11);
  std::vector<std::vector<std::uint8_t>> vectors;
  for (int i = 0; i < 1000; ++i) {
    std::vector<std::uint8_t> amounts(kMixChannels, 0);
    const int set = 2 + static_cast<int>(random() % 3);
    for (int k = 0; k < set; ++k)
      amounts[1 + random() % (kMixChannels - 1)] = static_cast<std::uint8_t>(64 * (1 + random() % 3));
    vectors.push_back(std::move(amounts));
  }
  return vectors;
}

void BM_MixInks(benchmark::State& state) {
  KLT_CLASS_V600& calibration = MixingCalibration();
  const bool memo = state.range(0) != 0;
  calibration.AllocSpectrumCache(kMixChannels, 0);
  for (int c = 0; c < kMixChannels; ++c) calibration.SetChannelSpectrum(c, 0, ChannelSpectrum(c));
  const std::vector<std::uint8_t> table(kMixChannels * kChannelInkRowBytes, 40);
  const std::vector<std::vector<std::uint8_t>> vectors = MixVectors();
  std::array<InkLayer, kMixChannels> layers{};
  std::array<std::uint8_t, kChannelSlots> row{};
  const auto width = static_cast<std::size_t>(calibration.channelCount);
  for (auto _ : state) {
    if (memo) calibration.spectrumCache.maskMemo.emplace();
    for (const std::vector<std::uint8_t>& amounts : vectors) {
      const int count = calibration.SplitInkLayers(kMixChannels, amounts, layers);
      calibration.MixInks(count, layers, std::span(row).first(width), table);
      benchmark::DoNotOptimize(row);
    }
    calibration.spectrumCache.maskMemo.reset();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(vectors.size()));
  calibration.AllocSpectrumCache(0, 0);
}
BENCHMARK(BM_MixInks)->ArgName("memo")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

constexpr int kSpectralEntries = 100000;

void BM_SpectralColormap(benchmark::State& state) {
  KLT_CLASS_V600& calibration = MixingCalibration();
  const std::array<std::uint8_t, 256> tone = IdentityTone();
  const int n = static_cast<int>(state.range(0));
  const PxfImageInfo design = bench_designs::MixedChannelDesign(n, kSpectralEntries, 9);
  std::size_t mapBytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    PxfImageInfo info = design;
    state.ResumeTiming();
    ColourMap map = calibration.CreateImageColormap(info, 0, tone, 0, 0x000, nullptr);
    if (!map) state.SkipWithError("no colour map");
    mapBytes = map ? map->size() : 0;
    benchmark::DoNotOptimize(map);
  }
  state.SetItemsProcessed(state.iterations() * kSpectralEntries);
  state.counters["map_MB"] = static_cast<double>(mapBytes) / 1e6;
  state.counters["cache_MB"] =
      static_cast<double>(calibration.spectrumCache.Count()) * kSpectrumLevels * sizeof(Spectrum) / 1e6;
  state.counters["peak_RSS_MB"] = bench_support::PeakResidentMegabytes();
  calibration.AllocSpectrumCache(0, 0);
}
BENCHMARK(BM_SpectralColormap)->ArgName("channels")->Arg(8)->Arg(16)->Arg(24)->Unit(benchmark::kMillisecond);

}  // namespace
