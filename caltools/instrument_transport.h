#pragma once
// The serial transport of the instrument layer: the port (COM1..COM4 through the settings'
// port mapping), its time-outs, one command out and one reply in. Replies land in the
// layer's 400-byte reply buffer; a reply that fills it without its terminator is no reply.
//
// With the environment variable SPM_DEBUG set at open, every command and reply is traced to
// the standard output.

#include <chrono>

namespace caltools {

// Opens COM<port> at 9600 8N1 with XON/XOFF and no hardware flow control; `delayMs` is
// waited before each command. 1, or 0 with the layer closed.
int OpenSpectroPort(int port, int delayMs);
void CloseSpectroPort();
// Time-out of each reply: `ms` in all, and a reply ends when the instrument is silent for
// 100 ms after its first byte. 1 when applied.
int SetSpectroTimeouts(int ms);
// 0, or -1 when the port did not take every byte.
int SendSpectroCommand(const char* text);
// Reads into the reply buffer from `start` until the last byte received is `terminator`:
// the length of the text in the buffer, 0 when nothing came in time (or the buffer filled
// without the terminator), -1 when the port failed.
int ReadSpectroReply(char terminator, int start);
// 1 when received bytes wait to be read.
int SpectroInputPending();

// The reply buffer's text, ended by a zero.
const char* SpectroReply();

// The bound of every loop that repeats a command until the instrument answers, read from
// the settings when the loop starts.
class ReplyDeadline {
 public:
  ReplyDeadline();
  bool passed() const { return std::chrono::steady_clock::now() >= end_; }

 private:
  std::chrono::steady_clock::time_point end_;
};

}  // namespace caltools
