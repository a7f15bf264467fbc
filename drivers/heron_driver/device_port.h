#pragma once
// The printer's output port: the parallel port LPT1 (a device the settings store may map,
// /dev/lp0 by default), or the network, where the printer takes the job either from its
// LPD queue "AUTO" (long jobs cut into print jobs of a fixed size) or, on the XJ and LEC
// models, as a raw byte stream on TCP port 9100. A host given as "host:port" is reached
// on that port instead. Every connect, send and reply has a time-out, and every failure is
// reported to the caller. A page counts only once the printer took every byte: a send
// returns when its bytes are in the socket's or the FIFO's buffer, where a printer that
// went would leave them. A FIFO standing for LPT1 is written, never read, for that.
//
// A printer that only stopped reading (paused, out of media) reads on once it can, and
// would then still get what the port held when the page was given up, and print a page the
// print server counts as not printed, or print it again at a Resume. A port closed with
// bytes the printer has not taken therefore gives them up where it can: a FIFO's unread
// bytes are taken back out of it, a network connection ends with a reset, which drops
// what the printer has not acknowledged (set from the connect on, so a process that ends
// without closing resets it too). A parallel device cannot give bytes back: it keeps them.
// A process killed mid-page takes nothing back: a FIFO opened for a page gives up first
// what a writer before left unread in it. A file LPT1 stands for holds the last job alone:
// the job's open empties it.

#include <chrono>
#include <cstdint>
#include <span>
#include <string>

#include "drivers/heron_driver/heron_queue_texts.h"
#include "drivers/heron_driver/heron_settings.h"
#include "platform/unique_fd.h"

namespace heron {

struct PortConfig {
  std::string parallelDevice;  // empty: what LPT1 stands for
  int lpdPort = 515;           // the line printer daemon's port
  int rawPort = 9100;
  std::uint64_t printJobSize = 536870912;  // bytes announced for, and sent in, one LPD print job
  std::chrono::milliseconds connectTimeout{10000};
  std::chrono::milliseconds sendTimeout{60000};  // for any one part of a write to make progress
  std::chrono::milliseconds replyTimeout{10000};
};

class DevicePort {
 public:
  // `raw`: the network port sends the byte stream as it is, without LPD.
  DevicePort(PortSettings settings, bool raw, PortConfig config = {});
  // Closes the port as Close() does: a job dropped gives up what its page left there.
  ~DevicePort() { Close(); }
  DevicePort(const DevicePort&) = delete;
  DevicePort& operator=(const DevicePort&) = delete;

  // true when the port is open; else false with the status text. A printer that refuses
  // the connection gives kWaitingPrinterText at once, and the print server asks again.
  bool Open(std::string& text);
  // On the network port in LPD mode announces a print job and its data file, and starts
  // counting its bytes; true elsewhere. False (with error()) when the server refused.
  bool StartPrintJob();
  // Sends every byte, starting a new LPD print job where the current one is full. False,
  // with error(), when the bytes could not all be sent within the time-outs.
  bool Write(std::span<const std::uint8_t> bytes);
  // Writes what the port takes at once, without waiting for the printer and never into a
  // new LPD print job: the end of a page that was cut, which the close gives up where the
  // printer has not taken it. False, with error(), when not every byte went in.
  bool WriteWithoutWaiting(std::span<const std::uint8_t> bytes);
  // Waits until the printer has what was written: a FIFO until its reader has read it all,
  // the network until the printer acknowledged every byte, while it keeps taking bytes
  // within the send time-out. False, with error(), when the printer or the reader left or
  // stopped with bytes not taken; true at once on a parallel device.
  bool Drain();
  // Closes the port, giving up what the printer has not taken of what was written (see
  // above). True when nothing was left: the FIFO held no unread byte, the printer had
  // acknowledged every byte and the connection closed in order; so after a Drain that
  // failed, a printer that took the last bytes before this close has them all. True on a
  // parallel device, whose bytes count as taken once written, and on a closed port.
  bool Close();

  bool isOpen() const { return static_cast<bool>(fd_); }
  // Why the last Write, StartPrintJob or Drain failed, for the debug log.
  const std::string& error() const { return error_; }
  // What the operator is told of that failure: the system's reason when the port is a file
  // that cannot grow (waiting or the cable mends nothing); empty when the printer or its
  // connection failed, which the print server shows as its own "Connection lost".
  const std::string& reason() const { return reason_; }

 private:
  bool OpenParallel(std::string& text);
  bool OpenNetwork(std::string& text);
  // `waitForPrinter`: a port that takes no byte now is waited for, up to the send time-out.
  bool SendAll(std::span<const std::uint8_t> bytes, bool waitForPrinter = true);
  bool ReadAcknowledgement();
  bool AwaitAcknowledgement();
  bool AwaitFifoReader();
  // A wait for the printer ran out (the send time-out): the write or the drain fails, and
  // the debug log says so each time, so it shows every wait a stalled printer cost.
  void PrinterTookNoData();
  // Whether the FIFO held no byte its reader had not taken; those it held are taken back.
  bool TakeBackFromFifo();
  bool lpd() const { return settings_.kind == kNetworkPort && !raw_; }

  PortSettings settings_;
  bool raw_;
  PortConfig config_;
  platform::UniqueFd fd_;
  bool fifo_ = false;
  std::uint64_t sentInPrintJob_ = 0;
  std::string error_;
  std::string reason_;
};

}  // namespace heron
