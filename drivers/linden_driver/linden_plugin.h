#pragma once
// The plug-in's state and its job exports. The print server prints one job per process,
// so the plug-in keeps one job, from SetPrinterMode to EndPrinterPage: the job copy of the
// settings record, the separation, the spooler job its ESC/P2 stream goes into, and the
// queue record and status callback the end of the job reports through. The exports work
// on the process's instance (ProcessLindenPlugin); tests make their own with a fake
// spooler.
//
// Everything runs on the print server's thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "drivers/driver_interface.h"
#include "drivers/shared/belt_homing.h"
#include "foundation/records/color_sep_data.h"
#include "foundation/spooler/spooler.h"
#include "foundation/spooler/spooler_job.h"

namespace linden {

struct LindenEnvironment {
  // The spooler the jobs go to; empty: CUPS as the user has it set up.
  std::function<std::unique_ptr<spooler::Spooler>()> spooler;
  spooler::SpoolerJobOptions spooling;
  driver_shared::BeltTimings belt;
};

class LindenPlugin {
 public:
  explicit LindenPlugin(LindenEnvironment environment = {});
  ~LindenPlugin();
  LindenPlugin(const LindenPlugin&) = delete;
  LindenPlugin& operator=(const LindenPlugin&) = delete;

  // Starts a job with a copy of the 160-byte record; the separation must stay valid until
  // EndPrinterPage. A record that cannot be printed makes the job's lines refused, with
  // the reason GetExtendedError gives.
  int SetPrinterMode(const std::uint8_t* record, ColorSepData* separation);
  void SetUpdateQFunc(UpdateQFunc callback, std::uint8_t* entry);
  // 1 when the spooler took the job; otherwise 0 with the text and status 4 in `entry`.
  int GetPrinterStatus(std::uint8_t* entry);
  int StartPrinterPage(int originX, int originY, int width, int height, std::uint8_t* statistics);
  // 0 when the line was taken; 1 when the job cannot go on (a refused record or page, a
  // write the spooler refused).
  int SendPrinterLine(const std::uint8_t* row);
  // Ends the stream, follows the job through the spooler and, for a copy of a job of
  // several, brings the belt home. A suspend or delete request, in the queue record or as
  // the status callback's answer, cancels the spooled job. 0 when the spooler took the
  // whole job; 1 when the end of the stream could not be spooled (the job is then not
  // handed over), the spooler did not take it, or the request cancelled it.
  int EndPrinterPage();
  int AbortPrinterJob() { return 0; }
  // Why the job's lines are refused into `text` (CopyExtendedError): its settings or page
  // cannot be printed, or its data could not be spooled. 1 then, else 0.
  int GetExtendedError(char* text, int textSize);
  void GetHeadsOrder(std::uint8_t* inks, int inksSize);

 private:
  struct Job;
  Job& job();
  bool Write(Job& job, std::span<const std::uint8_t> bytes);
  // The job's settings or page cannot be printed: its lines are refused, with the reason,
  // a text of the queue-text tables.
  void Refuse(Job& job, std::string reason);

  LindenEnvironment environment_;
  std::unique_ptr<spooler::Spooler> spooler_;
  std::unique_ptr<Job> job_;
};

LindenPlugin& ProcessLindenPlugin();

}  // namespace linden
