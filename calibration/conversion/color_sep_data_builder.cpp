// The colour-separation record a calibration hands the print server for the driver: which
// byte of a pixel feeds each device ink, the screening matrix of each ink and its level
// items. Light inks share the channel of their dark ink; the level tables split the ink
// range between them.
//
// The record and its matrices block live in the calibration object: each call rebuilds
// them in place (the block keeps its address while the ink count stays), so nothing is
// left behind per call. Everything that can fail (a calibration not loaded, a settings
// head the screens cannot serve, a missing or damaged Tessaro.mtx) is checked before the
// record is touched; the call then returns null with the text in the last-error channel.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "calibration/conversion/level_tables.h"
#include "calibration/conversion/screening_matrices.h"
#include "calibration/object/klt_variants.h"
#include "calibration/store/calibration_store.h"
#include "foundation/log/debug_log.h"
#include "foundation/records/queue_texts.h"

namespace {

// The crossover of a light ink when the calibration does not set one: 170 for one drop
// size, else where the top drop size begins.
int defaultCrossover(int levels) { return levels == 1 ? 170 : 255 - 255 / levels; }

// The device inks of the held settings record.
struct DeviceInks {
  int count = 0;
  int levels = 0;  // drop sizes L
  std::array<const InkTableRow*, kColorSepInks> inks{};

  bool isLight(int position) const { return inks[static_cast<std::size_t>(position)]->kind == InkKind::GreyOrLight; }
};

platform::Result<DeviceInks> deviceInksOf(const KLT_CLASS& calibration) {
  if (!calibration.loaded) return platform::Error{"The calibration is not loaded."};
  ConstDevmodeView head{std::span<const std::uint8_t>(calibration.settingsHead)};
  DeviceInks device;
  device.count = head.channelCount();
  if (device.count < 0 || device.count > kColorSepInks)
    return platform::Error{"The settings record names " + std::to_string(device.count) + " inks."};
  for (int i = 0; i < device.count; ++i) {
    device.inks[static_cast<std::size_t>(i)] = FindInk(head.inkId(static_cast<std::size_t>(i)));
    if (device.inks[static_cast<std::size_t>(i)] == nullptr)
      return platform::Error{"The settings record names an unknown ink at position " + std::to_string(i + 1) + "."};
  }
  device.levels = DropLevelCount(calibration.settingsHead);
  if (device.levels == 0)
    return platform::Error{
        FillQueueText(kTooManyDropSizesText, {std::to_string(head.dotSetting()), std::to_string(kMaxDropLevels)})};
  return device;
}

// The matrices of a record: the growth order for every ink, its reverse where asked.
struct Screens {
  ScreeningMatrix forward;
  std::optional<ScreeningMatrix> reverse;
};

platform::Result<Screens> readScreens(bool withReverse) {
  platform::Result<std::vector<std::uint8_t>> growth = ReadGrowthOrder(kScreeningMatrixFile);
  if (!growth) return platform::Error{growth.error()};
  Screens screens{MatrixFromGrowthOrder(*growth, kForwardOrder), std::nullopt};
  if (withReverse) screens.reverse = MatrixFromGrowthOrder(*growth, kReverseOrder);
  return screens;
}

// Starts the record afresh: 16-bit matrices, the pixel's channel count, no ink printed,
// no items, and per device ink its matrix (the reverse one where `reversed` says so).
template <class Reversed>
ColorSepData& startRecord(KLT_CLASS& calibration, const DeviceInks& device, const Screens& screens, int channelCount,
                          Reversed reversed) {
  constexpr std::size_t kMatrixBytes = kScreenCells * sizeof(std::uint16_t);
  calibration.colourSepMatrices.resize(static_cast<std::size_t>(device.count) * kMatrixBytes);
  for (int i = 0; i < device.count; ++i) {
    const ScreeningMatrix& matrix = screens.reverse && reversed(i) ? *screens.reverse : screens.forward;
    std::memcpy(calibration.colourSepMatrices.data() + static_cast<std::size_t>(i) * kMatrixBytes, matrix.data(),
                kMatrixBytes);
  }
  ColorSepData& record = calibration.colourSepData;
  record = ColorSepData{};
  record.matrixKind = kWordMatrices;
  record.channelCount = channelCount;
  record.inkChannels.fill(kInkNotPrinted);
  record.matrices = calibration.colourSepMatrices.empty() ? nullptr : calibration.colourSepMatrices.data();
  return record;
}

// Each channel's heads print it, and so do the light inks of its hue.
void assignChannels(const KLT_CLASS& calibration, const DeviceInks& device, ColorSepData& record, bool lightInks) {
  const int channels = std::clamp(calibration.channelCount, 0, kMaxCalibrationChannels);
  for (int c = 0; c < channels; ++c) {
    const InkChannel& channel = calibration.channels[static_cast<std::size_t>(c)];
    for (std::size_t h = 0; h < std::min<std::size_t>(channel.headCount, channel.heads.size()); ++h)
      if (channel.heads[h] < device.count) record.inkChannels[channel.heads[h]] = c;
    if (!lightInks) continue;
    for (int i = 0; i < device.count; ++i)
      if (device.isLight(i) && device.inks[static_cast<std::size_t>(i)]->hue == channel.group)
        record.inkChannels[static_cast<std::size_t>(i)] = c;
  }
}

struct SeparationInputs {
  DeviceInks device;
  Screens screens;
};

// The device inks and the screening matrices a record is built from; nothing, with the
// last-error text set, when either cannot be had.
std::optional<SeparationInputs> separationInputs(const KLT_CLASS& calibration, bool withReverse) {
  platform::Result<DeviceInks> device = deviceInksOf(calibration);
  if (!device) {
    SetCalibrationError(device.error());
    return std::nullopt;
  }
  platform::Result<Screens> screens = readScreens(withReverse);
  if (!screens) {
    SetCalibrationError(screens.error());
    return std::nullopt;
  }
  return SeparationInputs{std::move(*device), std::move(*screens)};
}

// The form of versions 600 to 700: `crossover` for versions 600 to 681, `mixing` (the
// calibration itself) for version 700.
ColorSepData* buildSeparation(KLT_CLASS_V600& calibration, std::optional<int> crossover, KLT_CLASS_V700* mixing) {
  std::optional<SeparationInputs> inputs = separationInputs(calibration, true);
  if (!inputs) return nullptr;
  const DeviceInks& device = inputs->device;
  const Screens& screens = inputs->screens;
  ColorSepData& record =
      startRecord(calibration, device, screens, calibration.channelCount, [&](int i) { return device.isLight(i); });
  assignChannels(calibration, device, record, true);

  const auto tableSize = static_cast<std::size_t>(device.levels * kLevelSpan);
  std::vector<LevelItem> single(tableSize), dark(tableSize), light(tableSize);
  if (!mixing) calibration.BuildLevelTable(single, dark, light, crossover.value_or(defaultCrossover(device.levels)));
  for (int k = 0; k < device.count; ++k) {
    const int channel = record.inkChannels[static_cast<std::size_t>(k)];
    if (channel == kInkNotPrinted) continue;
    const std::span<const float, kCurveLevels> curve = calibration.channels[static_cast<std::size_t>(channel)].curve;
    int partner = -1;
    switch (calibration.FindLinkedChannel(k, partner)) {
      case 0:
        if (mixing) mixing->InitLevelItems(single);
        calibration.FillLevelMap(single, {}, k, -1, curve);
        break;
      case 1:
        if (mixing) mixing->FillMixLevels(dark, light, k, partner);
        calibration.FillLevelMap(dark, light, k, partner, curve);
        break;
      default:  // a light ink: its dark partner fills it
        break;
    }
  }
  return &record;
}

// Whole-range items for one device ink: amount a(v) = levels x value x 257.
void fillLinearItems(ColorSepData& record, int ink, int levels, auto amountOf) {
  for (int v = 0; v < kInkValues; ++v) {
    const int value = amountOf(v);
    const int a = levels * value * 257;
    record.levelTable[static_cast<std::size_t>(ink)][static_cast<std::size_t>(v)] = value;
    record.levelItems[static_cast<std::size_t>(ink)][static_cast<std::size_t>(v)] = {
        static_cast<std::uint16_t>(a % kLevelSpan), static_cast<std::uint8_t>(a / kLevelSpan + 1),
        static_cast<std::uint8_t>(a / kLevelSpan)};
  }
}

// The map entries of a channel-per-ink record: (ink, 255) for each device ink.
int listDeviceInks(std::span<std::uint8_t> map, int count, bool withEntries) {
  const std::size_t entries = std::min(static_cast<std::size_t>(std::max(count, 0)), map.size() / 2);
  std::fill_n(map.begin(), 2 * entries, std::uint8_t{0});
  if (withEntries)
    for (std::size_t i = 0; i < entries; ++i) {
      map[2 * i] = static_cast<std::uint8_t>(i);
      map[2 * i + 1] = 255;
    }
  return count;
}

int deviceInkCount(const KLT_CLASS& calibration) {
  return std::clamp<int>(ConstDevmodeView(std::span<const std::uint8_t>(calibration.settingsHead)).channelCount(), 0,
                         kColorSepInks);
}

}  // namespace

// ---- Versions 600 to 700 -------------------------------------------------------------------

ColorSepData* KLT_CLASS_V600::GetColorSepData(std::int32_t) { return buildSeparation(*this, std::nullopt, nullptr); }

ColorSepData* KLT_CLASS_V681::GetColorSepData(std::int32_t) {
  LogPrintf("LightCrossPoint %d\r\n", parms.lightCrossPoint);
  return buildSeparation(*this, parms.lightCrossPoint, nullptr);
}

ColorSepData* KLT_CLASS_V700::GetColorSepData(std::int32_t) { return buildSeparation(*this, std::nullopt, this); }

int KLT_CLASS_V600::FindLinkedChannel(int ink, int& partner) {
  partner = -1;
  const int count = deviceInkCount(*this);
  ConstDevmodeView head{std::span<const std::uint8_t>(settingsHead)};
  auto inkAt = [&](int position) { return FindInk(head.inkId(static_cast<std::size_t>(position))); };
  const InkTableRow* own = ink >= 0 && ink < count ? inkAt(ink) : nullptr;
  if (own == nullptr) return 0;
  const bool light = own->kind == InkKind::GreyOrLight;
  for (int i = 0; i < count; ++i) {
    const InkTableRow* other = inkAt(i);
    if (i == ink || other == nullptr || other->hue != own->hue) continue;
    if ((other->kind == InkKind::GreyOrLight) == light) continue;
    partner = i;
    return light ? 2 : 1;
  }
  return 0;
}

int KLT_CLASS_V600::GetInkChannelMap(std::span<std::uint8_t> map) {
  const int n = std::clamp(channelCount, 0, kMaxCalibrationChannels);
  const std::size_t entries = std::min(static_cast<std::size_t>(n), map.size() / 2);
  std::fill_n(map.begin(), 2 * entries, std::uint8_t{0xFF});
  const ColorSepData* record = GetColorSepData(0);
  if (record == nullptr) return 0;
  std::size_t listed = 0;
  for (int j = 0; j < deviceInkCount(*this) && listed < entries; ++j) {
    const int channel = record->inkChannels[static_cast<std::size_t>(j)];
    if (channel == kInkNotPrinted) continue;
    bool known = false;
    for (std::size_t i = 0; i < listed && !known; ++i) known = map[2 * i] == channel;
    if (known) continue;
    // The first ink value at which the ink reaches its most ink.
    std::uint8_t fullAt = 0xFF;
    std::int64_t most = 0;
    for (int v = 0; v < kInkValues; ++v) {
      const LevelItem& item = record->levelItems[static_cast<std::size_t>(j)][static_cast<std::size_t>(v)];
      const std::int64_t amount = item.threshold + static_cast<std::int64_t>(item.upper) * kLevelSpan;
      if (amount > most) {
        most = amount;
        fullAt = static_cast<std::uint8_t>(v);
      }
    }
    map[2 * listed] = static_cast<std::uint8_t>(channel);
    map[2 * listed + 1] = fullAt;
    ++listed;
  }
  return n;
}

// ---- Channel mode ----------------------------------------------------------------------------

ColorSepData* KLT_CLASS_V630_CHANNEL::GetColorSepData(std::int32_t flags) {
  ColorSepData* record = KLT_CLASS_V600::GetColorSepData(flags);
  if (record == nullptr) return nullptr;
  // The pixel's bytes come in a fixed order: cyan, magenta, yellow, black, orange, blue,
  // red; a light ink takes the byte of its hue.
  constexpr std::array<std::int32_t, 7> kChannelHues = {210, 330, 90, kHueAchromatic, 60, 270, 30};
  const int searched = std::clamp(channelCount, 0, static_cast<int>(kChannelHues.size()));
  ConstDevmodeView head{std::span<const std::uint8_t>(settingsHead)};
  for (int i = 0; i < deviceInkCount(*this); ++i) {
    const InkTableRow* ink = FindInk(head.inkId(static_cast<std::size_t>(i)));
    std::int32_t channel = kInkNotPrinted;
    for (int j = 0; j < searched && ink != nullptr; ++j)
      if (kChannelHues[static_cast<std::size_t>(j)] == ink->hue) channel = j;
    record->inkChannels[static_cast<std::size_t>(i)] = channel;
  }
  return record;
}

int KLT_CLASS_V630_CHANNEL::GetInkChannelMap(std::span<std::uint8_t> map) {
  const int count = deviceInkCount(*this);
  listDeviceInks(map, count, false);
  const ColorSepData* record = GetColorSepData(0);
  if (record == nullptr) return 0;
  listDeviceInks(map, count, true);
  return static_cast<int>(std::count_if(record->inkChannels.begin(), record->inkChannels.begin() + count,
                                        [](std::int32_t channel) { return channel != kInkNotPrinted; }));
}

// ---- Spot colours ------------------------------------------------------------------------------

ColorSepData* KLT_CLASS_V600_SPOT::GetColorSepData(std::int32_t) {
  std::optional<SeparationInputs> inputs = separationInputs(*this, false);
  if (!inputs) return nullptr;
  const DeviceInks& device = inputs->device;
  const Screens& screens = inputs->screens;
  ColorSepData& record = startRecord(*this, device, screens, device.count, [](int) { return false; });
  for (int i = 0; i < device.count; ++i) {
    record.inkChannels[static_cast<std::size_t>(i)] = i;
    const auto& curve = spotInkCurves[static_cast<std::size_t>(i)];
    // The level table holds the 0..255 amount, as in every other form.
    fillLinearItems(record, i, device.levels, [&](int v) {
      const float percent = curve[static_cast<std::size_t>(v)];
      return std::isfinite(percent)
                 ? std::clamp(static_cast<int>(std::clamp(percent, 0.0F, 100.0F) * 255.0 / 100), 0, 255)
                 : 0;
    });
  }
  return &record;
}

int KLT_CLASS_V600_SPOT::GetInkChannelMap(std::span<std::uint8_t> map) {
  return listDeviceInks(map, deviceInkCount(*this), true);
}

// ---- Engraving -----------------------------------------------------------------------------------

ColorSepData* KLT_CLASS_V600_ENGRAVE::GetColorSepData(std::int32_t) {
  std::optional<SeparationInputs> inputs = separationInputs(*this, false);
  if (!inputs) return nullptr;
  const DeviceInks& device = inputs->device;
  const Screens& screens = inputs->screens;
  ColorSepData& record = startRecord(*this, device, screens, channelCount, [](int) { return false; });
  for (int i = 0; i < device.count; ++i) fillLinearItems(record, i, device.levels, [](int v) { return v; });
  assignChannels(*this, device, record, false);
  return &record;
}

int KLT_CLASS_V600_ENGRAVE::GetInkChannelMap(std::span<std::uint8_t> map) {
  return listDeviceInks(map, deviceInkCount(*this), false);
}
