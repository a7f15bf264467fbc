#pragma once
// Whether a text a writer put into a job's queue record comes from the queue-text tables
// (foundation/records/queue_texts.h): a text made up at the place of the failure would
// reach the operator with no explanation in the manual.

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/records/queue_texts.h"

namespace test_support {

using QueueTextPatterns = std::span<const std::string_view>;

// Whether `text` is `pattern` filled in: each placeholder ("<file>") stands for a run of
// at least one character, everything else for itself.
bool FillsQueueTextPattern(std::string_view text, std::string_view pattern);

// The texts of a reason table as the manual names them: its pattern with its <reason>
// replaced by each reason in turn, every other placeholder kept.
std::vector<std::string> ReasonTexts(const QueueReasonTable& table);

// Succeeds when `text` fills a pattern of one of `tables`. A pattern that is a placeholder
// alone ("<printer's message>") would take any text and is passed over: a text shown so
// is checked where it is written.
testing::AssertionResult IsQueueTableText(std::string_view text, std::initializer_list<QueueTextPatterns> tables);

// Expects a plug-in's GetExtendedError to give `reason` whole, or nothing when `reason` is
// empty, and a reason it gives to be a text of `tables`.
template <typename Plugin>
void ExpectExtendedError(Plugin& plugin, std::string_view reason, std::initializer_list<QueueTextPatterns> tables) {
  char text[4096];
  std::memset(text, 'x', sizeof text);
  const bool given = !reason.empty();
  EXPECT_EQ(plugin.GetExtendedError(text, sizeof text), given ? 1 : 0);
  EXPECT_EQ(std::string_view(text), reason);
  if (given) {
    EXPECT_TRUE(IsQueueTableText(text, tables));
  }
}

}  // namespace test_support
