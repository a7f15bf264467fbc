#pragma once
// One browser's connection as the web service's workers move it on: the bytes received and
// not yet used, the request being read, and the reply still to be sent. Nothing here waits:
// Advance does what the socket allows at once and says what the connection waits for next,
// so a few workers serve every connection and a slow client holds none of them.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/web/http_request.h"
#include "platform/net/tcp_socket.h"

namespace web {

class JobListSite;

class HttpConnection {
 public:
  using Clock = std::chrono::steady_clock;

  enum class Wait {
    Input,   // for the client's next bytes
    Output,  // for room to send the rest of a reply
    Turn,    // for another turn: it could go on at once, but has had its share for now
    Closed,  // the client closed, broke a limit or failed; the connection is done
  };

  // `requestTimeout` is the time a request has to arrive whole from its first byte.
  HttpConnection(platform::net::TcpConnection connection, JobListSite& site, std::chrono::milliseconds requestTimeout);

  // Receives, answers and sends until the socket would block. A request that breaks a
  // limit is answered with why, then the connection closes; so does it after the answer to
  // a request that asks to close it. A request that gets no reply is read and passed over
  // (or ends the connection at once when it asks to close it).
  Wait Advance();

  // When a connection that waits for `wait` is given up: `idle` after now for input,
  // no later than the request's own deadline once its first byte came, or than the end
  // of the lingering after the last reply; `sendIdle` after now for output.
  Clock::time_point Deadline(Wait wait, std::chrono::milliseconds idle, std::chrono::milliseconds sendIdle) const;

  int fd() const { return connection_.fd(); }

 private:
  // Uses the received bytes; true when a reply is ready to send.
  bool TakeInput();
  // After the last reply (to a refused request, or one that asks to close): no more
  // replies; the client learns so at once.
  void StartLingering();

  platform::net::TcpConnection connection_;
  JobListSite& site_;
  const std::chrono::milliseconds requestTimeout_;

  std::string input_;  // received bytes; those before next_ are used
  std::size_t next_ = 0;
  RequestHeadReader reader_;
  bool lastRequest_ = false;  // a request broke a limit or asked to close: its answer is the last reply
  bool lingering_ = false;    // that answer is out; what the client still sends is dropped
  Clock::time_point lingerEnd_{};
  bool requestStarted_ = false;
  Clock::time_point requestDeadline_{};
  bool inBody_ = false;
  std::string body_;
  std::string reply_;  // the reply being sent; the bytes before sent_ are out
  std::size_t sent_ = 0;
};

}  // namespace web
