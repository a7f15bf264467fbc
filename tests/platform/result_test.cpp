// A result taken from a function: its value outlives the expression that took it where
// C++ extends a temporary's life (a range-for, a const reference).

#include "platform/result.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

platform::Result<std::vector<std::string>> Names() { return std::vector<std::string>{"first", "second", "third"}; }

TEST(ResultTest, TheValueOfATemporaryResultLivesThroughALoopOverIt) {
  std::string joined;
  for (const std::string& name : *Names()) joined += name + " ";
  EXPECT_EQ(joined, "first second third ");

  const std::vector<std::string>& kept = *Names();
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[2], "third");

  platform::Result<std::vector<std::string>> named = Names();
  (*named).push_back("fourth");  // a named result still hands out its own value
  EXPECT_EQ(named->size(), 4u);
}

}  // namespace
