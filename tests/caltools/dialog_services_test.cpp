/*
 * Checks that SplitFileFilter cuts bar-separated filter text into pairs of description and
 * pattern. Closing bars are optional, and a last description with no pattern after it is dropped,
 * so "A" and the empty text give no pairs.
 */
#include "caltools/dialogs/dialog_services.h"

#include <gtest/gtest.h>

namespace caltools {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

TEST(FileFilterTest, SplitsTheSystemNotationIntoDescriptionsAndPatterns) {
  const struct {
    const char* filter;
    Pairs expected;
  } cases[] = {
      {"Color chart (*.xcd)|*.xcd||", {{"Color chart (*.xcd)", "*.xcd"}}},
      {"ICC Profiles|*.icc; *.icm||", {{"ICC Profiles", "*.icc; *.icm"}}},
      {"A|*.a|B|*.b||", {{"A", "*.a"}, {"B", "*.b"}}},
      // Without its closing bars, and a description without patterns.
      {"A|*.a", {{"A", "*.a"}}},
      {"A", {}},
      {"", {}},
  };
  // Streaming the filter text into each expectation names the failing input in the report.
  for (const auto& c : cases) EXPECT_EQ(SplitFileFilter(c.filter), c.expected) << c.filter;
}

}  // namespace
}  // namespace caltools
