/*
 * Drives one printer's data and status channels for the plug-in. WriteData hands the caller's
 * bytes to the data channel on a std::async thread and records them in request_. CompleteWrite
 * collects that outcome and restarts WriteData on the unsent rest until none is left, retrying,
 * reopening the port through the backend, or giving the page up depending on the result. DrainData
 * then waits on the channel's own buffer, and unconfirmed_ marks bytes no finished drain has seen
 * taken, so every give-up and close takes them back first. The last error sits under errorMutex_,
 * so GetUsbError can read it from another thread.
 */
#include "drivers/usb_port/usb_port.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "drivers/usb_port/usb_answers.h"
#include "drivers/usb_port/usb_flavours.h"
#include "drivers/usb_port/usb_queue_texts.h"
#include "foundation/log/debug_log.h"
#include "platform/byte_order.h"

using usbport::UsbOpenMode;
using usbport::UsbWriteOutcome;
using usbport::UsbWriteResult;

namespace {

constexpr std::size_t kMaxErrorText = 127;

// The errno is the text's one argument; the stall limit passes ETIMEDOUT.
std::string ioErrorText(int error) { return FillQueueText(usbport::kIoErrorText, {std::to_string(error)}); }

}  // namespace

UsbPort::UsbPort(std::unique_ptr<usbport::UsbPortBackend> backend, UsbPortTimings timings)
    : backend_(std::move(backend)), timings_(timings) {}

// The data port closes first because its close waits for the write thread, which uses the channel,
// and takes back unconfirmed bytes while the channel still exists.
UsbPort::~UsbPort() {
  CloseDataPort();
  CloseStatusPort();
}

// Code and text change together under the lock, as GetUsbError may run on another thread.
void UsbPort::setError(int code, std::string_view text) {
  std::lock_guard lock(errorMutex_);
  errorCode_ = code;
  errorText_ = platform::cutAtCharBoundary(text, kMaxErrorText);
}

// Both are read under one lock, so the caller never gets a code and a text from different errors.
int UsbPort::GetUsbError(std::string& text) const {
  std::lock_guard lock(errorMutex_);
  text = errorText_;
  return errorCode_;
}

// Closing first also takes back what an earlier page left unconfirmed; the Fresh open then starts
// a new job.
int UsbPort::OpenDataPort(UsbFlavour flavour) {
  CloseDataPort();
  return openData(flavour, UsbOpenMode::Fresh);
}

int UsbPort::openData(UsbFlavour flavour, UsbOpenMode mode) {
  // Set even when the open fails, so a later reopen or status query uses this flavour.
  flavour_ = flavour;
  // A null backend behaves as if no printer were present.
  std::optional<std::string> path = backend_ ? backend_->findDataInterface(flavour) : std::nullopt;
  if (!path) {
    setError(kUsbPrinterNotFound, usbport::kPrinterNotFoundText);
    return 0;
  }
  platform::Result<std::unique_ptr<usbport::UsbDataChannel>> opened = backend_->openData(*path, mode);
  if (!opened) {
    LogPrintf("OpenDataPort: %s\n", opened.error().c_str());
    // Before a job prints, a FIFO without its reader is something to wait for, and the
    // operator learns what for; while a page prints, the page has failed.
    const bool waitsForReader = mode == UsbOpenMode::Fresh && backend_->awaitsReader(*path);
    setError(kUsbPortOpenFailed, waitsForReader ? usbport::kWaitingForReaderText : usbport::kCannotOpenDataPortText);
    return 0;
  }
  // The opening requests go only to a channel that opened; their failures are logged and the open
  // still returns 1.
  data_ = std::move(*opened);
  // The requests' answers are the printer driver's business; the layer goes on whatever they are.
  for (const usbport::UsbControlRequest& control : usbport::flavourInfo(flavour).openControls)
    if (platform::Status sent = data_->control(control.request, control.input); !sent)
      LogPrintf("DeviceIoControl 0x%X: %s\n", control.request, sent.error().c_str());
  return 1;
}

// The flavour is shared with the data port: whichever port opened last decides the status request.
int UsbPort::OpenStatusPort(UsbFlavour flavour) {
  CloseStatusPort();
  flavour_ = flavour;
  std::optional<std::string> path = backend_ ? backend_->findStatusInterface(flavour) : std::nullopt;
  if (!path) {
    setError(kUsbPrinterNotFound, usbport::kPrinterNotFoundText);
    return 0;
  }
  platform::Result<std::unique_ptr<usbport::UsbStatusChannel>> opened = backend_->openStatus(*path);
  if (!opened) {
    LogPrintf("OpenStatusPort: %s\n", opened.error().c_str());
    setError(kUsbPortOpenFailed, usbport::kCannotOpenStatusPortText);
    return 0;
  }
  status_ = std::move(*opened);
  return 1;
}

void UsbPort::CloseDataPort() {
  // The write in progress reads the caller's bytes and the channel: it ends first.
  if (inFlight_.valid()) inFlight_.wait();
  // Only a finished DrainData clears the flag, so an unfinished page is withdrawn here, before
  // releaseDataPort destroys the channel that could take it back.
  if (unconfirmed_) takeBackUnconfirmed("CloseDataPort");
  releaseDataPort();
}

// Leaves unconfirmed_ and the channel's held bytes alone, because reopenDataPort uses it mid-page,
// where those bytes must still reach the printer.
void UsbPort::releaseDataPort() {
  if (inFlight_.valid()) inFlight_.wait();
  // An empty future makes valid() false, so WriteData accepts the next write.
  inFlight_ = {};
  request_ = {};
  data_.reset();
}

std::optional<std::size_t> UsbPort::takeBackUnconfirmed(const char* caller) {
  // Cleared first, so a page's bytes are taken back at most once, even when the channel cannot
  // take them back.
  unconfirmed_ = false;
  // No channel gives nullopt, which giveUpDrain treats as bytes perhaps still held, not as zero.
  if (!data_) return std::nullopt;
  const platform::Result<std::size_t> takenBack = data_->takeBack();
  if (!takenBack) {
    LogPrintf("%s: %s; what the port holds may still reach the printer\n", caller, takenBack.error().c_str());
    return std::nullopt;
  }
  LogPrintf("%s: %zu bytes the printer had not taken were taken back\n", caller, *takenBack);
  return *takenBack;
}

int UsbPort::giveUpWrite() {
  // With no request left, a later CompleteWrite returns 1 at once instead of sending the rest.
  request_ = {};
  takeBackUnconfirmed("CompleteWrite");
  return 0;
}

int UsbPort::giveUpDrain(int code, std::string_view text) {
  // Only an engaged 0 counts as a whole page; nullopt compares unequal and the error stands.
  // Example: a FIFO reader that read the last byte just as the stall limit passed leaves 0 to take
  // back, so DrainData returns 1.
  if (takeBackUnconfirmed("DrainData") == 0u) {
    // The printer took the last bytes just as the wait gave up: it has the whole page.
    LogPrintf("DrainData: nothing was left, the printer had taken the whole page\n");
    return 1;
  }
  setError(code, text);
  return 0;
}

void UsbPort::CloseStatusPort() { status_.reset(); }

int UsbPort::QueryPrinterStatus(std::string& text, int* headCount) {
  // A closed status port becomes a failed query, so both cases reach the same fallback.
  platform::Result<std::vector<std::uint8_t>> reply = status_
      ? status_->queryStatus(flavour_)
      : platform::Result<std::vector<std::uint8_t>>(platform::Error{"the status port is not open"});
  if (!reply) {
    // A printer reached through the standard USB printer class answers its port status:
    // enough to know that it is ready, not its head count nor its ink.
    if (const std::optional<std::uint8_t> bits = status_ ? status_->portStatus() : std::nullopt) {
      // The flag keeps this explanation to one log line for the object's lifetime.
      if (!portStatusLogged_)
        LogPrintf("QueryPrinterStatus: %s; the port status stands in, the extended status (head count, ink) is "
                  "unknown\n",
                  reply.error().c_str());
      portStatusLogged_ = true;
      const int code = usbport::statusCodeOfPortStatus(*bits);
      text = usbport::statusText(code);
      return code;
    }
    LogPrintf("QueryPrinterStatus: %s\n", reply.error().c_str());
    text = usbport::statusText(usbport::kStatusQueryFailed);
    return usbport::kStatusQueryFailed;
  }
  const usbport::StatusAnswer answer = usbport::ReadStatusAnswer(*reply, flavour_);
  // Written only when the caller passed a pointer and the answer carries a head count; otherwise
  // the caller's value stays.
  if (headCount && answer.headCount) *headCount = *answer.headCount;
  text = usbport::statusText(answer.code);
  return answer.code;
}

// The flag makes the next CompleteWrite return 0, so the failure shows again at completion.
void UsbPort::startFailed(int error) {
  const char* message = std::strerror(error);
  LogPrintf("WriteFile: (err=%d) %s\n", error, message);
  setError(kUsbIoError, message);
  writeStartFailed_ = true;
}

int UsbPort::WriteData(const std::uint8_t* bytes, std::size_t count) {
  if (inFlight_.valid()) {
    // A second write would overrun the first: one at a time, completed in between.
    startFailed(EBUSY);
    return 0;
  }
  // Set before the empty check: a count of 0 leaves a zero-length request, which CompleteWrite and
  // its loop take as done.
  request_ = {bytes, count};
  if (count == 0) return 1;
  if (!data_) {
    request_ = {};
    startFailed(EBADF);
    return 0;
  }
  // Set before the thread starts, because from here on the channel may hold bytes of this page.
  unconfirmed_ = true;
  try {
    // The lambda holds the raw channel pointer, so the channel must outlive the future;
    // releaseDataPort waits on inFlight_ before resetting data_ for that reason.
    inFlight_ = std::async(std::launch::async, [channel = data_.get(), bytes, count, timeout = timings_.writeTimeout] {
      return channel->write(bytes, count, timeout);
    });
  } catch (const std::system_error& error) {
    request_ = {};
    startFailed(error.code().value());
    return 0;
  }
  return 1;
}

// The Resume open keeps what a file target holds, so the page goes on after the bytes already
// written.
bool UsbPort::reopenDataPort() {
  LogPrintf("New \"after error\" procedure (from 25.05.07)\n");
  LogPrintf("Closing USB port ...\n");
  releaseDataPort();
  std::this_thread::sleep_for(timings_.reopenPause);
  LogPrintf("Opening USB port ...\n");
  return openData(flavour_, UsbOpenMode::Resume) == 1;
}

int UsbPort::CompleteWrite() {
  if (writeStartFailed_) {
    // The failed start was not waited for yet: its data never went out.
    writeStartFailed_ = false;
    return 0;
  }
  // No pending request, or a zero-length one, counts as done.
  if (request_.count == 0 || !inFlight_.valid()) return 1;

  int timeouts = 0;
  Clock::time_point lastProgress = Clock::now();
  // Each round takes one attempt's outcome and starts a write of the rest; WriteData with a count
  // of 0 sets request_.count to 0 and ends the loop. Example: 1000 bytes whose attempt times out
  // after 600 give written 600, and the next round writes 400 from start + 600.
  while (request_.count > 0) {
    // Closing the port for a reopen forgets the request; the rest is sent from this copy.
    const Request current = request_;
    // Blocks until the attempt returns, which the channel bounds by about writeTimeout, and leaves
    // the future invalid so WriteData can start again.
    UsbWriteOutcome outcome = inFlight_.get();
    // Clamped so a channel reporting more than asked cannot move start past the request.
    std::size_t written = std::min(outcome.written, current.count);
    // Only progress resets the clock, so the stall limit measures time without progress, not the
    // whole completion.
    if (written > 0) lastProgress = Clock::now();

    switch (outcome.result) {
      case UsbWriteResult::Done:
        break;
      case UsbWriteResult::Timeout:
        ++timeouts;
        LogPrintf("GetOverlappedResult: PWG_ERR_TIMEOUT (%d)\n", timeouts);
        break;
      case UsbWriteResult::BusReset:
        LogPrintf("GetOverlappedResult: PWG_ERR_BUSRESET_OCCUR\n");
        break;
      case UsbWriteResult::TargetBusy:
        LogPrintf("GetOverlappedResult: PWG_WRN_TARGET_BUSY\n");
        break;
      case UsbWriteResult::DataClear:
        LogPrintf("GetOverlappedResult: PWG_ERR_DATA_CLEAR\n");
        setError(kUsbDataClear, usbport::kDataClearText);
        return giveUpWrite();
      case UsbWriteResult::Lasting:
        LogPrintf("GetOverlappedResult: (nbytes=%zu, err=%d) %s; not sent again\n", written, outcome.systemError,
                  outcome.systemMessage.c_str());
        setError(kUsbIoError, outcome.systemMessage);
        return giveUpWrite();
      // After a reopen the loop sends the rest to the new channel; the timeout count and the stall
      // clock carry over.
      case UsbWriteResult::Failed:
        LogPrintf("GetOverlappedResult: (nbytes=%zu, err=%d) %s\n", written, outcome.systemError,
                  outcome.systemMessage.c_str());
        setError(kUsbIoError, ioErrorText(outcome.systemError));
        if (!reopenDataPort()) return 0;  // its open error stays
        break;
    }

    if (written < current.count) {
      // Checked only while bytes remain, so a round that finished the request never counts as a
      // stall.
      if (stalled(lastProgress, "CompleteWrite")) {
        setError(kUsbIoError, ioErrorText(ETIMEDOUT));
        return giveUpWrite();
      }
      // An answer that came at once and took nothing is not sent again at once.
      if (written == 0 && outcome.result != UsbWriteResult::Timeout && outcome.result != UsbWriteResult::Failed)
        std::this_thread::sleep_for(timings_.retryPause);
    }

    // The rest becomes the pending request; nothing left ends the loop.
    if (!WriteData(current.start + written, current.count - written)) {
      writeStartFailed_ = false;  // reported here
      return giveUpWrite();
    }
  }
  return 1;
}

bool UsbPort::stalled(Clock::time_point lastProgress, const char* waiter) {
  const auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastProgress);
  if (idle < timings_.stallLimit) return false;
  LogPrintf("%s: nothing taken for %lld ms\n", waiter, static_cast<long long>(idle.count()));
  return true;
}

int UsbPort::DrainData() {
  // A completion that failed has already given the page up and taken back what the port held.
  if (!CompleteWrite()) return 0;
  // With no channel open there is no buffer to wait for.
  if (!data_) return 1;
  Clock::time_point lastProgress = Clock::now();
  for (;;) {
    // Each call waits at most writeTimeout, and the loop repeats it until Done or until the stall
    // limit passes with no byte leaving.
    const UsbWriteOutcome outcome = data_->drain(timings_.writeTimeout);
    if (outcome.written > 0) lastProgress = Clock::now();
    switch (outcome.result) {
      case UsbWriteResult::Done:
        // Only a finished drain confirms the page, so a later CloseDataPort takes nothing back.
        unconfirmed_ = false;
        return 1;
      case UsbWriteResult::DataClear:
        LogPrintf("DrainData: PWG_ERR_DATA_CLEAR\n");
        return giveUpDrain(kUsbDataClear, usbport::kDataClearText);
      // A timeout has already waited writeTimeout, so the loop repeats without the retry pause.
      case UsbWriteResult::Timeout:
        if (stalled(lastProgress, "DrainData")) return giveUpDrain(kUsbIoError, ioErrorText(ETIMEDOUT));
        break;
      case UsbWriteResult::TargetBusy:
      // These may answer at once, so the retry pause keeps the loop from spinning until the stall
      // limit.
      case UsbWriteResult::BusReset:
        if (stalled(lastProgress, "DrainData")) return giveUpDrain(kUsbIoError, ioErrorText(ETIMEDOUT));
        std::this_thread::sleep_for(timings_.retryPause);
        break;
      case UsbWriteResult::Lasting:
      case UsbWriteResult::Failed:
        // What the channel held is lost with it: reopening the port cannot send it again.
        LogPrintf("DrainData: (err=%d) %s\n", outcome.systemError, outcome.systemMessage.c_str());
        return giveUpDrain(kUsbIoError, outcome.systemMessage);
    }
  }
}
