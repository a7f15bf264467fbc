#include "drivers/cobalt_driver/page_confirmation.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/net/send_queue.h"

namespace cobalt {
namespace {

using Clock = std::chrono::steady_clock;

// Nothing to read yet and no error: the receiver has neither closed nor reset.
bool Silent(int fd) {
  pollfd entry{fd, POLLIN, 0};
  return ::poll(&entry, 1, 0) == 0;
}

}  // namespace

PageEnd ConfirmPageTaken(platform::net::TcpConnection& connection, std::chrono::milliseconds wait) {
  const Clock::time_point deadline = Clock::now() + wait;
  const int fd = connection.fd();
  if (::shutdown(fd, SHUT_WR) != 0) return PageEnd::kBrokenOff;
  std::array<std::uint8_t, 16> answer{};
  const platform::Result<std::size_t> received = connection.RecvSome(answer, wait);
  if (!received) return Silent(fd) ? PageEnd::kNotConfirmed : PageEnd::kBrokenOff;
  if (*received != 0) return PageEnd::kBrokenOff;

  // A receiver that read the sender's end before it closed has acknowledged every byte by
  // then, so this normally holds at once; one that read every line but closed before the
  // end reached it acknowledges the end within a round trip. One that closed before the
  // lines reached it never acknowledges them: it resets the connection, or stays silent.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return platform::net::AwaitDelivery(fd, std::max(left, std::chrono::milliseconds::zero())) ==
                 platform::net::Delivery::kDelivered
             ? PageEnd::kTaken
             : PageEnd::kBrokenOff;
}

}  // namespace cobalt
