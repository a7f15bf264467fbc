/*
 * Checks DecideJobEnd against its whole table: each of the three PageTaken values is paired with
 * each of the four OperatorRequest values, and each of the twelve results is compared with the
 * JobEnd at that row and column. The failure message names the pair by its indices into kTaken and
 * kAsked.
 */
#include "printsrv/job_end.h"

#include <gtest/gtest.h>

#include "tests/printsrv/server_outcome_printer.h"

namespace {

// The whole table: every pair of what the printer took and what the operator asked.
TEST(JobEnd, FollowsWhatThePrinterTookThenWhatTheOperatorAsked) {
  constexpr PageTaken kTaken[] = {PageTaken::kWhole, PageTaken::kPart, PageTaken::kNothing};
  constexpr OperatorRequest kAsked[] = {OperatorRequest::kNone, OperatorRequest::kSuspend, OperatorRequest::kDelete,
                                        OperatorRequest::kMovedDown};
  // Rows: taken; columns: asked.
  constexpr JobEnd kTable[3][4] = {
      {JobEnd::kLoggedOk, JobEnd::kLoggedOk, JobEnd::kLoggedOk, JobEnd::kLoggedOk},
      {JobEnd::kFailed, JobEnd::kSuspended, JobEnd::kLoggedAborted, JobEnd::kWaitsAgain},
      {JobEnd::kFailed, JobEnd::kSuspended, JobEnd::kRemoved, JobEnd::kWaitsUnlogged},
  };
  // Row 0 shows that a page taken whole ends kLoggedOk whatever was asked. Only a page taken in
  // part or not at all lets the request decide, and with no request both of those end kFailed.
  for (int taken = 0; taken < 3; ++taken) {
    for (int asked = 0; asked < 4; ++asked) {
      const JobEnd end = DecideJobEnd(kTaken[taken], kAsked[asked]);
      EXPECT_EQ(end, kTable[taken][asked]) << "taken " << taken << ", asked " << asked;
    }
  }
}

}  // namespace
