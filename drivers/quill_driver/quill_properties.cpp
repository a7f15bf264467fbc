/*
 * Lets the generic properties dialog edit the record's job settings. LoadTail reads resolution,
 * passes, dot size, overprinting and direction from a converted copy of a record, and Choices
 * presents them as five lists. TakeChoice clamps each answer and keeps the dot size fitting the
 * chosen calibration, and StoreTail writes the choices back. ResolutionOf and StoreTail map
 * between the dialog's four resolutions and the record's two resolution fields plus its extended
 * byte, one the inverse of the other.
 */
#include "drivers/quill_driver/quill_properties.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "foundation/records/driver_devmode.h"
#include "platform/byte_order.h"

namespace quill {
namespace {

using printer_properties::Choice;

// The labels are indexed by the resolution choice that ResolutionOf returns and StoreTail reads.
constexpr std::array<std::string_view, kResolutionCount> kResolutions{"360x360 dpi", "360x540 dpi", "360x720 dpi",
                                                                      "720x720 dpi"};
constexpr std::array<std::string_view, kDotSizeCount> kDotSizes{"Large",    "Medium",     "Small",
                                                                "Variable", "High speed", "High density"};
constexpr std::array<std::string_view, 2> kDirections{"Unidirection", "Bidirection"};

// A copy of a settings record in the current layout (older layouts converted); a record
// of another length or an unknown version is read as it is.
std::vector<std::uint8_t> Converted(std::span<const std::uint8_t> settings) {
  // Works on a copy, so the caller's record is left as given. A record shorter than 244 bytes is
  // copied without conversion.
  std::vector<std::uint8_t> copy(settings.begin(), settings.end());
  if (copy.size() >= static_cast<std::size_t>(kRecordLength))
    ConvertOlderRecord(std::span<std::uint8_t, kRecordLength>(copy.data(), kRecordLength));
  return copy;
}

std::int16_t Int16At(std::span<const std::uint8_t> settings, std::size_t offset) {
  // An offset past the end reads 0, which matches no resolution pair, so LoadTail keeps its
  // current resolution.
  return offset + 2 <= settings.size() ? platform::loadLE<std::int16_t>(settings, offset) : std::int16_t{0};
}

// The resolution choice a record stands for, or nothing for a pair the dialog does not offer.
std::optional<int> ResolutionOf(std::span<const std::uint8_t> settings) {
  const int horizontal = Int16At(settings, devmode::kHorizontalResolutionOffset);
  const int vertical = Int16At(settings, devmode::kVerticalResolutionOffset);
  const bool extended = field::kExtended < settings.size() && settings[field::kExtended] != 0;
  // Worked example: 360x360 with the extended byte set gives k360x720, the form StoreTail writes
  // for that choice. A pair such as 720x360 gives nothing.
  if (horizontal == 360 && vertical == 360) return extended ? k360x720 : k360x360;
  if (horizontal == 360 && vertical == 540) return k360x540;
  if (horizontal == 720 && vertical == 720) return k720x720;
  return std::nullopt;
}

std::vector<std::string> OverprintingItems() {
  std::vector<std::string> items{"1 Ink Layer"};
  // Nine items, indexed by the overprinting byte: 0 is "1 Ink Layer" and 8 is "9 Ink Layers".
  for (int layers = 2; layers <= kMaxOverprinting + 1; ++layers) items.push_back(std::to_string(layers) + " Ink Layers");
  return items;
}

}  // namespace

std::vector<std::string> PassesList(int resolution) {
  // Worked example: 360x540 starts from 3 and gives "3 passes", "6 passes", "12 passes", "6 passes
  // High speed" and "12 passes High speed". 360x720 and 720x720 both start from 4. The five
  // entries line up with kPassesChoices.
  const int passes = resolution == k360x360 ? 2 : resolution == k360x540 ? 3 : 4;
  return {std::to_string(passes) + " passes", std::to_string(passes * 2) + " passes",
          std::to_string(passes * 4) + " passes", std::to_string(passes * 2) + " passes High speed",
          std::to_string(passes * 4) + " passes High speed"};
}

QuillProperties::QuillProperties(std::span<const std::uint8_t, kRecordLength> record,
                                 std::span<const CalibrationListEntry> list)
    : Model(record, list, kModelTable, field::kHeadOrder),
      txModel_(IsTxModel(ConstDevmodeView(record).modelName())) {
  hideUnusedHeads();
  LoadHostRecord();
}

void QuillProperties::LoadTail(std::span<const std::uint8_t> settings) {
  const std::vector<std::uint8_t> converted = Converted(settings);
  // An unrecognised resolution leaves resolution_ as it was; the other four fields are taken as
  // raw bytes.
  if (const std::optional<int> resolution = ResolutionOf(converted)) resolution_ = *resolution;
  overprinting_ = ByteAt(converted, field::kOverprinting);
  direction_ = ByteAt(converted, field::kDirection);
  dotSize_ = ByteAt(converted, field::kDotSize);
  passesIndex_ = ByteAt(converted, field::kPassesIndex);
}

std::vector<Choice> QuillProperties::Choices() const {
  // Non-Tx models are offered Large to Variable (four entries); Tx models get all six.
  const std::size_t dotSizes = txModel_ ? kDotSizes.size() : kVariable + 1;
  Choice dotSize{"Dot size", {kDotSizes.begin(), kDotSizes.begin() + static_cast<std::ptrdiff_t>(dotSizes)}, dotSize_};
  // The list is locked only when an existing calibration is in use and the dot size is already
  // Variable.
  dotSize.enabled = newCalibration() || dotSize_ != kVariable;
  return {
      {"Resolution", {kResolutions.begin(), kResolutions.end()}, resolution_},
      {"Passes", PassesList(resolution_), passesIndex_},
      std::move(dotSize),
      {"Overprinting", OverprintingItems(), overprinting_},
      {"Direction", {kDirections.begin(), kDirections.end()}, direction_},
  };
}

bool QuillProperties::TakeChoice(std::size_t index, int value) {
  switch (index) {
    // Clamping keeps each stored byte within what CheckPrintSettings accepts: a dot size of 7
    // becomes 5, and an overprinting of 12 becomes 8.
    case kResolutionChoice: resolution_ = std::clamp(value, 0, kResolutionCount - 1); break;
    case kPassesChoice: passesIndex_ = std::clamp(value, 0, kPassesChoices - 1); break;
    case kDotSizeChoice: dotSize_ = std::clamp(value, 0, kDotSizeCount - 1); break;
    case kOverprintingChoice: overprinting_ = std::clamp(value, 0, kMaxOverprinting); break;
    case kDirectionChoice: direction_ = value != 0 ? 1 : 0; break;
    default: return false;
  }
  // A calibration made with fixed drops cannot print with variable ones.
  if (!newCalibration() && chosen() != nullptr && dotSize_ == kVariable &&
      ByteAt(Converted(chosen()->initialSettings), field::kDotSize) < kVariable)
    dotSize_ = kLarge;
  return true;
}

bool QuillProperties::ParametersDiffer(std::span<const std::uint8_t> original) const {
  const std::vector<std::uint8_t> converted = Converted(original);
  // Direction is not compared. A resolution pair ResolutionOf does not know counts as -1, which
  // differs from every offered choice.
  return ResolutionOf(converted).value_or(-1) != resolution_ ||
         passesIndex_ != ByteAt(converted, field::kPassesIndex) ||
         overprinting_ != ByteAt(converted, field::kOverprinting) || dotSize_ != ByteAt(converted, field::kDotSize);
}

void QuillProperties::StoreTail(std::span<std::uint8_t> record) const {
  // The same sub-type 3 that DefaultRecord writes.
  record[devmode::kSubTypeOffset] = 3;
  record[devmode::kDotSettingOffset] = dotSize_ == kVariable ? 3 : 1;
  record[field::kDirection] = static_cast<std::uint8_t>(direction_);
  record[field::kPassesIndex] = static_cast<std::uint8_t>(passesIndex_);
  record[field::kDotSize] = static_cast<std::uint8_t>(dotSize_);
  record[field::kOverprinting] = static_cast<std::uint8_t>(overprinting_);
  const bool fine = resolution_ == k720x720;
  // Worked example: 720x720 stores 720/720, 360x540 stores 360/540, and both 360x360 and 360x720
  // store 360/360, with the extended byte below telling them apart.
  const int vertical = resolution_ == k360x540 ? 540 : fine ? 720 : 360;
  platform::storeLE<std::int16_t>(record, devmode::kHorizontalResolutionOffset, static_cast<std::int16_t>(fine ? 720 : 360));
  platform::storeLE<std::int16_t>(record, devmode::kVerticalResolutionOffset, static_cast<std::int16_t>(vertical));
  record[field::kExtended] = resolution_ == k360x720 ? 1 : 0;
}

}  // namespace quill
