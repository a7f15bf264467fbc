#pragma once
// The plug-in's state and its job exports. The print server prints one job per process,
// so the plug-in keeps one job, from SetPrinterMode to EndPrinterPage: the job copy of the
// settings record, the separation, the job type's channels, the output port and, when the
// sender switch is set, the sender thread with its ring of lines. The exports work on the
// process's instance (ProcessHeronPlugin); tests make their own with local ports.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "drivers/heron_driver/device_port.h"
#include "drivers/heron_driver/heron_settings.h"
#include "foundation/records/color_sep_data.h"

namespace heron {

struct HeronEnvironment {
  PortConfig port;
  // Set: used in place of the switches of the settings store.
  std::optional<JobSwitches> switches;
  std::size_t ringSlots = 5000;
};

class HeronPlugin {
 public:
  explicit HeronPlugin(HeronEnvironment environment = {});
  ~HeronPlugin();
  HeronPlugin(const HeronPlugin&) = delete;
  HeronPlugin& operator=(const HeronPlugin&) = delete;

  // Starts a job with a copy of the 162-byte record; the separation must stay valid until
  // EndPrinterPage. A record that cannot be printed fails the job at its first line, with
  // the reason GetExtendedError gives.
  int SetPrinterMode(const std::uint8_t* record, ColorSepData* separation);
  // 1 when the output port is open (or at once for a failed job); else 0 with the port's
  // text and status 4 in `entry`.
  int GetPrinterStatus(std::uint8_t* entry);
  void SetJobType(int type);
  int StartPrinterPage(int originX, int originY, int width, int height, std::uint8_t* statistics);
  // 0 when the line was taken; 1 when the job cannot go on: its settings or page were
  // refused (GetExtendedError says why) or the port failed.
  int SendPrinterLine(const std::uint8_t* row);
  // The queue record whose copy count and copy index EndPrinterPage reads.
  void SetUpdateQFunc(std::uint8_t* entry);
  // Sends what waits, ends the page and closes the port. 0 when the printer took the whole
  // page; 1 when a write failed, the printer stopped taking bytes for the send time-out or
  // an abort left lines unsent. Such a page is given up: what the port still holds of it
  // is taken back where the port can (DevicePort::Close), and 0 only when nothing was left.
  // Nothing more goes to a port whose write gave up, the sender's after an abort included:
  // a stalled printer costs one send time-out, never a second one for the page's end.
  int EndPrinterPage();
  // Before the page's last line is handed over, the sender ends after the line it is
  // writing, and the page is cut: the lines it had not written and those not handed over.
  // Once every line is handed over, or without the sender, nothing changes: the page ends
  // as usual, its end written and waited for.
  int AbortPrinterJob();
  // Why the job was refused into `text` (CopyExtendedError); empty after a failed write,
  // which the print server reports as a lost connection. 1 after any failure, else 0.
  int GetExtendedError(char* text, int textSize);
  void GetHeadsOrder(std::uint8_t* inks, int inksSize);

 private:
  struct Job;
  Job& job();
  platform::Status StartPage(Job& job, int width, std::uint8_t* statistics);
  std::size_t EncodeLine(Job& job, const std::uint8_t* row, std::span<std::uint8_t> out);
  // The port failed: the job ends, and the debug log says why.
  void Fail(Job& job, const std::string& text);
  // A write to the port or the page's end failed: the job ends, with the port's reason
  // when it has one for the operator, and the port closes, giving up what it holds.
  void PortFailed(Job& job);
  // The job's settings or page cannot be printed: the job ends with the reason, a text of
  // the queue-text tables.
  void Refuse(Job& job, const std::string& reason);

  HeronEnvironment environment_;
  std::unique_ptr<Job> job_;
};

HeronPlugin& ProcessHeronPlugin();

}  // namespace heron
