#include "app/web/http_request.h"

#include <algorithm>
#include <cctype>

namespace web {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view NextWord(std::string_view& text) {
  std::size_t start = 0;
  while (start < text.size() && IsBlank(text[start])) ++start;
  std::size_t end = start;
  while (end < text.size() && !IsBlank(text[end])) ++end;
  const std::string_view word = text.substr(start, end - start);
  text.remove_prefix(end);
  return word;
}

// The characters of a field name (a token).
bool IsNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 ||
         std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// A header line is a name ended by its colon. A line with a blank before the colon, or
// one that starts with a blank (an old continuation of the line before), hides the name
// it carries: read on, a body length written so would be missed and the body taken for
// the next request.
bool IsHeaderLine(std::string_view line) {
  const std::size_t colon = line.find(':');
  return colon != 0 && colon != std::string_view::npos &&
         std::all_of(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(colon), IsNameChar);
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

bool EqualsNoCase(std::string_view text, std::string_view word) {
  return text.size() == word.size() && StartsWithNoCase(text, word);
}

// One body length: a decimal number, blanks around it.
std::optional<Refusal> ReadBodyLength(std::string_view text, std::size_t& length) {
  const std::string_view number = NextWord(text);
  if (number.empty() || !NextWord(text).empty() || number.find_first_not_of("0123456789") != std::string_view::npos)
    return Refusal::BadBodyLength;
  length = 0;
  for (const char c : number) {
    length = length * 10 + static_cast<std::size_t>(c - '0');
    if (length > kMaxBody) return Refusal::BodyTooLong;
  }
  return std::nullopt;
}

}  // namespace

RequestHeadReader::Step RequestHeadReader::Feed(char byte) {
  // Lines within their limit but without end in number would be read for as long as the
  // client sends them: the head is bounded as a whole too.
  if (++headBytes_ > kMaxHeadBytes) return Refuse(Refusal::HeadTooLarge);
  if (byte == '\n') return EndOfLine();
  // A CR ends a line only with the LF after it. Taken for a blank, a bare CR would hide the
  // header after it in the line, a body length among them; lines that end with CR alone
  // would never end, and the client would wait for an answer that never comes.
  if (!line_.empty() && line_.back() == '\r') return Refuse(Refusal::BareCarriageReturn);
  // The limit counts the line without its end, so a line ends the same with CR LF or LF.
  if (line_.size() == kMaxRequestLine && byte != '\r') return Refuse(Refusal::LineTooLong);
  line_ += byte;
  return Step::More;
}

RequestHeadReader::Step RequestHeadReader::Refuse(Refusal refusal) {
  refusal_ = refusal;
  return Step::Refused;
}

RequestHeadReader::Step RequestHeadReader::EndOfLine() {
  std::string_view line = line_;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  Step step = Step::More;
  if (!line.empty() && ++headLines_ > kMaxHeadLines) {
    step = Refuse(Refusal::HeadTooLarge);
  } else if (!haveRequestLine_) {
    // Blank lines before a request line are skipped, as clients may send one after a body.
    if (!line.empty()) {
      TakeRequestLine(line);
      haveRequestLine_ = true;
    }
  } else if (line.empty()) {
    request_.closeAfter = askedClose_ || (http10_ && !askedKeepAlive_);
    step = Step::Done;
  } else if (const std::optional<Refusal> refusal = TakeHeaderLine(line)) {
    step = Refuse(*refusal);
  }
  line_.clear();
  return step;
}

void RequestHeadReader::TakeRequestLine(std::string_view line) {
  const std::string_view method = NextWord(line);
  const std::string_view target = NextWord(line);
  http10_ = NextWord(line) == "HTTP/1.0";
  if (method.size() > kMaxMethod || target.size() > kMaxTarget) {
    request_.tooLong = true;
    return;
  }
  request_.method = method;
  const std::size_t question = target.find('?');
  request_.path = target.substr(0, question);
  if (question != std::string_view::npos) request_.query = target.substr(question + 1);
}

std::optional<Refusal> RequestHeadReader::TakeHeaderLine(std::string_view line) {
  if (!IsHeaderLine(line)) return Refusal::MalformedHeader;
  if (StartsWithNoCase(line, "Transfer-Encoding:")) return Refusal::ChunkedBody;
  if (StartsWithNoCase(line, "Content-Length:")) return TakeBodyLength(line.substr(line.find(':') + 1));
  if (StartsWithNoCase(line, "Connection:")) TakeConnectionOptions(line.substr(line.find(':') + 1));
  return std::nullopt;
}

std::optional<Refusal> RequestHeadReader::TakeBodyLength(std::string_view lengths) {
  // Every length given, in this line's list and in earlier lines, must be the same: told two
  // lengths, the service cannot know where the body ends and the next request begins.
  for (;;) {
    const std::size_t comma = lengths.find(',');
    std::size_t length = 0;
    if (const std::optional<Refusal> refusal = ReadBodyLength(lengths.substr(0, comma), length)) return refusal;
    if (haveBodyLength_ && length != request_.bodyLength) return Refusal::ConflictingBodyLengths;
    request_.bodyLength = length;
    haveBodyLength_ = true;
    if (comma == std::string_view::npos) return std::nullopt;
    lengths.remove_prefix(comma + 1);
  }
}

// A list of options, blanks around each: only "close" and "keep-alive" matter here.
void RequestHeadReader::TakeConnectionOptions(std::string_view options) {
  for (;;) {
    const std::size_t comma = options.find(',');
    std::string_view option = options.substr(0, comma);
    const std::string_view word = NextWord(option);
    if (NextWord(option).empty()) {
      askedClose_ = askedClose_ || EqualsNoCase(word, "close");
      askedKeepAlive_ = askedKeepAlive_ || EqualsNoCase(word, "keep-alive");
    }
    if (comma == std::string_view::npos) return;
    options.remove_prefix(comma + 1);
  }
}

}  // namespace web
