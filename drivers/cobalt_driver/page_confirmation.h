#pragma once
// How the sender learns that the receiver took a page whole. The last lines of a page fit
// the socket's send buffer, so a send that succeeded says nothing about whether the
// receiver read them: it may have stopped (a full disk, a receiver ended) with them still
// unread. The receiver confirms a page by closing its side in order once it has read
// every line and written the job; it gives a job up by resetting the connection.

#include <chrono>

#include "platform/net/tcp_socket.h"

namespace cobalt {

enum class PageEnd {
  kTaken,         // the receiver read everything and closed in order
  kBrokenOff,     // it reset the connection, answered, or closed before it had every byte
  kNotConfirmed,  // it neither closed nor took a byte for the wait
};

// Ends the sending side of `connection` after a page's last line and waits for the
// receiver's close, for as long as the receiver takes bytes within every `wait`: a slow
// receiver that keeps reading is waited for, a stopped one is not. A receiver that closed
// before the last bytes reached it has not acknowledged them (it answers them with a
// reset), so an orderly close counts only once every byte sent, the end included, is
// acknowledged. The connection stays open for the caller to close.
PageEnd ConfirmPageTaken(platform::net::TcpConnection& connection, std::chrono::milliseconds wait);

}  // namespace cobalt
