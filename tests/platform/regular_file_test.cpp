// Opening files named from outside: only a regular file opens, in blocking mode; a FIFO, a
// device or a folder is refused at once with its reason.

#include "platform/regular_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/fifo_guard.h"
#include "tests/support/scratch_folder.h"

namespace {

TEST(RegularFile, OnlyARegularFileOpensAndItReadsInBlockingMode) {
  test_support::ScratchFolder folder;
  const std::string file = folder.writeFile("layout.ldf", "VX2_LAYOUT_V1\r\nline two\r\n").string();

  platform::Result<platform::UniqueFd> fd = platform::OpenRegularFile(file);
  ASSERT_TRUE(fd) << fd.error();
  const int flags = ::fcntl(fd->get(), F_GETFL);
  EXPECT_EQ(flags & O_NONBLOCK, 0);
  EXPECT_NE(::fcntl(fd->get(), F_GETFD) & FD_CLOEXEC, 0);

  // The stream reads the whole file, and seeks, as the readers of sized files do.
  platform::Result<platform::RegularFileStream> stream = platform::RegularFileStream::open(file);
  ASSERT_TRUE(stream) << stream.error();
  std::istream& in = stream->stream();
  EXPECT_EQ(in.seekg(0, std::ios::end).tellg(), 25);
  in.seekg(0);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "VX2_LAYOUT_V1\r\nline two\r\n");

  // A whole file is read up to its limit, and not a byte past it.
  platform::Result<std::vector<std::uint8_t>> whole = platform::ReadRegularFile(file, 25);
  ASSERT_TRUE(whole) << whole.error();
  EXPECT_EQ(std::string(whole->begin(), whole->end()), "VX2_LAYOUT_V1\r\nline two\r\n");
  platform::Result<std::vector<std::uint8_t>> tooLarge = platform::ReadRegularFile(file, 24);
  ASSERT_FALSE(tooLarge);
  EXPECT_EQ(tooLarge.error(), file + " is larger than 24 bytes");
}

TEST(RegularFile, WhatIsNoRegularFileIsRefusedAtOnceWithItsReason) {
  test_support::ScratchFolder folder;
  const std::string fifo = test_support::MakeFifo(folder.path() / "pipe").string();
  const std::string subfolder = folder.makeFolder("folder").string();
  const std::string missing = (folder.path() / "missing").string();
  struct Case {
    std::string path;
    std::string reason;
    int errorNumber;
  };
  const Case cases[] = {
      {fifo, fifo + " is not a regular file", 0},
      {"/dev/null", "/dev/null is not a regular file", 0},
      {subfolder, subfolder + " is not a regular file", 0},
      {missing, "cannot open " + missing + ": " + std::strerror(ENOENT), ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    test_support::FifoGuard guard(fifo);
    int errorNumber = -1;
    platform::Result<platform::UniqueFd> fd = platform::OpenRegularFile(c.path, &errorNumber);
    platform::Result<platform::RegularFileStream> stream = platform::RegularFileStream::open(c.path);
    platform::Result<std::vector<std::uint8_t>> whole = platform::ReadRegularFile(c.path, 1024);
    EXPECT_FALSE(guard.stopAndTellIfReleased()) << "the open waited for a writer";
    ASSERT_FALSE(fd);
    EXPECT_EQ(fd.error(), c.reason);
    EXPECT_EQ(errorNumber, c.errorNumber);
    ASSERT_FALSE(stream);
    EXPECT_EQ(stream.error(), c.reason);
    ASSERT_FALSE(whole);
    EXPECT_EQ(whole.error(), c.reason);
  }
}

}  // namespace
