// The level-item tables of the colour-separation record and how a device ink's items are
// read from them through its ink curve. Three tables serve versions 600 to 681: A for an
// ink without a light partner, B for a dark ink and C for its light ink, split at a
// crossover; version 700 shapes B and C from the ink's mixing parameters instead.
//
// Values read from files (curves, mixing parameters, the settings head) never index
// outside a table: amounts are held to the table, levels to the drop sizes.

#include "calibration/conversion/level_tables.h"

#include <algorithm>
#include <cmath>

#include "calibration/object/klt_v600.h"

namespace {

// An amount as an index of a table of `size` items; NaN gives 0.
std::size_t tableIndex(double amount, std::size_t size) {
  if (!(amount > 0.0) || size == 0) return 0;
  return static_cast<std::size_t>(std::min(amount, static_cast<double>(size - 1)));
}

std::uint16_t thresholdOf(float amount) {
  if (!(amount > 0.0F)) return 0;
  return static_cast<std::uint16_t>(std::min(static_cast<int>(amount), 65535));
}

int dropLevels(const KLT_CLASS& calibration) { return DropLevelCount(calibration.settingsHead); }

// The linearised amount 0..255 an item stands for.
int stackedAmount(const LevelItem& item, int levels) {
  const int amount =
      static_cast<int>((item.threshold + (item.upper - 1) * 65535) / static_cast<float>(levels * 257.0) + 0.5F);
  return std::max(amount, 0);
}

// The items and level table of one device ink for the 256 ink values, from a source table
// (and a partner table for its light ink) at the amounts the curve gives.
void fillFromTables(KLT_CLASS& calibration, std::span<const LevelItem> source, std::span<const LevelItem> partner,
                    int ink, int partnerInk, std::span<const float, kCurveLevels> curve, double compression) {
  const int levels = dropLevels(calibration);
  if (levels == 0 || ink < 0 || ink >= kColorSepInks) return;
  const bool withPartner = !partner.empty() && partnerInk >= 0 && partnerInk < kColorSepInks;
  const std::size_t size = withPartner ? std::min(source.size(), partner.size()) : source.size();
  if (size == 0) return;
  ColorSepData& record = calibration.colourSepData;
  // In double precision, so that full ink (100 %, no compression) reaches levels x 65535
  // exactly.
  const double unit = levels * 65535 / 100.0;
  for (std::size_t v = 0; v < kCurveLevels; ++v) {
    const std::size_t index = tableIndex(curve[v] * unit * compression / 100.0, size);
    const LevelItem& item = source[index];
    record.levelItems[static_cast<std::size_t>(ink)][v] = item;
    if (withPartner) {
      const LevelItem& light = partner[index];
      record.levelItems[static_cast<std::size_t>(partnerInk)][v] = light;
      record.levelTable[static_cast<std::size_t>(partnerInk)][v] = stackedAmount(light, levels);
      record.levelTable[static_cast<std::size_t>(ink)][v] = static_cast<int>(item.threshold / 257.0 + 0.5);
    } else {
      record.levelTable[static_cast<std::size_t>(ink)][v] =
          std::max(0, static_cast<int>((item.threshold + (item.upper - 1) * 65535) / (levels * 257) + 0.5));
    }
  }
}

}  // namespace

int DropLevelCount(const SettingsHead& head) {
  const int levels = devmode::NormalizedDotSetting(ConstDevmodeView(std::span<const std::uint8_t>(head)).dotSetting());
  return levels >= 1 && levels <= kMaxDropLevels ? levels : 0;
}

LevelItem StackedLevelItem(int index) {
  LevelItem item{static_cast<std::uint16_t>(index % kLevelSpan), static_cast<std::uint8_t>(index / kLevelSpan + 1),
                 static_cast<std::uint8_t>(index / kLevelSpan)};
  if (item.threshold == 65535) item.lower = item.upper;
  return item;
}

// ---- Versions 600 to 681 -------------------------------------------------------------------

void KLT_CLASS_V600::BuildLevelTable(std::span<LevelItem> single, std::span<LevelItem> dark, std::span<LevelItem> light,
                                     int crossover) {
  const int levels = dropLevels(*this);
  const int total = levels * kLevelSpan;
  if (levels == 0 || single.size() < static_cast<std::size_t>(total) || dark.size() < single.size() ||
      light.size() < single.size())
    return;
  const int start = std::clamp(crossover, 0, 255) * 257 * levels;
  for (int i = 0; i < total; ++i) single[static_cast<std::size_t>(i)] = StackedLevelItem(i);

  // The dark ink starts at the crossover and climbs to full coverage of the top level.
  float amount = 0;
  const float rise = 65535.0F / static_cast<float>(total - start);
  for (int i = 0; i < total; ++i) {
    if (i < start) {
      dark[static_cast<std::size_t>(i)] = {0, 0, 0};
      continue;
    }
    dark[static_cast<std::size_t>(i)] = {thresholdOf(amount), static_cast<std::uint8_t>(levels), 0};
    amount += rise;
  }

  // The light ink prints alone below the crossover and fades out above it.
  std::uint8_t upper = 0;
  float fading = static_cast<float>(start % kLevelSpan);
  const float fall = fading / static_cast<float>(total - start);
  for (int i = 0; i < total; ++i) {
    if (i < start) {
      light[static_cast<std::size_t>(i)] = single[static_cast<std::size_t>(i)];
      upper = light[static_cast<std::size_t>(i)].upper;
      continue;
    }
    light[static_cast<std::size_t>(i)] = {thresholdOf(fading), upper, 0};
    fading -= fall;
  }
}

void KLT_CLASS_V610::BuildLevelTable(std::span<LevelItem> single, std::span<LevelItem> dark, std::span<LevelItem> light,
                                     int crossover) {
  KLT_CLASS_V600::BuildLevelTable(single, dark, light, crossover);
  const int levels = dropLevels(*this);
  const int total = levels * kLevelSpan;
  if (levels == 0 || light.size() < static_cast<std::size_t>(total)) return;
  const int start = std::clamp(crossover, 0, 255) * 257 * levels;

  // Below the crossover the light ink climbs through every drop level, filling the top one
  // to three quarters; above it, it fades from there.
  const int width = start / levels;
  int level = 0;
  float last = 0;
  for (int i = 0; i < start; ++i) {
    const int within = i % width;
    if (within == 0) ++level;
    const float step = (level == levels ? 49151.25F : 65535.0F) / static_cast<float>(width);
    LevelItem item{thresholdOf(static_cast<float>(within) * step), static_cast<std::uint8_t>(level),
                   static_cast<std::uint8_t>(level - 1)};
    if (item.threshold == 65535) item.lower = item.upper;
    light[static_cast<std::size_t>(i)] = item;
    last = item.threshold;
  }
  const float share = last / static_cast<float>(total - start);
  for (int i = start; i < total; ++i)
    light[static_cast<std::size_t>(i)] = {thresholdOf(static_cast<float>(total - i - 1) * share),
                                          static_cast<std::uint8_t>(level), 0};
}

void KLT_CLASS_V600::FillLevelMap(std::span<const LevelItem> source, std::span<const LevelItem> partner, int ink,
                                  int partnerInk, std::span<const float, kCurveLevels> curve) {
  // The saturation compression keeps the strongest inks below full coverage.
  const double compression = std::min<double>(parms.saturationCompression, 100.0);
  fillFromTables(*this, source, partner, ink, partnerInk, curve, compression);
}

// ---- Version 700 -------------------------------------------------------------------------

void KLT_CLASS_V700::FillLevelMap(std::span<const LevelItem> source, std::span<const LevelItem> partner, int ink,
                                  int partnerInk, std::span<const float, kCurveLevels> curve) {
  fillFromTables(*this, source, partner, ink, partnerInk, curve, 100.0);
}

void KLT_CLASS_V700::InitLevelItems(std::span<LevelItem> single) {
  const int total = dropLevels(*this) * kLevelSpan;
  for (int i = 0; i < total && static_cast<std::size_t>(i) < single.size(); ++i)
    single[static_cast<std::size_t>(i)] = StackedLevelItem(i);
}

void KLT_CLASS_V700::FillMixLevels(std::span<LevelItem> dark, std::span<LevelItem> light, int darkInk, int lightInk) {
  const int levels = dropLevels(*this);
  if (levels == 0 || darkInk < 0 || darkInk >= kMixParmsInks || lightInk < 0 || lightInk >= kMixParmsInks) return;
  const auto total = static_cast<std::size_t>(levels * kLevelSpan);
  std::fill_n(dark.begin(), std::min(total, dark.size()), LevelItem{0, 0, 0});
  std::fill_n(light.begin(), std::min(total, light.size()), LevelItem{0, 0, 0});

  const MixParms& darkMix = mixParms[static_cast<std::size_t>(darkInk)];
  const MixParms& lightMix = mixParms[static_cast<std::size_t>(lightInk)];
  const bool allLevels = darkMix.levelMode == 1;
  // Both inks share the span of the dark ink: every drop level, or one.
  const int span = allLevels ? levels * kLevelSpan : kLevelSpan;
  auto position = [&](float percent) {
    const float at = static_cast<float>(span) * percent / 100;
    return at > 0.0F ? static_cast<int>(std::min(at, static_cast<float>(span))) : 0;
  };
  // Fills positions from..to - 1 with a running amount from one output to the other; the
  // item is in the stacked form (kStacked) or at one level. Returns the upper level of the
  // last item written.
  constexpr int kStacked = -1;
  auto segment = [&](std::span<LevelItem> table, int from, int to, float fromOutput, float toOutput, int level) {
    int lastUpper = 0;
    if (to <= from) return lastUpper;
    const float startAmount = static_cast<float>(span) * fromOutput / 100;
    float amount =
        std::isfinite(startAmount) ? static_cast<float>(static_cast<int>(std::clamp(startAmount, -1e9F, 1e9F))) : 0.0F;
    const float grow = (toOutput - fromOutput) * static_cast<float>(span) / (static_cast<float>(to - from) * 100);
    for (int i = from; i < to && static_cast<std::size_t>(i) < table.size(); ++i) {
      const int held =
          std::isfinite(amount) ? static_cast<int>(std::clamp(amount, 0.0F, static_cast<float>(span - 1))) : 0;
      LevelItem item = level == kStacked ? StackedLevelItem(held)
                                         : LevelItem{static_cast<std::uint16_t>(held % kLevelSpan),
                                                     static_cast<std::uint8_t>(level), 0};
      table[static_cast<std::size_t>(i)] = item;
      lastUpper = item.upper;
      amount += grow;
    }
    return lastUpper;
  };

  // The dark ink: one straight segment, or up to its peak (one level) and on (all levels).
  const int darkStart = position(darkMix.start);
  const int darkPeak = position(darkMix.peak);
  const int darkEnd = position(darkMix.end);
  if (darkMix.peak == 0) {
    segment(dark, darkStart, darkEnd, darkMix.startOutput, darkMix.endOutput, allLevels ? kStacked : levels);
  } else {
    segment(dark, darkStart, darkPeak, darkMix.startOutput, darkMix.peakOutput, allLevels ? kStacked : 1);
    segment(dark, darkPeak, darkEnd, darkMix.peakOutput, darkMix.endOutput, allLevels ? kStacked : levels);
  }

  // The light ink: one straight segment, or a stacked rise to its peak and a fall at the
  // level the rise ended on.
  const int lightStart = position(lightMix.start);
  const int lightPeak = position(lightMix.peak);
  const int lightEnd = position(lightMix.end);
  if (lightMix.peak == 0) {
    segment(light, lightStart, lightEnd, lightMix.startOutput, lightMix.endOutput, allLevels ? kStacked : levels);
  } else {
    const int reached = segment(light, lightStart, lightPeak, lightMix.startOutput, lightMix.peakOutput, kStacked);
    segment(light, lightPeak, lightEnd, lightMix.peakOutput, lightMix.endOutput,
            lightMix.levelMode == 1 ? kStacked : reached);
  }
}
