/*
 * Walks a job stream of records, each a two-letter tag, a length byte and a payload of that
 * length. "XQ", "XI" and "XD" records are followed by data whose size they announce: curves,
 * preview pixels or a position's line data. Each "XD" adds its position to the open line, and "XL"
 * closes it. Every tag is appended to the order before it is checked. An unknown tag, a payload of
 * the wrong size or data shorter than announced stops the walk with an error naming the record's
 * first byte.
 */
#include "tests/drivers/dune_driver/dune_stream_decoder.h"

#include "platform/byte_order.h"

namespace dune_test {
namespace {

// A cursor over the stream; take does no bounds check, so each caller calls has with the same
// count first.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  bool empty() const { return offset_ >= bytes_.size(); }
  bool has(std::size_t count) const { return bytes_.size() - offset_ >= count; }
  std::span<const std::uint8_t> take(std::size_t count) {
    const std::span<const std::uint8_t> part = bytes_.subspan(offset_, count);
    offset_ += count;
    return part;
  }
  std::size_t offset() const { return offset_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t offset_ = 0;
};

platform::Error Damaged(const std::string& what, std::size_t offset) {
  return platform::Error{what + " at byte " + std::to_string(offset)};
}

}  // namespace

platform::Result<DecodedJob> DecodeJob(std::span<const std::uint8_t> stream) {
  DecodedJob job;
  Reader in(stream);
  bool lineOpen = false;
  while (!in.empty()) {
    // The error offset is the start of the record head, even when the payload or the data after it
    // is short.
    const std::size_t at = in.offset();
    if (!in.has(3)) return Damaged("truncated record head", at);
    const std::span<const std::uint8_t> head = in.take(3);
    const std::string tag{static_cast<char>(head[0]), static_cast<char>(head[1])};
    const std::size_t n = head[2];
    if (!in.has(n)) return Damaged("truncated payload of " + tag, at);
    const std::span<const std::uint8_t> payload = in.take(n);
    // A payload of any other size falls through to the unknown-record error.
    auto needs = [&](std::size_t size) { return n == size; };
    job.order.push_back(tag);
    if (tag == "XA" && needs(16)) {
      std::copy(payload.begin(), payload.end(), job.greetingAnswer.begin());
    } else if (tag == "XS" && needs(8)) {
      job.width = platform::loadLE<std::int32_t>(payload, 0);
      job.lines = platform::loadLE<std::int32_t>(payload, 4);
    } else if (tag == "XM" && needs(1)) {
      job.printMode = payload[0];
    } else if (tag == "XJ" && n >= 1 && payload[n - 1] == 0) {
      job.name.assign(payload.begin(), payload.end() - 1);
    } else if (tag == "XY" && needs(8)) {
      job.length = platform::loadLE<std::int64_t>(payload, 0);
    } else if (tag == "XQ" && needs(1)) {
      // The count byte allows up to 255 curves of 512 bytes each, checked in full before any is
      // read.
      if (!in.has(std::size_t{512} * payload[0])) return Damaged("truncated curves", at);
      for (int c = 0; c < payload[0]; ++c) {
        const std::span<const std::uint8_t> values = in.take(512);
        std::array<std::uint16_t, 256> curve{};
        for (std::size_t v = 0; v < curve.size(); ++v) curve[v] = platform::loadLE<std::uint16_t>(values, 2 * v);
        job.curves.push_back(curve);
      }
    } else if (tag == "XI" && needs(4)) {
      job.previewWidth = platform::loadLE<std::uint16_t>(payload, 0);
      job.previewHeight = platform::loadLE<std::uint16_t>(payload, 2);
      // Computed in size_t; a 4 by 2 preview needs 24 bytes of three-byte pixels.
      const std::size_t size = std::size_t{3} * job.previewWidth * job.previewHeight;
      if (!in.has(size)) return Damaged("truncated preview", at);
      const std::span<const std::uint8_t> pixels = in.take(size);
      job.preview.assign(pixels.begin(), pixels.end());
    } else if (tag == "XD" && needs(5) && payload[1] == 0) {
      // The length is 24-bit little-endian: bytes 0x10, 0x01, 0x00 give 272 bytes of data.
      const std::size_t length = payload[2] | payload[3] << 8 | payload[4] << 16;
      if (!in.has(length)) return Damaged("truncated line data", at);
      // The first "XD" after an "XL", or at the start, opens a new line; later ones add positions
      // to it.
      if (!lineOpen) job.rows.emplace_back();
      lineOpen = true;
      const std::span<const std::uint8_t> data = in.take(length);
      // emplace fails when the line already has this position, so a repeat is an error rather than
      // a replacement.
      if (!job.rows.back().emplace(payload[0], std::vector<std::uint8_t>(data.begin(), data.end())).second)
        return Damaged("position sent twice in a line", at);
    } else if (tag == "XL" && needs(1)) {
      // An "XL" with no "XD" since the last one still adds an empty line, so blank lines are
      // counted.
      if (!lineOpen) job.rows.emplace_back();
      lineOpen = false;
    } else if (tag == "XE" && needs(1)) {
      job.ends.push_back(payload[0]);
    } else {
      return Damaged("unknown record " + tag + " of " + std::to_string(n) + " bytes", at);
    }
  }
  return job;
}

int PixelLevel(const std::vector<std::uint8_t>& data, int x) {
  const std::uint8_t byte = data.at(static_cast<std::size_t>(x / 2));
  // Two pixels share a byte, the even one in the high nibble: x = 3 reads the low nibble of byte
  // 1.
  return x % 2 == 0 ? byte >> 4 : byte & 0x0F;
}

}  // namespace dune_test
