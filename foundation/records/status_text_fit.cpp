#include "foundation/records/status_text_fit.h"

#include <utility>
#include <vector>

#include "platform/byte_order.h"
#include "platform/text_lines.h"

namespace {

using Pieces = std::vector<StatusTextPiece>;

constexpr std::string_view kEllipsis = "...";
constexpr std::string_view kClauseSeparator = ": ";
constexpr std::string_view kFaultFirstSeparator = " - ";
// A shortened name keeps this much of its start: enough to tell designs apart.
constexpr std::size_t kKeptStartChars = 6;
// Separators that lead to what a cut leaves out.
constexpr std::string_view kDanglingSeparators = "-:;,";

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// A letter, a digit or a byte of a character beyond ASCII: a cut between two splits a word.
bool IsWordCharacter(char c) {
  return static_cast<unsigned char>(c) >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
         (c >= 'A' && c <= 'Z') || c == '_';
}

// A file name or path in a text, and the forms it can be shown in.
class Name {
 public:
  explicit Name(std::string_view text) : text_(text) {
    for (std::size_t i = 0; i < text_.size(); ++i)
      if ((static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80) starts_.push_back(i);
    starts_.push_back(text_.size());
  }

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
  std::vector<std::size_t> starts_;  // byte offset of each character, then the size
  std::size_t extensionChars_ = FileExtensionBytes(text_);  // all ASCII: its characters, the dot among them
};

std::size_t Bytes(const Pieces& pieces) {
  std::size_t bytes = 0;
  for (const StatusTextPiece& piece : pieces) bytes += piece.text.size();
  return bytes;
}

std::string Joined(const Pieces& pieces) {
  std::string text;
  for (const StatusTextPiece& piece : pieces) text += piece.text;
  return text;
}

void AppendPlain(Pieces& pieces, std::string_view text) {
  if (text.empty()) return;
  StatusTextPiece piece;
  piece.text = text;
  pieces.push_back(std::move(piece));
}

// The text with its file names shortened, the longest first, until it fits in `maxBytes`
// or every name is as short as it gets. The longest give way first: every name is held to
// the largest cap on its length that lets the text fit. Names come whole.
Pieces ShortenNames(Pieces pieces, std::size_t maxBytes) {
  const std::size_t size = Bytes(pieces);
  if (size <= maxBytes) return pieces;
  std::vector<std::pair<StatusTextPiece*, Name>> names;
  for (StatusTextPiece& piece : pieces) {
    if (!piece.name) continue;
    Name name(piece.whole);
    if (name.Shortens()) names.emplace_back(&piece, std::move(name));
  }
  auto sizeWithin = [&](std::size_t cap) {
    std::size_t within = size;
    for (const auto& [piece, name] : names) within -= name.bytes() - name.ShownBytes(name.KeptWithin(cap));
    return within;
  };
  std::size_t cap = 0;
  if (sizeWithin(0) <= maxBytes) {
    // sizeWithin(low) fits, sizeWithin(high) does not: the names whole are too long.
    std::size_t low = 0;
    std::size_t high = size;
    while (high - low > 1) {
      const std::size_t middle = low + (high - low) / 2;
      (sizeWithin(middle) <= maxBytes ? low : high) = middle;
    }
    cap = low;
  }
  for (auto& [piece, name] : names) piece->text = name.Shown(name.KeptWithin(cap));
  return pieces;
}

// The parts of a reason chain "<where>: <where>: <fault>", split at the ": " that stand
// outside names, quotes and brackets.
std::vector<Pieces> Clauses(const Pieces& pieces) {
  std::vector<Pieces> clauses(1);
  int depth = 0;
  bool quoted = false;
  for (const StatusTextPiece& piece : pieces) {
    if (piece.name) {
      clauses.back().push_back(piece);
      continue;
    }
    const std::string_view text = piece.text;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '"') quoted = !quoted;
      if (quoted) continue;
      if (c == '(' || c == '[' || c == '{') ++depth;
      if ((c == ')' || c == ']' || c == '}') && depth > 0) --depth;
      if (depth == 0 && text.substr(i, kClauseSeparator.size()) == kClauseSeparator) {
        AppendPlain(clauses.back(), text.substr(start, i - start));
        clauses.emplace_back();
        start = i + kClauseSeparator.size();
      }
    }
    AppendPlain(clauses.back(), text.substr(start));
  }
  return clauses;
}

// A text in pieces and how many of its first pieces a cut at its end keeps whole: the
// fault put first and the " - " after it, which then marks that places were left off.
struct Arranged {
  Pieces pieces;
  std::size_t fixedPieces = 0;
};

// "<Fault> - <where>: <where>": the fault takes a capital unless it begins with a name.
Arranged FaultFirst(const std::vector<Pieces>& clauses) {
  Arranged arranged{clauses.back()};
  Pieces& text = arranged.pieces;
  if (!text.empty() && !text.front().name) {
    char& first = text.front().text.front();
    if (first >= 'a' && first <= 'z') first = static_cast<char>(first - 'a' + 'A');
  }
  AppendPlain(text, kFaultFirstSeparator);
  arranged.fixedPieces = text.size();
  for (std::size_t i = 0; i + 1 < clauses.size(); ++i) {
    if (i > 0) AppendPlain(text, kClauseSeparator);
    text.insert(text.end(), clauses[i].begin(), clauses[i].end());
  }
  return arranged;
}

// Whether the text, cut to fit, still shows the first file name from piece `from` on,
// shortened or whole (true when there is none): a cut leaves out a name it would split.
bool ShowsFirstName(const Pieces& pieces, std::size_t from) {
  if (Bytes(pieces) <= kStatusTextBytes) return true;
  std::size_t end = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    end += pieces[i].text.size();
    if (i >= from && pieces[i].name) return end <= kStatusTextBytes - kEllipsis.size();
  }
  return true;
}

// A text as the record shows it.
struct Shown {
  std::string text;
  bool splitsWord = false;  // its end is cut inside a word
};

// The text cut at its end, "..." marking the cut. A file name the cut would split goes
// whole, with the quotes and brackets that open it: a name shown without its start or its
// extension would name another file. The separators left dangling before the cut go too,
// but not into its first `fixedPieces` pieces, which fit whole.
Shown CutEnd(const Pieces& pieces, std::size_t fixedPieces) {
  if (Bytes(pieces) <= kStatusTextBytes) return {Joined(pieces)};
  const std::size_t room = kStatusTextBytes - kEllipsis.size();
  Shown shown;
  std::string& kept = shown.text;
  std::size_t fixedBytes = 0;
  for (std::size_t i = 0; i < fixedPieces && i < pieces.size(); ++i) fixedBytes += pieces[i].text.size();
  for (const StatusTextPiece& piece : pieces) {
    if (kept.size() + piece.text.size() <= room) {
      kept += piece.text;
      continue;
    }
    if (piece.name) {
      while (kept.size() > fixedBytes && kNameOpeningMarks.find(kept.back()) != std::string_view::npos)
        kept.pop_back();
    } else {
      const std::string_view part = platform::cutAtCharBoundary(piece.text, room - kept.size());
      kept += part;
      shown.splitsWord = !kept.empty() && IsWordCharacter(kept.back()) && IsWordCharacter(piece.text[part.size()]);
    }
    break;
  }
  while (kept.size() > fixedBytes &&
         (IsSpace(kept.back()) || kDanglingSeparators.find(kept.back()) != std::string_view::npos))
    kept.pop_back();
  kept += kEllipsis;
  return shown;
}

// Whether `whole`, the text cut with a name shown whole that ends at `nameEnd`, shows all
// of `wanted` but the end of the word the cut splits anyway: a name shortened only to show
// more of a cut word is better whole.
bool LosesOnlyTheCutWord(std::string_view wanted, std::string_view whole, std::size_t nameEnd) {
  if (!wanted.ends_with(kEllipsis) || !whole.ends_with(kEllipsis)) return false;
  wanted.remove_suffix(kEllipsis.size());
  whole.remove_suffix(kEllipsis.size());
  if (whole.size() < nameEnd || !wanted.starts_with(whole)) return false;
  std::string_view lost = wanted.substr(whole.size());
  while (!lost.empty() && (IsSpace(lost.front()) || kDanglingSeparators.find(lost.front()) != std::string_view::npos))
    lost.remove_prefix(1);
  for (char c : lost)
    if (IsSpace(c)) return false;
  return true;
}

// The pieces as the record shows them: cut at the end when too long, and a shortened name
// shown whole wherever that leaves the rest of the shown text as it is, or takes from it
// only the end of a word the cut splits anyway.
std::string Finished(Arranged arranged) {
  Pieces& pieces = arranged.pieces;
  Shown fitted = CutEnd(pieces, arranged.fixedPieces);
  std::size_t at = 0;
  for (StatusTextPiece& piece : pieces) {
    const bool shown = at <= fitted.text.size() && fitted.text.compare(at, piece.text.size(), piece.text) == 0;
    if (piece.name && piece.text != piece.whole && shown) {
      std::string wanted = fitted.text;
      wanted.replace(at, piece.text.size(), piece.whole);
      std::string shortened = std::exchange(piece.text, piece.whole);
      Shown whole = CutEnd(pieces, arranged.fixedPieces);
      if (whole.text == wanted ||
          (fitted.splitsWord && LosesOnlyTheCutWord(wanted, whole.text, at + piece.whole.size())))
        fitted = std::move(whole);
      else
        piece.text = std::move(shortened);
    }
    at += piece.text.size();
  }
  return std::move(fitted.text);
}

}  // namespace

std::string FitStatusText(std::string_view text, const StatusTextPatterns& patterns) {
  // The queue shows a record's text in one row.
  std::string line = platform::onOneLine(text);
  if (line.size() <= kStatusTextBytes) return line;
  const Pieces pieces = StatusTextPieces(line, patterns);
  Arranged written{ShortenNames(pieces, kStatusTextBytes)};
  if (Bytes(written.pieces) <= kStatusTextBytes) return Finished(std::move(written));
  // Cut as it is written, the reason would lose its end, which says what is wrong. Put
  // first, the fault must not push out the name of the file the reason is about, which
  // tells the operator which of a page's pictures failed: the text then keeps its order.
  const std::vector<Pieces> clauses = Clauses(pieces);
  if (clauses.size() > 1) {
    const std::size_t faultRoom = kStatusTextBytes - kFaultFirstSeparator.size() - kEllipsis.size();
    if (Bytes(ShortenNames(clauses.back(), faultRoom)) <= faultRoom) {
      Arranged faultFirst = FaultFirst(clauses);
      faultFirst.pieces = ShortenNames(std::move(faultFirst.pieces), kStatusTextBytes);
      if (ShowsFirstName(faultFirst.pieces, faultFirst.fixedPieces) || !ShowsFirstName(written.pieces, 0))
        return Finished(std::move(faultFirst));
    }
  }
  return Finished(std::move(written));
}
