// A port file that cannot be emptied as a job opens it refuses the port, rather than let
// the job be written over the bytes of the one before.

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/port_opening.h"
#include "platform/unique_fd.h"
#include "tests/support/file_contents.h"
#include "tests/support/scratch_folder.h"

namespace {

TEST(PortOpening, AFileThatCannotBeEmptiedRefusesThePortAndKeepsItsBytes) {
  test_support::ScratchFolder folder;
  folder.writeFile("port.prn", "the job before");
  const std::string file = (folder.path() / "port.prn").string();
  // Open for reading only: the file cannot be cut through this descriptor.
  const platform::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(fd);
  const platform::Result<std::string> readied =
      platform::ReadyOpenedPort(fd.get(), platform::PortOpening::kForAJob, "LPT1");
  ASSERT_FALSE(readied);
  EXPECT_TRUE(readied.error().starts_with("LPT1: cannot empty the file of the job before: ")) << readied.error();
  EXPECT_EQ(test_support::FileContents(file), "the job before");
}

}  // namespace
