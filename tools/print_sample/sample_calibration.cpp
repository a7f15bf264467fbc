/*
 * Writes a density test that reads as if measured, without printing anything. A small spectral
 * model gives the paper's spectrum and, for each channel's ink and step, the spectrum that amount
 * of printed ink would reflect. WriteMeasuredDensityTest lays out a grid with a row for paper and
 * labels, then one row per channel, and writes the encoded test into the calibration's folder.
 * Only after that does it raise the parms state, so a failed test write leaves the state
 * unchanged.
 */
#include "tools/print_sample/sample_calibration.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "calibration/folder/calibration_files.h"
#include "calibration/folder/calibration_parms.h"
#include "calibration/folder/patch_tables.h"
#include "calibration/object/klt_class.h"
#include "foundation/inks/ink_table.h"
#include "foundation/records/driver_devmode.h"
#include "platform/atomic_file.h"

namespace files = calibration_files;

namespace sample {
namespace {

// The model: a slightly blue-white paper, and inks that absorb where their display
// colour lacks light (blue near 450 nm, green near 540 nm, red near 620 nm), more with
// more ink (Beer-Lambert). The 16 samples run from 400 to 700 nm, in percent as every
// measured spectrum of the engine.
constexpr double kInkStrength = 3.0;

double band(double wavelength, double centre, double width) {
  const double d = (wavelength - centre) / width;
  return std::exp(-d * d);
}

Spectrum paperSpectrum() {
  Spectrum spectrum{};
  for (int i = 0; i < kSpectrumSamples; ++i) spectrum[static_cast<std::size_t>(i)] = i == 0 ? 84.0f : 88.0f;
  return spectrum;
}

Spectrum printedSpectrum(const InkTableRow& ink, int value) {
  const Spectrum paper = paperSpectrum();
  // The ink amount, from 0 to 1 at ink strength 100: value 255 gives 1, and a 50 % step (value
  // 127) gives about 0.5.
  const double amount = value / 255.0 * ink.strength / 100.0;
  Spectrum spectrum{};
  for (int i = 0; i < kSpectrumSamples; ++i) {
    const double wavelength = 400 + 20.0 * i;
    // An ink absorbs in each band in proportion to how far its display colour's component lies
    // below 255. Example: display (0, 255, 255) absorbs only near 620 nm, so at 620 nm with amount
    // 1 the reflectance is 88·e^-3, about 4.4 %.
    const double absorption = (1 - ink.blue() / 255.0) * band(wavelength, 450, 45) +
                              (1 - ink.green() / 255.0) * band(wavelength, 540, 40) +
                              (1 - ink.red() / 255.0) * band(wavelength, 620, 55);
    spectrum[static_cast<std::size_t>(i)] =
        static_cast<float>(paper[static_cast<std::size_t>(i)] * std::exp(-kInkStrength * absorption * amount));
  }
  return spectrum;
}

std::uint8_t lighten(std::uint8_t component, int percent) {
  // Moves the display colour toward white by the missing percent: component 0 gives 127 at 50 %,
  // stays 0 at 100 %, and becomes 255 at 0 %.
  return static_cast<std::uint8_t>(component + (255 - component) * (100 - percent) / 100);
}

}  // namespace

platform::Status WriteMeasuredDensityTest(const KLT_CLASS& calibration) {
  const int channels = calibration.channelCount;
  ConstDevmodeView head(calibration.settingsHead);
  DensityTest test;
  test.header.stepsPerRow = kDensityStepsPerRow;
  test.header.rows = channels + 1;
  std::copy(kDensityStepPercentages.begin(), kDensityStepPercentages.end(), test.header.stepTable.begin());
  // The grid holds rows × stepsPerRow records. Row 0 holds the paper patch at step 0 and the step
  // labels after it; each later row holds one channel.
  test.records.resize(static_cast<std::size_t>(test.header.rows * test.header.stepsPerRow));

  PatchRecord& paper = *test.record(0, 0);
  paper.setKind(kPatchPaper);
  paper.setSpectrum(paperSpectrum());
  paper.setMeasured(true);
  for (int step = 1; step <= kDensityStepCount; ++step)
    test.record(0, step)->makeLabel(std::to_string(kDensityStepPercentages[static_cast<std::size_t>(step - 1)]) + "%");

  for (int c = 0; c < channels; ++c) {
    const InkChannel& channel = calibration.channels[static_cast<std::size_t>(c)];
    const InkTableRow* ink = FindInk(head.inkId(channel.toneInks[0]));
    // Each channel's first tone ink must be in the ink table, or nothing at all is written.
    if (!ink) return platform::Error{"channel " + std::to_string(c) + " has no ink of the ink table"};
    test.record(c + 1, 0)->makeInkHeader(100, static_cast<std::int32_t>(ink->kind), ink->name);
    for (int step = 1; step <= kDensityStepCount; ++step) {
      const int percent = kDensityStepPercentages[static_cast<std::size_t>(step - 1)];
      const auto value = static_cast<std::uint8_t>(percent * 255 / 100);
      // Only this channel gets a value; every other channel's value stays 0.
      std::vector<std::uint8_t> values(static_cast<std::size_t>(channels));
      values[static_cast<std::size_t>(c)] = value;
      PatchRecord& patch = *test.record(c + 1, step);
      patch.makePatch(values);
      patch.setRgb(lighten(ink->red(), percent), lighten(ink->green(), percent), lighten(ink->blue(), percent));
      patch.setSpectrum(printedSpectrum(*ink, value));
      patch.setMeasured(true);
    }
  }
  const std::vector<std::uint8_t> encoded = EncodeDensityTest(test);
  if (platform::Status written =
          platform::replaceFileAtomically(files::FolderFile(calibration.folder, files::kDensityTest), encoded);
      !written)
    return written;

  // The density step is done: the calibration now measures its channels when it loads.
  CalibrationParms parms = calibration.parms;
  // Taking the max keeps a state already beyond 2 from moving back.
  parms.state = std::max(parms.state, 2);
  const auto bytes = parms.Encode();
  return platform::replaceFileAtomically(files::FolderFile(calibration.folder, files::kParms),
                                         std::span<const std::uint8_t>(bytes.data(), bytes.size()));
}

}  // namespace sample
