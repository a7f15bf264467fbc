// Filling a queue text's placeholders, and telling whether a text is a table's pattern
// filled in (the check the tests of every writer make on what they put into a record).

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "foundation/records/queue_texts.h"
#include "tests/support/queue_text_match.h"

namespace {

TEST(QueueTextsTest, FillsPlaceholdersInOrder) {
  struct Case {
    std::string_view pattern;
    std::initializer_list<std::string_view> parts;
    std::string expected;
  };
  const Case cases[] = {
      {"<file>: picture row <n> is damaged", {"Roses.tif", "12"}, "Roses.tif: picture row 12 is damaged"},
      {"Printing... (<copy>/<copies>)", {"2", "3"}, "Printing... (2/3)"},
      {"Connection lost", {}, "Connection lost"},
      // A part may itself look like a placeholder; it is not filled again.
      {"Loading <file> [<colourway>]", {"<odd>.tif", "Blue"}, "Loading <odd>.tif [Blue]"},
      // Too few parts leave the rest as written; too many are left out.
      {"Rotating <angle> <file>", {"90"}, "Rotating 90 <file>"},
      {"Host not found", {"spare"}, "Host not found"},
  };
  for (const Case& c : cases) EXPECT_EQ(FillQueueText(c.pattern, c.parts), c.expected) << c.pattern;
}

TEST(QueueTextsTest, ATextMatchesAPatternOnlyWithEveryPlaceholderFilled) {
  struct Case {
    std::string_view text;
    std::string_view pattern;
    bool matches;
  };
  const Case cases[] = {
      {"Roses.tif: picture row 12 is damaged", "<file>: picture row <n> is damaged", true},
      // A part may hold what follows its placeholder in the pattern.
      {"Cannot read file 'parms': cannot open a: b.", "Cannot read file '<file>': <reason>.", true},
      {": picture row 12 is damaged", "<file>: picture row <n> is damaged", false},
      {"Roses.tif: picture row 12 is damaged!", "<file>: picture row <n> is damaged", false},
      {"Printer not found", "Printer not found!", false},
      {"Printer not found!", "Printer not found", false},
      {"Connection lost", "Connection lost", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(test_support::FillsQueueTextPattern(c.text, c.pattern), c.matches) << c.text << " / " << c.pattern;

  // A text is taken from any of the tables given; a pattern of one placeholder alone takes
  // nothing, or every text would pass.
  constexpr std::string_view first[] = {"Connection lost"};
  constexpr std::string_view second[] = {"<printer's message>", "Loading <file>"};
  EXPECT_TRUE(test_support::IsQueueTableText("Loading roses.tif", {first, second}));
  EXPECT_TRUE(test_support::IsQueueTableText("Connection lost", {first, second}));
  EXPECT_FALSE(test_support::IsQueueTableText("Paper jam", {first, second}));
}

}  // namespace
