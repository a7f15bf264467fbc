#pragma once
// The models tundra_driver serves and its settings record: the model table it exports,
// the 252-byte record (the common head, then the job settings from byte 148), the record's
// defaults per model and the checks a record passes before it prints.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "foundation/records/printer_list.h"
#include "platform/result.h"

namespace tundra {

inline constexpr int kRecordLength = 252;
inline constexpr std::int16_t kRecordVersion = 104;
inline constexpr int kHeadPositions = 8;
inline constexpr int kMaxChannels = kHeadPositions;

using RecordBytes = std::array<std::uint8_t, kRecordLength>;

// Offsets of the job settings in the record.
namespace field {
inline constexpr std::size_t kPrintModeIndex = 149;
inline constexpr std::size_t kPasses = 150;
inline constexpr std::size_t kDirection = 151;  // 0 unidirectional, 1 bidirectional
inline constexpr std::size_t kDotSize = 152;
inline constexpr std::size_t kOverprinting = 153;  // ink layers minus 1
inline constexpr std::size_t kHighSpeed = 154;
inline constexpr std::size_t kHeadOrder = 156;  // 8 bytes: the channel printed by each head position
inline constexpr std::size_t kWhiteSkipping = 172;  // bit 0
inline constexpr std::size_t kHeadSelection = 173;  // 0 is taken as 15
inline constexpr std::size_t kDithering = 174;  // 0 threshold matrix, 1 error diffusion
}  // namespace field

inline constexpr std::uint8_t kAllHeads = 15;
inline constexpr int kMaxOverprinting = 8;

// Model groups of the table.
inline constexpr std::int32_t kGroupJV5 = 25;
inline constexpr std::int32_t kGroupJV33 = 30;
inline constexpr std::int32_t kGroupJP5 = 34;
inline constexpr std::int32_t kGroupJP5HS = 35;

// The exported model table, ended by an entry of group 0.
extern const PrinterListEntry kModelTable[];

// The dot sizes of the record (byte 152).
struct DotSizeInfo {
  const char* name;        // as the settings dialog lists it
  int bitsPerPixel;        // of the halftoned lines and the QD blocks
  int highestLevel;        // highest drop level the halftoner gives
  int levelCount;          // drop levels declared to the dot counters
  std::array<int, 3> dropSizes;  // picolitres of levels 1..levelCount
  bool raiseLevels;        // Variable-ML: small and medium come out as medium and large
};
inline constexpr int kDotSizeCount = 6;
const DotSizeInfo& DotSize(int dotSize);  // 0..5

// The record's defaults for a model; a name it does not know gets the name and the
// defaults that do not depend on the model.
RecordBytes DefaultRecord(std::string_view model);

// The model group by substrings of the name: "JV5" 25, "JV33" or "Flat33" 30, "JP5-" 34,
// "JP5HS" 35, else 0.
std::int32_t ModelGroupFor(std::string_view model);

// Whether a record can be printed: the current record version, its channel count
// (1..8), a head order that puts each of those channels on one of the first positions
// exactly once (unless its flags ask for the identity order), a known dot size and an
// overprinting of at most 8. The error says what is wrong, in a line for the queue record.
platform::Status CheckPrintSettings(std::span<const std::uint8_t, kRecordLength> record);

}  // namespace tundra
