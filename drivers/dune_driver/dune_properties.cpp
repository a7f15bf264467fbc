/*
 * Implements the dune settings dialog on top of the shared printer_properties::Model. The
 * constructor clamps the record's matrix limit to 0 to 100 and its dithering into range. The
 * overrides then read a calibration's print mode, offer and take the two extra choices, compare
 * against the original record and write the tail back. ReadPrinterInkSet asks the printer's status
 * port for the codes that SelectPrinterInks turns into head choices.
 */
#include "drivers/dune_driver/dune_properties.h"

#include <algorithm>
#include <array>

#include "drivers/dune_driver/status_port.h"
#include "foundation/records/driver_devmode.h"
#include "platform/byte_order.h"

namespace dune {
namespace {

using printer_properties::Choice;

constexpr std::int16_t kResolution = 600;
constexpr int kMaxInkCode = 31;

// Finds the row of kPrintModes whose letter matches the stored byte; an unknown letter falls back
// to row 0, so printMode_ stays a valid row index.
int PrintModeRow(std::uint8_t letter) {
  for (std::size_t row = 0; row < kPrintModes.size(); ++row)
    if (static_cast<std::uint8_t>(kPrintModes[row].letter) == letter) return static_cast<int>(row);
  return 0;
}

}  // namespace

// Example: code 5 gives ink 5, code 13 gives 31, code 31 gives 13, and 32 or more gives nothing.
std::optional<int> InkIdOfCode(std::uint8_t code) {
  if (code > kMaxInkCode) return std::nullopt;
  if (code == 13) return 31;
  if (code == 31) return 13;
  return code;
}

DuneProperties::DuneProperties(std::span<const std::uint8_t, kRecordLength> record,
                               std::span<const CalibrationListEntry> list)
    : Model(record, list, kModelTable, field::kHeadOrderLow, kDialogHeads),
      matrixLimit_(std::clamp<int>(record[field::kMatrixLimit], 0, 100)),
      dithering_(std::clamp<int>(record[field::kDithering], 0, kDitheringCount - 1)) {
  offerUnusedChannels();
  LoadHostRecord();
}

// Does nothing for a calibration that is not new; otherwise head i takes the ink of codes[i], and
// codes beyond the tenth are ignored.
void DuneProperties::SelectPrinterInks(const std::vector<std::uint8_t>& codes) {
  if (!newCalibration()) return;
  for (std::size_t head = 0; head < codes.size() && head < kDialogHeads; ++head)
    if (const std::optional<int> ink = InkIdOfCode(codes[head])) ChooseHead(static_cast<int>(head), *ink);
}

void DuneProperties::LoadTail(std::span<const std::uint8_t> settings) {
  printMode_ = PrintModeRow(ByteAt(settings, field::kPrintMode));
}

std::vector<Choice> DuneProperties::Choices() const {
  std::vector<std::string> modes;
  for (const PrintMode& mode : kPrintModes) modes.emplace_back(1, mode.letter);
  return {
      {"Print mode", std::move(modes), printMode_},
      {"Dithering", {"Matrix", "Error diffusion", "Continuous tone"}, dithering_},
  };
}

// Returns whether the choice counts as a change to the parameters; out-of-range values are clamped
// rather than refused, and an unknown index is ignored.
bool DuneProperties::TakeChoice(std::size_t index, int value) {
  switch (index) {
    case kPrintModeChoice:
      printMode_ = std::clamp(value, 0, static_cast<int>(kPrintModes.size()) - 1);
      return true;
    // The dithering is taken on OK and does not mark the parameters as changed.
    case kDitheringChoice: dithering_ = std::clamp(value, 0, kDitheringCount - 1); return false;
    default: return false;
  }
}

// Only the print-mode letter and the matrix limit are compared, so a change to the dithering alone
// reports no difference.
bool DuneProperties::ParametersDiffer(std::span<const std::uint8_t> original) const {
  return static_cast<std::uint8_t>(kPrintModes[static_cast<std::size_t>(printMode_)].letter) !=
             ByteAt(original, field::kPrintMode) ||
         matrixLimit_ != ByteAt(original, field::kMatrixLimit);
}

// Both resolutions are written as 600 and the mode's level count goes into both the sub type and
// dot setting bytes. The channel count is written as ten whatever channelCount() returns.
void DuneProperties::StoreTail(std::span<std::uint8_t> record) const {
  const PrintMode& mode = kPrintModes[static_cast<std::size_t>(printMode_)];
  platform::storeLE<std::int16_t>(record, devmode::kHorizontalResolutionOffset, kResolution);
  platform::storeLE<std::int16_t>(record, devmode::kVerticalResolutionOffset, kResolution);
  record[devmode::kSubTypeOffset] = static_cast<std::uint8_t>(mode.levels);
  record[devmode::kDotSettingOffset] = static_cast<std::uint8_t>(mode.levels);
  record[field::kMatrixLimit] = static_cast<std::uint8_t>(matrixLimit_);
  record[field::kDithering] = static_cast<std::uint8_t>(dithering_);
  record[field::kPrintMode] = static_cast<std::uint8_t>(mode.letter);
  record[devmode::kChannelCountOffset] = kDialogHeads;
}

std::size_t DuneProperties::HeadOrderOffset(int position) const { return dune::HeadOrderOffset(position); }

// The first part of the order always comes from the record; the second only when the
// record prints past it, else those positions keep their own channels.
int DuneProperties::StoredHeadPositions() const {
  constexpr int kFirstPart = 8;
  return channelCount() > kFirstPart ? kHeadPositions : kFirstPart;
}

std::string DuneProperties::Caption(const std::string& model) const { return model; }

std::vector<std::string> DuneProperties::ColourModes() const { return {"Process", "Spot", "Channels"}; }

// Maps the stored colour-mode byte to its index in ColourModes(); any other byte gives nothing.
std::optional<int> DuneProperties::ColourModeOf(std::int8_t stored) const {
  switch (stored) {
    case devmode::kModeNormal: return 0;
    case devmode::kModeSpotColours: return 1;
    case devmode::kModeChannels: return 2;
    default: return std::nullopt;
  }
}

std::int8_t DuneProperties::StoredColourMode(int mode) const {
  static constexpr std::array<std::int8_t, 3> kStored{devmode::kModeNormal, devmode::kModeSpotColours,
                                                      devmode::kModeChannels};
  // The inverse of ColourModeOf, with an index outside 0 to 2 clamped first.
  return kStored[static_cast<std::size_t>(std::clamp(mode, 0, 2))];
}

// Open fills inks.error when it fails, and codes are kept only when the ink-set question got an
// answer; the port is closed on every path that opened it.
PrinterInkSet ReadPrinterInkSet(const PrinterAddress& address) {
  PrinterInkSet inks;
  StatusPort port;
  if (!port.Open(address, inks.error)) return inks;
  std::array<std::uint8_t, kInkSetAnswerSize> answer{};
  if (port.AskStatus(question::kInkSet, answer)) inks.codes = InkCodesOf(answer, kDialogHeads);
  port.Close();
  return inks;
}

}  // namespace dune
