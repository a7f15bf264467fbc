/*
 * Runs a simulated instrument on the controller side of a pseudo-terminal. start picks the dialect
 * for the model kind, opens the line and a non-blocking wake pipe, and starts a thread in run.
 * That thread polls the line and the pipe: takeBytes cuts incoming bytes into commands answered by
 * respond, and queued presses become unasked output. press and the destructor write to the pipe so
 * the blocked poll returns; other setters only change state under mutex_, which is read at the
 * next command or press. send shapes every write.
 */
#include "caltools/simulation/instrument_simulator.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace simulation {
namespace {

// Writes every byte to the non-blocking controller side, waiting while the line is full.
void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // A short write drops only the bytes that went out. EAGAIN or EINTR waits up to 100 ms for
    // room and retries; any other result gives up and leaves the rest unsent.
    const ssize_t done = ::write(fd, bytes.data(), bytes.size());
    if (done > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(done));
    } else if (done < 0 && (errno == EAGAIN || errno == EINTR)) {
      pollfd entry{fd, POLLOUT, 0};
      (void)::poll(&entry, 1, 100);
    } else {
      return;
    }
  }
}

}  // namespace

const Spectrum& SheetCursor::measureNext() {
  if (!patches_.empty()) {
    // Wraps to the first patch after the last; without patches the white stays measured, yet
    // count_ still grows.
    measured_ = patches_[next_];
    next_ = (next_ + 1) % patches_.size();
  }
  ++count_;
  return measured_;
}

Spectrum SheetCursor::WhiteOrFirst(const std::vector<Spectrum>& patches) {
  if (!patches.empty()) return patches.front();
  Spectrum white;
  // Without patches the instrument sees 100 percent reflectance in every sample.
  white.fill(100.0f);
  return white;
}

// Kinds 5, 6 and any other number have no dialect, so start reports an error for them.
std::unique_ptr<InstrumentDialect> DialectOfKind(int kind) {
  switch (kind) {
    case 0:
    case 1:
    case 2:
    case 7:
      return GretagDialect();
    case 3:
      return XriteDialect();
    case 4:
      return MinoltaDialect();
    default:
      return nullptr;
  }
}

platform::Result<std::unique_ptr<InstrumentSimulator>> InstrumentSimulator::start(int kind, Sheet sheet) {
  std::unique_ptr<InstrumentDialect> dialect = DialectOfKind(kind);
  if (!dialect) return platform::Error{"no simulated instrument of kind " + std::to_string(kind)};
  platform::Result<platform::PseudoTerminal> line = platform::PseudoTerminal::open();
  if (!line) return platform::Error{line.error()};
  std::unique_ptr<InstrumentSimulator> simulator(
      new InstrumentSimulator(std::move(*line), std::move(dialect), std::move(sheet)));
  // The constructor cannot report failure, so a failed pipe2 shows here as an empty wakeRead_, and
  // no thread is started.
  if (!simulator->wakeRead_) return platform::Error{std::string("cannot make a pipe: ") + std::strerror(errno)};
  // The thread holds a raw pointer; the destructor joins it before any member is destroyed.
  simulator->thread_ = std::thread([s = simulator.get()] { s->run(); });
  return simulator;
}

InstrumentSimulator::InstrumentSimulator(platform::PseudoTerminal line, std::unique_ptr<InstrumentDialect> dialect,
                                         Sheet sheet)
    : line_(std::move(line)), dialect_(std::move(dialect)), sheet_(std::move(sheet.patches)) {
  int ends[2];
  // Non-blocking ends let run drain every wake byte and keep wake from stalling on a full pipe.
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
    wakeRead_ = platform::UniqueFd(ends[0]);
    wakeWrite_ = platform::UniqueFd(ends[1]);
  }
}

InstrumentSimulator::~InstrumentSimulator() {
  {
    std::lock_guard lock(mutex_);
    // stopping_ is set under the lock before the wake, so run, which checks it under the same lock
    // after poll, cannot miss it.
    stopping_ = true;
  }
  wake();
  if (thread_.joinable()) thread_.join();
}

void InstrumentSimulator::wake() {
  const char byte = 1;
  (void)!::write(wakeWrite_.get(), &byte, 1);
}

void InstrumentSimulator::press() {
  {
    std::lock_guard lock(mutex_);
    // Presses are counted rather than flagged, so several presses made before the thread runs are
    // each handled once.
    ++pressesWaiting_;
  }
  wake();
}

void InstrumentSimulator::script(const std::string& command, std::vector<std::optional<std::string>> replies) {
  std::lock_guard lock(mutex_);
  // Replies append to any still queued for the command; operator[] creates the queue on first use.
  std::deque<std::optional<std::string>>& queue = scripts_[command];
  queue.insert(queue.end(), replies.begin(), replies.end());
}

void InstrumentSimulator::mute(const std::string& command) {
  std::lock_guard lock(mutex_);
  muted_.push_back(command);
}

void InstrumentSimulator::scriptPress(std::string text) {
  std::lock_guard lock(mutex_);
  scriptedPresses_.push_back(std::move(text));
}

void InstrumentSimulator::setSilent(bool silent) {
  std::lock_guard lock(mutex_);
  silent_ = silent;
}

void InstrumentSimulator::setReplyShape(ReplyShape shape) {
  std::lock_guard lock(mutex_);
  shape_ = shape;
}

std::vector<ReceivedCommand> InstrumentSimulator::received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

bool InstrumentSimulator::hasReceived(const std::string& command) const {
  std::lock_guard lock(mutex_);
  return std::any_of(received_.begin(), received_.end(), [&](const ReceivedCommand& c) { return c.text == command; });
}

int InstrumentSimulator::patchesMeasured() const {
  std::lock_guard lock(mutex_);
  return sheet_.patchesMeasured();
}

int InstrumentSimulator::pressesHandled() const {
  std::lock_guard lock(mutex_);
  return pressesHandled_;
}

void InstrumentSimulator::run() {
  for (;;) {
    pollfd entries[2] = {{line_.controller(), POLLIN, 0}, {wakeRead_.get(), POLLIN, 0}};
    // With no timeout, the thread sleeps until the line has bytes or a wake arrives; on EINTR the
    // revents stay 0.
    if (::poll(entries, 2, -1) < 0 && errno != EINTR) return;
    if (entries[1].revents & POLLIN) {
      char drain[64];
      while (::read(wakeRead_.get(), drain, sizeof drain) > 0) {
      }
    }
    if (entries[0].revents & POLLIN) {
      char bytes[512];
      const ssize_t got = ::read(line_.controller(), bytes, sizeof bytes);
      // At most 512 bytes are read per pass; the remainder keeps POLLIN set for the next turn.
      if (got > 0) takeBytes(bytes, static_cast<std::size_t>(got));
    }
    std::optional<std::string> unasked;
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      // continue skips the handled count, which grows only for a press actually taken.
      if (pressesWaiting_ == 0) continue;
      --pressesWaiting_;
      // Scripted texts are used first, in order; a scripted press leaves the sheet where it is.
      if (!scriptedPresses_.empty()) {
        unasked = std::move(scriptedPresses_.front());
        scriptedPresses_.pop_front();
      } else {
        unasked = dialect_->press(sheet_);
      }
      // Silence still consumes the press, and a dialect press still advances the sheet; only the
      // output is dropped.
      if (silent_) unasked.reset();
      // More presses wait: come round again at once.
      if (pressesWaiting_ > 0) wake();
    }
    // Sent outside the lock because send may wait on a full line or sleep for the split pause.
    if (unasked) send(*unasked);
    std::lock_guard lock(mutex_);
    ++pressesHandled_;
  }
}

// Commands end at CR or LF; the NUL bytes some hosts send before a command are counted and
// dropped.
void InstrumentSimulator::takeBytes(const char* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const char c = bytes[i];
    if (c == '\0') {
      ++pendingNuls_;
    } else if (c == '\r' || c == '\n') {
      // CR LF pairs and blank lines yield no empty command; NULs counted before them carry over to
      // the next command.
      if (pending_.empty()) continue;
      {
        std::lock_guard lock(mutex_);
        // Recorded before answering, so hasReceived is already true when the reply reaches the
        // host.
        received_.push_back({pending_, pendingNuls_});
      }
      respond(pending_);
      pending_.clear();
      pendingNuls_ = 0;
    } else {
      pending_ += c;
    }
  }
}

void InstrumentSimulator::respond(const std::string& command) {
  std::optional<std::string> reply;
  {
    std::lock_guard lock(mutex_);
    // A muted or silent instrument still records the command but answers nothing and consumes no
    // script.
    if (silent_ || std::find(muted_.begin(), muted_.end(), command) != muted_.end()) return;
    auto scripted = scripts_.find(command);
    // An exhausted script falls back to the dialect; a scripted nullopt is one silent reply.
    if (scripted != scripts_.end() && !scripted->second.empty()) {
      reply = std::move(scripted->second.front());
      scripted->second.pop_front();
    } else {
      reply = dialect_->answer(command, sheet_);
    }
  }
  if (reply) send(*reply);
}

void InstrumentSimulator::send(const std::string& reply) {
  ReplyShape shape;
  {
    std::lock_guard lock(mutex_);
    // Copied under the lock, so a concurrent setReplyShape affects only later replies.
    shape = shape_;
  }
  const std::string padding(shape.nulPadding, '\0');
  // An unsplit reply gets the padding once in front; a one-byte reply is never split.
  if (shape.splitPause.count() == 0 || reply.size() < 2) {
    WriteAll(line_.controller(), padding + reply);
    return;
  }
  // For example, a 9-byte reply with padding 2 goes out as 2 NULs plus 4 bytes, then the pause,
  // then 2 NULs plus 5 bytes.
  const std::size_t half = reply.size() / 2;
  WriteAll(line_.controller(), padding + reply.substr(0, half));
  std::this_thread::sleep_for(shape.splitPause);
  WriteAll(line_.controller(), padding + reply.substr(half));
}

}  // namespace simulation
