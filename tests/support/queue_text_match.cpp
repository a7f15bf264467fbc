/*
 * Matches queue texts against patterns by recursion over both strings: a literal character must
 * equal the text's next one, and a placeholder takes a run of text. ReasonTexts expands a reason
 * table's pattern, and IsQueueTableText tries every pattern of the tables given.
 */
#include "tests/support/queue_text_match.h"

#include <string>

namespace test_support {
namespace {

// The placeholder that begins `pattern`: its length, or 0 when it does not begin with one.
std::size_t PlaceholderAtStart(std::string_view pattern) {
  if (pattern.empty() || pattern.front() != '<') return 0;
  const std::size_t close = pattern.find('>');
  // A '<' with no closing '>' is no placeholder and is matched as an ordinary character.
  return close == std::string_view::npos ? 0 : close + 1;
}

}  // namespace

bool FillsQueueTextPattern(std::string_view text, std::string_view pattern) {
  // An empty pattern matches only empty text.
  if (pattern.empty()) return text.empty();
  if (const std::size_t placeholder = PlaceholderAtStart(pattern); placeholder != 0) {
    // The shortest run first; a longer one when the rest does not match after it.
    const std::string_view rest = pattern.substr(placeholder);
    for (std::size_t run = 1; run <= text.size(); ++run)
      if (FillsQueueTextPattern(text.substr(run), rest)) return true;
    return false;
  }
  return !text.empty() && text.front() == pattern.front() && FillsQueueTextPattern(text.substr(1), pattern.substr(1));
}

std::vector<std::string> ReasonTexts(const QueueReasonTable& table) {
  const std::string placeholder = "<" + std::string(kReasonPlaceholder) + ">";
  const std::string pattern(table.pattern);
  const std::size_t at = pattern.find(placeholder);
  std::vector<std::string> texts;
  // Only the first <reason> is replaced, and a pattern without one yields no texts.
  if (at == std::string::npos) return texts;
  for (std::string_view reason : table.reasons)
    texts.push_back(std::string(pattern).replace(at, placeholder.size(), reason));
  return texts;
}

testing::AssertionResult IsQueueTableText(std::string_view text, std::initializer_list<QueueTextPatterns> tables) {
  // An empty pattern also passes the placeholder-alone test and is skipped.
  for (const QueueTextPatterns& table : tables)
    for (std::string_view pattern : table)
      if (PlaceholderAtStart(pattern) != pattern.size() && FillsQueueTextPattern(text, pattern))
        return testing::AssertionSuccess();
  return testing::AssertionFailure() << "\"" << std::string(text) << "\" is in no queue-text table given";
}

}  // namespace test_support
