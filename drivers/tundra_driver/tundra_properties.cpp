#include "drivers/tundra_driver/tundra_properties.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>

#include "foundation/records/driver_devmode.h"
#include "platform/byte_order.h"

namespace tundra {
namespace {

using printer_properties::Choice;

constexpr std::array<std::string_view, 22> kListA{
    "720x540-6p",    "720x540-12p",   "540x720-4p",   "540x720-8p",   "540x720-16p",  "720x720-4p",
    "720x720-8p",    "720x720-16p",   "540x900-10p",  "540x900-20p",  "540x1080-6p",  "540x1080-12p",
    "720x1080-6p",   "720x1080-12p",  "720x1440-8p",  "720x1440-16p", "1440x1440-16p", "1440x1440-32p",
    "720x540-24p",   "540x900-40p",   "540x1080-24p", "720x1440-32p"};
constexpr std::array<std::string_view, 23> kListB{
    "720x540-6p",   "720x540-12p",  "540x720-8p",    "540x720-16p",  "720x720-8p",   "720x720-16p",
    "540x900-10p",  "540x900-20p",  "540x1080-12p",  "720x1080-12p", "720x1440-16p", "1440x1440-32p",
    "540x720-32p",  "540x900-40p",  "540x1080-24p",  "540x1080-48p", "720x540-24p",  "720x720-32p",
    "720x1080-24p", "720x1080-48p", "720x1440-32p",  "720x1440-64p", "1440x1440-64p"};
constexpr std::array<std::string_view, 17> kListC{
    "540x720-4p",   "540x720-8p",   "540x720-16p",  "720x720-4p",    "720x720-8p",    "720x720-16p",
    "540x1080-6p",  "540x1080-12p", "720x1080-6p",  "720x1080-12p",  "720x1440-8p",   "720x1440-16p",
    "1440x1440-16p", "720x540-24p", "540x900-40p",  "540x1080-24p",  "720x1440-32p"};

constexpr std::array<HeadSelection, 10> kHeadSelections{{{"All", 15},
                                                          {"Head 1", 1},
                                                          {"Head 2", 2},
                                                          {"Head 3", 4},
                                                          {"Head 4", 8},
                                                          {"Head 1,2", 3},
                                                          {"Head 2,3", 6},
                                                          {"Head 3,4", 12},
                                                          {"Head 1,2,3", 7},
                                                          {"Head 2,3,4", 14}}};

constexpr std::array<std::string_view, 2> kDirections{"Unidirection", "Bidirection"};
constexpr std::array<std::string_view, 2> kDitherings{"Matrix", "Error diffusion"};

std::vector<std::string> Texts(std::span<const std::string_view> items) { return {items.begin(), items.end()}; }

std::vector<std::string> OverprintingItems() {
  std::vector<std::string> items{"1 Ink Layer"};
  for (int layers = 2; layers <= kMaxOverprinting + 1; ++layers) items.push_back(std::to_string(layers) + " Ink Layers");
  return items;
}

std::vector<std::string> DotSizeItems() {
  std::vector<std::string> items;
  for (int dot = 0; dot < kDotSizeCount; ++dot) items.emplace_back(DotSize(dot).name);
  return items;
}

// A mask of 0 (and one the list does not hold) shows the first entry, "All".
int HeadSelectionPosition(std::uint8_t mask) {
  for (std::size_t i = 0; i < kHeadSelections.size(); ++i)
    if (kHeadSelections[i].mask == mask) return static_cast<int>(i);
  return 0;
}

// The drop sizes a dot size declares in the head (byte 42).
std::uint8_t DropSizesOf(int dotSize) {
  if (dotSize <= 2) return 1;
  return dotSize == 3 ? 3 : 2;
}

int ParseInt(std::string_view text) {
  int value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

}  // namespace

std::span<const std::string_view> PrintModeList(int channelCount, int headCount) {
  switch (channelCount) {
    case 4: return kListA;
    case 6: return kListB;
    case 8: return headCount == 4 ? std::span<const std::string_view>(kListC) : std::span<const std::string_view>(kListB);
    default: return {};
  }
}

PrintMode DecodePrintMode(std::string_view entry) {
  const std::size_t x = entry.find('x');
  const std::size_t dash = entry.find('-');
  if (x == std::string_view::npos || dash == std::string_view::npos || dash < x) return {};
  return {ParseInt(entry.substr(0, x)), ParseInt(entry.substr(x + 1, dash - x - 1)), ParseInt(entry.substr(dash + 1))};
}

std::span<const HeadSelection> HeadSelections() { return kHeadSelections; }

TundraProperties::TundraProperties(std::span<const std::uint8_t, kRecordLength> record,
                                   std::span<const CalibrationListEntry> list, int headCount)
    : Model(record, list, kModelTable, field::kHeadOrder), headCount_(headCount) {
  LoadHostRecord();
}

void TundraProperties::LoadTail(std::span<const std::uint8_t> settings) {
  printModeIndex_ = ByteAt(settings, field::kPrintModeIndex);
  dotSize_ = ByteAt(settings, field::kDotSize);
  overprinting_ = ByteAt(settings, field::kOverprinting);
  direction_ = ByteAt(settings, field::kDirection);
  highSpeed_ = ByteAt(settings, field::kHighSpeed);
  whiteSkipping_ = ByteAt(settings, field::kWhiteSkipping) & 1;
  headSelection_ = HeadSelectionPosition(ByteAt(settings, field::kHeadSelection));
  // Kept as the record has it, so that opening and confirming the dialog changes nothing.
  dithering_ = ByteAt(settings, field::kDithering);
}

std::vector<Choice> TundraProperties::Choices() const {
  std::vector<std::string> headSelections;
  for (const HeadSelection& entry : kHeadSelections) headSelections.emplace_back(entry.text);
  return {
      {"Print mode", Texts(printModes()), printModeIndex_},
      {"Dot size", DotSizeItems(), dotSize_},
      {"Overprinting", OverprintingItems(), overprinting_},
      {"Direction", Texts(kDirections), direction_},
      {"High speed", {}, highSpeed_ != 0 ? 1 : 0},
      {"White skipping", {}, whiteSkipping_},
      {"Head selection", std::move(headSelections), headSelection_},
      {"Dithering", Texts(kDitherings), dithering_},
  };
}

bool TundraProperties::TakeChoice(std::size_t index, int value) {
  switch (index) {
    case kPrintModeChoice: printModeIndex_ = value; return true;
    case kDotSizeChoice: dotSize_ = std::clamp(value, 0, kDotSizeCount - 1); return true;
    case kOverprintingChoice: overprinting_ = std::clamp(value, 0, kMaxOverprinting); return true;
    case kDirectionChoice: direction_ = value != 0 ? 1 : 0; return true;
    case kHighSpeedChoice: highSpeed_ = value != 0 ? 1 : 0; return false;
    case kWhiteSkippingChoice: whiteSkipping_ = value != 0 ? 1 : 0; return false;
    case kHeadSelectionChoice:
      headSelection_ = std::clamp(value, 0, static_cast<int>(kHeadSelections.size()) - 1);
      return false;
    case kDitheringChoice: dithering_ = value != 0 ? 1 : 0; return false;
    default: return false;
  }
}

bool TundraProperties::ParametersDiffer(std::span<const std::uint8_t> original) const {
  return printModeIndex_ != ByteAt(original, field::kPrintModeIndex) ||
         overprinting_ != ByteAt(original, field::kOverprinting) || dotSize_ != ByteAt(original, field::kDotSize);
}

void TundraProperties::StoreTail(std::span<std::uint8_t> record) const {
  const std::span<const std::string_view> modes = printModes();
  if (printModeIndex_ >= 0 && static_cast<std::size_t>(printModeIndex_) < modes.size()) {
    const PrintMode mode = DecodePrintMode(modes[static_cast<std::size_t>(printModeIndex_)]);
    platform::storeLE<std::int16_t>(record, devmode::kHorizontalResolutionOffset, static_cast<std::int16_t>(mode.horizontalDpi));
    platform::storeLE<std::int16_t>(record, devmode::kVerticalResolutionOffset, static_cast<std::int16_t>(mode.verticalDpi));
    record[field::kPasses] = static_cast<std::uint8_t>(mode.passes);
  }
  record[devmode::kSubTypeOffset] = 3;
  record[devmode::kDotSettingOffset] = DropSizesOf(dotSize_);
  record[field::kPrintModeIndex] = static_cast<std::uint8_t>(printModeIndex_);
  record[field::kDirection] = static_cast<std::uint8_t>(direction_);
  record[field::kDotSize] = static_cast<std::uint8_t>(dotSize_);
  record[field::kOverprinting] = static_cast<std::uint8_t>(overprinting_);
  record[field::kHighSpeed] = static_cast<std::uint8_t>(highSpeed_);
  record[field::kWhiteSkipping] = static_cast<std::uint8_t>((record[field::kWhiteSkipping] & ~1) | whiteSkipping_);
  record[field::kHeadSelection] = kHeadSelections[static_cast<std::size_t>(headSelection_)].mask;
  record[field::kDithering] = static_cast<std::uint8_t>(dithering_);
}

}  // namespace tundra
