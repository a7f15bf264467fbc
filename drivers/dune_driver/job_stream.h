#pragma once
// The printer's job stream on the data port: tagged records of two ASCII letters, a
// length byte n and n bytes of payload, integers little-endian; some records announce raw
// bytes that follow them. One function per record.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "drivers/dune_driver/greeting.h"
#include "foundation/records/color_sep_data.h"

namespace dune {

using Bytes = std::vector<std::uint8_t>;

// "XA": the answer to the printer's greeting.
Bytes GreetingAnswerRecord(const GreetingAnswer& answer);
// "XS": pixels per line and number of lines.
Bytes PageSizeRecord(std::int32_t width, std::int32_t lines);
// "XM": the print-mode letter.
Bytes PrintModeRecord(std::uint8_t letter);
// "XJ": the job name and its NUL (the name cut to 79 bytes).
Bytes JobNameRecord(std::string_view name);
// "XY": the job length in strokes, 0 when not given.
Bytes JobLengthRecord(std::int64_t strokes);
// "XQ": the number of ink curves that follow, 256 uint16 values each.
Bytes CurvesRecord(int channels);
// "XI": the preview's size; width x height x 3 bytes of red, green, blue follow.
Bytes PreviewRecord(int width, int height);
// "XL": the end of a line.
Bytes LineEndRecord();
// "XE": the end of the job, or its abort.
Bytes JobEndRecord(bool aborted);

// "XD": the header of data position `position`'s line data of `length` bytes (24 bits).
inline constexpr std::size_t kLineDataHeaderSize = 8;
inline constexpr std::size_t kMaxLineDataLength = 0xFFFFFF;
void WriteLineDataHeader(std::span<std::uint8_t, kLineDataHeaderSize> out, int position, std::size_t length);

// The continuous-tone curve of a channel: per ink value v, the share of full ink its
// levels print, (lower x 65535 + fraction) / (levels x 65535) scaled to 65536 and held at
// 65535 (full scale would wrap to 0 in 16 bits). `levels` below 1 is taken as 1.
using InkCurve = std::array<std::uint16_t, kInkValues>;
InkCurve ContinuousToneCurve(const ColorSepData& separation, int channel, int levels);
// The curve as the stream carries it: 512 bytes, little-endian.
Bytes CurveBytes(const InkCurve& curve);

}  // namespace dune
