#include "tests/drivers/quill_driver/quill_stream_decoder.h"

#include <algorithm>
#include <array>

namespace quill_test {
namespace {

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  bool left(std::size_t count) const { return at_ + count <= bytes_.size(); }
  bool done() const { return at_ >= bytes_.size(); }
  std::size_t at() const { return at_; }
  std::uint8_t peek() const { return bytes_[at_]; }
  std::uint8_t byte() { return bytes_[at_++]; }
  int word() {
    const int low = byte();
    return low | (byte() << 8);
  }
  bool expect(std::initializer_list<std::uint8_t> expected) {
    if (!left(expected.size()) || !std::equal(expected.begin(), expected.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(at_)))
      return false;
    at_ += expected.size();
    return true;
  }
  std::span<const std::uint8_t> take(std::size_t count) {
    const auto taken = bytes_.subspan(at_, count);
    at_ += count;
    return taken;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

platform::Error At(const Reader& in, const std::string& what) {
  return platform::Error{what + " at byte " + std::to_string(in.at())};
}

}  // namespace

platform::Result<DecodedStream> DecodeStream(std::span<const std::uint8_t> stream) {
  Reader in(stream);
  DecodedStream out;
  DecodedStart& s = out.start;
  if (!in.expect({'M', 'D'}) || !in.left(4)) return At(in, "no MD command");
  s.verticalDpi = in.word();
  s.horizontalDpi = in.word();
  if (!in.expect({'M', 'E', 0}) || !in.left(2)) return At(in, "no ME command");
  s.extended = in.byte();
  if (in.byte() != 0) return At(in, "ME does not end with 0");
  if (!in.expect({'M', 'P'}) || !in.left(9)) return At(in, "no MP command");
  s.passCode = in.byte();
  s.unidirectional = in.byte();
  s.inkLayers = in.byte();
  if (!in.expect({0, 0, 0, 0, 0, 0})) return At(in, "MP does not end with six zeros");
  if (!in.expect({'M', 'C'}) || !in.left(1)) return At(in, "no MC command");
  s.dotCode = in.byte();
  if (!in.expect({'M', 'B', 1})) return At(in, "no MB command");
  s.tx3Commands = in.expect({'A', 'A', 0xFF, 'A', 'D', 0xFF, 'B', 'A', 0xFF});

  std::vector<DecodedBlock> line;
  while (!in.done()) {
    const std::uint8_t next = in.peek();
    if (next == 0x0A) {
      in.byte();
      out.lines.push_back(std::move(line));
      line.clear();
    } else if (next == 0x0C) {
      in.byte();
      if (!line.empty()) return At(in, "the job ends inside a line");
      while (!in.done())
        if (in.byte() != 0) return At(in, "bytes after the job's end");
      if (stream.size() % 4 != 0) return platform::Error{"the stream is not a whole number of words"};
      out.ended = true;
      return out;
    } else {
      if (!in.expect({0x1B, '$', 0, 0})) return At(in, "no ESC $ block start");
      if (!in.expect({0x1B, 'i'}) || !in.left(7)) return At(in, "no ESC i header");
      DecodedBlock block;
      block.code = in.byte();
      if (in.byte() != 0) return At(in, "ESC i without its zero");
      block.bitsPerPixel = in.byte();
      const int length = in.word();
      if (!in.expect({1, 0})) return At(in, "ESC i without 01 00");
      if (!in.left(static_cast<std::size_t>(length))) return At(in, "a block past the stream's end");
      const auto bytes = in.take(static_cast<std::size_t>(length));
      block.bytes.assign(bytes.begin(), bytes.end());
      line.push_back(std::move(block));
    }
  }
  if (!line.empty()) return At(in, "the stream ends inside a line");
  return out;
}

}  // namespace quill_test
