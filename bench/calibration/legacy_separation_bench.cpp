// The separations of legacy calibrations, beside the current engine's:
// - RgbToInks per pixel (counter ns_per_pixel) through the UCR, ring and colour-record
//   separations of 4- and 8-ink legacy calibrations, and the version-681 RgbToInks of
//   synthetic calibrations with the same inks, on a natural line and on flat runs;
// - LabToInks of 1,000 colours outside the gamut of a full grid of 256 L* planes of
//   256 x 256 cells (each one searches for the nearest filled cell);
// - GetColorSepData of 8 inks with three drop sizes from measured curves.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/calibration/bench_data_folder.h"
#include "bench/calibration/rgb_lines.h"
#include "calibration/factory/calibration_factory.h"
#include "calibration/object/klt_variants.h"
#include "foundation/records/driver_devmode.h"
#include "platform/byte_order.h"
#include "tests/support/calibration/legacy_folder.h"
#include "tests/support/calibration/synthetic_calibration.h"

namespace {

using bench_lines::kWidth;
using bench_lines::Line;

const std::vector<std::string> kFourInks = {"Black", "Cyan", "Magenta", "Yellow"};
const std::vector<std::string> kEightInks = {"Black", "Cyan", "Magenta", "Yellow", "Red", "Green", "Blue", "Orange"};

// The measured files of the separation data for `inks` inks and 24-value curves.
void WriteMeasuredCurves(const std::filesystem::path& folder, int inks) {
  std::vector<std::uint8_t> density(4 + 16 * 262), drops(16 * 512), linear;
  platform::storeLE<std::int32_t>(density, 0, inks);
  for (int i = 0; i < inks; ++i) {
    density[4 + std::size_t(i) * 262] = 1;
    for (int v = 0; v < 256; ++v) density[4 + std::size_t(i) * 262 + 1 + v] = std::uint8_t(v);
    density[4 + std::size_t(i) * 262 + 257] = 255;
    for (int m = 0; m < 256; ++m) {
      drops[std::size_t(i) * 512 + 2 * m] = std::uint8_t(m);
      drops[std::size_t(i) * 512 + 2 * m + 1] = std::uint8_t(1 + m * 3 / 256);
    }
    linear.resize(linear.size() + 4 + 25 * 8);
    std::size_t at = linear.size() - 25 * 8 - 4;
    platform::storeLE<std::int32_t>(linear, at, 3 + i % 4);
    for (int j = 24; j >= 0; --j, at += 8)
      platform::storeLE<double>(linear, at + 4, 0.05 + (1.2 + 0.05 * i) * std::pow(j / 24.0, 0.7));
  }
  calibration_test::WriteBytes(folder / "density", density);
  calibration_test::WriteBytes(folder / "V_density", drops);
  calibration_test::WriteBytes(folder / "linear", linear);
}

// The calibrations, in a data folder of their own removed at exit.
class Setting {
 public:
  Setting() {
    // Version 351 separates with UCR (stream A) and the hue ring (stream B); 330 through
    // its colour records.
    legacy4 = openLegacy("Legacy4", 351, kFourInks);
    legacy8 = openLegacy("Legacy8", 351, kEightInks);
    records4 = openLegacy("Records4", 330, kFourInks);
    records8 = openLegacy("Records8", 330, kEightInks);
    current4 = openCurrent("Current4", kFourInks);
    current8 = openCurrent("Current8", kEightInks);
  }
  ~Setting() {
    for (auto* calibration : {&legacy4, &legacy8, &records4, &records8, &fullGrid, &separation8})
      if (*calibration) CloseCalibration(std::unique_ptr<KLT_CLASS>(calibration->release()));
    for (auto* calibration : {&current4, &current8}) CloseCalibration(std::move(*calibration));
  }

  // Made on first use only: the full grid takes a while to write.
  KLT_CLASS_V100& FullGrid() {
    if (!fullGrid) {
      calibration_test::LegacyFolder::Options o;
      o.name = "FullGrid";
      o.version = 420;
      o.planes = 256;
      o.columns = o.rows = 256;
      o.cellList = true;
      fullGrid = openLegacy(o);
    }
    return *fullGrid;
  }

  KLT_CLASS_V100& Separation8() {
    if (!separation8) {
      calibration_test::LegacyFolder::Options o;
      o.name = "Separation8";
      o.inks = kEightInks;
      calibration_test::LegacyFolder::Write(o);
      WriteMeasuredCurves(folder_.path() / "Separation8", 8);
      separation8 = openLegacy(o, false);
      DevmodeView(separation8->settingsHead).setDotSetting(3);
    }
    return *separation8;
  }

  std::unique_ptr<KLT_CLASS_V100> legacy4, legacy8, records4, records8;
  std::unique_ptr<KLT_CLASS> current4, current8;

 private:
  std::unique_ptr<KLT_CLASS_V100> openLegacy(const std::string& name, std::int32_t version,
                                             const std::vector<std::string>& inks) {
    calibration_test::LegacyFolder::Options o;
    o.name = name;
    o.version = version;
    o.inks = inks;
    return openLegacy(o);
  }

  std::unique_ptr<KLT_CLASS_V100> openLegacy(const calibration_test::LegacyFolder::Options& o, bool write = true) {
    if (write) calibration_test::LegacyFolder::Write(o);
    std::unique_ptr<KLT_CLASS> opened = OpenCalibration(o.name, 4);
    auto* typed = dynamic_cast<KLT_CLASS_V100*>(opened.get());
    if (typed == nullptr) throw std::runtime_error("cannot open the legacy calibration " + o.name);
    opened.release();
    return std::unique_ptr<KLT_CLASS_V100>(typed);
  }

  std::unique_ptr<KLT_CLASS> openCurrent(const std::string& name, const std::vector<std::string>& inks) {
    calibration_test::SyntheticCalibration::Options o;
    o.name = name;
    o.version = 681;
    o.inks = inks;
    std::unique_ptr<KLT_CLASS> calibration = OpenCalibration(calibration_test::SyntheticCalibration::Write(o), 4);
    if (!calibration) throw std::runtime_error("cannot open the calibration " + name);
    return calibration;
  }

  bench_support::BenchDataFolder folder_;
  std::unique_ptr<KLT_CLASS_V100> fullGrid, separation8;
};

Setting& Bench() {
  static Setting setting;
  return setting;
}

enum class Stream { A, B };

void convertLine(benchmark::State& state, KLT_CLASS& calibration, Stream stream, const Line& line) {
  const auto n = static_cast<std::size_t>(calibration.channelCount);
  std::vector<std::uint8_t> inks(n * kWidth);
  for (auto _ : state) {
    for (std::size_t x = 0; x < static_cast<std::size_t>(kWidth); ++x) {
      const std::span<std::uint8_t> out = std::span(inks).subspan(x * n, n);
      if (stream == Stream::A)
        calibration.RgbToInks(line[3 * x], line[3 * x + 1], line[3 * x + 2], out);
      else
        calibration.RgbToInksB(line[3 * x], line[3 * x + 1], line[3 * x + 2], out);
    }
    benchmark::DoNotOptimize(inks.data());
    benchmark::ClobberMemory();
  }
  state.counters["ns_per_pixel"] =
      benchmark::Counter(kWidth, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(state.iterations() * kWidth);
}

// Arguments: inks (4 or 8), flat (0 natural line, 1 flat runs).
Line lineOf(const benchmark::State& state) {
  return state.range(1) ? bench_lines::flatLine() : bench_lines::naturalLine();
}

void BM_LegacyRgbToInksUcr(benchmark::State& state) {
  convertLine(state, state.range(0) == 4 ? *Bench().legacy4 : *Bench().legacy8, Stream::A, lineOf(state));
}
void BM_LegacyRgbToInksRing(benchmark::State& state) {
  convertLine(state, state.range(0) == 4 ? *Bench().legacy4 : *Bench().legacy8, Stream::B, lineOf(state));
}
void BM_LegacyRgbToInksColors(benchmark::State& state) {
  convertLine(state, state.range(0) == 4 ? *Bench().records4 : *Bench().records8, Stream::A, lineOf(state));
}
void BM_CurrentRgbToInks(benchmark::State& state) {
  convertLine(state, state.range(0) == 4 ? *Bench().current4 : *Bench().current8, Stream::A, lineOf(state));
}

void inksAndLines(benchmark::internal::Benchmark* b) {
  b->ArgNames({"inks", "flat"});
  for (int inks : {4, 8})
    for (int flat : {0, 1}) b->Args({inks, flat});
}

BENCHMARK(BM_LegacyRgbToInksUcr)->Apply(inksAndLines);
BENCHMARK(BM_LegacyRgbToInksRing)->Apply(inksAndLines);
BENCHMARK(BM_LegacyRgbToInksColors)->Apply(inksAndLines);
BENCHMARK(BM_CurrentRgbToInks)->Apply(inksAndLines);

// Colours all round the hue circle at every lightness, far beyond any ink's chroma.
void BM_LegacyLabToInksOutOfGamut(benchmark::State& state) {
  KLT_CLASS_V100& calibration = Bench().FullGrid();
  std::vector<std::array<float, 3>> colours;
  for (int i = 0; i < 1000; ++i) {
    const double h = i * 2.399963;  // the golden angle: spread evenly round the circle
    colours.push_back({float(5 + (i * 37) % 90), float(130 * std::cos(h)), float(130 * std::sin(h))});
  }
  std::array<std::uint8_t, 16> inks{};
  for (auto _ : state) {
    for (const auto& lab : colours) calibration.LabToInks(lab[0], lab[1], lab[2], inks);
    benchmark::DoNotOptimize(inks.data());
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t(colours.size()));
}
BENCHMARK(BM_LegacyLabToInksOutOfGamut)->Unit(benchmark::kMillisecond);

void BM_LegacyGetColorSepData8Inks3Drops(benchmark::State& state) {
  KLT_CLASS_V100& calibration = Bench().Separation8();
  for (auto _ : state) {
    if (calibration.GetColorSepData(0) == nullptr) {
      state.SkipWithError("no separation data");
      return;
    }
  }
}
BENCHMARK(BM_LegacyGetColorSepData8Inks3Drops)->Unit(benchmark::kMillisecond);

}  // namespace
