#pragma once
// The Print command's host in the workstation: the page is busy while a preview loads,
// the layout is written for the bound printer and its calibration, the serial trigger
// rests while jobs are queued, and messages go to the operator.
//
// The copies, sequence and job-name dialogs do not exist yet: one copy is asked for and
// the sequence is off.

#include <functional>

#include "app/commands/print_command.h"

class WorkstationApp;

class WorkstationPrintHost : public PrintCommandHost {
 public:
  // progressRunning: whether the window's progress bar runs; empty: it never does.
  WorkstationPrintHost(WorkstationApp& app, std::function<bool()> progressRunning);

  bool progressRunning() const override;
  PrintSequence printSequence() const override { return {}; }
  int askNumberOfCopies() override { return 1; }
  void stopSerialTrigger() override;
  LayoutWriteContext layoutWriteContext() const override;
  void showMessage(std::string_view text) override;

 private:
  WorkstationApp& app_;
  std::function<bool()> progressRunning_;
};

// The Print command for the workstation's page, printer and queue.
class WorkstationPrint {
 public:
  WorkstationPrint(WorkstationApp& app, std::function<bool()> progressRunning);
  PrintCommand& command() { return command_; }

 private:
  WorkstationPrintHost host_;
  BoundPrinterSettings printer_;
  PrintCommand command_;
};
