/*
 * Walks the pattern left to right, copying text up to each '<', putting the next part where the
 * bracketed placeholder was and going on after its '>'.
 */
#include "platform/text_pattern.h"

namespace platform {

std::string fillTextPattern(std::string_view pattern, std::initializer_list<std::string_view> parts) {
  std::string text;
  const std::string_view* part = parts.begin();
  std::size_t at = 0;
  while (at < pattern.size()) {
    const std::size_t open = pattern.find('<', at);
    const std::size_t close = open == std::string_view::npos ? open : pattern.find('>', open);
    // An unclosed '<' or no part left copies the rest as written: "<a> and <b>" with one part x
    // gives "x and <b>".
    if (close == std::string_view::npos || part == parts.end()) {
      text += pattern.substr(at);
      break;
    }
    text += pattern.substr(at, open - at);
    text += *part++;
    at = close + 1;
  }
  return text;
}

}  // namespace platform
