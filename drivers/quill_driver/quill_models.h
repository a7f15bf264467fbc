#pragma once
// The models quill_driver serves and its settings record: the model table it exports,
// the 244-byte record (the common head, then the job settings from byte 148), the
// record's defaults per model, the conversion of records older layouts of the plug-in
// wrote, and the checks a record passes before it prints.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "foundation/records/printer_list.h"
#include "platform/result.h"

namespace quill {

inline constexpr int kRecordLength = 244;
inline constexpr std::int16_t kRecordVersion = 96;
inline constexpr int kHeadPositions = 8;

using RecordBytes = std::array<std::uint8_t, kRecordLength>;

// Offsets of the job settings in the record.
namespace field {
inline constexpr std::size_t kPassesIndex = 148;  // 0..4 into the passes list of the resolution
inline constexpr std::size_t kDirection = 149;    // 0 unidirectional, 1 bidirectional
inline constexpr std::size_t kDotSize = 150;      // DotSize
inline constexpr std::size_t kOverprinting = 151; // ink layers minus 1
inline constexpr std::size_t kHeadOrder = 152;    // 8 bytes: the channel printed by each head position
inline constexpr std::size_t kExtended = 160;     // 1: "360x720 dpi", printed at 720 lines per inch
}  // namespace field

enum DotSize : int { kLarge = 0, kMedium = 1, kSmall = 2, kVariable = 3, kHighSpeed = 4, kHighDensity = 5 };
inline constexpr int kDotSizeCount = 6;
inline constexpr int kMaxOverprinting = 8;
inline constexpr int kPassesChoices = 5;

// The exported model table, ended by an entry of group 0.
extern const PrinterListEntry kModelTable[];

// The record's defaults for a model; a name it does not know gets the name and the
// defaults that do not depend on the model.
RecordBytes DefaultRecord(std::string_view model);

// Converts a record of an older layout (versions 356, 360, 364) in place to the current
// one; true for those and for the current version, false (nothing changed) for any other.
bool ConvertOlderRecord(std::span<std::uint8_t, kRecordLength> record);

// Models with a feed sensor ("RB"), and the Tx models with their extra dot sizes.
bool HasFeedSensor(std::string_view model);
bool IsTxModel(std::string_view model);

// Whether a record can be printed: the current version, 1 to 8 channels, a head order
// that puts each channel on one of the first positions exactly once (unless its flags ask
// for the identity order), a known dot size, passes index and overprinting. The error is
// one line for the queue record.
platform::Status CheckPrintSettings(std::span<const std::uint8_t, kRecordLength> record);

}  // namespace quill
