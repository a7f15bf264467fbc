/*
 * Turns a settings file's text into a Document of keys and named values, and back again.
 * DocumentReader splits incoming pieces into lines, bounding each by maxLine_. takeLine tracks the
 * current header's path and stores each value line, parsed by takeQuoted and parseValueText,
 * through keyFor and putValue. formatDocument goes the other way: a header per key with values,
 * then one formatValueLine per value, using appendQuoted for the four escapes that takeQuoted
 * reverses. Every lookup compares with sameName, so a later write in another case lands on the
 * entry first created.
 */
#include "platform/settings_text.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

namespace platform::settings_text {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Only A to Z are folded; bytes of UTF-8 sequences and all other characters compare exactly.
char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// For a Document or a const Document alike.
template <class Keys>
auto findKey(Keys& document, std::string_view path) -> decltype(&document.front()) {
  // A linear scan that returns the first match; keyFor adds a key only when none matches, so a
  // path is not entered twice through it.
  auto it = std::find_if(document.begin(), document.end(), [&](const Key& k) { return sameName(k.path, path); });
  return it == document.end() ? nullptr : &*it;
}

constexpr char kHexDigits[] = "0123456789abcdef";

// Gives 0 to 15 for a digit in either case, or -1, which every caller treats as a malformed value.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = asciiLower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Escaping backslash and quote keeps the closing quote findable, and escaping CR and LF keeps the
// whole value on one line, so the reader's line split cannot cut it.
void appendQuoted(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      default: out += c;
    }
  }
  out += '"';
}

// Takes a quoted, escaped text from the front of `rest`.
std::optional<std::string> takeQuoted(std::string_view& rest) {
  // On success `rest` is advanced past the closing quote, so the caller can check what follows
  // (the '=' after a name, nothing after a text value); on failure `rest` is left untouched.
  if (rest.empty() || rest.front() != '"') return std::nullopt;
  std::string text;
  for (std::size_t i = 1; i < rest.size(); ++i) {
    char c = rest[i];
    if (c == '"') {
      rest.remove_prefix(i + 1);
      return text;
    }
    if (c != '\\') {
      text += c;
      continue;
    }
    // A backslash at the very end has nothing to escape, and any escape other than the four
    // appendQuoted writes is refused rather than kept literally.
    if (++i == rest.size()) return std::nullopt;
    switch (rest[i]) {
      case '\\': text += '\\'; break;
      case '"': text += '"'; break;
      case 'r': text += '\r'; break;
      case 'n': text += '\n'; break;
      default: return std::nullopt;
    }
  }
  return std::nullopt;  // no closing quote: the line was cut short
}

// Strict on purpose: a line cut short in the middle of a number or a byte list must
// not pass for a shorter value.
std::optional<SettingsValue> parseValueText(std::string_view text) {
  if (text.starts_with('"')) {
    auto value = takeQuoted(text);
    // Characters after the closing quote mean the line is not a single text value.
    if (!value || !text.empty()) return std::nullopt;
    return SettingsValue{std::move(*value)};
  }
  if (text.starts_with("dword:")) {
    text.remove_prefix(6);
    // Exactly eight digits, as formatValueLine writes them: dword:0000002a gives 0x2a = 42 after
    // eight shifts of four bits.
    if (text.size() != 8) return std::nullopt;
    std::uint32_t dword = 0;
    for (char c : text) {
      int digit = hexValue(c);
      if (digit < 0) return std::nullopt;
      dword = (dword << 4) | static_cast<std::uint32_t>(digit);
    }
    return SettingsValue{dword};
  }
  if (text.starts_with("hex:")) {
    text.remove_prefix(4);
    Bytes bytes;
    if (text.empty()) return SettingsValue{std::move(bytes)};
    // "xx" followed by ",xx" groups: every group is exactly three characters.
    if ((text.size() + 1) % 3 != 0) return std::nullopt;
    bytes.reserve((text.size() + 1) / 3);
    for (std::size_t i = 0; i < text.size(); i += 3) {
      int high = hexValue(text[i]);
      int low = hexValue(text[i + 1]);
      // The comma check is skipped for the last group, where i + 2 equals the size.
      if (high < 0 || low < 0 || (i + 2 < text.size() && text[i + 2] != ',')) return std::nullopt;
      bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
    }
    return SettingsValue{std::move(bytes)};
  }
  return std::nullopt;
}

}  // namespace

// Lengths must match first; folding keeps lengths because only ASCII letters change.
bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

const SettingsValue* findValue(const Document& document, std::string_view path, std::string_view name) {
  const Key* key = findKey(document, path);
  if (!key) return nullptr;
  for (const NamedValue& v : key->values)
    if (sameName(v.name, name)) return &v.value;
  return nullptr;
}

Key& keyFor(Document& document, std::string_view path) {
  if (Key* key = findKey(document, path)) return *key;
  // The new key keeps the path's spelling as given; later lookups in another case reuse it.
  return document.emplace_back(Key{std::string(path), {}});
}

// Replacing in place keeps the name's first spelling and its position, so rewriting the file does
// not reorder it.
void putValue(Key& key, std::string_view name, SettingsValue value) {
  for (NamedValue& v : key.values) {
    if (sameName(v.name, name)) {
      v.value = std::move(value);
      return;
    }
  }
  key.values.push_back(NamedValue{std::string(name), std::move(value)});
}

bool removeValue(Document& document, std::string_view path, std::string_view name) {
  Key* key = findKey(document, path);
  if (!key) return false;
  // Only the first matching value is erased; the key stays even when emptied, and formatDocument
  // leaves such keys out.
  auto it = std::find_if(key->values.begin(), key->values.end(), [&](const NamedValue& v) { return sameName(v.name, name); });
  if (it == key->values.end()) return false;
  key->values.erase(it);
  return true;
}

std::string formatValueLine(std::string_view name, const SettingsValue& value) {
  std::string line;
  appendQuoted(line, name);
  line += '=';
  if (const auto* dword = std::get_if<std::uint32_t>(&value)) {
    line += "dword:";
    // Eight nibbles from the top, always zero-padded: 42 becomes 0000002a, the only width
    // parseValueText accepts.
    for (int shift = 28; shift >= 0; shift -= 4) line += kHexDigits[(*dword >> shift) & 0xF];
  } else if (const auto* text = std::get_if<std::string>(&value)) {
    appendQuoted(line, *text);
  } else {
    // Lowercase, comma-separated pairs; an empty vector writes a bare hex:, which parseValueText
    // reads back as no bytes.
    line += "hex:";
    const Bytes& bytes = std::get<Bytes>(value);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (i > 0) line += ',';
      line += kHexDigits[bytes[i] >> 4];
      line += kHexDigits[bytes[i] & 0xF];
    }
  }
  return line;
}

std::string formatDocument(const Document& document) {
  std::string out;
  for (const Key& key : document) {
    if (key.values.empty()) continue;  // a key emptied by deletes has nothing left to say
    // A blank line separates keys; none comes before the first key written.
    if (!out.empty()) out += '\n';
    out += '[';
    out += key.path;
    out += "]\n";
    for (const NamedValue& v : key.values) {
      out += formatValueLine(v.name, v.value);
      out += '\n';
    }
  }
  return out;
}

void DocumentReader::feed(std::string_view piece) {
  for (;;) {
    const std::size_t end = piece.find('\n');
    const std::string_view part = piece.substr(0, end);
    // Once the held text plus this piece's part would pass maxLine_ + 1, the line is marked
    // overlong and its held text freed; its remaining text is then not kept until its line end.
    // The held text, or the part when nothing is held, decides whether it was a header, so an
    // overlong header clears the path however the pieces fall.
    if (!overlong_ && line_.size() + part.size() > maxLine_ + 1) {  // +1 for a CR
      overlong_ = true;
      skipOverlongLine((line_.empty() ? part : std::string_view(line_)).starts_with('['));
      line_.clear();
    }
    if (!overlong_) line_.append(part);
    if (end == std::string_view::npos) return;
    // A finished line is parsed only if it stayed within bounds; the flag then resets for the next
    // line.
    if (!overlong_) takeLine(line_);
    line_.clear();
    overlong_ = false;
    piece.remove_prefix(end + 1);
  }
}

Document DocumentReader::finish() && {
  // Text after the last line end is still held in line_; an empty one reaches takeLine too and is
  // ignored there.
  if (!overlong_) takeLine(line_);
  return std::move(document_);
}

void DocumentReader::takeLine(std::string_view line) {
  // One CR is stripped so CRLF files read the same; a line that was only within feed's maxLine_ +
  // 1 because of a byte that is not a CR is caught by the check below.
  if (line.ends_with('\r')) line.remove_suffix(1);
  if (line.size() > maxLine_) {
    skipOverlongLine(line.starts_with('['));
    return;
  }
  if (line.starts_with('[')) {
    // After a damaged header, the values that follow belong to no key we know.
    const bool valid = line.size() > 2 && line.ends_with(']');
    currentPath_ = valid ? std::string(line.substr(1, line.size() - 2)) : std::string();
    return;
  }
  // Blank lines, lines before any valid header and lines after a damaged one end here.
  if (currentPath_.empty()) return;
  auto name = takeQuoted(line);
  // The name must be quoted and followed directly by '='; a space before the '=' makes the line
  // unreadable.
  if (!name || !line.starts_with('=')) return;
  auto value = parseValueText(line.substr(1));
  if (!value) return;
  // A name repeated in the file replaces the earlier value, keeping the first spelling and
  // position.
  putValue(keyFor(document_, currentPath_), *name, std::move(*value));
}

void DocumentReader::skipOverlongLine(bool header) {
  // A dropped header must not leave its values under the preceding key; a dropped value line
  // changes nothing.
  if (header) currentPath_.clear();
}

Document parseDocument(std::string_view text, std::size_t maxLine) {
  DocumentReader reader(maxLine);
  reader.feed(text);
  return std::move(reader).finish();
}

}  // namespace platform::settings_text
