#pragma once
// The models cobalt_driver serves and its settings record: the model table it exports, the
// 158-byte record (the common head, then direction, dot size and head order from byte
// 148), its defaults, and what the record says about the rows the receiver is sent.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "foundation/records/printer_list.h"

namespace cobalt {

inline constexpr int kRecordLength = 158;
inline constexpr std::int16_t kRecordVersion = 10;
inline constexpr int kChannels = 8;
inline constexpr int kHorizontalDpi = 600;

using RecordBytes = std::array<std::uint8_t, kRecordLength>;

// Offsets of the job settings in the record.
namespace field {
inline constexpr std::size_t kDirection = 148;  // 0 unidirectional, 1 bidirectional
inline constexpr std::size_t kDotSize = 149;    // DotSize; also the receiver's plane mode
inline constexpr std::size_t kHeadOrder = 150;  // 8 bytes: the head each channel prints with
}  // namespace field

enum DotSize : int { kSmall = 0, kMedium = 1, kLarge = 2, kVariable = 3 };
inline constexpr int kDotSizeCount = 4;

// The exported model table, ended by an entry of group 0.
extern const PrinterListEntry kModelTable[];

RecordBytes DefaultRecord(std::string_view model);

// Byte 41 above 1 makes the job a Toshin one of 2 bits a pixel, else an Artistri one of 1.
bool TwoBitsPerPixel(std::span<const std::uint8_t, kRecordLength> record);
std::string_view PrinterType(std::span<const std::uint8_t, kRecordLength> record);

// The drop sizes whose dots are counted for a dot size (empty: none counted).
std::vector<int> CountedDropSizes(int dotSize, std::string_view model);

}  // namespace cobalt
