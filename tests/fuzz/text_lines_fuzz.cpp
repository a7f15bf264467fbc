// Text lines: the first input byte chooses a small line limit (1 to 256 bytes) so that
// lines reach it, the rest is the text. Under that limit and the default one, no line
// read is longer than the limit, and the lines read, written back with CR LF, read back
// the same.

#include <sstream>
#include <string>
#include <vector>

#include "platform/text_lines.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

struct Reading {
  std::vector<std::string> lines;
  bool tooLong = false;
};

Reading readLines(const std::string& text, std::size_t limit) {
  std::istringstream in(text, std::ios::binary);
  platform::TextLineReader reader(in, limit);
  Reading reading;
  std::string line;
  while (reader.next(line)) {
    fuzz::expect(line.size() <= limit, "a line longer than the limit was returned");
    reading.lines.push_back(line);
  }
  fuzz::expect(reader.lineNumber() == reading.lines.size(), "the line number is not the count of lines returned");
  reading.tooLong = reader.tooLong();
  return reading;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t smallLimit = std::size_t{data[0]} + 1;
  const std::string text(fuzz::asText(data + 1, size - 1));
  for (std::size_t limit : {platform::kMaxLineLength, smallLimit}) {
    const Reading read = readLines(text, limit);
    std::ostringstream out(std::ios::binary);
    for (const std::string& line : read.lines) platform::writeLine(out, line);
    const Reading reread = readLines(out.str(), limit);
    fuzz::expect(!reread.tooLong, "a line that was read is too long once written back with CR LF");
    fuzz::expect(reread.lines == read.lines, "lines written back with CR LF read back differently");
  }
  return 0;
}
