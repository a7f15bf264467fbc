/*
 * Builds default mix parameters per ink kind, and converts the 16-record table to and from its
 * file bytes. Each record sits at its index times 1052, with its fields little-endian at fixed
 * offsets. Reserved and padding bytes pass through unchanged both ways, so a table decoded and
 * encoded again gives the same bytes.
 */
#include "calibration/folder/mix_parms.h"

#include <algorithm>
#include <string>

#include "calibration/folder/calibration_files.h"
#include "platform/byte_order.h"

namespace {

// Byte offsets of the fields inside one record. The assertion ties the trailing 1024 reserved
// bytes to the record length.
constexpr std::size_t kReserved0 = 0;
constexpr std::size_t kLevelMode = 1;
constexpr std::size_t kPadding = 2;
constexpr std::size_t kStart = 4;
constexpr std::size_t kPeak = 8;
constexpr std::size_t kEnd = 12;
constexpr std::size_t kStartOutput = 16;
constexpr std::size_t kPeakOutput = 20;
constexpr std::size_t kEndOutput = 24;
constexpr std::size_t kReserved = 28;
static_assert(kReserved + 1024 == MixParms::kLength);

constexpr float kTwoThirds = 66.6F;

}  // namespace

MixParms MixParms::DefaultsFor(InkKind kind) {
  MixParms parms;
  parms.levelMode = 1;
  // A grey or light ink: output rises from 0 to 66.6 percent as input reaches 66.6 percent, then
  // falls back to 0 at 100 percent input.
  if (kind == InkKind::GreyOrLight) {
    parms.start = 0;
    parms.peak = kTwoThirds;
    parms.end = 100;
    parms.startOutput = 0;
    parms.peakOutput = kTwoThirds;
    parms.endOutput = 0;
  } else {
    // Any other ink starts at 66.6 percent input and rises to full output at 100; a peak of 0
    // marks no peak.
    parms.start = kTwoThirds;
    parms.peak = 0;
    parms.end = 100;
    parms.startOutput = 0;
    parms.peakOutput = 0;
    parms.endOutput = 100;
  }
  return parms;
}

std::array<std::uint8_t, kMixParmsFileLength> EncodeMixParms(const MixParmsTable& table) {
  std::array<std::uint8_t, kMixParmsFileLength> bytes{};
  for (std::size_t i = 0; i < table.size(); ++i) {
    const MixParms& parms = table[i];
    std::span<std::uint8_t> out = std::span<std::uint8_t>(bytes).subspan(i * MixParms::kLength, MixParms::kLength);
    out[kReserved0] = parms.reserved0;
    out[kLevelMode] = parms.levelMode;
    std::copy(parms.padding.begin(), parms.padding.end(), out.begin() + kPadding);
    platform::storeLE(out, kStart, parms.start);
    platform::storeLE(out, kPeak, parms.peak);
    platform::storeLE(out, kEnd, parms.end);
    platform::storeLE(out, kStartOutput, parms.startOutput);
    platform::storeLE(out, kPeakOutput, parms.peakOutput);
    platform::storeLE(out, kEndOutput, parms.endOutput);
    std::copy(parms.reserved.begin(), parms.reserved.end(), out.begin() + kReserved);
  }
  return bytes;
}

platform::Result<MixParmsTable> DecodeMixParms(std::span<const std::uint8_t> file) {
  // Only a short file is refused. Bytes past the 16 × 1052 = 16832 of the table are not read.
  if (file.size() < kMixParmsFileLength)
    return platform::Error{calibration_files::CorruptedFileText(
        calibration_files::kMixParms,
        "it holds " + std::to_string(file.size()) + " bytes of " + std::to_string(kMixParmsFileLength))};
  MixParmsTable table{};
  for (std::size_t i = 0; i < table.size(); ++i) {
    MixParms& parms = table[i];
    std::span<const std::uint8_t> in = file.subspan(i * MixParms::kLength, MixParms::kLength);
    parms.reserved0 = in[kReserved0];
    parms.levelMode = in[kLevelMode];
    std::copy_n(in.begin() + kPadding, parms.padding.size(), parms.padding.begin());
    parms.start = platform::loadLE<float>(in, kStart);
    parms.peak = platform::loadLE<float>(in, kPeak);
    parms.end = platform::loadLE<float>(in, kEnd);
    parms.startOutput = platform::loadLE<float>(in, kStartOutput);
    parms.peakOutput = platform::loadLE<float>(in, kPeakOutput);
    parms.endOutput = platform::loadLE<float>(in, kEndOutput);
    std::copy_n(in.begin() + kReserved, parms.reserved.size(), parms.reserved.begin());
  }
  return table;
}
