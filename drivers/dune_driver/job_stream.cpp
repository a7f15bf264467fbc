/*
 * Builds each job-stream record as a byte vector through one helper that prepends the two tag
 * letters and the payload's length byte. Integer payloads are packed little-endian in argument
 * order. The line-data header is written in place instead. The curve helpers turn a separation's
 * level items into the 512-byte curves the stream carries.
 */
#include "drivers/dune_driver/job_stream.h"

#include <algorithm>
#include <cmath>

#include "platform/byte_order.h"

namespace dune {
namespace {

constexpr std::size_t kMaxJobNameBytes = 79;

// The length is a single byte; every payload built in this file is at most 80 bytes (the job name
// with its NUL), so it fits.
Bytes Record(char first, char second, std::span<const std::uint8_t> payload) {
  Bytes record{static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(second),
               static_cast<std::uint8_t>(payload.size())};
  record.insert(record.end(), payload.begin(), payload.end());
  return record;
}

// Packs the values back to back. For example, (width, lines) as two int32 gives 8 bytes, with
// width at offset 0 and lines at offset 4.
template <class... Values>
Bytes LittleEndian(Values... values) {
  Bytes bytes((sizeof(Values) + ...));
  std::size_t offset = 0;
  ((platform::storeLE(std::span<std::uint8_t>(bytes), offset, values), offset += sizeof(Values)), ...);
  return bytes;
}

}  // namespace

Bytes GreetingAnswerRecord(const GreetingAnswer& answer) { return Record('X', 'A', answer); }

Bytes PageSizeRecord(std::int32_t width, std::int32_t lines) { return Record('X', 'S', LittleEndian(width, lines)); }

Bytes PrintModeRecord(std::uint8_t letter) { return Record('X', 'M', std::span(&letter, 1)); }

Bytes JobNameRecord(std::string_view name) {
  const std::string_view cut = platform::cutAtCharBoundary(name, kMaxJobNameBytes);
  Bytes payload(cut.begin(), cut.end());
  payload.push_back(0);
  return Record('X', 'J', payload);
}

Bytes JobLengthRecord(std::int64_t strokes) { return Record('X', 'Y', LittleEndian(strokes)); }

Bytes CurvesRecord(int channels) {
  const auto count = static_cast<std::uint8_t>(channels);
  return Record('X', 'Q', std::span(&count, 1));
}

Bytes PreviewRecord(int width, int height) {
  return Record('X', 'I', LittleEndian(static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height)));
}

Bytes LineEndRecord() {
  const std::uint8_t zero = 0;
  return Record('X', 'L', std::span(&zero, 1));
}

Bytes JobEndRecord(bool aborted) {
  const std::uint8_t payload = aborted ? 1 : 0;
  return Record('X', 'E', std::span(&payload, 1));
}

// Byte 2 is 5, the size of the payload after it: the position, a zero, then the length in three
// bytes, low byte first. For example, length 0x012345 gives 45 23 01.
void WriteLineDataHeader(std::span<std::uint8_t, kLineDataHeaderSize> out, int position, std::size_t length) {
  out[0] = 'X';
  out[1] = 'D';
  out[2] = 5;
  out[3] = static_cast<std::uint8_t>(position);
  out[4] = 0;
  out[5] = static_cast<std::uint8_t>(length);
  out[6] = static_cast<std::uint8_t>(length >> 8);
  out[7] = static_cast<std::uint8_t>(length >> 16);
}

// Example: levels 2, lower 1 and threshold 0 give 65535 / 131070 = 0.5, and times 65536 that is
// 32768. A full share of 1.0 would give 65536 and is held at 65535.
InkCurve ContinuousToneCurve(const ColorSepData& separation, int channel, int levels) {
  InkCurve curve{};
  const double full = 65535.0 * std::max(levels, 1);
  for (int v = 0; v < kInkValues; ++v) {
    const LevelItem& item =
        separation.levelItems[static_cast<std::size_t>(channel)][static_cast<std::size_t>(v)];
    const double share = (item.lower * 65535.0 + item.threshold) / full;
    curve[static_cast<std::size_t>(v)] =
        static_cast<std::uint16_t>(std::clamp(std::trunc(share * 65536.0), 0.0, 65535.0));
  }
  return curve;
}

Bytes CurveBytes(const InkCurve& curve) {
  Bytes bytes(curve.size() * 2);
  for (std::size_t v = 0; v < curve.size(); ++v) platform::storeLE<std::uint16_t>(bytes, 2 * v, curve[v]);
  return bytes;
}

}  // namespace dune
