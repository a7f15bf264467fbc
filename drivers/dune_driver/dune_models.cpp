/*
 * Builds the exported model table, the default settings record and the one-line text of a record's
 * print mode. DefaultRecord starts from zeroed bytes, sets the common head through DevmodeView,
 * then stores fixed little-endian values and an identity head order. PrintModeOf searches
 * kPrintModes, and PrintingModeText falls back to the model name when the stored letter is not
 * found there.
 */
#include "drivers/dune_driver/dune_models.h"

#include "foundation/records/driver_devmode.h"
#include "platform/byte_order.h"

namespace dune {

const PrinterListEntry kModelTable[] = {
    {kModelGroup, {"MS ZoRur", nullptr}},
    {0, {nullptr}},
};

std::optional<PrintMode> PrintModeOf(std::uint8_t letter) {
  for (const PrintMode& mode : kPrintModes)
    if (static_cast<std::uint8_t>(mode.letter) == letter) return mode;
  return std::nullopt;
}

RecordBytes DefaultRecord(std::string_view model) {
  // Every byte not set below stays zero, including the print-mode byte at 156, so a default record
  // has no print mode.
  RecordBytes record{};
  std::span<std::uint8_t> bytes(record);
  DevmodeView head(bytes);
  head.setModelName(model);
  head.setChannelCount(kDefaultChannels);
  head.setModelGroup(kModelGroup);
  head.setCalibrationMode(devmode::kModeNormal);
  platform::storeLE<std::int32_t>(bytes, devmode::kMediaWidthOffset, 3200);
  platform::storeLE<std::int32_t>(bytes, devmode::kMediaLengthOffset, 5000);
  platform::storeLE<std::int16_t>(bytes, devmode::kHorizontalResolutionOffset, 600);
  platform::storeLE<std::int16_t>(bytes, devmode::kVerticalResolutionOffset, 600);
  platform::storeLE<std::int16_t>(bytes, devmode::kRecordVersionOffset, kRecordVersion);
  platform::storeLE<std::int32_t>(bytes, devmode::kCapabilitiesOffset, kCapabilities);
  record[devmode::kSubTypeOffset] = 3;
  record[devmode::kDotSettingOffset] = 3;
  // Position n is sent channel n: positions 0 to 7 at offsets 148 to 155, positions 8 to 15 at 160
  // to 167.
  for (int position = 0; position < kHeadPositions; ++position)
    record[HeadOrderOffset(position)] = static_cast<std::uint8_t>(position);
  return record;
}

std::string PrintingModeText(std::span<const std::uint8_t, kRecordLength> record) {
  const std::optional<PrintMode> mode = PrintModeOf(record[field::kPrintMode]);
  // A default record's mode byte is 0, which matches no mode, so its text is the model name.
  if (!mode) return ConstDevmodeView(record).modelName();
  std::string text(1, mode->letter);
  // Only error diffusion adds a suffix; matrix and continuous tone give the letter alone, e.g.
  // "C".
  if (record[field::kDithering] == kErrorDiffusion) text += " Error diffusion";
  return text;
}

}  // namespace dune
