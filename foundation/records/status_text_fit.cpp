#include "foundation/records/status_text_fit.h"

#include <vector>

#include "platform/byte_order.h"

namespace {

constexpr std::string_view kEllipsis = "...";
constexpr std::string_view kClauseSeparator = ": ";
constexpr std::string_view kFaultFirstSeparator = " - ";
// A shortened name keeps this much of its start: enough to tell designs apart.
constexpr std::size_t kKeptStartChars = 6;
// An extension is a dot and at most this many ASCII letters and digits, a letter among them.
constexpr std::size_t kMaxExtensionBytes = 10;
// Characters that enclose a name in a text, and those that follow one.
constexpr std::string_view kOpeningMarks = "\"'([{<";
constexpr std::string_view kClosingMarks = "\"')]}>,;:.";
// Separators that lead to what a cut leaves out.
constexpr std::string_view kDanglingSeparators = "-:;,";

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Bytes of a file name's extension, its dot among them; 0 when it has none.
std::size_t ExtensionBytes(std::string_view word) {
  const std::size_t slash = word.rfind('/');
  const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
  const std::size_t dot = word.rfind('.');
  if (dot == std::string_view::npos || dot <= nameStart) return 0;
  const std::string_view extension = word.substr(dot + 1);
  if (extension.empty() || extension.size() > kMaxExtensionBytes) return 0;
  bool letter = false;
  for (char c : extension) {
    if (!IsAsciiLetter(c) && !IsAsciiDigit(c)) return 0;
    letter = letter || IsAsciiLetter(c);
  }
  return letter ? extension.size() + 1 : 0;
}

// A word without the quotes, brackets and punctuation around it.
std::string_view Trimmed(std::string_view word) {
  while (!word.empty() && kOpeningMarks.find(word.front()) != std::string_view::npos) word.remove_prefix(1);
  while (!word.empty() && kClosingMarks.find(word.back()) != std::string_view::npos) word.remove_suffix(1);
  return word;
}

bool IsFileName(std::string_view word) {
  return (word.size() > 1 && word.find('/') != std::string_view::npos) || ExtensionBytes(word) > 0;
}

// A file name or path in a text, and the forms it can be shown in.
class Name {
 public:
  Name(std::string_view text, std::size_t begin, std::size_t size) : text_(text.substr(begin, size)), begin_(begin) {
    for (std::size_t i = 0; i < text_.size(); ++i)
      if ((static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80) starts_.push_back(i);
    starts_.push_back(text_.size());
  }

  std::size_t begin() const { return begin_; }
  std::size_t bytes() const { return text_.size(); }
  std::size_t chars() const { return starts_.size() - 1; }

  // Worth shortening: its shortest form is shorter than the name.
  bool Shortens() const { return chars() > fewestKept() && ShownBytes(fewestKept()) < bytes(); }

  // The most characters it keeps within `cap` bytes (all when it fits whole), at least
  // its shortest form.
  std::size_t KeptWithin(std::size_t cap) const {
    if (bytes() <= cap) return chars();
    std::size_t kept = chars() - 1;
    while (kept > fewestKept() && ShownBytes(kept) > cap) --kept;
    return kept;
  }

  std::size_t ShownBytes(std::size_t kept) const {
    if (kept >= chars()) return bytes();
    const auto [start, end] = Split(kept);
    return starts_[start] + kEllipsis.size() + (bytes() - starts_[chars() - end]);
  }

  std::string Shown(std::size_t kept) const {
    if (kept >= chars()) return std::string(text_);
    const auto [start, end] = Split(kept);
    return std::string(text_.substr(0, starts_[start])) + std::string(kEllipsis) +
           std::string(text_.substr(starts_[chars() - end]));
  }

 private:
  // Its start, one character before the extension and the extension itself.
  std::size_t fewestKept() const { return kKeptStartChars + 1 + extensionChars_; }

  // Characters kept of the start and of the end when `kept` (at least fewestKept) are
  // kept: beyond the shortest form, both sides grow in turn, the start first.
  std::pair<std::size_t, std::size_t> Split(std::size_t kept) const {
    const std::size_t more = kept - fewestKept();
    const std::size_t start = kKeptStartChars + (more + 1) / 2;
    return {start, kept - start};
  }

  std::string_view text_;
  std::size_t begin_;
  std::vector<std::size_t> starts_;  // byte offset of each character, then the size
  std::size_t extensionChars_ = ExtensionBytes(text_);  // all ASCII: its characters, the dot among them
};

// The file names of a text worth shortening, in the order they appear.
std::vector<Name> NamesIn(std::string_view text) {
  std::vector<Name> names;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && IsSpace(text[at])) ++at;
    std::size_t end = at;
    while (end < text.size() && !IsSpace(text[end])) ++end;
    const std::string_view word = Trimmed(text.substr(at, end - at));
    if (IsFileName(word)) {
      Name name(text, static_cast<std::size_t>(word.data() - text.data()), word.size());
      if (name.Shortens()) names.push_back(std::move(name));
    }
    at = end;
  }
  return names;
}

// The text with its file names shortened, the longest first, until it fits in `maxBytes`
// or every name is as short as it gets. The longest give way first: every name is held to
// the largest cap on its length that lets the text fit.
std::string ShortenNames(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return std::string(text);
  const std::vector<Name> names = NamesIn(text);
  auto sizeWithin = [&](std::size_t cap) {
    std::size_t size = text.size();
    for (const Name& name : names) size -= name.bytes() - name.ShownBytes(name.KeptWithin(cap));
    return size;
  };
  std::size_t cap = 0;
  if (sizeWithin(0) <= maxBytes) {
    // sizeWithin(low) fits, sizeWithin(high) does not: the names whole are too long.
    std::size_t low = 0;
    std::size_t high = text.size();
    while (high - low > 1) {
      const std::size_t middle = low + (high - low) / 2;
      (sizeWithin(middle) <= maxBytes ? low : high) = middle;
    }
    cap = low;
  }
  std::string shortened;
  std::size_t copied = 0;
  for (const Name& name : names) {
    shortened.append(text.substr(copied, name.begin() - copied));
    shortened += name.Shown(name.KeptWithin(cap));
    copied = name.begin() + name.bytes();
  }
  shortened.append(text.substr(copied));
  return shortened;
}

// The parts of a reason chain "<where>: <where>: <fault>", split at the ": " that stand
// outside quotes and brackets.
std::vector<std::string_view> Clauses(std::string_view text) {
  std::vector<std::string_view> clauses;
  int depth = 0;
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '(' || c == '[' || c == '{') ++depth;
    if ((c == ')' || c == ']' || c == '}') && depth > 0) --depth;
    if (depth == 0 && text.substr(i, kClauseSeparator.size()) == kClauseSeparator) {
      clauses.push_back(text.substr(start, i - start));
      start = i + kClauseSeparator.size();
    }
  }
  clauses.push_back(text.substr(start));
  return clauses;
}

// "<Fault> - <where>: <where>": the fault takes a capital unless it begins with a name.
std::string FaultFirst(const std::vector<std::string_view>& clauses) {
  std::string text(clauses.back());
  const std::string_view firstWord = std::string_view(text).substr(0, text.find(' '));
  if (!text.empty() && text.front() >= 'a' && text.front() <= 'z' && !IsFileName(Trimmed(firstWord)))
    text.front() = static_cast<char>(text.front() - 'a' + 'A');
  text += kFaultFirstSeparator;
  for (std::size_t i = 0; i + 1 < clauses.size(); ++i) {
    if (i > 0) text += kClauseSeparator;
    text += clauses[i];
  }
  return text;
}

// The text cut at its end, "..." marking the cut. A file name the cut would split goes
// whole, with the quotes and brackets around it: a name shown without its start or its
// extension would name another file. The separators left dangling before the cut go too.
std::string CutEnd(std::string text) {
  if (text.size() <= kStatusTextBytes) return text;
  const std::string_view whole = text;
  std::string_view kept = platform::cutAtCharBoundary(whole, kStatusTextBytes - kEllipsis.size());
  const std::size_t cut = kept.size();
  std::size_t wordStart = cut;
  while (wordStart > 0 && !IsSpace(whole[wordStart - 1])) --wordStart;
  std::size_t wordEnd = cut;
  while (wordEnd < whole.size() && !IsSpace(whole[wordEnd])) ++wordEnd;
  const std::string_view name = Trimmed(whole.substr(wordStart, wordEnd - wordStart));
  const std::size_t nameEnd = static_cast<std::size_t>(name.data() - whole.data()) + name.size();
  if (wordStart < cut && cut < nameEnd && IsFileName(name)) kept = kept.substr(0, wordStart);
  while (!kept.empty() && (IsSpace(kept.back()) || kDanglingSeparators.find(kept.back()) != std::string_view::npos))
    kept.remove_suffix(1);
  return std::string(kept) + std::string(kEllipsis);
}

}  // namespace

std::string FitStatusText(std::string_view text) {
  std::string written = ShortenNames(text, kStatusTextBytes);
  if (written.size() <= kStatusTextBytes) return written;
  // Cut as it is written, the reason would lose its end, which says what is wrong.
  const std::vector<std::string_view> clauses = Clauses(text);
  if (clauses.size() > 1) {
    const std::size_t faultRoom = kStatusTextBytes - kFaultFirstSeparator.size() - kEllipsis.size();
    if (ShortenNames(clauses.back(), faultRoom).size() <= faultRoom)
      return CutEnd(ShortenNames(FaultFirst(clauses), kStatusTextBytes));
  }
  return CutEnd(std::move(written));
}
