// The measured chart of a legacy calibration as CGATS RGB with XYZ. The chart printed
// each process ink with its neighbour on the hue circle in a 5 x 5 grid of amounts over
// four black levels (20 patches a row), then the paper and a ramp of black; `data2` holds
// their spectra, the black ramp first. Each data set gives the colour the calibration
// predicts for the patch's inks beside the XYZ measured for it.

#include <algorithm>
#include <ctime>

#include "calibration/colorimetry/reflectance_helpers.h"
#include "calibration/export/cgats_text.h"
#include "calibration/folder/calibration_files.h"
#include "calibration/legacy/folder_texts.h"
#include "calibration/object/klt_variants.h"
#include "platform/byte_order.h"

namespace {

namespace files = calibration_files;

constexpr std::string_view kChartSpectra = "data2";
// Markers of the chart layouts whose spectra `data2` holds.
constexpr std::string_view kLayoutMarkers[] = {"ver4", "ver3"};
constexpr std::size_t kSpectrumBytes = kSpectrumSamples * 4;
constexpr int kPatchesPerRow = 20;
constexpr int kBlackLevels = 4;
// Spectra before the first ink's blocks: the black ramp.
constexpr int kBlackRampSpectra = 4;
constexpr int kSpectraPerInk = 100;

Spectrum SpectrumAt(std::span<const std::uint8_t> bytes, std::size_t index) {
  Spectrum s{};
  for (int i = 0; i < kSpectrumSamples; ++i) s[i] = platform::loadLE<float>(bytes, index * kSpectrumBytes + 4 * i);
  return s;
}

}  // namespace

int KLT_CLASS_V100::ExportCgatsXYZ(const std::string& path) {
  auto in = [&](std::string_view file) { return files::FolderFile(folder, file); };
  if (std::none_of(std::begin(kLayoutMarkers), std::end(kLayoutMarkers),
                   [&](std::string_view marker) { return files::FileExists(in(marker)); }))
    return 0;
  auto chart = files::ReadOptionalFile(in(kChartSpectra));
  auto measured = files::ReadOptionalFile(in(legacy::file::kData1));
  if (!chart || !*chart || !measured || !*measured || (*measured)->size() < kSpectrumBytes) return 0;
  const std::span<const std::uint8_t> spectra(**chart);
  // The chart holds what `data2` holds: every spectrum a row needs must be there.
  const std::size_t available = spectra.size() / kSpectrumBytes;

  std::vector<cgats::XyzSet> sets;
  auto add = [&](std::span<const std::uint8_t> inks, const Spectrum& spectrum, bool paper) {
    cgats::XyzSet set;
    if (paper) {
      set.rgb = {255, 255, 255};
    } else {
      int R = 0, G = 0, B = 0;
      InksToDevice(inks, R, G, B);
      set.rgb = {double(R), double(G), double(B)};
    }
    SpectrumToXyzD65(spectrum, set.xyz[0], set.xyz[1], set.xyz[2]);
    sets.push_back(set);
  };

  const int processInks = std::clamp(processChannelCount, 0, int(kChannelSlots));
  for (int i = 1; i < processInks; ++i) {
    // With two process inks the neighbour of ink 1 is ink 1: its second amount wins.
    const int neighbour = i + 1 < processInks ? i + 1 : 1;
    for (int j = 1; j <= kBlackLevels; ++j)
      for (int k = 0; k < kPatchesPerRow; ++k) {
        const std::size_t number = std::size_t(i - 1) * kSpectraPerInk + 20 * j + k + kBlackRampSpectra;
        if (number >= available) return 0;
        std::array<std::uint8_t, kChannelSlots> inks{};
        inks[0] = std::uint8_t(std::max(0, 255 - 64 * j));
        inks[i] = std::uint8_t(std::max(0, 255 - 64 * (k / 5)));
        inks[neighbour] = std::uint8_t(std::max(0, 255 - 64 * (k % 5)));
        add(inks, SpectrumAt(spectra, number), false);
      }
  }
  add({}, SpectrumAt(**measured, 0), true);
  for (int l = 0; l < kBlackLevels; ++l) {
    if (std::size_t(l) >= available) return 0;
    std::array<std::uint8_t, kChannelSlots> inks{};
    inks[0] = std::uint8_t(255 - 64 * l);
    add(inks, SpectrumAt(spectra, std::size_t(l)), false);
  }

  cgats::Text out;
  cgats::WriteXyzKeywords(out, std::time(nullptr));
  cgats::WriteXyzSets(out, sets, kPatchesPerRow);
  return cgats::Save(path, out);
}
