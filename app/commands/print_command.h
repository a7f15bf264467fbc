#pragma once
// The operator's Print command: turns the page into queued jobs of the bound printer.
// Each job is a layout file written from the page, the job's driver settings record and
// a queue record appended to the printer's queue. One Print makes one job per white or
// glossy layer of the first object (when it has at least two), one job per repeat of
// each line of the print sequence (when the sequence is on), one job per copy (when the
// driver asks for copies), or one job. "Print (suspended)" queues one job that waits.
//
// The first job of a command, and in a sequence the first job of each line, is named
// without prefix; every further job is an internal "!" job (neither logged nor kept).
// The jobs made together carry their count and index in the queue record.
//
// A job that cannot be made (layout not written, settings record refused, queue full) is
// left out and reported; the command goes on with its other jobs.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/sequences/print_sequence.h"
#include "caltools/queue/queue_status.h"
#include "foundation/records/queue_texts.h"
#include "layout/layout_view.h"
#include "layout/layout_writer.h"

class PrinterDriver;

// Capability bit of GetDevCaps: the driver asks for a number of copies.
inline constexpr int kDriverAsksForCopies = 0x1;
// The queue record holds the size of a group of jobs in a signed byte.
inline constexpr int kMaxGroupJobs = 127;
inline constexpr std::string_view kSuspendedStatusText = kQueueSuspendedText;
inline constexpr std::string_view kTooManyCopiesText =
    "At most 127 copies can be queued at once.\n127 copies are queued.";

// What the command takes from the printer binding.
class PrintJobSettings {
 public:
  virtual ~PrintJobSettings() = default;
  virtual int GetDevCaps(int mask) const = 0;
  virtual bool HasCalibration() const = 0;
  virtual std::string calibrationName() const = 0;
  // The job's settings record for a calibration; nothing when it is refused (the binding
  // has told the operator why).
  virtual std::optional<std::vector<std::uint8_t>> LoadJobSettings(std::string_view calibrationName) = 0;
};

// The workstation's binding answers for itself.
class BoundPrinterSettings : public PrintJobSettings {
 public:
  explicit BoundPrinterSettings(PrinterDriver& driver) : driver_(driver) {}
  int GetDevCaps(int mask) const override;
  bool HasCalibration() const override;
  std::string calibrationName() const override;
  std::optional<std::vector<std::uint8_t>> LoadJobSettings(std::string_view calibrationName) override;

 private:
  PrinterDriver& driver_;
};

// What the command asks of the rest of the workstation.
class PrintCommandHost {
 public:
  virtual ~PrintCommandHost() = default;
  // A progress bar runs (an image loads): the page is not ready to print.
  virtual bool progressRunning() const = 0;
  virtual PrintSequence printSequence() const = 0;
  // The copies dialog, opened with 1 copy; the count it ends with (1 after Cancel).
  virtual int askNumberOfCopies() = 0;
  // The serial print trigger rests while jobs are queued.
  virtual void stopSerialTrigger() = 0;
  // What the layout writer needs of the current calibration and driver.
  virtual LayoutWriteContext layoutWriteContext() const = 0;
  virtual void showMessage(std::string_view text) = 0;
};

class PrintCommand {
 public:
  PrintCommand(LayoutView& page, PrintJobSettings& printer, CQueStatus& queue, PrintCommandHost& host);

  // Whether Print and "Print (suspended)" are enabled: a page ready to print and a
  // current calibration.
  bool CanPrint() const;

  void OnPrint();
  void OnPrintSuspended();
  // Prints the lines of a sequence at once, whether or not it is enabled (the sequence
  // manager's Print).
  void OnPrintSequence(const PrintSequence& sequence);

 private:
  struct Job {
    bool first = true;
    int groupSize = 0;
    int groupIndex = 0;
    std::string calibration;
    bool startServer = true;
    bool suspended = false;
  };

  bool ReadyToPrint() const;
  // One job per repeat of each line, in one group; the page's white mode is each line's
  // while its jobs are written, and is put back afterwards.
  void QueueSequence(const PrintSequence& sequence, const LayoutWriteContext& context);
  // Writes the layout file, takes the settings record and adds the job; a failure is
  // kept for the report at the end of the command.
  void QueueJob(const Job& job, const LayoutWriteContext& context);
  void StartServer();
  void ReportFailures();

  LayoutView& page_;
  PrintJobSettings& printer_;
  CQueStatus& queue_;
  PrintCommandHost& host_;
  std::vector<std::string> failures_;
};
