#include "tests/drivers/linden_driver/escp2_decoder.h"

#include "tests/drivers/byte_reader.h"

namespace linden_test {
namespace {

constexpr std::uint8_t kEsc = 0x1B;

}  // namespace

platform::Result<DecodedStream> DecodeStream(std::span<const std::uint8_t> stream) {
  driver_test::ByteReader in(stream);
  DecodedStream out;
  DecodedStart& s = out.start;
  if (!in.expect({kEsc, '@'})) return in.error("no reset");
  if (!in.expect({kEsc, '(', 'G', 1, 0, 1})) return in.error("no graphics mode");
  if (!in.expect({kEsc, '(', 'U', 5, 0, 8}) || !in.left(4)) return in.error("no units");
  s.verticalUnits = in.byte();
  s.horizontalUnits = in.byte();
  if (!in.expect({0x40, 0x0B})) return in.error("units without 2880");
  if (!in.expect({kEsc, 'U'}) || !in.left(1)) return in.error("no direction");
  s.unidirectional = in.byte();
  if (!in.expect({kEsc, '(', 'i', 1, 0, 1})) return in.error("no MicroWeave");
  if (!in.expect({kEsc, '(', 'e', 2, 0, 0}) || !in.left(1)) return in.error("no dot size");
  s.dotSizeCode = in.byte();
  if (!in.expect({kEsc, '(', 'D', 4, 0, 0x40, 0x0B}) || !in.left(2)) return in.error("no resolution");
  if (in.byte() != s.verticalUnits || in.byte() != s.horizontalUnits) return in.error("resolution unlike the units");

  while (!in.done()) {
    if (in.expect({0x0C})) {
      if (!in.expect({kEsc, '@'}) || !in.done()) return in.error("the end is not a form feed and a reset");
      out.ended = true;
      return out;
    }
    DecodedBlock block;
    if (!in.expect({kEsc, '(', 'V', 4, 0}) || !in.left(4)) return in.error("no vertical position");
    std::uint32_t position = 0;
    for (int shift = 0; shift < 32; shift += 8) position |= static_cast<std::uint32_t>(in.byte()) << shift;
    block.position = static_cast<std::int32_t>(position);
    if (!in.expect({kEsc, '$', 0, 0})) return in.error("no horizontal position");
    if (!in.expect({kEsc, 'i'}) || !in.left(7)) return in.error("no raster header");
    block.code = in.byte();
    if (in.byte() != 0) return in.error("a compressed raster");
    block.bitsPerPixel = in.byte();
    const int low = in.byte();
    const int length = low | (in.byte() << 8);
    if (!in.expect({1, 0})) return in.error("a raster of other than one line");
    if (!in.left(static_cast<std::size_t>(length))) return in.error("a raster past the stream's end");
    const auto bytes = in.take(static_cast<std::size_t>(length));
    block.bytes.assign(bytes.begin(), bytes.end());
    out.blocks.push_back(std::move(block));
  }
  return out;
}

}  // namespace linden_test
