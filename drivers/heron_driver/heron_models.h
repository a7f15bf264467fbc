#pragma once
// The models heron_driver serves and its settings record: the model table it exports, the
// 162-byte record (the common head, then the job settings from byte 148), the defaults per
// model, the resolution table the job header and the dialog share, and the checks a record
// passes before it prints.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "foundation/records/printer_list.h"
#include "platform/result.h"

namespace heron {

inline constexpr int kRecordLength = 162;
inline constexpr std::int16_t kRecordVersion = 14;
inline constexpr int kHeadPositions = 6;
inline constexpr int kDevCaps = 0x102;

using RecordBytes = std::array<std::uint8_t, kRecordLength>;

// Offsets of the job settings in the record.
namespace field {
inline constexpr std::size_t kDirection = 148;        // 0 unidirectional, 1 bidirectional
inline constexpr std::size_t kPasses = 149;           // 0 the resolution's default, else 1..8 passes
inline constexpr std::size_t kOverprint = 150;        // ink layers minus 1, 0..2
inline constexpr std::size_t kResolution = 151;       // row of the resolution table, 0..15
inline constexpr std::size_t kDotSize = 152;          // DotSize
inline constexpr std::size_t kHeadOrder = 153;        // 6 bytes: the channel sent in each raster plane
inline constexpr std::size_t kDensity = 159;          // Density
inline constexpr std::size_t kCarriageSpeed = 160;    // 0..7: a starting speed of 1000 down to 300
}  // namespace field

enum DotSize : int { kLarge = 0, kMedium = 1, kSmall = 2, kVariable = 3 };
inline constexpr int kDotSizeCount = 4;
enum Density : int { kStandard = 0, kHigh = 1, kLow = 2, kUltraLow = 3 };
inline constexpr int kDensityCount = 4;
inline constexpr int kOverprintCount = 3;
inline constexpr int kCarriageSpeedCount = 8;
inline constexpr int kMaxPasses = 8;

// One row of the resolution table: the resolutions sent to the printer, the passes value
// sent when the record asks for the default, and per number of passes 1..8 the value sent
// (0 where the row does not offer that many passes).
struct ResolutionRow {
  std::string_view text;
  int scan;
  int feed;
  int defaultPasses;
  std::array<std::int8_t, kMaxPasses + 1> passes;  // index 1..8
};
inline constexpr int kResolutionCount = 16;
inline constexpr int kFinestResolution = 15;  // "1440x1440 dpi"
extern const std::array<ResolutionRow, kResolutionCount> kResolutions;

// The dot type the job header sends for a density, and the dot period (seconds) of a dot
// type that limits the carriage speed.
int DotTypeOf(int density);
double DotPeriodOf(int dotType);

// The exported model table, ended by an entry of group 0.
extern const PrinterListEntry kModelTable[];

// The record's defaults for a model; a name it does not know gets the name and the
// defaults that do not depend on the model.
RecordBytes DefaultRecord(std::string_view model);

// Whether a record can be printed: the current version, 1 to 6 channels, a head order
// that sends each channel in one plane exactly once (unless its flags ask for the identity
// order), and every job setting inside its table. The error is one line for the queue
// record.
platform::Status CheckPrintSettings(std::span<const std::uint8_t, kRecordLength> record);

}  // namespace heron
