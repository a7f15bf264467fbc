/*
 * Builds each model's defaults for the 244-byte settings record, brings records of older layouts
 * up to the current version, and checks a record before it prints. DefaultRecord takes the channel
 * count, model group and media width from substrings of the model name through small lookup
 * tables. ConvertOlderRecord and CheckPrintSettings read the same field offsets the job code later
 * prints from.
 */
#include "drivers/quill_driver/quill_models.h"

#include <string>

#include "drivers/quill_driver/quill_queue_texts.h"
#include "drivers/shared/head_order.h"
#include "drivers/shared/model_name_table.h"
#include "drivers/shared/plugin_queue_texts.h"
#include "foundation/records/driver_devmode.h"
#include "platform/byte_order.h"

namespace quill {

// Each entry pairs a model group with its null-ended names. The groups agree with kGroupsByName,
// so a name from a row gets that row's group in DefaultRecord; for example, a name containing
// "JV22" gets 16.
const PrinterListEntry kModelTable[] = {
    {3, {"Mimaki Tx2-1600", "Mimaki Tx3-1600", nullptr}},
    {4, {"QVR-Cromos", nullptr}},
    {5, {"Mimaki JV4-130", "Mimaki JV4-160", "Mimaki JV4-180", nullptr}},
    // The JV3 family lists its four-colour 130 cm model twice and has no four-colour 160 cm.
    {5,
     {"Mimaki JV3-130.4C", "Mimaki JV3-130.6C", "Mimaki JV3-130.4C", "Mimaki JV3-160.6C", "Mimaki JV3-250.4C",
      "Mimaki JV3-250.6C", nullptr}},
    {16,
     {"Mimaki JV22-130.4C", "Mimaki JV22-160.4C", "Mimaki JV22-250.4C", "Mimaki JV22-130.6C", "Mimaki JV22-160.6C",
      "Mimaki JV22-250.6C", nullptr}},
    {5, {"Mimaki JV4-130.RB", "Mimaki JV4-160.RB", nullptr}},
    {0, {nullptr}},
};

namespace {

using driver_shared::NamedValue;

// Model-dependent defaults, each chosen by the first substring of the name it contains.
constexpr NamedValue<std::int32_t> kWidthsByName[] = {{"130", 1300}, {"160", 1600}, {"180", 1800}, {"250", 2500}};
// A name whose only key in this table is "4C" gets 4 channels, and one whose only key is "6C" gets
// 6.
constexpr NamedValue<std::int8_t> kChannelsByName[] = {{"QVR", 8}, {"JV4", 6}, {"Tx", 8},
                                                       {"4C", 4},  {"6C", 6},  {"8C", 8}};
constexpr NamedValue<std::int32_t> kGroupsByName[] = {
    {"Tx", 3}, {"QVR-Cromos", 4}, {"JV4", 5}, {"JV3", 5}, {"JV22", 16}};

constexpr std::int32_t kDefaultMediaLength = 3000;
constexpr std::int16_t kDefaultResolution = 720;
constexpr std::uint8_t kDefaultSubType = 3;
constexpr std::int32_t kDefaultCapabilities = 2;

bool contains(std::string_view model, std::string_view part) { return model.find(part) != std::string_view::npos; }

}  // namespace

RecordBytes DefaultRecord(std::string_view model) {
  // Value-initialised, so every field not set below is zero: passes index 0, direction 0
  // (unidirectional), dot size 0 (kLarge), overprinting 0 (one ink layer) and extended 0.
  RecordBytes record{};
  std::span<std::uint8_t> bytes(record);
  DevmodeView head(bytes);
  head.setModelName(model);
  head.setChannelCount(driver_shared::ValueByModelName(model, kChannelsByName));
  head.setModelGroup(driver_shared::ValueByModelName(model, kGroupsByName));
  head.setCalibrationMode(devmode::kModeNormal);
  platform::storeLE<std::int32_t>(bytes, devmode::kMediaWidthOffset, driver_shared::ValueByModelName(model, kWidthsByName));
  platform::storeLE<std::int32_t>(bytes, devmode::kMediaLengthOffset, kDefaultMediaLength);
  platform::storeLE<std::int16_t>(bytes, devmode::kHorizontalResolutionOffset, kDefaultResolution);
  platform::storeLE<std::int16_t>(bytes, devmode::kVerticalResolutionOffset, kDefaultResolution);
  platform::storeLE<std::int16_t>(bytes, devmode::kRecordVersionOffset, kRecordVersion);
  platform::storeLE<std::int32_t>(bytes, devmode::kCapabilitiesOffset, kDefaultCapabilities);
  record[devmode::kSubTypeOffset] = kDefaultSubType;
  // Identity head order: position n prints channel n, so the eight bytes hold 0 to 7.
  for (int position = 0; position < kHeadPositions; ++position)
    record[field::kHeadOrder + static_cast<std::size_t>(position)] = static_cast<std::uint8_t>(position);
  return record;
}

bool ConvertOlderRecord(std::span<std::uint8_t, kRecordLength> record) {
  // Older layouts kept the extended-resolution byte further on and allowed dot sizes
  // that are the Tx models' only now; versions 356 and 360 had no such dot sizes.
  auto limitDotSize = [&] {
    // The byte is read as signed, so only 4 to 127 count as too large. For example, 4 (kHighSpeed)
    // becomes kSmall, while values from 128 up read negative, stay as they are, and
    // CheckPrintSettings refuses them later.
    if (static_cast<std::int8_t>(record[field::kDotSize]) > kVariable) record[field::kDotSize] = kSmall;
  };
  // A record already at the current version returns at once and is not rewritten.
  switch (ConstDevmodeView(record).recordVersion()) {
    case kRecordVersion: return true;
    case 356: limitDotSize(); break;
    case 360:
      record[field::kExtended] = record[164];
      limitDotSize();
      break;
    case 364: record[field::kExtended] = record[168]; break;
    default: return false;
  }
  // Only converted layouts reach this line. Stamping the current version makes a second call take
  // the first case and move no bytes again.
  platform::storeLE<std::int16_t>(record, devmode::kRecordVersionOffset, kRecordVersion);
  return true;
}

bool HasFeedSensor(std::string_view model) { return contains(model, "RB"); }

bool IsTxModel(std::string_view model) { return contains(model, "Tx"); }

platform::Status CheckPrintSettings(std::span<const std::uint8_t, kRecordLength> record) {
  const ConstDevmodeView head(record);
  // The checks run in this order and the first failure is returned, so a record with a wrong
  // version and a bad dot size reports only the version.
  if (const int version = head.recordVersion(); version != kRecordVersion)
    return platform::Error{
        FillQueueText(driver_shared::kSettingsVersionText, {std::to_string(version), std::to_string(kRecordVersion)})};
  if (platform::Status heads = driver_shared::CheckChannelsAndHeadOrder(record, field::kHeadOrder, kHeadPositions);
      !heads)
    return heads;
  if (record[field::kDotSize] >= kDotSizeCount)
    return platform::Error{
        FillQueueText(driver_shared::kUnknownDotSizeText, {std::to_string(record[field::kDotSize])})};
  if (record[field::kPassesIndex] >= kPassesChoices)
    return platform::Error{FillQueueText(kUnknownPassesText, {std::to_string(record[field::kPassesIndex])})};
  // The byte counts extra layers, so the text reports layers: a stored 9 is shown as 10. Values 0
  // to 8 (1 to 9 layers) pass.
  if (record[field::kOverprinting] > kMaxOverprinting)
    return platform::Error{
        FillQueueText(driver_shared::kOverprintingText, {std::to_string(record[field::kOverprinting] + 1)})};
  return platform::Status::success();
}

}  // namespace quill
