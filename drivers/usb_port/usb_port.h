#pragma once
// The USB port layer of the Mimaki plug-ins (tundra_driver, flavour A; quill_driver,
// flavour C). One UsbPort object is one printer: the plug-in owns it for a job and it
// holds the data port, the status port, the write in progress and the last error.
//
// The data port writes like overlapped I/O: WriteData starts a write that goes on while
// the plug-in fills its next buffer, and CompleteWrite waits until every byte of it is
// taken, sending the rest again after time-outs, busy and bus-reset answers, and closing
// and reopening the port after other I/O errors. Every wait is bounded: one attempt by
// the write time-out, the whole completion by the stall limit below.
//
// A port may hold written bytes the printer has not taken yet (a FIFO's buffer). Where the
// layer gives a page up (a stall, a data clear, a lasting error) or the port closes before
// DrainData saw the printer take the page, what the port still holds is taken back where
// the port can (a FIFO; a device's driver and a file keep theirs), so a printer that reads
// on later never gets more of a page given up. A page's end that gives up and finds
// nothing left to take back has seen the printer take every byte: the page is whole.
//
// The data port is used by one thread at a time and the status port by one thread at a
// time; the last error may be read from any thread.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "drivers/usb_port/usb_channels.h"

// The codes of the last error, as GetUsbError returns them (0: none yet).
inline constexpr int kUsbPortOpenFailed = 1;
inline constexpr int kUsbPrinterNotFound = 2;
inline constexpr int kUsbDataClear = 3;
inline constexpr int kUsbIoError = 5;

struct UsbPortTimings {
  // One write attempt; an attempt that takes longer ends as a time-out and is sent again.
  std::chrono::milliseconds writeTimeout{30000};
  // CompleteWrite and DrainData give up (code 5, "I/O error code 110", ETIMEDOUT) when the
  // printer has taken no byte for this long.
  std::chrono::milliseconds stallLimit{std::chrono::minutes(10)};
  // The pause between closing and reopening the data port after an I/O error.
  std::chrono::milliseconds reopenPause{2000};
  // The pause before sending again after a busy or bus-reset answer that took nothing.
  std::chrono::milliseconds retryPause{100};
};

class UsbPort {
 public:
  // `backend` finds and opens the printer (usbport::usbPortBackendFor chooses one by port
  // name); null when the port name named none: every open then gives "Printer not found!".
  explicit UsbPort(std::unique_ptr<usbport::UsbPortBackend> backend, UsbPortTimings timings = {});
  // Waits for a write in progress (bounded by the write time-out) and closes both ports.
  ~UsbPort();
  UsbPort(const UsbPort&) = delete;
  UsbPort& operator=(const UsbPort&) = delete;

  // Finds and opens the flavour's data port (closing one already open) and sends the
  // flavour's opening requests; 1, or 0 with the last error 2 "Printer not found!" or
  // 1 "Cannot open data port" ("Waiting for a program to read the port" for a FIFO that
  // no program reads yet).
  int OpenDataPort(UsbFlavour flavour);
  // Finds and opens the flavour's status port; 1, or 0 with the last error 2 "Printer not
  // found!" or 1 "Cannot open status port".
  int OpenStatusPort(UsbFlavour flavour);
  // Waits for a write in progress (bounded), then closes; nothing when not open. Bytes
  // written since the last DrainData that saw the printer take them all are taken back
  // first where the port can: the page is left unfinished.
  void CloseDataPort();
  void CloseStatusPort();

  // Asks the printer's status on the status port with the request of the flavour of the
  // last opened port: the status code (0 to 255; 32 ready) and its text, or -1 and
  // "Unable to get printer status" when the port is not open or the request failed.
  // Flavour A also gives the head count when `headCount` is not null. Where the vendor
  // request cannot be sent, the standard port status gives the code (ready, fabric not
  // present, local or not ready) and the head count is left as it is.
  int QueryPrinterStatus(std::string& text, int* headCount = nullptr);

  // Starts writing bytes[0..count) and returns 1 while the write goes on; a count of 0
  // returns 1 at once. 0, with code 5 and the system's message, when no write can start
  // (no data port open, or a write still in progress). The bytes must stay valid until
  // CompleteWrite has returned or the data port is closed.
  int WriteData(const std::uint8_t* bytes, std::size_t count);
  // Waits until the started write is taken whole: 1, also when nothing is in progress.
  // 0 when the printer cleared the data (code 3, "Data clear from printer"), when the
  // data port does not reopen after an I/O error (its open error), when the printer took
  // nothing for the stall limit (code 5), on an error that sending again cannot mend, such
  // as a file port that cannot grow or a FIFO port whose reader left ("Broken pipe": what
  // it had not read is gone) (code 5, the system's reason, at once), and after a WriteData
  // that failed. A 0 that ends a write gives the page up: what the port holds is taken
  // back.
  int CompleteWrite();
  // Completes the write in progress as CompleteWrite does, then waits until the port holds
  // none of the bytes back from the printer: a FIFO's reader has read them all. Bounded by
  // the stall limit while the reader takes nothing. 1; or 0 as CompleteWrite, or with code
  // 3 (a data clear) or 5 (the stall limit; the system's reason, "Broken pipe" when the
  // reader left bytes unread). Where it gives up it takes back what the port holds, and
  // where that was nothing the printer had taken the whole page: 1 then, without an error.
  int DrainData();

  // The last error's text (at most 127 bytes) and code; it stays until the next error.
  int GetUsbError(std::string& text) const;

 private:
  struct Request {
    const std::uint8_t* start = nullptr;
    std::size_t count = 0;
  };

  using Clock = std::chrono::steady_clock;

  void setError(int code, std::string_view text);
  // Whether nothing was taken for the stall limit; says so in the debug log.
  bool stalled(Clock::time_point lastProgress, const char* waiter);
  void startFailed(int error);
  // Opens the data port, which is closed.
  int openData(UsbFlavour flavour, usbport::UsbOpenMode mode);
  // Waits for the write in progress and closes the data port, leaving what it holds.
  void releaseDataPort();
  // The "after error" procedure: close the data port, pause, open it again; the bytes
  // the port held stay, as the page goes on after them.
  bool reopenDataPort();
  // Takes back what the port holds of a page given up: how many bytes, or nothing when the
  // port cannot take bytes back.
  std::optional<std::size_t> takeBackUnconfirmed(const char* caller);
  // CompleteWrite gives the page up, its error set: 0.
  int giveUpWrite();
  // DrainData gives the page up with the error `code` and `text`, unless nothing was left
  // to take back: 0, or 1 for a page the printer took whole.
  int giveUpDrain(int code, std::string_view text);

  std::unique_ptr<usbport::UsbPortBackend> backend_;
  UsbPortTimings timings_;

  std::unique_ptr<usbport::UsbDataChannel> data_;
  std::unique_ptr<usbport::UsbStatusChannel> status_;
  UsbFlavour flavour_ = UsbFlavour::A;

  Request request_;
  std::future<usbport::UsbWriteOutcome> inFlight_;
  bool writeStartFailed_ = false;
  bool portStatusLogged_ = false;
  // Bytes were written that no drain has seen the printer take.
  bool unconfirmed_ = false;

  mutable std::mutex errorMutex_;
  int errorCode_ = 0;
  std::string errorText_;
};
