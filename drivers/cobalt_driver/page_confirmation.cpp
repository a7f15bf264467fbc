#include "drivers/cobalt_driver/page_confirmation.h"

#include <sys/socket.h>

#include "platform/net/send_queue.h"

namespace cobalt {

PageEnd ConfirmPageTaken(platform::net::TcpConnection& connection, std::chrono::milliseconds wait) {
  if (::shutdown(connection.fd(), SHUT_WR) != 0) return PageEnd::kBrokenOff;
  switch (platform::net::AwaitPeerClose(connection.fd(), wait)) {
    case platform::net::PeerClose::kInOrder: return PageEnd::kTaken;
    case platform::net::PeerClose::kSilent: return PageEnd::kNotConfirmed;
    case platform::net::PeerClose::kCutShort: return PageEnd::kBrokenOff;
  }
  return PageEnd::kBrokenOff;
}

}  // namespace cobalt
