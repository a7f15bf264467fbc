#pragma once
// Whether a text a writer put into a job's queue record comes from the queue-text tables
// (foundation/records/queue_texts.h): a text made up at the place of the failure would
// reach the operator with no explanation in the manual.

#include <gtest/gtest.h>

#include <initializer_list>
#include <span>
#include <string_view>

namespace test_support {

using QueueTextPatterns = std::span<const std::string_view>;

// Whether `text` is `pattern` filled in: each placeholder ("<file>") stands for a run of
// at least one character, everything else for itself.
bool FillsQueueTextPattern(std::string_view text, std::string_view pattern);

// Succeeds when `text` fills a pattern of one of `tables`. A pattern that is a placeholder
// alone ("<printer's message>") would take any text and is passed over: a text shown so
// is checked where it is written.
testing::AssertionResult IsQueueTableText(std::string_view text, std::initializer_list<QueueTextPatterns> tables);

}  // namespace test_support
