#include "drivers/linden_driver/linden_models.h"

#include <string>

#include "drivers/linden_driver/linden_queue_texts.h"
#include "drivers/shared/head_order.h"
#include "drivers/shared/plugin_queue_texts.h"
#include "foundation/records/driver_devmode.h"
#include "platform/byte_order.h"

namespace linden {

const PrinterListEntry kModelTable[] = {
    {20, {"DE-Vid", "Epson 4000", nullptr}},
    {0, {nullptr}},
};

namespace {

constexpr std::array<Dpi, kResolutionCount> kResolutions{{{720, 360}, {720, 720}, {1440, 720}, {2880, 1440}}};
constexpr std::array<std::uint8_t, kDotSizeCount> kDotSizeCodes{1, 2, 3, 5, 16, 17};
constexpr std::array<std::uint8_t, kChannels> kColourCodes{0, 1, 2, 4, 16, 17, 18};
// ESC ( U and ESC ( D count in units of 1/2880 inch.
constexpr int kDeviceUnits = 2880;

}  // namespace

Dpi DpiOf(int resolution) { return kResolutions.at(static_cast<std::size_t>(resolution)); }

bool IsVariable(int dotSize) { return dotSize == kVariableMedium || dotSize == kVariableLarge; }

std::uint8_t DotSizeCode(int dotSize) { return kDotSizeCodes.at(static_cast<std::size_t>(dotSize)); }

std::uint8_t ColourCode(int position) { return kColourCodes.at(static_cast<std::size_t>(position)); }

RecordBytes DefaultRecord(std::string_view model) {
  RecordBytes record{};
  std::span<std::uint8_t> bytes(record);
  DevmodeView head(bytes);
  head.setModelName(model);
  head.setChannelCount(kChannels);
  head.setModelGroup(20);
  head.setCalibrationMode(devmode::kModeNormal);
  platform::storeLE<std::int32_t>(bytes, devmode::kMediaWidthOffset, 435);
  platform::storeLE<std::int32_t>(bytes, devmode::kMediaLengthOffset, 1100);
  platform::storeLE<std::int16_t>(bytes, devmode::kHorizontalResolutionOffset, 1440);
  platform::storeLE<std::int16_t>(bytes, devmode::kVerticalResolutionOffset, 720);
  platform::storeLE<std::int16_t>(bytes, devmode::kRecordVersionOffset, kRecordVersion);
  platform::storeLE<std::int32_t>(bytes, devmode::kCapabilitiesOffset, 2);
  record[devmode::kSubTypeOffset] = 3;
  for (int position = 0; position < kChannels; ++position)
    record[field::kHeadOrder + static_cast<std::size_t>(position)] = static_cast<std::uint8_t>(position);
  return record;
}

bool HasBelt(std::string_view model) { return model.find("DE-Vid") != std::string_view::npos; }

platform::Status CheckPrintSettings(std::span<const std::uint8_t, kRecordLength> record) {
  const ConstDevmodeView head(record);
  if (platform::Status heads = driver_shared::CheckChannelsAndHeadOrder(record, field::kHeadOrder, kChannels); !heads)
    return heads;
  if (record[field::kDotSize] >= kDotSizeCount)
    return platform::Error{
        FillQueueText(driver_shared::kUnknownDotSizeText, {std::to_string(record[field::kDotSize])})};
  for (const int dpi : {static_cast<int>(head.horizontalResolution()), static_cast<int>(head.verticalResolution())})
    if (dpi <= 0 || dpi > kDeviceUnits || kDeviceUnits % dpi != 0)
      return platform::Error{FillQueueText(kResolutionText, {std::to_string(dpi)})};
  return platform::Status::success();
}

}  // namespace linden
