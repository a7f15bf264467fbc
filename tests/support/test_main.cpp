// The main of every test program. Before any test runs, it points every folder the
// system resolves from its environment into one fresh folder of this process
// (test_environment.h); the folder is removed when the tests end.

#include <gtest/gtest.h>

#include "tests/support/test_environment.h"

int main(int argc, char** argv) {
  test_support::pointFoldersIntoScratchRoot();
  testing::InitGoogleTest(&argc, argv);
  int result = RUN_ALL_TESTS();
  test_support::removeProcessScratchRoot();
  return result;
}
