// The settings file's text, read in memory: the input is a settings file. Read whole or
// fed in pieces of any size it gives the same values; the text written of those values
// reads back as the same values, and written again is the same text. The same holds under
// a bound of a few bytes a line, where most lines of an input are too long to be read.

#include <algorithm>
#include <string>

#include "platform/settings_text.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

namespace st = platform::settings_text;

constexpr std::size_t kShortLineBound = 24;

// Pieces of 1 to 16 bytes, their sizes taken from the input itself.
st::Document readInPieces(std::string_view text, std::size_t maxLine) {
  st::DocumentReader reader(maxLine);
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = 1 + static_cast<unsigned char>(text[at]) % 16;
    reader.feed(text.substr(at, length));
    at += length;
  }
  return std::move(reader).finish();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::asText(data, size);
  for (const std::size_t maxLine : {st::kMaxLine, kShortLineBound}) {
    const st::Document whole = st::parseDocument(text, maxLine);
    fuzz::expect(readInPieces(text, maxLine) == whole, "the text reads differently in pieces");
    fuzz::expect(std::none_of(whole.begin(), whole.end(), [](const st::Key& key) { return key.values.empty(); }),
                 "a key without values was read");
    const std::string written = st::formatDocument(whole);
    const st::Document reread = st::parseDocument(written);
    fuzz::expect(reread == whole, "the written values read back differently");
    fuzz::expect(st::formatDocument(reread) == written, "the values written again give another text");
  }
  return 0;
}
