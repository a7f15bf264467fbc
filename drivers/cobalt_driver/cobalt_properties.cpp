/*
 * Backs the settings dialog for this driver's models. It reads the vertical resolution, direction
 * and dot size from a settings record and offers resolution and direction as choices. It writes
 * them back with the fixed horizontal dpi and channel count. It also adds a "Channels" colour
 * mode, mapped to and from its stored value.
 */
#include "drivers/cobalt_driver/cobalt_properties.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "foundation/records/driver_devmode.h"
#include "platform/byte_order.h"

namespace cobalt {
namespace {

using printer_properties::Choice;

constexpr std::array<int, 3> kVerticalDpi{360, 540, 720};
constexpr std::array<std::string_view, 3> kResolutions{"600x360 dpi", "600x540 dpi", "600x720 dpi"};
constexpr std::array<std::string_view, 2> kDirections{"Unidirection", "Bidirection"};

// Reads the stored vertical dpi little-endian; a block too short to hold it gives 0, which matches
// no offered resolution.
int VerticalDpi(std::span<const std::uint8_t> settings) {
  return devmode::kVerticalResolutionOffset + 2 <= settings.size()
             ? platform::loadLE<std::int16_t>(settings, devmode::kVerticalResolutionOffset)
             : 0;
}

template <std::size_t N>
std::vector<std::string> Texts(const std::array<std::string_view, N>& items) {
  return {items.begin(), items.end()};
}

}  // namespace

CobaltProperties::CobaltProperties(std::span<const std::uint8_t, kRecordLength> record,
                                   std::span<const CalibrationListEntry> list)
    : Model(record, list, kModelTable, field::kHeadOrder, kChannels) {
  LoadHostRecord();
}

void CobaltProperties::LoadTail(std::span<const std::uint8_t> settings) {
  // A resolution the dialog does not offer leaves the one shown before.
  const auto found = std::find(kVerticalDpi.begin(), kVerticalDpi.end(), VerticalDpi(settings));
  // The index into kVerticalDpi is kept, e.g. 540 dpi gives 1.
  if (found != kVerticalDpi.end()) resolution_ = static_cast<int>(found - kVerticalDpi.begin());
  direction_ = ByteAt(settings, field::kDirection) != 0 ? 1 : 0;
  // A stored dot size above kVariable is capped at 3, e.g. 7 loads as 3.
  dotSize_ = std::min<int>(ByteAt(settings, field::kDotSize), kDotSizeCount - 1);
}

std::vector<Choice> CobaltProperties::Choices() const {
  return {
      {"Resolution", Texts(kResolutions), resolution_},
      {"Direction", Texts(kDirections), direction_},
  };
}

bool CobaltProperties::TakeChoice(std::size_t index, int value) {
  switch (index) {
    // The index is clamped to 0..2, so StoreTail and ParametersDiffer never index past
    // kVerticalDpi.
    case kResolutionChoice: resolution_ = std::clamp(value, 0, static_cast<int>(kVerticalDpi.size()) - 1); break;
    case kDirectionChoice: direction_ = value != 0 ? 1 : 0; break;
    default: return false;
  }
  return true;
}

// Only the vertical dpi and the dot size are compared; a changed direction alone does not count.
bool CobaltProperties::ParametersDiffer(std::span<const std::uint8_t> original) const {
  return kVerticalDpi[static_cast<std::size_t>(resolution_)] != VerticalDpi(original) ||
         dotSize_ != ByteAt(original, field::kDotSize);
}

void CobaltProperties::StoreTail(std::span<std::uint8_t> record) const {
  // The variable dot size stores 3 in the common dot setting; every other size stores 1.
  record[devmode::kDotSettingOffset] = dotSize_ == kVariable ? 3 : 1;
  platform::storeLE<std::int16_t>(record, devmode::kHorizontalResolutionOffset, kHorizontalDpi);
  platform::storeLE<std::int16_t>(record, devmode::kVerticalResolutionOffset,
                                  static_cast<std::int16_t>(kVerticalDpi[static_cast<std::size_t>(resolution_)]));
  record[devmode::kChannelCountOffset] = kChannels;
  record[field::kDirection] = static_cast<std::uint8_t>(direction_);
  record[field::kDotSize] = static_cast<std::uint8_t>(dotSize_);
}

std::vector<std::string> CobaltProperties::ColourModes() const {
  std::vector<std::string> modes = Model::ColourModes();
  modes.emplace_back("Channels");
  return modes;
}

// A stored mode other than these three gives no mode.
std::optional<int> CobaltProperties::ColourModeOf(std::int8_t stored) const {
  switch (stored) {
    case devmode::kModeSpotColours: return printer_properties::kSpotColours;
    case devmode::kModeNormal: return printer_properties::kProcessColours;
    case devmode::kModeChannels: return kChannelColours;
    default: return std::nullopt;
  }
}

// Only the channel mode is mapped here; other modes take the base model's stored values.
std::int8_t CobaltProperties::StoredColourMode(int mode) const {
  return mode == kChannelColours ? devmode::kModeChannels : Model::StoredColourMode(mode);
}

}  // namespace cobalt
