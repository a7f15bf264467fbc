#pragma once
// The records of a calibration's curve files, `curves` (one per channel) and
// `spot_curves` (one per device ink): 1280 bytes each, a state byte, three reserved
// bytes, the curve (256 little-endian floats, ink percent per level) from byte 4 and
// reserved bytes to the end.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

inline constexpr std::size_t kCurveRecordLength = 1280;
inline constexpr std::size_t kCurveRecordCurveOffset = 4;
inline constexpr int kCurveRecordLevels = 256;

using CurveValues = std::array<float, kCurveRecordLevels>;

// The state byte and curve of record `index`, when the file holds that record whole;
// false (and nothing written) otherwise.
bool ReadCurveRecord(std::span<const std::uint8_t> file, std::size_t index, std::uint8_t& state, CurveValues& curve);

// The curve of an ink nothing is known of: level i prints i x 100 / 255 percent.
void SetIdentityCurve(CurveValues& curve);
