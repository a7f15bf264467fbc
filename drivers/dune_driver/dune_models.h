#pragma once
// The model dune_driver serves, the MS ZoRur, and its settings record: the model table it
// exports, the 668-byte record (the common head, then the job settings from byte 148),
// its defaults, the print modes with their drop levels and volumes, and where each data
// position's channel is kept (positions 1 to 8 at 148, 9 to 16 at 160).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "foundation/records/printer_list.h"

namespace dune {

inline constexpr int kRecordLength = 668;
inline constexpr std::int16_t kRecordVersion = 520;
inline constexpr std::int32_t kModelGroup = 50;
inline constexpr int kCapabilities = 0x202;
inline constexpr int kHeadPositions = 16;
inline constexpr int kDefaultChannels = 10;

using RecordBytes = std::array<std::uint8_t, kRecordLength>;

// Offsets of the job settings in the record.
namespace field {
inline constexpr std::size_t kHeadOrderLow = 148;   // positions 1 to 8: the channel sent there
inline constexpr std::size_t kPrintMode = 156;      // letter 'A' to 'H'
inline constexpr std::size_t kMatrixLimit = 157;    // 0 to 100, kept for the calibration
inline constexpr std::size_t kDithering = 158;      // Dithering
inline constexpr std::size_t kHeadOrderHigh = 160;  // positions 9 to 16
}  // namespace field

enum Dithering : int { kMatrix = 0, kErrorDiffusion = 1, kContinuousTone = 2 };
inline constexpr int kDitheringCount = 3;

// A print mode: its name (the letter), the drop levels it prints and the volume of each
// level in picolitres, as declared to the dot counters.
struct PrintMode {
  char letter;
  int levels;
  std::array<int, 15> volumes;
};

inline constexpr std::array<PrintMode, 8> kPrintModes{{
    {'A', 3, {4, 7, 12}},
    {'B', 3, {7, 12, 18}},
    {'C', 7, {4, 7, 11, 14, 16, 19, 24}},
    {'D', 8, {4, 8, 12, 16, 22, 24, 30, 36}},
    {'E', 9, {4, 8, 12, 15, 18, 21, 26, 31, 36}},
    {'F', 12, {4, 8, 12, 16, 19, 22, 25, 28, 33, 38, 43, 48}},
    {'G', 10, {4, 8, 11, 15, 20, 31, 36, 42, 48, 54}},
    {'H', 15, {4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 48, 54, 60, 66, 72}},
}};

// The print mode of a letter, or nothing for a letter the table does not hold.
std::optional<PrintMode> PrintModeOf(std::uint8_t letter);

// The exported model table, ended by an entry of group 0.
extern const PrinterListEntry kModelTable[];

// The record's defaults; the same for any model name but the name itself.
RecordBytes DefaultRecord(std::string_view model);

// The offset in the record of data position `position` (0 to 15)'s channel.
constexpr std::size_t HeadOrderOffset(int position) {
  return position < 8 ? field::kHeadOrderLow + static_cast<std::size_t>(position)
                      : field::kHeadOrderHigh + static_cast<std::size_t>(position - 8);
}

// The one-line description of a record's print mode: the mode's name, then " Error
// diffusion" when it diffuses; the model name when the letter is not a print mode.
std::string PrintingModeText(std::span<const std::uint8_t, kRecordLength> record);

}  // namespace dune
