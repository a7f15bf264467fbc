#pragma once
// A socket where the code under test expects a file (a queue, a job's file, a file named
// from outside), as a user, another program or a crash may leave one: no open() opens it.
// (A FIFO, which a reader or writer would wait on, is test_support::FifoGuard's.)

#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/unique_fd.h"

namespace test_support {

// A Unix socket bound at `path` for as long as the descriptor lives; throws when it
// cannot be made.
inline platform::UniqueFd BindSocket(const std::filesystem::path& path) {
  platform::UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (!socket || path.native().size() >= sizeof address.sun_path)
    throw std::system_error(EINVAL, std::generic_category(), path.string());
  std::memcpy(address.sun_path, path.c_str(), path.native().size());
  if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    throw std::system_error(errno, std::generic_category(), path.string());
  return socket;
}

}  // namespace test_support
