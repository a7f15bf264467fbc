// RgbToInks per pixel, as the print server converts image lines: a 4-ink and an 8-ink
// calibration on a line of a natural image and on flat runs of equal pixels (rgb_lines.h),
// the version-700 path through XYZ and Lab, and beside them Little CMS converting the
// same pixels from sRGB to CMYK through a profile (8-bit, no cache) for comparison. The
// counter ns_per_pixel gives the time per pixel. The RgbLineToInks rows convert the same
// lines through the whole-line entry.
//
// The version-700 path ends in the channel gamut's grid lookup; a small stand-in answers
// it in the V700 rows, so their figure is the conversion's own cost, and the foundation's
// own channel gamut of four synthetic inks in the V700ChannelGamut row, the product's
// whole path.

#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/calibration/bench_data_folder.h"
#include "bench/calibration/rgb_lines.h"
#include "calibration/factory/calibration_factory.h"
#include "bench/foundation/synthetic_channel_gamut.h"
#include "calibration/folder/calibration_files.h"
#include "calibration/object/gamut_link.h"
#include "foundation/gamut/gamut_file.h"
#include "foundation/gamut/gamut_grid.h"
#include "tests/support/calibration/lab_levels_gamut.h"
#include "tests/support/calibration/synthetic_calibration.h"

namespace {

using bench_lines::flatLine;
using bench_lines::kWidth;
using bench_lines::Line;
using bench_lines::naturalLine;

// The calibrations and the CMYK profile, in a data folder of their own removed at exit.
class Setting {
 public:
  Setting() {
    // Opened while the foundation's gamut engine answers, so its gamut handle is the engine's.
    version700Gamut = openVersion700WithChannelGamut();
    SetGamutLink(&standIn_);

    fourInks = open("Four", 681, {"Black", "Cyan", "Magenta", "Yellow"});
    eightInks = open("Eight", 681, {"Black", "Cyan", "Magenta", "Yellow", "Red", "Green", "Blue", "Orange"});
    version700 = open("Mixed", 700, {"Black", "Cyan", "Magenta", "Yellow"});
    measured(*version700);

    const std::filesystem::path profilePath = folder_.path() / "cmyk.icc";
    calibration_test::WriteDeviceProfile(profilePath, 4);
    srgb_ = cmsCreate_sRGBProfile();
    cmyk_ = cmsOpenProfileFromFile(profilePath.c_str(), "r");
    toCmyk = cmsCreateTransform(srgb_, TYPE_RGB_8, cmyk_, TYPE_CMYK_8, INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
    if (toCmyk == nullptr) throw std::runtime_error("cannot make the CMYK transform");
  }
  ~Setting() {
    cmsDeleteTransform(toCmyk);
    cmsCloseProfile(cmyk_);
    cmsCloseProfile(srgb_);
    for (auto* calibration : {&fourInks, &eightInks, &version700}) CloseCalibration(std::move(*calibration));
    SetGamutLink(nullptr);
    CloseCalibration(std::move(version700Gamut));
  }

  // Runs `work` with the foundation's gamut engine in place of the stand-in.
  template <typename Work>
  void throughFoundationGamuts(Work&& work) {
    SetGamutLink(nullptr);
    work();
    SetGamutLink(&standIn_);
  }

  std::unique_ptr<KLT_CLASS> fourInks;
  std::unique_ptr<KLT_CLASS> eightInks;
  std::unique_ptr<KLT_CLASS> version700;
  std::unique_ptr<KLT_CLASS> version700Gamut;
  cmsHTRANSFORM toCmyk = nullptr;

 private:
  // Writes a synthetic calibration folder; the calibration's name.
  static std::string write(const std::string& name, int version, std::vector<std::string> inks) {
    calibration_test::SyntheticCalibration::Options options;
    options.name = name;
    options.version = version;
    options.inks = std::move(inks);
    return calibration_test::SyntheticCalibration::Write(options);
  }

  static std::unique_ptr<KLT_CLASS> openWritten(const std::string& name) {
    std::unique_ptr<KLT_CLASS> calibration = OpenCalibration(name, 4);
    if (!calibration) throw std::runtime_error("cannot open the calibration " + name);
    return calibration;
  }

  static std::unique_ptr<KLT_CLASS> open(const std::string& name, int version, std::vector<std::string> inks) {
    return openWritten(write(name, version, std::move(inks)));
  }

  // The version-700 path needs a measured calibration page; the paper is the reference white.
  static void measured(KLT_CLASS& calibration) {
    calibration.parms.state = 4;
    calibration.paperXYZ = {94.81F, 100.0F, 107.33F};
  }

  // A version-700 calibration whose folder holds a computed channel gamut of its four inks.
  static std::unique_ptr<KLT_CLASS> openVersion700WithChannelGamut() {
    const std::vector<std::string> inks = {"Black", "Cyan", "Magenta", "Yellow"};
    const std::string name = write("MixedGamut", 700, inks);
    const int gamut = bench_gamuts::CreateChannelGamut(5, static_cast<int>(inks.size()));
    const std::string gamutFile =
        calibration_files::FolderFile(calibration_test::CalibrationFolder(name).string(), calibration_files::kGamut);
    const bool written = ComputeChannelGamut(gamut) != 0 && WriteGamutFile(gamut, gamutFile) != 0;
    CloseGamut(gamut);
    if (!written) throw std::runtime_error("cannot write the channel gamut");
    std::unique_ptr<KLT_CLASS> calibration = openWritten(name);
    measured(*calibration);
    // A row that measured a fallback's zeros would look fast: a mid grey must take ink.
    std::array<std::uint8_t, 4> grey{};
    calibration->RgbToInks(128, 128, 128, grey);
    if (std::ranges::all_of(grey, [](std::uint8_t level) { return level == 0; }))
      throw std::runtime_error("the channel gamut gives no ink");
    return calibration;
  }

  bench_support::BenchDataFolder folder_;
  LabLevels standIn_;  // stands in for the channel gamut's grid
  cmsHPROFILE srgb_ = nullptr;
  cmsHPROFILE cmyk_ = nullptr;
};

Setting& Bench() {
  static Setting setting;
  return setting;
}

void perPixel(benchmark::State& state) {
  state.counters["ns_per_pixel"] =
      benchmark::Counter(kWidth, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(state.iterations() * kWidth);
}

void convertLine(benchmark::State& state, KLT_CLASS& calibration, const Line& line) {
  std::vector<std::uint8_t> inks(static_cast<std::size_t>(calibration.channelCount) * kWidth);
  const auto n = static_cast<std::size_t>(calibration.channelCount);
  for (auto _ : state) {
    for (std::size_t x = 0; x < static_cast<std::size_t>(kWidth); ++x)
      calibration.RgbToInks(line[3 * x], line[3 * x + 1], line[3 * x + 2], std::span(inks).subspan(x * n, n));
    benchmark::DoNotOptimize(inks.data());
    benchmark::ClobberMemory();
  }
  perPixel(state);
}

// The same through the whole-line entry: one call a line.
void convertWholeLine(benchmark::State& state, KLT_CLASS& calibration, const Line& line) {
  const auto n = static_cast<std::size_t>(calibration.channelCount);
  std::vector<std::uint8_t> inks(n * kWidth);
  for (auto _ : state) {
    calibration.RgbLineToInks(line, inks, n);
    benchmark::DoNotOptimize(inks.data());
    benchmark::ClobberMemory();
  }
  perPixel(state);
}

void BM_RgbToInks4Natural(benchmark::State& state) { convertLine(state, *Bench().fourInks, naturalLine()); }
void BM_RgbToInks4Flat(benchmark::State& state) { convertLine(state, *Bench().fourInks, flatLine()); }
void BM_RgbToInks8Natural(benchmark::State& state) { convertLine(state, *Bench().eightInks, naturalLine()); }
void BM_RgbToInks8Flat(benchmark::State& state) { convertLine(state, *Bench().eightInks, flatLine()); }
void BM_RgbToInksV700Natural(benchmark::State& state) { convertLine(state, *Bench().version700, naturalLine()); }
void BM_RgbLineToInks4Natural(benchmark::State& state) { convertWholeLine(state, *Bench().fourInks, naturalLine()); }
void BM_RgbLineToInks4Flat(benchmark::State& state) { convertWholeLine(state, *Bench().fourInks, flatLine()); }
void BM_RgbLineToInks8Natural(benchmark::State& state) { convertWholeLine(state, *Bench().eightInks, naturalLine()); }
void BM_RgbLineToInks8Flat(benchmark::State& state) { convertWholeLine(state, *Bench().eightInks, flatLine()); }
void BM_RgbLineToInksV700Natural(benchmark::State& state) {
  convertWholeLine(state, *Bench().version700, naturalLine());
}
void BM_RgbLineToInksV700ChannelGamutNatural(benchmark::State& state) {
  Bench().throughFoundationGamuts([&] { convertWholeLine(state, *Bench().version700Gamut, naturalLine()); });
}

void littleCms(benchmark::State& state, const Line& line) {
  std::vector<std::uint8_t> cmyk(4 * static_cast<std::size_t>(kWidth));
  for (auto _ : state) {
    cmsDoTransform(Bench().toCmyk, line.data(), cmyk.data(), kWidth);
    benchmark::DoNotOptimize(cmyk.data());
    benchmark::ClobberMemory();
  }
  perPixel(state);
}

void BM_LittleCmsCmykNatural(benchmark::State& state) { littleCms(state, naturalLine()); }
void BM_LittleCmsCmykFlat(benchmark::State& state) { littleCms(state, flatLine()); }

BENCHMARK(BM_RgbToInks4Natural);
BENCHMARK(BM_RgbToInks4Flat);
BENCHMARK(BM_RgbToInks8Natural);
BENCHMARK(BM_RgbToInks8Flat);
BENCHMARK(BM_RgbToInksV700Natural);
BENCHMARK(BM_RgbLineToInks4Natural);
BENCHMARK(BM_RgbLineToInks4Flat);
BENCHMARK(BM_RgbLineToInks8Natural);
BENCHMARK(BM_RgbLineToInks8Flat);
BENCHMARK(BM_RgbLineToInksV700Natural);
BENCHMARK(BM_RgbLineToInksV700ChannelGamutNatural);
BENCHMARK(BM_LittleCmsCmykNatural);
BENCHMARK(BM_LittleCmsCmykFlat);

}  // namespace
