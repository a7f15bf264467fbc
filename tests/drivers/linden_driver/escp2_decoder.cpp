#include "tests/drivers/linden_driver/escp2_decoder.h"

#include <algorithm>
#include <initializer_list>
#include <string>

namespace linden_test {
namespace {

constexpr std::uint8_t kEsc = 0x1B;

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  bool done() const { return at_ >= bytes_.size(); }
  bool left(std::size_t count) const { return at_ + count <= bytes_.size(); }
  std::size_t at() const { return at_; }
  std::uint8_t byte() { return bytes_[at_++]; }
  bool expect(std::initializer_list<std::uint8_t> expected) {
    if (!left(expected.size()) ||
        !std::equal(expected.begin(), expected.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(at_)))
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
  if (!in.expect({kEsc, '@'})) return At(in, "no reset");
  if (!in.expect({kEsc, '(', 'G', 1, 0, 1})) return At(in, "no graphics mode");
  if (!in.expect({kEsc, '(', 'U', 5, 0, 8}) || !in.left(4)) return At(in, "no units");
  s.verticalUnits = in.byte();
  s.horizontalUnits = in.byte();
  if (!in.expect({0x40, 0x0B})) return At(in, "units without 2880");
  if (!in.expect({kEsc, 'U'}) || !in.left(1)) return At(in, "no direction");
  s.unidirectional = in.byte();
  if (!in.expect({kEsc, '(', 'i', 1, 0, 1})) return At(in, "no MicroWeave");
  if (!in.expect({kEsc, '(', 'e', 2, 0, 0}) || !in.left(1)) return At(in, "no dot size");
  s.dotSizeCode = in.byte();
  if (!in.expect({kEsc, '(', 'D', 4, 0, 0x40, 0x0B}) || !in.left(2)) return At(in, "no resolution");
  if (in.byte() != s.verticalUnits || in.byte() != s.horizontalUnits) return At(in, "resolution unlike the units");

  while (!in.done()) {
    if (in.expect({0x0C})) {
      if (!in.expect({kEsc, '@'}) || !in.done()) return At(in, "the end is not a form feed and a reset");
      out.ended = true;
      return out;
    }
    DecodedBlock block;
    if (!in.expect({kEsc, '(', 'V', 4, 0}) || !in.left(4)) return At(in, "no vertical position");
    std::uint32_t position = 0;
    for (int shift = 0; shift < 32; shift += 8) position |= static_cast<std::uint32_t>(in.byte()) << shift;
    block.position = static_cast<std::int32_t>(position);
    if (!in.expect({kEsc, '$', 0, 0})) return At(in, "no horizontal position");
    if (!in.expect({kEsc, 'i'}) || !in.left(7)) return At(in, "no raster header");
    block.code = in.byte();
    if (in.byte() != 0) return At(in, "a compressed raster");
    block.bitsPerPixel = in.byte();
    const int low = in.byte();
    const int length = low | (in.byte() << 8);
    if (!in.expect({1, 0})) return At(in, "a raster of other than one line");
    if (!in.left(static_cast<std::size_t>(length))) return At(in, "a raster past the stream's end");
    const auto bytes = in.take(static_cast<std::size_t>(length));
    block.bytes.assign(bytes.begin(), bytes.end());
    out.blocks.push_back(std::move(block));
  }
  return out;
}

}  // namespace linden_test
