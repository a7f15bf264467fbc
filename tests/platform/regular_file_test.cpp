// Opening files named from outside, and record files changed under a lock: only a regular
// file opens, in blocking mode; a FIFO, a socket, a device or a folder is refused at once
// with its reason.

#include "platform/regular_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/bound_socket.h"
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
  const std::string socket = (folder.path() / "socket").string();
  const platform::UniqueFd bound = test_support::BindSocket(socket);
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
      {socket, socket + " is not a regular file", 0},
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

// A record file (a queue, the job log) opens for reading and writing, created only when
// asked; what is no regular file is refused as for reading, whether it is to be created
// or not, and a FIFO is never waited on.
TEST(RegularFile, ARecordFileOpensForUpdateOnlyWhenItIsARegularFile) {
  test_support::ScratchFolder folder;
  const std::string file = folder.writeFile("printer.que", "records").string();
  platform::Result<platform::UniqueFd> fd = platform::OpenRegularFileForUpdate(file, false);
  ASSERT_TRUE(fd) << fd.error();
  EXPECT_EQ(::fcntl(fd->get(), F_GETFL) & (O_ACCMODE | O_NONBLOCK), O_RDWR);
  EXPECT_NE(::fcntl(fd->get(), F_GETFD) & FD_CLOEXEC, 0);
  EXPECT_EQ(::pwrite(fd->get(), "R", 1, 0), 1);

  const std::string missing = (folder.path() / "log2").string();
  int errorNumber = -1;
  platform::Result<platform::UniqueFd> absent = platform::OpenRegularFileForUpdate(missing, false, &errorNumber);
  ASSERT_FALSE(absent);
  EXPECT_EQ(absent.error(), "cannot open " + missing + ": " + std::strerror(ENOENT));
  EXPECT_EQ(errorNumber, ENOENT);
  EXPECT_TRUE(platform::OpenRegularFileForUpdate(missing, true));
  EXPECT_TRUE(std::filesystem::is_regular_file(missing));

  const std::string fifo = test_support::MakeFifo(folder.path() / "pipe").string();
  const std::string subfolder = folder.makeFolder("folder").string();
  const std::string socket = (folder.path() / "socket").string();
  const platform::UniqueFd bound = test_support::BindSocket(socket);
  for (const std::string& path : {fifo, std::string("/dev/null"), subfolder, socket}) {
    for (const bool create : {false, true}) {
      SCOPED_TRACE(path + (create ? ", to be created" : ""));
      test_support::FifoGuard guard(fifo);
      platform::Result<platform::UniqueFd> odd = platform::OpenRegularFileForUpdate(path, create, &errorNumber);
      EXPECT_FALSE(guard.stopAndTellIfReleased()) << "the open waited";
      ASSERT_FALSE(odd);
      EXPECT_EQ(odd.error(), path + " is not a regular file");
      EXPECT_EQ(errorNumber, 0);
    }
  }
}

// A record file made when missing (the print server's lock file, the job log) is never
// made through a link to nothing: the link would have it made wherever it points, outside
// the data folder. Such a link is refused as no regular file and nothing is made; a link
// to a file that is there still opens that file.
TEST(RegularFile, NoRecordFileIsCreatedThroughALinkToNothing) {
  test_support::ScratchFolder folder;
  const std::filesystem::path outside = folder.makeFolder("outside");
  const struct {
    const char* what;
    std::filesystem::path target;
  } links[] = {
      {"a link to a missing file", outside / "log2"},
      {"a link into a missing folder", outside / "gone" / "log2"},
      {"a link to a link to nothing", folder.path() / "dangling"},
  };
  std::filesystem::create_symlink(outside / "nothing", folder.path() / "dangling");
  for (const auto& c : links) {
    SCOPED_TRACE(c.what);
    const std::string link = (folder.path() / "Que.lock").string();
    std::filesystem::remove(link);
    std::filesystem::create_symlink(c.target, link);
    int errorNumber = -1;
    platform::Result<platform::UniqueFd> created = platform::OpenRegularFileForUpdate(link, true, &errorNumber);
    ASSERT_FALSE(created);
    EXPECT_EQ(created.error(), link + " is not a regular file");
    EXPECT_EQ(errorNumber, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_TRUE(std::filesystem::is_empty(outside));
    // A reader that only opens takes it as no file at all, as before.
    platform::Result<platform::UniqueFd> opened = platform::OpenRegularFileForUpdate(link, false, &errorNumber);
    ASSERT_FALSE(opened);
    EXPECT_EQ(errorNumber, ENOENT);
  }

  const std::string target = folder.writeFile("outside/kept", "records").string();
  const std::string link = (folder.path() / "linked").string();
  std::filesystem::create_symlink(target, link);
  platform::Result<platform::UniqueFd> linked = platform::OpenRegularFileForUpdate(link, true);
  ASSERT_TRUE(linked) << linked.error();
  EXPECT_EQ(::pwrite(linked->get(), "R", 1, 0), 1);
  EXPECT_EQ(std::filesystem::file_size(target), 7u);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
}

// Whether what is at a path may be taken as a record file that is there or is made later:
// nothing, or a regular file; a link to nothing is refused, as a file made there would
// follow it. Nothing is opened, so a FIFO is never waited on.
TEST(RegularFile, OnlyNothingOrARegularFileIsAcceptedInARecordFilesPlace) {
  test_support::ScratchFolder folder;
  const std::string file = folder.writeFile("printer.que", "records").string();
  const std::string linkToFile = (folder.path() / "linked.que").string();
  std::filesystem::create_symlink(file, linkToFile);
  const std::string linkToNothing = (folder.path() / "dangling").string();
  std::filesystem::create_symlink(folder.path() / "gone", linkToNothing);
  const std::string linkToDevice = (folder.path() / "zero").string();
  std::filesystem::create_symlink("/dev/zero", linkToDevice);
  const std::string fifo = test_support::MakeFifo(folder.path() / "pipe").string();
  const std::string subfolder = folder.makeFolder("folder").string();
  const std::string socket = (folder.path() / "socket").string();
  const platform::UniqueFd bound = test_support::BindSocket(socket);
  const std::string inFile = file + "/log2";
  const struct {
    std::string path;
    std::string refusal;  // empty: accepted
  } cases[] = {
      {(folder.path() / "missing").string(), ""},
      {file, ""},
      {linkToFile, ""},
      {linkToNothing, linkToNothing + " is not a regular file"},
      {linkToDevice, linkToDevice + " is not a regular file"},
      {fifo, fifo + " is not a regular file"},
      {subfolder, subfolder + " is not a regular file"},
      {socket, socket + " is not a regular file"},
      {inFile, "cannot examine " + inFile + ": " + std::strerror(ENOTDIR)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    test_support::FifoGuard guard(fifo);
    const platform::Status checked = platform::CheckRegularFileIfPresent(c.path);
    EXPECT_FALSE(guard.stopAndTellIfReleased()) << "the check opened the FIFO";
    EXPECT_EQ(checked.error(), c.refusal);
  }
}

}  // namespace
