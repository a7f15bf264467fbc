#pragma once
// The models linden_driver serves and its settings record: the model table it exports,
// the 160-byte record (the common head, then the job settings from byte 148), its
// defaults, the device codes its dot sizes and head positions stand for, and the checks a
// record passes before it prints.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "foundation/records/printer_list.h"
#include "platform/result.h"

namespace linden {

inline constexpr int kRecordLength = 160;
inline constexpr std::int16_t kRecordVersion = 12;
inline constexpr int kChannels = 7;

using RecordBytes = std::array<std::uint8_t, kRecordLength>;

// Offsets of the job settings in the record.
namespace field {
inline constexpr std::size_t kDirection = 148;        // 0 unidirectional, 1 bidirectional
inline constexpr std::size_t kResolutionIndex = 150;  // Resolution
inline constexpr std::size_t kDotSize = 151;          // DotSize
inline constexpr std::size_t kHeadOrder = 152;        // 7 bytes: the channel printed by each head position
}  // namespace field

enum Resolution : int { k720x360 = 0, k720x720 = 1, k1440x720 = 2, k2880x1440 = 3 };
inline constexpr int kResolutionCount = 4;

struct Dpi {
  int horizontal;
  int vertical;
};
Dpi DpiOf(int resolution);

enum DotSize : int { kMicro = 0, kNormal = 1, kDouble = 2, kUltraMicro = 3, kVariableMedium = 4, kVariableLarge = 5 };
inline constexpr int kDotSizeCount = 6;
bool IsVariable(int dotSize);
// The ESC ( e code of a dot size.
std::uint8_t DotSizeCode(int dotSize);

// The ESC i colour code of head position 0..6.
std::uint8_t ColourCode(int position);

// The queue the plug-in prints through is found by this printer model.
inline constexpr std::string_view kSpoolerModelPrefix = "EPSON Stylus Pro 4000";

// The exported model table, ended by an entry of group 0.
extern const PrinterListEntry kModelTable[];

// The record's defaults; the same for every model name but the name.
RecordBytes DefaultRecord(std::string_view model);

// The DE-Vid textile printer has a belt that goes home between copies.
bool HasBelt(std::string_view model);

// Whether a record can be printed: 1 to 7 channels, a head order that puts each channel on
// one of the first positions exactly once (unless its flags ask for the identity order),
// a known dot size and resolutions the device units divide. The error is a text of the
// queue-text tables, for the job's queue record.
platform::Status CheckPrintSettings(std::span<const std::uint8_t, kRecordLength> record);

}  // namespace linden
