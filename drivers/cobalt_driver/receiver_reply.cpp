#include "drivers/cobalt_driver/receiver_reply.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace cobalt {

ReplyWait AwaitReply(platform::net::TcpConnection& connection, netjob::Reply& reply, std::size_t& received,
                     std::chrono::milliseconds wait) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + wait;
  while (received < reply.size()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd entry{connection.fd(), POLLIN, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
    if (ready == 0) return ReplyWait::kNotYet;
    if (ready < 0) {
      if (errno == EINTR) continue;
      return ReplyWait::kBroken;
    }
    const ssize_t got = ::recv(connection.fd(), reply.data() + received, reply.size() - received, MSG_DONTWAIT);
    if (got > 0) {
      received += static_cast<std::size_t>(got);
    } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
      return ReplyWait::kBroken;
    }
  }
  return ReplyWait::kAnswered;
}

}  // namespace cobalt
