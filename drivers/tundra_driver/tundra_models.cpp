/*
 * Holds the exported model table and the dot-size table, builds a model's default settings record,
 * and checks a record before it prints. Model-dependent defaults come from substring lookups on
 * the model name. DotSize indexes the dot-size table by the record's dot-size byte, and
 * CheckPrintSettings rejects out-of-range values of that byte so that later lookups stay inside
 * the table.
 */
#include "drivers/tundra_driver/tundra_models.h"

#include <string>

#include "drivers/shared/head_order.h"
#include "drivers/shared/model_name_table.h"
#include "drivers/shared/plugin_queue_texts.h"
#include "foundation/records/driver_devmode.h"

namespace tundra {

// Each name list ends with nullptr, and the whole table ends with the group 0 entry.
const PrinterListEntry kModelTable[] = {
    {kGroupJV5, {"Mimaki JV5-130.4C", "Mimaki JV5-160.4C", "Mimaki JV5-320.4C", nullptr}},
    {kGroupJV5, {"Mimaki JV5-130.6C", "Mimaki JV5-160.6C", "Mimaki JV5-320.6C", nullptr}},
    {kGroupJV5, {"Mimaki JV5-130.8C", "Mimaki JV5-160.8C", "Mimaki JV5-320.8C", nullptr}},
    {kGroupJV33, {"Mimaki JV33-130.4C", "Mimaki JV33-160.4C", nullptr}},
    {kGroupJV33, {"Mimaki JV33-130.6C", "Mimaki JV33-160.6C", nullptr}},
    {kGroupJV33, {"MS Flat33-160.4C", "MS Flat33-160.6C", nullptr}},
    {kGroupJP5, {"MS JP5-130.4C", "MS JP5-160.4C", "MS JP5-320.4C", nullptr}},
    {kGroupJP5, {"MS JP5-130.6C", "MS JP5-160.6C", "MS JP5-320.6C", nullptr}},
    {kGroupJP5, {"MS JP5-130.8C", "MS JP5-160.8C", "MS JP5-320.8C", nullptr}},
    {kGroupJP5HS, {"MS JP5HS-160.8C", nullptr}},
    {0, {nullptr}},
};

namespace {

// The fields are name, bits per pixel, highest level, level count, drop sizes and the raise flag.
// The three single sizes use 1 bit and one level of 21, 14 or 7 pl; the variable sizes use 2 bits
// and three levels of 7, 14 and 21 pl.
constexpr std::array<DotSizeInfo, kDotSizeCount> kDotSizes{{
    {"Large", 1, 1, 1, {21, 0, 0}, false},
    {"Middle", 1, 1, 1, {14, 0, 0}, false},
    {"Small", 1, 1, 1, {7, 0, 0}, false},
    {"Variable", 2, 3, 3, {7, 14, 21}, false},
    {"Variable-ML", 2, 3, 3, {7, 14, 21}, true},
    {"Variable-SM", 2, 3, 3, {7, 14, 21}, false},
}};

using driver_shared::NamedValue;

// Model-dependent defaults, each chosen by the first substring of the name it contains.
constexpr NamedValue<std::int8_t> kChannelsByName[] = {{".4C", 4}, {".6C", 6}, {".8C", 8}};
// The dash in "JP5-" keeps names containing "JP5HS-" from matching the JP5 group, so those names
// fall through to the "JP5HS" entry.
constexpr NamedValue<std::int32_t> kGroupsByName[] = {
    {"JV5", kGroupJV5}, {"JV33", kGroupJV33}, {"Flat33", kGroupJV33}, {"JP5-", kGroupJP5}, {"JP5HS", kGroupJP5HS}};
constexpr NamedValue<std::int32_t> kWidthsByName[] = {{"130", 1300}, {"160", 1600}, {"320", 3200}};

constexpr std::int32_t kDefaultMediaLength = 3000;
constexpr std::int16_t kDefaultResolution = 720;
constexpr std::uint8_t kDefaultSubType = 3;
constexpr std::int32_t kDefaultCapabilities = 2;
constexpr std::uint8_t kDefaultPrintModeIndex = 4;
constexpr std::uint8_t kDefaultPasses = 8;

}  // namespace

// at() throws for an index outside 0..5, and a negative index turns into a huge size_t that throws
// as well; CheckPrintSettings rejects such bytes before a page starts.
const DotSizeInfo& DotSize(int dotSize) { return kDotSizes.at(static_cast<std::size_t>(dotSize)); }

std::int32_t ModelGroupFor(std::string_view model) { return driver_shared::ValueByModelName(model, kGroupsByName); }

RecordBytes DefaultRecord(std::string_view model) {
  // Every byte starts at zero, so fields set nowhere below stay 0: dot size Large, unidirectional,
  // threshold matrix and no overprinting.
  RecordBytes record{};
  std::span<std::uint8_t> bytes(record);
  DevmodeView head(bytes);
  head.setModelName(model);
  head.setChannelCount(driver_shared::ValueByModelName(model, kChannelsByName));
  head.setModelGroup(ModelGroupFor(model));
  head.setCalibrationMode(devmode::kModeNormal);
  platform::storeLE<std::int32_t>(bytes, devmode::kMediaWidthOffset, driver_shared::ValueByModelName(model, kWidthsByName));
  platform::storeLE<std::int32_t>(bytes, devmode::kMediaLengthOffset, kDefaultMediaLength);
  platform::storeLE<std::int16_t>(bytes, devmode::kHorizontalResolutionOffset, kDefaultResolution);
  platform::storeLE<std::int16_t>(bytes, devmode::kVerticalResolutionOffset, kDefaultResolution);
  platform::storeLE<std::int16_t>(bytes, devmode::kRecordVersionOffset, kRecordVersion);
  platform::storeLE<std::int32_t>(bytes, devmode::kCapabilitiesOffset, kDefaultCapabilities);
  record[devmode::kSubTypeOffset] = kDefaultSubType;
  record[field::kPrintModeIndex] = kDefaultPrintModeIndex;
  record[field::kPasses] = kDefaultPasses;
  record[field::kHeadSelection] = kAllHeads;
  // The identity order puts channel p on position p, so a new record needs no flags to pass the
  // head order check.
  for (int position = 0; position < kHeadPositions; ++position)
    record[field::kHeadOrder + static_cast<std::size_t>(position)] = static_cast<std::uint8_t>(position);
  return record;
}

// The version is checked first, because the offsets the later checks read are valid only for this
// layout.
platform::Status CheckPrintSettings(std::span<const std::uint8_t, kRecordLength> record) {
  // Another version lays its job settings out otherwise; none is converted.
  if (const int version = ConstDevmodeView(record).recordVersion(); version != kRecordVersion)
    return platform::Error{
        FillQueueText(driver_shared::kSettingsVersionText, {std::to_string(version), std::to_string(kRecordVersion)})};
  if (platform::Status heads = driver_shared::CheckChannelsAndHeadOrder(record, field::kHeadOrder, kMaxChannels); !heads)
    return heads;
  // The byte is unsigned, so only the upper bound needs checking here.
  if (record[field::kDotSize] >= kDotSizeCount)
    return platform::Error{
        FillQueueText(driver_shared::kUnknownDotSizeText, {std::to_string(record[field::kDotSize])})};
  if (record[field::kOverprinting] > kMaxOverprinting)
    return platform::Error{
        FillQueueText(driver_shared::kOverprintingText, {std::to_string(record[field::kOverprinting] + 1)})};
  return platform::Status::success();
}

}  // namespace tundra
