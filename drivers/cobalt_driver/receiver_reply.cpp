#include "drivers/cobalt_driver/receiver_reply.h"

#include <algorithm>
#include <span>

namespace cobalt {

ReplyWait AwaitReply(platform::net::TcpConnection& connection, netjob::Reply& reply, std::size_t& received,
                     std::chrono::milliseconds wait) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + wait;
  while (received < reply.size()) {
    const auto left = std::max(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()),
                               std::chrono::milliseconds(0));
    const platform::Result<bool> readable = connection.Readable(left);
    if (!readable) return ReplyWait::kBroken;
    if (!*readable) return ReplyWait::kNotYet;
    // Something is there to read, so the receive does not wait: a count, the receiver's
    // end (0) or the error that ended the connection.
    const platform::Result<std::size_t> got =
        connection.RecvSome(std::span<std::uint8_t>(reply).subspan(received), std::chrono::milliseconds(0));
    if (!got || *got == 0) return ReplyWait::kBroken;
    received += *got;
  }
  return ReplyWait::kAnswered;
}

}  // namespace cobalt
