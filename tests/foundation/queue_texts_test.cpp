// Filling a queue text's placeholders.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "foundation/records/queue_texts.h"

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

}  // namespace
