/*
 * Gives the version classes their default destructors and implements the version-600 white-ink
 * rule and density test. InitPatchTable builds a new densityTest from the channels, their
 * transparency links and the density step table. GetDensityIndex and GetChannelDensity later read
 * that table: the first maps a row's ink limit to a step index, and the second scans a channel's
 * measured patches for the step of highest chroma, storing its spectrum, hue and level in the
 * channel. ApplyWhiteInk rewrites one cached pixel's inks according to whiteMode.
 */
#include "calibration/object/klt_v600.h"

#include <cmath>

#include "calibration/folder/curve_records.h"
#include "calibration/colorimetry/reflectance_helpers.h"

KLT_CLASS_V600::~KLT_CLASS_V600() = default;
KLT_CLASS_V610::~KLT_CLASS_V610() = default;
KLT_CLASS_V620::~KLT_CLASS_V620() = default;
KLT_CLASS_V630::~KLT_CLASS_V630() = default;
KLT_CLASS_V640::~KLT_CLASS_V640() = default;
KLT_CLASS_V650::~KLT_CLASS_V650() = default;
KLT_CLASS_V680::~KLT_CLASS_V680() = default;
KLT_CLASS_V681::~KLT_CLASS_V681() = default;
KLT_CLASS_V700::~KLT_CLASS_V700() = default;

// ---- The white-ink rule ----------------------------------------------------------------

void KLT_CLASS_V600::ApplyWhiteInk(RgbInkCache& pixel) const {
  std::array<std::uint8_t, kChannelSlots>& inks = pixel.inks;
  auto setWhite = [&](std::uint8_t value) {
    // whiteChannels is ended by 0, and entries beyond the pixel's ink array are skipped.
    for (std::uint8_t channel : whiteChannels) {
      if (channel == 0) break;
      if (channel < inks.size()) inks[channel] = value;
    }
  };
  auto clearProcessChannels = [&] {
    // At most kMaxCalibrationChannels process channels are cleared, whatever processChannelCount
    // holds.
    for (int c = 0; c < processChannelCount && c < kMaxCalibrationChannels; ++c) inks[static_cast<std::size_t>(c)] = 0;
  };
  // This is taken before any clearing, so modes 2 and 5 use the pixel's original first channel;
  // for example, a first channel of 200 gives white 55.
  auto lessFirstChannel = static_cast<std::uint8_t>(255 - inks[0]);
  // Mode 1 prints full white with no process ink, and mode 2 prints inverse-first-channel white
  // with no process ink. Mode 3 adds full white only when all three components are above 250.
  // Modes 4 and 5 add full or inverse white and keep the process inks; any other mode changes
  // nothing.
  switch (whiteMode) {
    case 1:
      setWhite(255);
      clearProcessChannels();
      break;
    case 2:
      setWhite(lessFirstChannel);
      clearProcessChannels();
      break;
    case 3:
      if (pixel.red > 250 && pixel.green > 250 && pixel.blue > 250) setWhite(255);
      break;
    case 4:
      setWhite(255);
      break;
    case 5:
      setWhite(lessFirstChannel);
      break;
    default:
      break;
  }
}

// ---- The density test --------------------------------------------------------------------

int KLT_CLASS_V600::InitPatchTable() {
  DensityTest test;
  test.header.stepsPerRow = kDensityStepsPerRow;
  // There is one row of paper and step labels, plus one row per channel.
  test.header.rows = channelCount + 1;
  std::copy(kDensityStepPercentages.begin(), kDensityStepPercentages.end(), test.header.stepTable.begin());
  // The records form a grid of rows by stepsPerRow, addressed as record(row, step).
  test.records.resize(static_cast<std::size_t>(test.header.rows * test.header.stepsPerRow));

  // Row 0 holds the paper patch at step 0, followed by the percentage labels of each step.
  test.record(0, 0)->setKind(kPatchPaper);
  for (int step = 1; step <= kDensityStepCount; ++step)
    test.record(0, step)->makeLabel(std::to_string(kDensityStepPercentages[static_cast<std::size_t>(step - 1)]) + "%");

  // Transparency links change the patches below, which print through the curves.
  if (transparent.linkCount > 0)
    for (int c = 0; c < channelCount; ++c) SetIdentityCurve(channels[static_cast<std::size_t>(c)].curve);

  for (int c = 0; c < channelCount; ++c) {
    const InkChannel& channel = channels[static_cast<std::size_t>(c)];
    test.record(c + 1, 0)->makeInkHeader(100, static_cast<std::int32_t>(channel.kind), channel.name);
    bool linkTarget = false;
    // Only the first kMaxTransparentLinks links are checked, even when linkCount is larger.
    for (int link = 0; link < transparent.linkCount && link < kMaxTransparentLinks; ++link)
      linkTarget = linkTarget || transparent.links[static_cast<std::size_t>(link)].channel == c;
    for (int step = 1; step <= kDensityStepCount; ++step) {
      int percent = kDensityStepPercentages[static_cast<std::size_t>(step - 1)];
      std::array<std::uint8_t, kChannelSlots> inks{};
      // Example: 50 percent gives 50 × 255 / 100 = 127 in integer arithmetic.
      inks[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(percent * 255 / 100);
      // The transparent rule is applied only to channels that some link targets, and only over the
      // first channelCount inks.
      if (linkTarget) ApplyTransparentRule(std::span(inks).first(static_cast<std::size_t>(channelCount)));
      PatchRecord& patch = *test.record(c + 1, step);
      patch.makePatch(std::span(inks).first(static_cast<std::size_t>(channelCount)));
      auto lighten = [percent](std::uint8_t component) {
        // The display colour is lightened toward white as coverage falls. Example: at 50 percent a
        // component of 0 becomes 0 + 255 × 50 / 100 = 127, and at 100 percent it is unchanged.
        return static_cast<std::uint8_t>(component + (255 - component) * (100 - percent) / 100);
      };
      patch.setRgb(lighten(channel.displayColour[0]), lighten(channel.displayColour[1]),
                   lighten(channel.displayColour[2]));
    }
  }
  // densityTest is replaced in one step, only after the whole table is built.
  densityTest = std::move(test);
  return 1;
}

int KLT_CLASS_V600::GetDensityIndex(int row) {
  const PatchRecord* header = densityTest.record(row, 0);
  // A missing header row gives index 0.
  if (header == nullptr) return 0;
  std::int32_t percent = header->inkLimit();
  const auto& steps = densityTest.header.stepTable;
  // Only indices that exist both in the step table and among the row's steps (step 0 excluded) are
  // searched.
  int last = std::min(densityTest.header.stepsPerRow - 2, static_cast<int>(steps.size()) - 1);
  for (int i = 0; i <= last; ++i)
    if (percent >= steps[static_cast<std::size_t>(i)]) return i;
  return 0;
}

void KLT_CLASS_V600::GetChannelDensity(int c) {
  if (c < 0 || c >= channelCount) return;
  InkChannel& channel = channels[static_cast<std::size_t>(c)];
  const int steps = densityTest.header.stepsPerRow;
  float best = 0;
  // Only a measured channel is scanned; one that is not (or turns out not to be) takes
  // the hue of its ink.
  for (int i = 0; channel.measured && i <= steps - 2; ++i) {
    const PatchRecord* patch = densityTest.record(c + 1, i + 1);
    if (patch == nullptr || !patch->measured()) {
      // One unmeasured patch marks the whole channel unmeasured, which sends it to the fallback
      // below.
      channel.measured = 0;
      break;
    }
    Spectrum spectrum = patch->spectrum();
    float L = 0, a = 0, b = 0;
    PatchSpectrumToLab(spectrum, L, a, b);
    float lightness = 0, chroma = 0, hue = 0;
    LabToLCh(L, a, b, lightness, chroma, hue);
    // An ink without colour shows it in its strongest steps already.
    if (chroma < 10 && i < 5) {
      channel.maxChromaSpectrum = spectrum;
      channel.hue = -1;
      channel.maxChromaLevel = 0;
      channel.displayColour = {0, 0, 0};
      return;
    }
    // With >=, a later step wins a tie of chroma.
    if (chroma >= best) {
      best = chroma;
      channel.maxChromaSpectrum = spectrum;
      channel.hue = static_cast<std::int32_t>(hue);
      // Example with 11 steps: i = 0 gives level 255, and i = 5 gives 255 − 127.5, stored as 127.
      channel.maxChromaLevel = static_cast<std::int32_t>(255 - i * 255.0 / (steps - 1));
    }
  }
  if (!channel.measured) {
    channel.maxChromaSpectrum = {};
    // An unmeasured channel takes its hue from its group, at full level with an empty spectrum.
    channel.hue = channel.group;
    channel.maxChromaLevel = 255;
  }
}
