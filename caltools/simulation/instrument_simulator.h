#pragma once
// A simulated serial spectrophotometer on a pseudo-terminal: the layer opens devicePath()
// as the COM port, and a thread answers in the family's language with the spectra of a
// sheet. The operator's press is press(). Scripts make it misbehave: silence, other
// replies, replies split in two or padded with NUL bytes.
//
// Every member may be called from any thread; the answering thread runs until the
// simulator is destroyed.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "caltools/simulation/instrument_dialect.h"
#include "caltools/simulation/sheet.h"
#include "platform/pseudo_terminal.h"
#include "platform/result.h"

namespace simulation {

// A command as the instrument received it.
struct ReceivedCommand {
  std::string text;           // without its line end and NUL bytes
  std::size_t leadingNuls = 0;  // the NUL bytes that came before it
};

struct ReplyShape {
  // Each reply goes out in two writes with this pause between them (0: one write).
  std::chrono::milliseconds splitPause{0};
  // NUL bytes before each reply and between its two halves.
  std::size_t nulPadding = 0;
};

class InstrumentSimulator {
 public:
  // An instrument of the model kind (0..4, 7) reading `sheet`.
  static platform::Result<std::unique_ptr<InstrumentSimulator>> start(int kind, Sheet sheet);
  ~InstrumentSimulator();

  const std::string& devicePath() const { return line_.devicePath(); }

  // The operator presses the instrument onto the next patch.
  void press();
  // The next replies to `command` (the line without its end), in order, instead of the
  // dialect's; nothing in the list means silence for that one time.
  void script(const std::string& command, std::vector<std::optional<std::string>> replies);
  // The command is never answered.
  void mute(const std::string& command);
  // What the next press sends instead of the reading.
  void scriptPress(std::string text);
  // A silent instrument answers nothing and sends nothing.
  void setSilent(bool silent);
  void setReplyShape(ReplyShape shape);

  std::vector<ReceivedCommand> received() const;
  // True when a command with this text has come.
  bool hasReceived(const std::string& command) const;
  int patchesMeasured() const;
  // Presses the instrument has acted on (what it sends for them is on the line).
  int pressesHandled() const;

 private:
  InstrumentSimulator(platform::PseudoTerminal line, std::unique_ptr<InstrumentDialect> dialect, Sheet sheet);
  void run();
  void takeBytes(const char* bytes, std::size_t count);
  void respond(const std::string& command);
  void send(const std::string& reply);
  void wake();

  platform::PseudoTerminal line_;
  platform::UniqueFd wakeRead_, wakeWrite_;
  std::unique_ptr<InstrumentDialect> dialect_;

  mutable std::mutex mutex_;
  SheetCursor sheet_;
  std::map<std::string, std::deque<std::optional<std::string>>> scripts_;
  std::deque<std::string> scriptedPresses_;
  std::vector<std::string> muted_;
  int pressesWaiting_ = 0;
  int pressesHandled_ = 0;
  bool silent_ = false;
  bool stopping_ = false;
  ReplyShape shape_;
  std::vector<ReceivedCommand> received_;

  // Owned by the answering thread.
  std::string pending_;
  std::size_t pendingNuls_ = 0;

  std::thread thread_;
};

}  // namespace simulation
