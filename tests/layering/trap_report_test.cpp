// Test code stops at undefined behaviour with a trap instruction, not a call into the
// sanitizer's runtime; the test program must still say where it stopped, or a test that
// trips over a fault in its own code would only die of a signal.

#include <gtest/gtest.h>

#include <climits>

namespace {

int AddWithoutCheck(int a, int b) { return a + b; }

TEST(TrapReport, UndefinedBehaviourInTestCodeNamesItsFileAndLine) {
#ifndef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "built without the sanitizers";
#endif
  volatile int largest = INT_MAX;
  EXPECT_DEATH(AddWithoutCheck(largest, 1), "AddressSanitizer: ILL(.|\n)*AddWithoutCheck[^\n]*trap_report_test\\.cpp:[0-9]+");
}

}  // namespace
