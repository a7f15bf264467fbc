#include "foundation/records/status_text_pieces.h"

#include <cstddef>
#include <optional>

namespace {

using Pieces = std::vector<StatusTextPiece>;

// A reason within a reason within ... this deep is taken apart by look.
constexpr int kMaxReasonDepth = 8;
// An extension is a dot and at most this many ASCII letters and digits, a letter among them.
constexpr std::size_t kMaxExtensionBytes = 10;
// Characters that follow a name in a text.
constexpr std::string_view kClosingMarks = "\"')]}>,;:.";

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

std::size_t FileExtensionBytes(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot <= nameStart) return 0;
  const std::string_view extension = name.substr(dot + 1);
  if (extension.empty() || extension.size() > kMaxExtensionBytes) return 0;
  bool letter = false;
  for (char c : extension) {
    if (!IsAsciiLetter(c) && !IsAsciiDigit(c)) return 0;
    letter = letter || IsAsciiLetter(c);
  }
  return letter ? extension.size() + 1 : 0;
}

namespace {

// A word without the quotes, brackets and punctuation around it.
std::string_view Trimmed(std::string_view word) {
  while (!word.empty() && kNameOpeningMarks.find(word.front()) != std::string_view::npos) word.remove_prefix(1);
  while (!word.empty() && kClosingMarks.find(word.back()) != std::string_view::npos) word.remove_suffix(1);
  return word;
}

bool LooksLikeFileName(std::string_view word) {
  return (word.size() > 1 && word.find('/') != std::string_view::npos) || FileExtensionBytes(word) > 0;
}

void AppendPlain(Pieces& pieces, std::string_view text) {
  if (text.empty()) return;
  if (pieces.empty() || pieces.back().name) pieces.push_back({});
  pieces.back().text += text;
}

void AppendName(Pieces& pieces, std::string_view name) {
  pieces.push_back({std::string(name), true, std::string(name)});
}

// A text no pattern makes: its names are the words that look like file names or paths.
void AppendByLook(Pieces& pieces, std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t start = at;
    while (start < text.size() && IsSpace(text[start])) ++start;
    std::size_t end = start;
    while (end < text.size() && !IsSpace(text[end])) ++end;
    const std::string_view word = Trimmed(text.substr(start, end - start));
    if (!LooksLikeFileName(word)) {
      AppendPlain(pieces, text.substr(at, end - at));
      at = end;
      continue;
    }
    const auto begin = static_cast<std::size_t>(word.data() - text.data());
    AppendPlain(pieces, text.substr(at, begin - at));
    AppendName(pieces, word);
    at = begin + word.size();
  }
}

// A pattern up to its first placeholder: the words before it, the placeholder's name and
// the pattern after it. Without a placeholder the words are the whole pattern.
struct PatternStep {
  std::string_view words;
  std::optional<std::string_view> placeholder;
  std::string_view rest;
};

PatternStep FirstStep(std::string_view pattern) {
  const std::size_t open = pattern.find('<');
  const std::size_t close = open == std::string_view::npos ? open : pattern.find('>', open);
  if (close == std::string_view::npos) return {pattern, std::nullopt, {}};
  return {pattern.substr(0, open), pattern.substr(open + 1, close - open - 1), pattern.substr(close + 1)};
}

std::size_t WordBytes(std::string_view pattern) {
  std::size_t bytes = 0;
  for (PatternStep step = FirstStep(pattern);; step = FirstStep(step.rest)) {
    bytes += step.words.size();
    if (!step.placeholder) return bytes;
  }
}

// Whether `text` is `pattern` with each placeholder filled by at least one character; the
// parts go to `parts`. Each part ends at the first place that lets the rest match.
bool Matches(std::string_view pattern, std::string_view text, std::vector<std::string_view>& parts) {
  const PatternStep step = FirstStep(pattern);
  if (!step.placeholder) return text == step.words;
  if (!text.starts_with(step.words)) return false;
  text.remove_prefix(step.words.size());
  const std::string_view following = FirstStep(step.rest).words;
  for (std::size_t end = text.find(following, 1); end != std::string_view::npos; end = text.find(following, end + 1)) {
    parts.push_back(text.substr(0, end));
    if (Matches(step.rest, text.substr(end), parts)) return true;
    parts.pop_back();
  }
  return false;
}

struct PatternMatch {
  std::string_view pattern;
  std::vector<std::string_view> parts;
};

// Whether match `a` tells better than `b` how the text was made. The text was filled from
// the outside in, so the pattern whose own words come first made it: the one whose parts
// end earliest. Of two alike, the one with more words of its own.
bool Better(const PatternMatch& a, const PatternMatch& b) {
  for (std::size_t i = 0; i < a.parts.size() && i < b.parts.size(); ++i) {
    const char* aEnd = a.parts[i].data() + a.parts[i].size();
    const char* bEnd = b.parts[i].data() + b.parts[i].size();
    if (aEnd != bEnd) return aEnd < bEnd;
  }
  if (a.parts.size() != b.parts.size()) return a.parts.size() < b.parts.size();
  return WordBytes(a.pattern) > WordBytes(b.pattern);
}

std::optional<PatternMatch> BestMatch(std::string_view text, std::span<const QueueTextTable> tables) {
  std::optional<PatternMatch> best;
  for (const QueueTextTable& table : tables) {
    for (std::string_view pattern : table.texts) {
      PatternMatch match{pattern, {}};
      if (Matches(pattern, text, match.parts) && (!best || Better(match, *best))) best = std::move(match);
    }
  }
  return best;
}

void Append(Pieces& pieces, std::string_view text, std::span<const QueueTextTable> tables,
            const StatusTextPatterns& patterns, int depth);

// The pattern's words and its filled parts as pieces. Words that go on from a name without
// a blank ("<program folder>/jobnetd") are part of its path.
void AppendFilled(Pieces& pieces, const PatternMatch& match, const StatusTextPatterns& patterns, int depth) {
  auto part = match.parts.begin();
  for (PatternStep step = FirstStep(match.pattern);; step = FirstStep(step.rest)) {
    std::string_view words = step.words;
    if (!pieces.empty() && pieces.back().name) {
      std::size_t run = 0;
      while (run < words.size() && !IsSpace(words[run]) && kClosingMarks.find(words[run]) == std::string_view::npos)
        ++run;
      pieces.back().text += words.substr(0, run);
      pieces.back().whole += words.substr(0, run);
      words.remove_prefix(run);
    }
    AppendPlain(pieces, words);
    if (!step.placeholder) return;
    if (IsNamePlaceholder(*step.placeholder)) AppendName(pieces, *part);
    else if (*step.placeholder == kReasonPlaceholder) Append(pieces, *part, patterns.reasons, patterns, depth + 1);
    else AppendPlain(pieces, *part);
    ++part;
  }
}

// `text` as pieces, filled from one of `tables` where one makes it.
void Append(Pieces& pieces, std::string_view text, std::span<const QueueTextTable> tables,
            const StatusTextPatterns& patterns, int depth) {
  std::optional<PatternMatch> match = depth < kMaxReasonDepth ? BestMatch(text, tables) : std::nullopt;
  if (match) AppendFilled(pieces, *match, patterns, depth);
  else AppendByLook(pieces, text);
}

}  // namespace

std::vector<StatusTextPiece> StatusTextPieces(std::string_view text, const StatusTextPatterns& patterns) {
  Pieces pieces;
  Append(pieces, text, patterns.texts, patterns, 0);
  return pieces;
}
