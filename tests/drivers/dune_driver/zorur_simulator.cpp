/*
 * Plays a ZoRur printer over loopback with two threads, one serving the status listener and one
 * the data listener, each handling one connection at a time. The status thread reads one-byte
 * questions and answers each with an int16 length and the bytes set through SetAnswer, or, for
 * question 6, reads 8 more bytes and returns the job answer alone. The data thread greets each
 * connection, reads it up to the limit set last, then closes, stays or pauses as chosen, and
 * records the bytes and how the connection ended. Both threads share state with the test under
 * mutex_ and poll in short slices, so setting stopping_ ends them.
 */
#include "tests/drivers/dune_driver/zorur_simulator.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace dune_test {
namespace {

// Milliseconds per poll; it bounds how long a thread takes to notice stopping_.
constexpr int kPollSlice = 50;

// A listener on an ephemeral port of 127.0.0.1; `receiveBuffer` (unless 0) is the receive
// buffer of the connections it accepts.
platform::UniqueFd Listen(std::uint16_t& port, int receiveBuffer = 0) {
  // Binding port 0 lets the system pick a free port, which getsockname then reads back; SO_RCVBUF
  // is set before listen so that accepted connections take it.
  platform::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) throw std::runtime_error("socket");
  if (receiveBuffer != 0 &&
      ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer) != 0)
    throw std::runtime_error("SO_RCVBUF");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd.get(), 8) != 0 ||
      ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error("listen");
  port = ntohs(address.sin_port);
  return fd;
}

// Waits for `fd` to be readable, giving up when `stopping` is set: true when readable.
bool Readable(int fd, const std::atomic<bool>& stopping) {
  // poll also reports a hang-up or error as ready, and the recv that follows then sees it.
  while (!stopping) {
    pollfd entry{fd, POLLIN, 0};
    if (::poll(&entry, 1, kPollSlice) > 0) return true;
  }
  return false;
}

// False on stop, on the peer's close or on an error; any bytes already read are then dropped.
bool ReadExact(int fd, std::uint8_t* bytes, std::size_t count, const std::atomic<bool>& stopping) {
  while (count > 0) {
    if (!Readable(fd, stopping)) return false;
    const ssize_t got = ::recv(fd, bytes, count, 0);
    if (got <= 0) return false;
    bytes += got;
    count -= static_cast<std::size_t>(got);
  }
  return true;
}

// MSG_NOSIGNAL makes a peer that left give an error instead of a signal; on any failed send the
// rest is silently dropped.
void WriteAll(int fd, const Bytes& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t sent = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (sent <= 0) return;
    done += static_cast<std::size_t>(sent);
  }
}

// Reads `fd` into `received` until it holds `limit` bytes or the plug-in ended the
// connection: how it ended, kPrinterLeft when the limit came first or the simulator stops.
DataEnd ReadData(int fd, Bytes& received, std::size_t limit, const std::atomic<bool>& stopping) {
  // Each recv asks for at most the bytes still allowed, so received never passes limit: with a
  // limit of 100 and 60 held, it asks for 40 at most.
  std::uint8_t chunk[65536];
  while (received.size() < limit && Readable(fd, stopping)) {
    const ssize_t got = ::recv(fd, chunk, std::min(sizeof chunk, limit - received.size()), 0);
    if (got == 0) return DataEnd::kInOrder;
    if (got < 0) return errno == ECONNRESET ? DataEnd::kReset : DataEnd::kPrinterLeft;
    received.insert(received.end(), chunk, chunk + got);
  }
  return DataEnd::kPrinterLeft;
}

// Low byte first: 300 gives {44, 1}.
Bytes Int16(int value) { return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)}; }

}  // namespace

// A state byte, the text, then a terminating zero: state 8 with "Ready" gives 7 bytes.
Bytes StateAnswer(std::uint8_t state, const std::string& text) {
  Bytes answer{state};
  answer.insert(answer.end(), text.begin(), text.end());
  answer.push_back(0);
  return answer;
}

// A count byte, one zero byte, then a 64-byte record per code with the code first: two codes give
// 130 bytes, the codes at 2 and 66.
Bytes InkSetAnswer(const std::vector<std::uint8_t>& codes) {
  Bytes answer(2 + 64 * codes.size(), 0);
  answer[0] = static_cast<std::uint8_t>(codes.size());
  for (std::size_t k = 0; k < codes.size(); ++k) answer[2 + 64 * k] = codes[k];
  return answer;
}

void PrintTo(DataEnd end, std::ostream* out) {
  switch (end) {
    case DataEnd::kInOrder: *out << "in order"; return;
    case DataEnd::kReset: *out << "reset"; return;
    case DataEnd::kPrinterLeft: *out << "left by the printer"; return;
  }
}

// The ports are filled by Listen within this initializer list, and the threads start only once the
// greeting is set.
ZorurSimulator::ZorurSimulator(int dataReceiveBuffer)
    : statusListener_(Listen(statusPort_)), dataListener_(Listen(dataPort_, dataReceiveBuffer)) {
  for (std::size_t i = 0; i < greeting_.size(); ++i) greeting_[i] = static_cast<std::uint8_t>(17 * i + 3);
  statusThread_ = std::thread([this] { ServeStatus(); });
  dataThread_ = std::thread([this] { ServeData(); });
}

// stopping_ is set under the mutex so that a wait on changed_ cannot miss it; the notify then ends
// any paused or kept connection before the joins.
ZorurSimulator::~ZorurSimulator() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  statusThread_.join();
  dataThread_.join();
}

dune::PrinterAddress ZorurSimulator::address() const { return {"127.0.0.1", statusPort_, dataPort_}; }

// A later answer to the same question replaces the earlier one.
void ZorurSimulator::SetAnswer(int question, Bytes answer) {
  std::lock_guard lock(mutex_);
  answers_[question] = std::move(answer);
}

void ZorurSimulator::SetJobAnswer(std::int16_t answer) {
  std::lock_guard lock(mutex_);
  jobAnswer_ = answer;
}

// The data thread reads the limit and its action when it accepts a connection, so these setters
// affect the next connection and not one already being read.
void ZorurSimulator::CloseDataAfter(std::size_t bytes) {
  std::lock_guard lock(mutex_);
  dataLimit_ = bytes;
  atLimit_ = AtLimit::kClose;
}

void ZorurSimulator::StopDataAfter(std::size_t bytes) {
  std::lock_guard lock(mutex_);
  dataLimit_ = bytes;
  atLimit_ = AtLimit::kStay;
}

void ZorurSimulator::PauseDataAfter(std::size_t bytes) {
  std::lock_guard lock(mutex_);
  dataLimit_ = bytes;
  atLimit_ = AtLimit::kPause;
  // Cleared so that an earlier ReadOn does not release this pause.
  readOn_ = false;
}

void ZorurSimulator::ReadOn() {
  {
    std::lock_guard lock(mutex_);
    readOn_ = true;
  }
  changed_.notify_all();
}

std::vector<int> ZorurSimulator::questions() const {
  std::lock_guard lock(mutex_);
  return questions_;
}

std::vector<Bytes> ZorurSimulator::jobQuestions() const {
  std::lock_guard lock(mutex_);
  return jobQuestions_;
}

std::vector<Bytes> ZorurSimulator::jobs() const {
  std::lock_guard lock(mutex_);
  return jobs_;
}

std::vector<DataEnd> ZorurSimulator::dataEnds() const {
  std::lock_guard lock(mutex_);
  return dataEnds_;
}

void ZorurSimulator::ServeStatus() {
  // A connection is served to its end before the next is accepted.
  while (Readable(statusListener_.get(), stopping_)) {
    platform::UniqueFd connection(::accept4(statusListener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (connection) AnswerStatus(connection.get());
  }
}

void ZorurSimulator::AnswerStatus(int fd) {
  std::uint8_t command = 0;
  while (ReadExact(fd, &command, 1, stopping_)) {
    // The lock is held only while shared state is touched and released around reads and writes, so
    // a slow peer does not block the test's getters and setters.
    std::unique_lock lock(mutex_);
    questions_.push_back(command);
    if (command == 6) {
      lock.unlock();
      Bytes facts(8);
      if (!ReadExact(fd, facts.data(), facts.size(), stopping_)) return;
      lock.lock();
      jobQuestions_.push_back(facts);
      const Bytes answer = Int16(jobAnswer_);
      lock.unlock();
      WriteAll(fd, answer);
      continue;
    }
    const auto found = answers_.find(command);
    // A question without an answer gets just the two zero bytes of length 0.
    Bytes reply = Int16(found != answers_.end() ? static_cast<int>(found->second.size()) : 0);
    if (found != answers_.end()) reply.insert(reply.end(), found->second.begin(), found->second.end());
    lock.unlock();
    WriteAll(fd, reply);
  }
}

void ZorurSimulator::ServeData() {
  while (Readable(dataListener_.get(), stopping_)) {
    platform::UniqueFd connection(::accept4(dataListener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!connection) continue;
    WriteAll(connection.get(), Bytes(greeting_.begin(), greeting_.end()));
    std::unique_lock lock(mutex_);
    const std::size_t limit = dataLimit_;
    const AtLimit atLimit = atLimit_;
    lock.unlock();
    Bytes received;
    DataEnd end = ReadData(connection.get(), received, limit, stopping_);
    // With the default limit of SIZE_MAX this stays false and the connection is read to its end.
    const bool stopped = received.size() >= limit;
    lock.lock();
    if (stopped && atLimit == AtLimit::kPause) {
      // Waits for ReadOn or the simulator's end, then reads on without limit, and the second
      // read's ending replaces the first.
      changed_.wait(lock, [this] { return stopping_ || readOn_; });
      lock.unlock();
      end = ReadData(connection.get(), received, SIZE_MAX, stopping_);
      lock.lock();
    }
    // The job is recorded before a kept connection waits, so the test can see it while the
    // connection stays open; at kClose the connection closes when this pass of the loop ends.
    jobs_.push_back(std::move(received));
    dataEnds_.push_back(end);
    // While kept, the data thread accepts no further connections until the simulator stops.
    if (stopped && atLimit == AtLimit::kStay) changed_.wait(lock, [this] { return stopping_.load(); });
  }
}

}  // namespace dune_test
