/*
 * Holds the models the plug-in offers and what follows from a record's model and sub-type.
 * DefaultRecord starts from zeroed bytes and writes the settings common to every model. It then
 * takes the group, media width and, for the Toshin, the dot fields from the first model number
 * found in the name. TwoBitsPerPixel and PrinterType read that sub-type back.
 */
#include "drivers/cobalt_driver/cobalt_models.h"

#include "foundation/records/driver_devmode.h"
#include "netjob/net_job_protocol.h"
#include "platform/byte_order.h"

namespace cobalt {

// The row of zeros ends the table for the host.
const PrinterListEntry kModelTable[] = {
    {12, {"Dupont Artistri 2020", nullptr}},
    {26, {"Dupont Artistri 3320", nullptr}},
    {55, {"Toshin 2030", nullptr}},
    {0, {nullptr}},
};

RecordBytes DefaultRecord(std::string_view model) {
  RecordBytes record{};
  std::span<std::uint8_t> bytes(record);
  DevmodeView head(bytes);
  head.setModelName(model);
  head.setChannelCount(kChannels);
  head.setCalibrationMode(devmode::kModeNormal);
  platform::storeLE<std::int16_t>(bytes, devmode::kRecordVersionOffset, kRecordVersion);
  platform::storeLE<std::int16_t>(bytes, devmode::kHorizontalResolutionOffset, kHorizontalDpi);
  platform::storeLE<std::int16_t>(bytes, devmode::kVerticalResolutionOffset, 360);
  platform::storeLE<std::int32_t>(bytes, devmode::kMediaLengthOffset, 3000);
  platform::storeLE<std::int32_t>(bytes, devmode::kCapabilitiesOffset, 6);
  record[devmode::kSubTypeOffset] = 1;
  record[field::kDirection] = 1;
  // The head order starts as the identity: channel k prints from head k.
  for (int channel = 0; channel < kChannels; ++channel)
    record[field::kHeadOrder + static_cast<std::size_t>(channel)] = static_cast<std::uint8_t>(channel);

  // The first of the model numbers found decides, so a name holding two takes the first row.
  struct ModelValues {
    std::string_view number;
    std::int32_t group;
    std::int32_t widthMm;
    bool toshin;
  };
  constexpr ModelValues kValues[] = {{"2020", 12, 1800, false}, {"3320", 26, 3300, false}, {"2030", 55, 1800, true}};
  for (const ModelValues& values : kValues) {
    // Matching is by number alone. "Toshin 2030" finds "2030" and gets group 55, 1800 mm and the
    // Toshin fields. A name with no known number keeps group and width at zero.
    if (model.find(values.number) == std::string_view::npos) continue;
    head.setModelGroup(values.group);
    platform::storeLE<std::int32_t>(bytes, devmode::kMediaWidthOffset, values.widthMm);
    if (values.toshin) {
      // The Toshin's sub-type 3 is what TwoBitsPerPixel later reads as two bits per pixel; the
      // other models keep 1.
      record[devmode::kSubTypeOffset] = 3;
      record[devmode::kDotSettingOffset] = 3;
      record[field::kDotSize] = kVariable;
    }
    break;
  }
  return record;
}

bool TwoBitsPerPixel(std::span<const std::uint8_t, kRecordLength> record) {
  // The byte is read as signed: 1 gives false, 3 gives true, and a byte of 128 or more reads
  // negative, so false.
  return static_cast<std::int8_t>(record[devmode::kSubTypeOffset]) > 1;
}

std::string_view PrinterType(std::span<const std::uint8_t, kRecordLength> record) {
  return TwoBitsPerPixel(record) ? netjob::kToshin : netjob::kArtistri;
}

std::vector<int> CountedDropSizes(int dotSize, std::string_view model) {
  switch (dotSize) {
    // A small dot counts as 36 when the model name contains "Toshin", else as 35.
    case kSmall: return {model.find("Toshin") != std::string_view::npos ? 36 : 35};
    case kMedium: return {24};
    case kLarge: return {12};
    // A variable dot counts all three sizes; an unknown dot size gives an empty list.
    case kVariable: return {12, 24, 36};
    default: return {};
  }
}

}  // namespace cobalt
