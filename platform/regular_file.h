#pragma once
// Files named from outside (a dialog, a dropped path, a layout, a peer on the network) are
// opened for reading here. A FIFO or a device named in their place would block the open or
// the first read for ever, so only a regular file is opened: the check is made on the open
// descriptor itself, so nothing can swap the file between the check and the read.

#include <ext/stdio_filebuf.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"
#include "platform/unique_fd.h"

namespace platform {

// Why a file cannot be read: the reasons below, filled with the file's path and the
// system's own reason (platform/text_pattern.h).
inline constexpr std::string_view kNotRegularFileText = "<path> is not a regular file";
inline constexpr std::string_view kCannotOpenText = "cannot open <path>: <system reason>";
inline constexpr std::string_view kCannotExamineText = "cannot examine <path>: <system reason>";
inline constexpr std::string_view kCannotReadText = "cannot read <path>: <system reason>";
inline constexpr std::string_view kLargerThanText = "<path> is larger than <n> bytes";
inline constexpr std::array kRegularFileReasons{kNotRegularFileText, kCannotOpenText, kCannotExamineText,
                                                kCannotReadText, kLargerThanText};

// A descriptor of the regular file at path, open for reading in blocking mode; otherwise the
// reason, "<path> is not a regular file" or "cannot open <path>: <system reason>". When
// systemErrorNumber is given it receives the system's error number of a failed call (ENOENT
// for a missing file), and 0 otherwise, also for a file that is there but not regular.
Result<UniqueFd> OpenRegularFile(const std::string& path, int* systemErrorNumber = nullptr);

// As OpenRegularFile, open for reading and writing (a record file changed under its lock),
// and created (mode 0666 less the umask) when missing and `create` is set. A socket or a
// folder in the file's place is "<path> is not a regular file" too, and so is a link to
// nothing where the file is to be created: a link is followed to a file that is there, but
// nothing is ever made through one.
Result<UniqueFd> OpenRegularFileForUpdate(const std::string& path, bool create, int* systemErrorNumber = nullptr);

// Success when nothing is at `path`, or a regular file is (also through a link); otherwise
// "<path> is not a regular file" (a link to nothing included, which a file made there
// would follow) or "cannot examine <path>: <system reason>". Nothing is opened, so a FIFO
// there is never waited on.
Status CheckRegularFileIfPresent(const std::string& path);

// The whole of a regular file of at most maxBytes bytes; a larger file is refused with
// "<path> is larger than <maxBytes> bytes". systemErrorNumber as for OpenRegularFile.
Result<std::vector<std::uint8_t>> ReadRegularFile(const std::string& path, std::size_t maxBytes,
                                                  int* systemErrorNumber = nullptr);

// Reads into.size() bytes at `offset` of the open file `fd`, through short reads and
// interruptions: the count read, fewer only where the file ends; the system's reason when a
// read fails.
Result<std::size_t> ReadAt(int fd, std::uint64_t offset, std::span<std::uint8_t> into);

// A regular file read through a binary, seekable std::istream. Move-only; the stream stays
// valid while its owner lives.
class RegularFileStream {
 public:
  // Refuses what OpenRegularFile refuses, with its reason and error number.
  static Result<RegularFileStream> open(const std::string& path, int* systemErrorNumber = nullptr);

  std::istream& stream() { return *stream_; }

 private:
  explicit RegularFileStream(UniqueFd fd);

  std::unique_ptr<__gnu_cxx::stdio_filebuf<char>> buffer_;
  std::unique_ptr<std::istream> stream_;
};

}  // namespace platform
