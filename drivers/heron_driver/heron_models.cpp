/*
 * Fills the tables declared in heron_models.h and builds and checks the settings record.
 * DefaultRecord picks a defaults row by the first substring the model name contains, then writes
 * the common head, media size, resolution, version, capabilities and an identity head order into a
 * zeroed record. CheckPrintSettings reads such a record back: version first, then channels and
 * head order, then each job setting against its table size. It returns the first problem as one
 * queue line. DotTypeOf and DotPeriodOf fall back to their first entries on input out of range.
 */
#include "drivers/heron_driver/heron_models.h"

#include <string>

#include "drivers/heron_driver/heron_queue_texts.h"
#include "drivers/shared/head_order.h"
#include "drivers/shared/plugin_queue_texts.h"
#include "foundation/records/driver_devmode.h"
#include "platform/byte_order.h"

namespace heron {

// Each row's passes array is indexed by pass count, with index 0 unused; the 360x720 row sends 1
// for 2 passes and 0 for 1 pass, so one pass is not offered there.
const std::array<ResolutionRow, kResolutionCount> kResolutions{{
    {"360x360 dpi", 360, 360, 4, {0, 1, 2, 3, 4, 5, 6, 0, 8}},
    {"360x540 dpi", 360, 540, 4, {0, 1, 2, 0, 4, 5, 6, 0, 8}},
    {"360x720 dpi", 360, 720, 2, {0, 0, 1, 0, 2, 0, 3, 0, 4}},
    {"450x360 dpi", 450, 360, 4, {0, 1, 2, 3, 0, 5, 6, 0, 0}},
    {"450x540 dpi", 450, 540, 4, {0, 1, 2, 0, 4, 5, 6, 0, 8}},
    {"450x720 dpi", 450, 720, 2, {0, 0, 1, 0, 2, 0, 0, 0, 0}},
    {"540x360 dpi", 540, 360, 4, {0, 1, 2, 3, 4, 5, 6, 0, 0}},
    {"540x540 dpi", 540, 540, 4, {0, 1, 2, 0, 4, 5, 6, 0, 8}},
    {"540x720 dpi", 540, 720, 2, {0, 0, 1, 0, 2, 0, 3, 0, 4}},
    {"630x360 dpi", 630, 360, 4, {0, 1, 2, 3, 0, 5, 6, 0, 0}},
    {"630x540 dpi", 630, 540, 4, {0, 1, 2, 0, 4, 5, 6, 0, 8}},
    {"630x720 dpi", 630, 720, 2, {0, 0, 1, 0, 2, 0, 3, 0, 4}},
    {"720x360 dpi", 720, 360, 4, {0, 1, 2, 3, 4, 5, 6, 0, 8}},
    {"720x540 dpi", 720, 540, 4, {0, 1, 2, 0, 4, 5, 6, 0, 8}},
    {"720x720 dpi", 720, 720, 2, {0, 0, 1, 0, 2, 0, 0, 0, 4}},
    {"1440x1440 dpi", 1440, 1440, 4, {0, 0, 2, 3, 4, 5, 6, 0, 8}},
}};

// Each entry pairs a group with a null-ended name list; the final group-0 entry ends the table.
const PrinterListEntry kModelTable[] = {
    {10, {"Roland SJ-745", "Roland SJ-740", "Roland SJ-540", "Roland FJ-540", "Roland FJ-740", nullptr}},
    {29, {"Roland FP-740.4C", nullptr}},
    {38, {"Roland XJ-740", "Roland XJ-640", "Roland XJ-540", nullptr}},
    {39, {"Roland LEC-330", "Roland LEC-540", nullptr}},
    {0, {nullptr}},
};

namespace {

// width, channels and group go into the record as its media width, channel count and model group.
struct ModelDefaults {
  std::string_view part;
  std::int32_t width;
  std::int8_t channels;
  std::int32_t group;
};

// Chosen by the first substring the model name contains.
constexpr ModelDefaults kDefaultsByName[] = {
    {"SJ-740", 1800, 6, 10},    {"SJ-745", 1800, 6, 10},   {"SJ-540", 1300, 6, 10},  {"FJ-540", 1300, 6, 10},
    {"FJ-740", 1800, 6, 10},    {"FP-740.4C", 1800, 4, 29}, {"XJ-740", 1850, 6, 38},  {"XJ-640", 1600, 6, 38},
    {"XJ-540", 1350, 6, 38},    {"LEC-330", 736, 6, 39},   {"LEC-540", 1400, 6, 39},
};
// A name matching no row keeps its own name but gets width 0, six channels and group 10.
constexpr ModelDefaults kUnknownModel{"", 0, 6, 10};

constexpr std::int32_t kDefaultMediaLength = 3000;
constexpr std::int16_t kDefaultResolution = 360;
constexpr std::uint8_t kDefaultSubType = 3;
constexpr std::int32_t kDefaultCapabilities = 258;

// A linear scan where the first row whose part occurs anywhere in the name wins, so row order
// decides overlapping matches.
const ModelDefaults& DefaultsOf(std::string_view model) {
  for (const ModelDefaults& row : kDefaultsByName)
    if (model.find(row.part) != std::string_view::npos) return row;
  return kUnknownModel;
}

}  // namespace

// Density 2 gives dot type 2; a density outside 0..3 gets the standard density's type 1.
int DotTypeOf(int density) {
  constexpr int kDotTypes[kDensityCount] = {1, 5, 2, 3};
  return density >= 0 && density < kDensityCount ? kDotTypes[density] : kDotTypes[kStandard];
}

// Dot type 5 reads index 4, 5.12e-6 seconds; types outside 1..5 get the first period.
double DotPeriodOf(int dotType) {
  constexpr double kPeriods[] = {4.56e-6, 3.84e-6, 3.65e-6, 3.65e-6, 5.12e-6};
  return dotType >= 1 && dotType <= 5 ? kPeriods[dotType - 1] : kPeriods[0];
}

RecordBytes DefaultRecord(std::string_view model) {
  // Zero-initialised, so every job setting not written below is 0: unidirectional, default passes,
  // one ink layer, resolution row 0, large dots, standard density, speed 0.
  RecordBytes record{};
  std::span<std::uint8_t> bytes(record);
  const ModelDefaults& defaults = DefaultsOf(model);
  DevmodeView head(bytes);
  head.setModelName(model);
  head.setChannelCount(defaults.channels);
  head.setModelGroup(defaults.group);
  head.setCalibrationMode(devmode::kModeNormal);
  platform::storeLE<std::int32_t>(bytes, devmode::kMediaWidthOffset, defaults.width);
  platform::storeLE<std::int32_t>(bytes, devmode::kMediaLengthOffset, kDefaultMediaLength);
  platform::storeLE<std::int16_t>(bytes, devmode::kHorizontalResolutionOffset, kDefaultResolution);
  platform::storeLE<std::int16_t>(bytes, devmode::kVerticalResolutionOffset, kDefaultResolution);
  platform::storeLE<std::int16_t>(bytes, devmode::kRecordVersionOffset, kRecordVersion);
  platform::storeLE<std::int32_t>(bytes, devmode::kCapabilitiesOffset, kDefaultCapabilities);
  record[devmode::kSubTypeOffset] = kDefaultSubType;
  // Plane i sends channel i for each channel; head positions past the channel count stay 0.
  for (int plane = 0; plane < defaults.channels; ++plane)
    record[field::kHeadOrder + static_cast<std::size_t>(plane)] = static_cast<std::uint8_t>(plane);
  return record;
}

platform::Status CheckPrintSettings(std::span<const std::uint8_t, kRecordLength> record) {
  const ConstDevmodeView head(record);
  // A record of another version is refused before any other field is read.
  if (const int version = head.recordVersion(); version != kRecordVersion)
    return platform::Error{
        FillQueueText(driver_shared::kSettingsVersionText, {std::to_string(version), std::to_string(kRecordVersion)})};
  if (platform::Status heads = driver_shared::CheckChannelsAndHeadOrder(record, field::kHeadOrder, kHeadPositions);
      !heads)
    return heads;
  if (record[field::kResolution] >= kResolutionCount)
    return platform::Error{FillQueueText(kUnknownResolutionText, {std::to_string(record[field::kResolution])})};
  // Passes 0 asks for the resolution's default, so only values above 8 fail; a count the row marks
  // 0 is not checked here.
  if (record[field::kPasses] > kMaxPasses)
    return platform::Error{
        FillQueueText(kPassesText, {std::to_string(record[field::kPasses]), std::to_string(kMaxPasses)})};
  if (record[field::kDotSize] >= kDotSizeCount)
    return platform::Error{
        FillQueueText(driver_shared::kUnknownDotSizeText, {std::to_string(record[field::kDotSize])})};
  if (record[field::kDensity] >= kDensityCount)
    return platform::Error{FillQueueText(kUnknownDensityText, {std::to_string(record[field::kDensity])})};
  // The text counts layers, so a stored overprint of 3 is reported as 4.
  if (record[field::kOverprint] >= kOverprintCount)
    return platform::Error{
        FillQueueText(driver_shared::kOverprintingText, {std::to_string(record[field::kOverprint] + 1)})};
  if (record[field::kCarriageSpeed] >= kCarriageSpeedCount)
    return platform::Error{
        FillQueueText(kUnknownCarriageSpeedText, {std::to_string(record[field::kCarriageSpeed])})};
  return platform::Status::success();
}

}  // namespace heron
