#pragma once
// The plug-in's state and its job exports. The print server prints one job per process,
// so the plug-in keeps one job, from SetPrinterMode to EndPrinterPage: the job copy of the
// settings record, the separation, the receiver's host, the connection to the receiver
// and the lines gathered for it. With no host stored the plug-in starts the local
// receiver (jobnetd) and sends to it. When that receiver cannot be reached the queue says
// why as far as the plug-in knows: it could not be started (the start is tried again at
// the next poll), or it has no destination folder and takes no job until its operator
// chooses one. A receiver that took the connection but serves another sender's job first
// is waited for on that one connection, as long as it lives; a job given up meanwhile
// resets it, so that the receiver finds nothing to serve when its turn comes. A page
// counts as taken only once the receiver confirms it read it all; otherwise
// GetExtendedError says why. The exports work on the process's instance
// (ProcessCobaltPlugin); tests make their own against a receiver of their own.
//
// Everything runs on the print server's thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "foundation/records/color_sep_data.h"
#include "platform/result.h"

namespace cobalt {

struct CobaltEnvironment {
  std::uint16_t port = 51471;
  int connectAttempts = 4;
  std::chrono::milliseconds retryPause{5000};
  std::chrono::milliseconds connectTimeout{10000};
  std::chrono::milliseconds sendTimeout{60000};
  // How long one GetPrinterStatus waits for the receiver's answer to the job header before
  // it tells the print server to poll again; the job waits on for as long as its
  // connection lives.
  std::chrono::milliseconds replyWait{2000};
  // A receiver whose host stops answering (no reset comes) ends the wait after about this.
  std::chrono::seconds receiverGoneAfter{60};
  // The model's receiver host, asked at each connection the job tries; empty: the stored
  // port settings of the model (ReadReceiverHostOrError).
  std::function<platform::Result<std::string>(const std::string& model)> readHost;
  // Starts the local receiver; an error text says why it could not, for the queue.
  // Empty: <program folder>/jobnetd, detached, which asks for its destination folder on a
  // display and takes the data folder's default without one.
  std::function<platform::Status()> startReceiver;
  // The folder of the local receiver's program; empty: the program folder.
  std::string programFolder;
  // Empty: the thread sleeps.
  std::function<void(std::chrono::milliseconds)> sleep;
};

// The environment of the print server: jobnetd's port, and the waits of the settings
// store (ConnectAttemptPauseMs, ConnectTimeoutMs, SendTimeoutMs under the plug-in's key),
// so that tests can shorten them.
CobaltEnvironment ReadCobaltEnvironment();

class CobaltPlugin {
 public:
  explicit CobaltPlugin(CobaltEnvironment environment = {});
  ~CobaltPlugin();
  CobaltPlugin(const CobaltPlugin&) = delete;
  CobaltPlugin& operator=(const CobaltPlugin&) = delete;

  // Starts a job with a copy of the 158-byte record; the separation must stay valid until
  // EndPrinterPage.
  int SetPrinterMode(const std::uint8_t* record, ColorSepData* separation);
  // 1 when the receiver accepted the job; otherwise 0 with the text and status in `entry`:
  // 4 while the receiver cannot be reached, or has the job's connection but serves another
  // job first (the next call waits on, on that connection); 1 when it refused the job or
  // the connection ended before it answered. Each call returns within the reply wait,
  // besides the connect attempts of its first.
  int GetPrinterStatus(std::uint8_t* entry);
  int StartPrinterPage(int originX, int originY, int width, int height, std::uint8_t* statistics);
  // 0 when the line was taken; 1 when a send failed or the job has no page to take it.
  int SendPrinterLine(const std::uint8_t* row);
  // Sends what is gathered, ends the sending side and waits for the receiver to close in
  // order, for as long as it takes bytes within every send time-out, then closes the
  // connection: 0 when the receiver took the page whole; 1 when a send failed, or the
  // receiver broke the connection off, answered, or neither closed nor took a byte for
  // the send time-out, or the job was aborted (the receiver drops it at the abort record,
  // and nothing is waited for). A page given up ends with a reset, never in order.
  int EndPrinterPage();
  // Sends the abort record ahead of the lines gathered. Returns 0.
  int AbortPrinterJob();
  // Copies why the job failed (empty before a failure) into `text` of `textSize` bytes,
  // made to fit the queue record's status text; returns 1 after a failure, else 0.
  int GetExtendedError(char* text, int textSize);
  void GetHeadsOrder(std::uint8_t* inks, int inksSize);

 private:
  struct Job;
  Job& job();
  void Fail(Job& job, std::string_view reason);
  // Connects to the receiver and sends the job header; false with the reason in `entry`.
  bool OpenJobConnection(Job& job, std::uint8_t* entry);
  bool Send(Job& job, std::span<const std::uint8_t> bytes);
  bool PageTaken(Job& job);
  platform::Status StartReceiver();
  void Sleep(std::chrono::milliseconds pause);

  CobaltEnvironment environment_;
  std::unique_ptr<Job> job_;
};

CobaltPlugin& ProcessCobaltPlugin();

}  // namespace cobalt
