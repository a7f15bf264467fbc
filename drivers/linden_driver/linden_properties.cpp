/*
 * Implements the linden plug-in's part of the shared printer-properties model: the resolution,
 * print direction and dot size held in the record's tail, offered as three drop-down controls. The
 * base Model calls LoadTail each time it loads a record (the host's record from the constructor,
 * or a chosen calibration's settings). It calls Choices to build the view, TakeChoice and then
 * ParametersDiffer when the operator changes a control, and StoreTail on OK. TakeChoice checks
 * each new value against the chosen calibration's initial settings and undoes a change that breaks
 * that calibration's rules.
 */
#include "drivers/linden_driver/linden_properties.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "foundation/records/driver_devmode.h"
#include "platform/byte_order.h"

namespace linden {
namespace {

using printer_properties::Choice;

// The position of each text is the resolution index: the list selection, the byte at
// field::kResolutionIndex and the argument to DpiOf.
constexpr std::array<std::string_view, kResolutionCount> kResolutions{"720x360 dpi", "720x720 dpi", "1440x720 dpi",
                                                                      "2880x1440 dpi"};
// Index 0 or 1; TakeChoice turns any nonzero value into 1.
constexpr std::array<std::string_view, 2> kDirections{"Unidirection", "Bidirection"};
// The position is the dot size index stored at field::kDotSize; LoadTail caps a larger stored
// value at the last entry.
constexpr std::array<std::string_view, kDotSizeCount> kDotSizes{
    "Micro", "Normal", "Double", "Ultra Micro", "Variable Medium (VSD2)", "Variable Large (VSD1)"};

// Gives 0 when the record cannot hold both bytes, e.g. offset 10 in an 11-byte record.
std::int16_t Int16At(std::span<const std::uint8_t> settings, std::size_t offset) {
  return offset + 2 <= settings.size() ? platform::loadLE<std::int16_t>(settings, offset) : std::int16_t{0};
}

template <std::size_t N>
std::vector<std::string> Texts(const std::array<std::string_view, N>& items) {
  return {items.begin(), items.end()};
}

}  // namespace

LindenProperties::LindenProperties(std::span<const std::uint8_t, kRecordLength> record,
                                   std::span<const CalibrationListEntry> list)
    : Model(record, list, kModelTable, field::kHeadOrder, kChannels) {
  hideUnusedHeads();
  // Runs last because LoadSettings calls the virtual LoadTail, which writes this class's fields.
  LoadHostRecord();
}

void LindenProperties::LoadTail(std::span<const std::uint8_t> settings) {
  // ByteAt is unsigned, so only the upper bound needs a cap: a stored 9 becomes 5, the last entry.
  dotSize_ = std::min<int>(ByteAt(settings, field::kDotSize), kDotSizeCount - 1);
  // The byte is not normalised here, only in TakeChoice; Fill shows no selection for a value past
  // the two entries.
  direction_ = ByteAt(settings, field::kDirection);
  // The resolution comes from the record's horizontal and vertical dpi pair, not from the stored
  // index byte: the index i whose DpiOf(i) matches both becomes resolution_.
  const int horizontal = Int16At(settings, devmode::kHorizontalResolutionOffset);
  const int vertical = Int16At(settings, devmode::kVerticalResolutionOffset);
  // A pair the dialog does not offer leaves the resolution shown before.
  for (int resolution = 0; resolution < kResolutionCount; ++resolution)
    if (DpiOf(resolution).horizontal == horizontal && DpiOf(resolution).vertical == vertical) resolution_ = resolution;
}

// The order of the returned controls must match ChoiceIndex, because TakeChoice receives the
// position in this vector. Direction keeps its default enabled state.
std::vector<Choice> LindenProperties::Choices() const {
  // A calibration made at the finest resolution keeps its resolution and dot size.
  const bool changeable = newCalibration() || resolution_ != k2880x1440;
  return {
      {"Resolution", Texts(kResolutions), resolution_, changeable},
      {"Direction", Texts(kDirections), direction_},
      {"Dot size", Texts(kDotSizes), dotSize_, changeable},
  };
}

bool LindenProperties::TakeChoice(std::size_t index, int value) {
  // The values shown before this change, restored when a rule below refuses the new one.
  const int shownResolution = resolution_;
  const int shownDotSize = dotSize_;
  switch (index) {
    case kResolutionChoice: resolution_ = std::clamp(value, 0, kResolutionCount - 1); break;
    case kDirectionChoice: direction_ = value != 0 ? 1 : 0; break;
    case kDotSizeChoice: dotSize_ = std::clamp(value, 0, kDotSizeCount - 1); break;
    default: return false;
  }
  // Without a chosen calibration the value is kept but false is returned, so SetChoice leaves the
  // parameters-changed flag alone.
  if (chosen() == nullptr) return false;
  const std::span<const std::uint8_t> original = chosen()->initialSettings;
  const int originalDotSize = ByteAt(original, field::kDotSize);
  const int originalResolution = ByteAt(original, field::kResolutionIndex);
  // A calibration keeps its family of drops, cannot be printed finer than it was made,
  // and takes Ultra Micro only when it was made with it.
  if (IsVariable(dotSize_) != IsVariable(originalDotSize)) dotSize_ = originalDotSize;
  // A calibration made below k2880x1440 that is moved to k2880x1440 returns to the resolution
  // shown before, not to its original one.
  if (originalResolution < k2880x1440 && resolution_ == k2880x1440) resolution_ = shownResolution;
  if (originalDotSize != kUltraMicro && dotSize_ == kUltraMicro) dotSize_ = shownDotSize;
  // True makes SetChoice compare the result with the calibration's initial settings.
  return true;
}

// Only resolution and dot size count. A change of direction alone never sets the
// parameters-changed flag.
bool LindenProperties::ParametersDiffer(std::span<const std::uint8_t> original) const {
  return resolution_ != ByteAt(original, field::kResolutionIndex) || dotSize_ != ByteAt(original, field::kDotSize);
}

void LindenProperties::StoreTail(std::span<std::uint8_t> record) const {
  record[devmode::kSubTypeOffset] = 3;
  record[field::kDirection] = static_cast<std::uint8_t>(direction_);
  record[field::kResolutionIndex] = static_cast<std::uint8_t>(resolution_);
  record[field::kDotSize] = static_cast<std::uint8_t>(dotSize_);
  // The dpi pair is written beside the index because LoadTail reads the resolution back from the
  // pair.
  const Dpi dpi = DpiOf(resolution_);
  platform::storeLE<std::int16_t>(record, devmode::kHorizontalResolutionOffset, static_cast<std::int16_t>(dpi.horizontal));
  platform::storeLE<std::int16_t>(record, devmode::kVerticalResolutionOffset, static_cast<std::int16_t>(dpi.vertical));
  record[devmode::kDotSettingOffset] = IsVariable(dotSize_) ? 3 : 1;
  // The same kChannels the constructor passes to Model as the number of head positions.
  record[devmode::kChannelCountOffset] = kChannels;
}

}  // namespace linden
