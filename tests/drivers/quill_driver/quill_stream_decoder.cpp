/*
 * Parses a quill_driver device stream into its start settings, its lines of channel blocks and
 * whether the job ended. The MD, ME, MP, MC and MB commands must come first, in that order, each
 * with its fixed bytes and length. After them a loop reads 0x0A line ends, ESC $ / ESC i blocks
 * and the final 0x0C. Any mismatch returns the reader's error.
 */
#include "tests/drivers/quill_driver/quill_stream_decoder.h"

#include "tests/drivers/byte_reader.h"

namespace quill_test {

platform::Result<DecodedStream> DecodeStream(std::span<const std::uint8_t> stream) {
  driver_test::ByteReader in(stream);
  DecodedStream out;
  DecodedStart& s = out.start;
  // MD carries two 2-byte words, vertical dpi first.
  if (!in.expect({'M', 'D'}) || !in.left(4)) return in.error("no MD command");
  s.verticalDpi = in.word();
  s.horizontalDpi = in.word();
  if (!in.expect({'M', 'E', 0}) || !in.left(2)) return in.error("no ME command");
  s.extended = in.byte();
  if (in.byte() != 0) return in.error("ME does not end with 0");
  // MP needs 9 bytes: pass code, direction and ink layers, then six zeros.
  if (!in.expect({'M', 'P'}) || !in.left(9)) return in.error("no MP command");
  s.passCode = in.byte();
  s.unidirectional = in.byte();
  s.inkLayers = in.byte();
  if (!in.expect({0, 0, 0, 0, 0, 0})) return in.error("MP does not end with six zeros");
  if (!in.expect({'M', 'C'}) || !in.left(1)) return in.error("no MC command");
  s.dotCode = in.byte();
  if (!in.expect({'M', 'B', 1})) return in.error("no MB command");
  // This nine-byte sequence may be absent; tx3Commands only records whether it came.
  s.tx3Commands = in.expect({'A', 'A', 0xFF, 'A', 'D', 0xFF, 'B', 'A', 0xFF});

  std::vector<DecodedBlock> line;
  while (!in.done()) {
    const std::uint8_t next = in.peek();
    // 0x0A closes the current line, even an empty one.
    if (next == 0x0A) {
      in.byte();
      out.lines.push_back(std::move(line));
      line.clear();
    } else if (next == 0x0C) {
      in.byte();
      if (!line.empty()) return in.error("the job ends inside a line");
      while (!in.done())
        if (in.byte() != 0) return in.error("bytes after the job's end");
      // The whole stream must be a multiple of 4 bytes long, so a 10-byte job needs 2 zero bytes
      // after 0x0C.
      if (stream.size() % 4 != 0) return platform::Error{"the stream is not a whole number of words"};
      out.ended = true;
      return out;
    } else {
      if (!in.expect({0x1B, '$', 0, 0})) return in.error("no ESC $ block start");
      // The 7 bytes are code, zero, bits per pixel, a 2-byte length and 01 00.
      if (!in.expect({0x1B, 'i'}) || !in.left(7)) return in.error("no ESC i header");
      DecodedBlock block;
      block.code = in.byte();
      if (in.byte() != 0) return in.error("ESC i without its zero");
      block.bitsPerPixel = in.byte();
      const int length = in.word();
      if (!in.expect({1, 0})) return in.error("ESC i without 01 00");
      if (!in.left(static_cast<std::size_t>(length))) return in.error("a block past the stream's end");
      const auto bytes = in.take(static_cast<std::size_t>(length));
      block.bytes.assign(bytes.begin(), bytes.end());
      line.push_back(std::move(block));
    }
  }
  // Without a 0x0C the stream still decodes, with ended left false.
  if (!line.empty()) return in.error("the stream ends inside a line");
  return out;
}

}  // namespace quill_test
