#include "platform/text_lines.h"

namespace platform {

void writeLine(std::ostream& out, std::string_view text) {
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.write(kLineEnd.data(), static_cast<std::streamsize>(kLineEnd.size()));
}

std::string onOneLine(std::string_view text) {
  const auto isLineBreak = [](char c) { return c == '\n' || c == '\r'; };
  while (!text.empty() && isLineBreak(text.back())) text.remove_suffix(1);
  std::string line;
  line.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    line += isLineBreak(text[i]) ? ' ' : text[i];
  }
  return line;
}

bool TextLineReader::next(std::string& line) {
  line.clear();
  if (tooLong_) return false;
  std::streambuf* buffer = in_.rdbuf();
  bool sawAnything = false;
  for (;;) {
    int c;
    try {
      c = buffer->sbumpc();
    } catch (const std::ios_base::failure&) {
      // The buffer itself throws on a read error (a folder opened as a file, a failing
      // disk); as with any stream read, it marks the stream bad for the caller to report.
      in_.setstate(std::ios::badbit);
      line.clear();
      return false;
    }
    if (c == std::char_traits<char>::eof()) {
      in_.setstate(std::ios::eofbit);
      break;
    }
    sawAnything = true;
    if (c == '\n') break;
    // A CR may be the first half of the line end, so one more byte is let in for it; a
    // line that goes on after it is then one byte over the limit and refused.
    const std::size_t room = c == '\r' ? maxLineLength_ + 1 : maxLineLength_;
    if (line.size() >= room) {
      tooLong_ = true;
      line.clear();
      return false;
    }
    line.push_back(static_cast<char>(c));
  }
  if (!sawAnything) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  ++lineNumber_;
  return true;
}

}  // namespace platform
