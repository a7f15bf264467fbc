#include "app/web/http_connection.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "app/web/job_list_site.h"

namespace web {
namespace {

// Replies sent and blocks received in one turn, so that a client that keeps sending
// requests, or bytes that never end a request, cannot keep a worker from the others.
constexpr int kStepsATurn = 16;
constexpr std::size_t kReceiveBlock = 4096;

// How long the rest of a refused request (a body over the limit, say), or whatever a client
// sends after a request that asked to close, is read and dropped after the answer. Closing
// a socket with bytes unread resets the connection, and the reset can destroy the answer
// before the client has read it.
constexpr std::chrono::milliseconds kLingerTime{2000};

}  // namespace

HttpConnection::HttpConnection(platform::net::TcpConnection connection, JobListSite& site,
                               std::chrono::milliseconds requestTimeout)
    : connection_(std::move(connection)), site_(site), requestTimeout_(requestTimeout) {}

HttpConnection::Wait HttpConnection::Advance() {
  for (int steps = 0;;) {
    while (sent_ < reply_.size()) {
      const ssize_t done = ::send(fd(), reply_.data() + sent_, reply_.size() - sent_, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (done > 0) {
        sent_ += static_cast<std::size_t>(done);
      } else if (done < 0 && errno == EINTR) {
        continue;
      } else {
        return done < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? Wait::Output : Wait::Closed;
      }
    }
    if (!reply_.empty()) {
      reply_.clear();
      sent_ = 0;
      if (lastRequest_) StartLingering();
      if (++steps >= kStepsATurn) return Wait::Turn;
    }
    if (!lastRequest_ && TakeInput()) continue;

    // Everything received is used: the next bytes.
    char block[kReceiveBlock];
    const ssize_t got = ::recv(fd(), block, sizeof block, MSG_DONTWAIT);
    if (got == 0) return Wait::Closed;
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno == EAGAIN || errno == EWOULDBLOCK ? Wait::Input : Wait::Closed;
    }
    if (lingering_) {
      if (Clock::now() >= lingerEnd_) return Wait::Closed;
    } else {
      input_.assign(block, static_cast<std::size_t>(got));
      next_ = 0;
      // A client that sends without pause is held to the request's deadline all the same.
      if (requestStarted_ && Clock::now() >= requestDeadline_) return Wait::Closed;
    }
    // What was received is used on the next turn, which comes without a socket event.
    if (++steps >= kStepsATurn) return Wait::Turn;
  }
}

bool HttpConnection::TakeInput() {
  while (next_ < input_.size()) {
    if (!inBody_) {
      if (!requestStarted_) {
        requestStarted_ = true;
        requestDeadline_ = Clock::now() + requestTimeout_;
      }
      const RequestHeadReader::Step step = reader_.Feed(input_[next_++]);
      if (step == RequestHeadReader::Step::Refused) {
        // The bytes after a refused head cannot be told from the next request: none is read.
        lastRequest_ = true;
        reply_ = RefusedRequestReply(reader_.refusal());
        return true;
      }
      if (step == RequestHeadReader::Step::More) continue;
      inBody_ = true;
      body_.clear();
    }
    const std::size_t take = std::min(reader_.request().bodyLength - body_.size(), input_.size() - next_);
    body_.append(input_, next_, take);
    next_ += take;
    if (body_.size() < reader_.request().bodyLength) return false;

    std::optional<std::string> reply = site_.Answer(reader_.request(), body_);
    const bool closeAfter = reader_.request().closeAfter;
    reader_.Reset();
    inBody_ = false;
    requestStarted_ = false;
    if (closeAfter) {
      // The client sends no request after this one and waits for the connection to end: it
      // ends as soon as the answer is out, or at once when there is none.
      lastRequest_ = true;
      if (!reply) {
        StartLingering();
        return false;
      }
      reply = ClosingReply(std::move(*reply));
    }
    if (reply) {
      reply_ = std::move(*reply);
      return true;
    }
  }
  return false;
}

void HttpConnection::StartLingering() {
  ::shutdown(fd(), SHUT_WR);
  lingering_ = true;
  lingerEnd_ = Clock::now() + kLingerTime;
}

HttpConnection::Clock::time_point HttpConnection::Deadline(Wait wait, std::chrono::milliseconds idle,
                                                           std::chrono::milliseconds sendIdle) const {
  const Clock::time_point now = Clock::now();
  if (wait == Wait::Output) return now + sendIdle;
  const Clock::time_point quiet = now + idle;
  if (lingering_) return std::min(quiet, lingerEnd_);
  return requestStarted_ ? std::min(quiet, requestDeadline_) : quiet;
}

}  // namespace web
