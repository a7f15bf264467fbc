#include "foundation/records/queue_texts.h"

std::string FillQueueText(std::string_view pattern, std::initializer_list<std::string_view> parts) {
  std::string text;
  const std::string_view* part = parts.begin();
  std::size_t at = 0;
  while (at < pattern.size()) {
    const std::size_t open = pattern.find('<', at);
    const std::size_t close = open == std::string_view::npos ? open : pattern.find('>', open);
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

bool IsNamePlaceholder(std::string_view placeholder) {
  for (std::string_view kind : {"file", "path", "folder", "pattern"}) {
    if (placeholder == kind) return true;
    if (placeholder.size() > kind.size() && placeholder.ends_with(kind) &&
        placeholder[placeholder.size() - kind.size() - 1] == ' ')
      return true;
  }
  return false;
}
