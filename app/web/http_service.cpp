#include "app/web/http_service.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>

#include "app/web/http_connection.h"
#include "foundation/log/debug_log.h"
#include "platform/net/tcp_socket.h"

namespace web {
namespace {

using platform::net::TcpConnection;
using platform::net::TcpListener;

// A send that makes no progress for this long means the client is gone.
constexpr std::chrono::milliseconds kSendTimeout{5000};

// The status text of a failed opening of the port, by the step that failed.
std::string OpenFailureStatus(const std::string& error) {
  if (error.rfind("bind", 0) == 0) return "Error 2: bind failed";
  if (error.rfind("listen", 0) == 0) return "Error 3: listen failed";
  return "Error 1: socket failed";
}

// The poll set's mark of the descriptor that ends the workers; connection ids start at 1.
constexpr std::uint64_t kEndMark = 0;

unsigned WorkerCount(unsigned asked) {
  if (asked != 0) return asked;
  return std::clamp(std::thread::hardware_concurrency(), 4u, 16u);
}

}  // namespace

HttpService::HttpService(HttpServiceOptions options, JobListSiteOptions site)
    : options_(options), site_(std::move(site)) {}

HttpService::~HttpService() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  Stop();
  if (listenerThread_.joinable()) listenerThread_.join();
  {
    std::unique_lock lock(mutex_);
    // Open connections would otherwise wait out the receive time-out: shut down, each
    // fails at its next step and its worker closes it.
    for (const auto& [id, open] : connections_) ::shutdown(open.connection->fd(), SHUT_RDWR);
    changed_.wait(lock, [this] { return connections_.empty(); });
    workersEnd_ = true;
  }
  reaperWake_.notify_all();
  // Stays readable, so it wakes every worker.
  const std::uint64_t one = 1;
  if (endWorkers_) (void)!::write(endWorkers_.get(), &one, sizeof one);
  for (std::thread& worker : workers_) worker.join();
  if (reaper_.joinable()) reaper_.join();
}

void HttpService::Start() {
  {
    std::lock_guard lock(mutex_);
    if (listener_ || opening_) return;
  }
  // A listener that was stopped or failed ends at once; its thread is collected first.
  if (listenerThread_.joinable()) listenerThread_.join();
  StartWorkers();
  std::lock_guard lock(mutex_);
  opening_ = true;
  // Said before the thread runs, so that no one reads the last start's failure as this one's.
  status_ = "NETW_OpenPort " + std::to_string(options_.port) + " ...";
  listenerThread_ = std::thread([this] { RunListener(); });
}

void HttpService::StartWorkers() {
  if (reaper_.joinable()) return;
  pollSet_ = platform::UniqueFd(::epoll_create1(EPOLL_CLOEXEC));
  endWorkers_ = platform::UniqueFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  epoll_event end{};
  end.events = EPOLLIN;
  end.data.u64 = kEndMark;
  if (!pollSet_ || !endWorkers_ || ::epoll_ctl(pollSet_.get(), EPOLL_CTL_ADD, endWorkers_.get(), &end) != 0)
    LogPrintf("web job list: cannot watch connections (%s)\r\n", std::strerror(errno));
  reaper_ = std::thread([this] { RunReaper(); });
  for (unsigned i = WorkerCount(options_.workers); i > 0; --i) workers_.emplace_back([this] { RunWorker(); });
}

void HttpService::Stop() {
  std::lock_guard lock(mutex_);
  if (!listener_) return;
  listener_->Stop();
  listener_.reset();
  changed_.notify_all();
}

bool HttpService::Status(std::string& text) const {
  std::lock_guard lock(mutex_);
  text = status_;
  return listener_ != nullptr;
}

std::uint16_t HttpService::listeningPort() const {
  std::lock_guard lock(mutex_);
  return listener_ ? listener_->port() : 0;
}

std::size_t HttpService::openConnections() const {
  std::lock_guard lock(mutex_);
  return connections_.size();
}

void HttpService::RunListener() {
  platform::Result<std::unique_ptr<TcpListener>> opened = TcpListener::Listen(options_.port, {}, options_.listenBacklog);
  std::shared_ptr<TcpListener> listener;
  {
    std::lock_guard lock(mutex_);
    opening_ = false;
    if (!opened) {
      status_ = OpenFailureStatus(opened.error());
      return;
    }
    if (closing_) return;
    listener = std::move(*opened);
    listener_ = listener;
    status_.clear();
  }
  while (WaitForRoom(listener.get())) {
    platform::Result<std::optional<TcpConnection>> accepted = listener->Accept();
    if (!accepted || !*accepted) break;
    Admit(std::move(**accepted));
  }
  std::lock_guard lock(mutex_);
  if (listener_ == listener) listener_.reset();
}

bool HttpService::WaitForRoom(const TcpListener* listener) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return listener_.get() != listener || connections_.size() < options_.maxConnections; });
  return listener_.get() == listener;
}

void HttpService::Admit(TcpConnection connection) {
  std::lock_guard lock(mutex_);
  const std::uint64_t id = nextId_++;
  auto added = std::make_unique<HttpConnection>(std::move(connection), site_, options_.requestTimeout);
  const int fd = added->fd();
  OpenConnection& open = connections_.emplace(id, OpenConnection{std::move(added)}).first->second;
  open.waiting = true;
  open.deadline = Clock::now() + options_.receiveTimeout;
  epoll_event watch{};
  watch.events = EPOLLIN | EPOLLONESHOT;
  watch.data.u64 = id;
  if (::epoll_ctl(pollSet_.get(), EPOLL_CTL_ADD, fd, &watch) != 0) {
    LogPrintf("web job list: cannot watch a connection (%s)\r\n", std::strerror(errno));
    CloseLocked(id);
    return;
  }
  if (open.deadline < reaperWakes_) reaperWake_.notify_one();
}

// Each worker waits on the whole poll set; a connection armed once (EPOLLONESHOT) goes to
// exactly one of them and stays with it until it waits again.
void HttpService::RunWorker() {
  for (;;) {
    epoll_event event{};
    const int count = ::epoll_wait(pollSet_.get(), &event, 1, -1);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 || event.data.u64 == kEndMark) return;
    const std::uint64_t id = event.data.u64;
    HttpConnection* connection = nullptr;
    {
      std::lock_guard lock(mutex_);
      const auto found = connections_.find(id);
      // Already ended by its deadline.
      if (found == connections_.end() || !found->second.waiting) continue;
      found->second.waiting = false;
      connection = found->second.connection.get();
    }
    const HttpConnection::Wait wait = connection->Advance();
    std::lock_guard lock(mutex_);
    if (wait == HttpConnection::Wait::Closed)
      CloseLocked(id);
    else
      WaitLocked(id, connections_.at(id), wait);
  }
}

void HttpService::WaitLocked(std::uint64_t id, OpenConnection& open, HttpConnection::Wait wait) {
  open.waiting = true;
  open.deadline = open.connection->Deadline(wait, options_.receiveTimeout, kSendTimeout);
  epoll_event watch{};
  // A connection that has had its turn waits for room to send: a connected socket nearly
  // always has it, so it comes back at once, behind the connections already ready.
  watch.events = (wait == HttpConnection::Wait::Input ? EPOLLIN : EPOLLOUT) | EPOLLONESHOT;
  watch.data.u64 = id;
  if (::epoll_ctl(pollSet_.get(), EPOLL_CTL_MOD, open.connection->fd(), &watch) != 0) {
    CloseLocked(id);
    return;
  }
  // The reaper sleeps until the deadline it knows; only a sooner one must wake it.
  if (open.deadline < reaperWakes_) reaperWake_.notify_one();
}

// Ends the connections whose client stayed silent, trickled past its request's deadline
// or stopped reading its reply.
void HttpService::RunReaper() {
  std::unique_lock lock(mutex_);
  while (!workersEnd_) {
    const Clock::time_point now = Clock::now();
    std::vector<std::uint64_t> expired;
    Clock::time_point next = Clock::time_point::max();
    for (const auto& [id, open] : connections_) {
      if (!open.waiting) continue;
      if (open.deadline <= now)
        expired.push_back(id);
      else
        next = std::min(next, open.deadline);
    }
    for (const std::uint64_t id : expired) CloseLocked(id);
    reaperWakes_ = next;
    if (next == Clock::time_point::max())
      reaperWake_.wait(lock);
    else
      reaperWake_.wait_until(lock, next);
  }
}

void HttpService::CloseLocked(std::uint64_t id) {
  // Closing the descriptor also takes it out of the poll set.
  connections_.erase(id);
  changed_.notify_all();
}

}  // namespace web
