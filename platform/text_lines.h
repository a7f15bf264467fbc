#pragma once
// Text files of the system are keyword lines. Writers end every line in CR LF, as the
// files have always been written; readers take CR LF and LF alike, have no short line
// limit, but refuse a line longer than 1 MiB so hostile input cannot exhaust memory.

#include <cstddef>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

namespace platform {

inline constexpr std::string_view kLineEnd = "\r\n";
inline constexpr std::size_t kMaxLineLength = 1 << 20;

// Writes the text and a CR LF.
void writeLine(std::ostream& out, std::string_view text);

// `text` on one line, for the places that show a text as one row or one entry (a record's
// status text, a debug log line): each line break (CR, LF or CR LF) becomes a blank, and
// those that end the text go.
std::string onOneLine(std::string_view text);

// Reads lines one by one from a stream opened in binary mode.
class TextLineReader {
 public:
  explicit TextLineReader(std::istream& in, std::size_t maxLineLength = kMaxLineLength)
      : in_(in), maxLineLength_(maxLineLength) {}

  // The next line without its line end; false at the end of the input, on a read error
  // (then the stream is bad()) or when a line is longer than the limit (then tooLong() is
  // true and the reader stays at the end). A last line without a line end still counts
  // as a line.
  bool next(std::string& line);

  bool tooLong() const { return tooLong_; }
  // The number of lines returned so far, for error texts.
  std::size_t lineNumber() const { return lineNumber_; }

 private:
  std::istream& in_;
  std::size_t maxLineLength_;
  std::size_t lineNumber_ = 0;
  bool tooLong_ = false;
};

}  // namespace platform
