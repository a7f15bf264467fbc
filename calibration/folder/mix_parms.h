#pragma once
// How a version-700 calibration splits each ink over its drop levels and its light partner:
// one 1052-byte record per ink position, 16 of them in the folder's `mix_parms` file.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "foundation/inks/ink_table.h"
#include "platform/result.h"

inline constexpr int kMixParmsInks = 16;

struct MixParms {
  static constexpr std::size_t kLength = 1052;

  std::uint8_t reserved0 = 0;
  std::uint8_t levelMode = 0;  // 1 = the ink uses all drop-size levels
  std::array<std::uint8_t, 2> padding{};
  float start = 0;        // percent of the input
  float peak = 0;         // percent; 0 = no peak
  float end = 0;          // percent
  float startOutput = 0;  // percent
  float peakOutput = 0;
  float endOutput = 0;
  std::array<std::uint8_t, 1024> reserved{};

  // The defaults of an ink of this kind: a light ink rises to a peak at two thirds and
  // falls back, every other ink starts at two thirds and rises to full.
  static MixParms DefaultsFor(InkKind kind);

  bool operator==(const MixParms&) const = default;
};

using MixParmsTable = std::array<MixParms, kMixParmsInks>;

inline constexpr std::size_t kMixParmsFileLength = kMixParmsInks * MixParms::kLength;

std::array<std::uint8_t, kMixParmsFileLength> EncodeMixParms(const MixParmsTable& table);
// Refused when the file is shorter than its 16 records.
platform::Result<MixParmsTable> DecodeMixParms(std::span<const std::uint8_t> file);
