// Colour maps of 65,536 entries into a loaded calibration of 12 channels (10 process
// inks and 2 spot inks): an indexed image's palette, and a design of four channels
// mixed in a colourway with one channel feeding a spot ink.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "calibration/factory/calibration_factory.h"
#include "tests/support/calibration/synthetic_calibration.h"

namespace {

constexpr int kEntries = 65536;

// A calibration in a data folder of its own under the temporary folder, removed at exit.
class BenchCalibration {
 public:
  BenchCalibration() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tessaro-bench-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create the benchmark data folder");
    folder_ = pattern;
    setenv("TESSARO_DATA_DIR", folder_.c_str(), 1);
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
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  std::unique_ptr<KLT_CLASS> calibration;

 private:
  std::filesystem::path folder_;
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

}  // namespace
