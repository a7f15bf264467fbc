// "RGB ICC" of the colour search when no input reproduces the colour exactly: all
// 16,777,216 inputs go through the calibration's proof transform, one call each, on the
// synthetic calibration with an ICC profile. Beside it, Little CMS converting the same
// inputs through the same transform in whole rows, the least the search could cost.
//
// The synthetic calibration's own profile is sRGB, whose proof transform reaches every
// colour; a profile of wider primaries and gamma 1.8 takes its place, so that some
// colours are never reached.

#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "bench/calibration/bench_data_folder.h"
#include "calibration/factory/calibration_factory.h"
#include "calibration/object/klt_class.h"
#include "caltools/colour_search/colour_search.h"
#include "tests/support/calibration/synthetic_calibration.h"
#include "tests/support/recording_dialog_services.h"

namespace {

constexpr int kInputs = 256 * 256 * 256;
constexpr int kRow = 256 * 256;

// Every input of one red value as packed RGB bytes, blue innermost.
std::vector<std::uint8_t> inputRow(int red) {
  std::vector<std::uint8_t> row(static_cast<std::size_t>(kRow) * 3);
  for (int i = 0; i < kRow; ++i) {
    row[3 * static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(red);
    row[3 * static_cast<std::size_t>(i) + 1] = static_cast<std::uint8_t>(i >> 8);
    row[3 * static_cast<std::size_t>(i) + 2] = static_cast<std::uint8_t>(i & 0xFF);
  }
  return row;
}

// The measured calibration with an RGB profile, and a colour its proof transform never
// gives, so the search visits every input.
class Setting {
 public:
  Setting() {
    calibration_test::SyntheticCalibration::Options options;
    options.name = "Proof";
    options.state = 5;
    options.calibrationPageGrid = 5;
    options.profile = calibration_test::ProfileKind::kRgb;
    calibration_test::SyntheticCalibration::Write(options);
    writeWideProfile(calibration_test::CalibrationFolder(options.name) / "profile.icc");
    calibration = OpenCalibration(options.name, 4);
    if (!calibration || !calibration->profiles.profileToSrgb) throw std::runtime_error("no proof transform");
    missed = firstMissedColour();
  }
  ~Setting() { CloseCalibration(std::move(calibration)); }

  bench_support::BenchDataFolder data;
  std::unique_ptr<KLT_CLASS> calibration;
  std::optional<std::array<int, 3>> missed;

 private:
  // Adobe RGB primaries with a D65 white and a gamma of 1.8 on every channel.
  static void writeWideProfile(const std::filesystem::path& path) {
    cmsCIExyY white;
    cmsWhitePointFromTemp(&white, 6504);
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 1.8);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(gamma);
    const bool saved = profile != nullptr && cmsSaveProfileToFile(profile, path.c_str()) != 0;
    if (profile != nullptr) cmsCloseProfile(profile);
    if (!saved) throw std::runtime_error("cannot write the wide profile");
  }

  std::optional<std::array<int, 3>> firstMissedColour() const {
    std::vector<bool> reached(kInputs);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(kRow) * 3);
    for (int red = 0; red < 256; ++red) {
      const std::vector<std::uint8_t> row = inputRow(red);
      cmsDoTransform(calibration->profiles.profileToSrgb.get(), row.data(), out.data(), kRow);
      for (std::size_t i = 0; i < out.size(); i += 3)
        reached[static_cast<std::size_t>(out[i] << 16 | out[i + 1] << 8 | out[i + 2])] = true;
    }
    for (int colour = 0; colour < kInputs; ++colour)
      if (!reached[static_cast<std::size_t>(colour)]) return std::array{colour >> 16, (colour >> 8) & 0xFF, colour & 0xFF};
    return std::nullopt;
  }
};

Setting& setting() {
  static Setting instance;
  return instance;
}

void BM_FindProofInputWithoutExactHit(benchmark::State& state) {
  Setting& s = setting();
  if (!s.missed) {
    state.SkipWithError("the proof transform reaches every colour");
    return;
  }
  caltools::RecordingDialogServices services;
  caltools::ColourSearch search(*s.calibration, services, nullptr, [](int, int, int, int) {});
  search.fields.red = std::to_string((*s.missed)[0]);
  search.fields.green = std::to_string((*s.missed)[1]);
  search.fields.blue = std::to_string((*s.missed)[2]);
  search.Evaluate();
  for (auto _ : state) {
    search.FindProofInput({});
    benchmark::DoNotOptimize(search.resultText());
  }
  state.SetItemsProcessed(state.iterations() * kInputs);
  state.SetLabel(search.resultText().substr(search.resultText().find('\n') + 1));
}
BENCHMARK(BM_FindProofInputWithoutExactHit)->Unit(benchmark::kSecond)->Iterations(1);

void BM_LittleCmsAllInputsInRows(benchmark::State& state) {
  Setting& s = setting();
  std::vector<std::uint8_t> out(static_cast<std::size_t>(kRow) * 3);
  std::vector<std::vector<std::uint8_t>> rows;
  for (int red = 0; red < 256; ++red) rows.push_back(inputRow(red));
  for (auto _ : state) {
    for (const auto& row : rows) cmsDoTransform(s.calibration->profiles.profileToSrgb.get(), row.data(), out.data(), kRow);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kInputs);
}
BENCHMARK(BM_LittleCmsAllInputsInRows)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
