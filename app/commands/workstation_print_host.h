#pragma once
// The Print command's host in the workstation: the page is busy while a preview loads,
// the layout is written for the bound printer and its calibration, the serial trigger
// rests while jobs are queued, and messages go to the operator.
// The copies dialog is the window's; the print sequence is held here between the
// sequence manager's OK and the next Print.

#include <functional>

#include "app/commands/print_command.h"

class WorkstationApp;

class WorkstationPrintHost : public PrintCommandHost {
 public:
  // progressRunning: whether the window's progress bar runs; empty: it never does.
  WorkstationPrintHost(WorkstationApp& app, std::function<bool()> progressRunning);

  bool progressRunning() const override;
  PrintSequence printSequence() const override { return sequence_; }
  void setPrintSequence(const PrintSequence& sequence) { sequence_ = sequence; }
  int askNumberOfCopies() override;
  void stopSerialTrigger() override;
  LayoutWriteContext layoutWriteContext() const override;
  void showMessage(std::string_view text) override;

 private:
  WorkstationApp& app_;
  std::function<bool()> progressRunning_;
  PrintSequence sequence_;
};

// The Print command for the workstation's page, printer and queue.
class WorkstationPrint {
 public:
  WorkstationPrint(WorkstationApp& app, std::function<bool()> progressRunning);
  PrintCommand& command() { return command_; }
  WorkstationPrintHost& host() { return host_; }

 private:
  WorkstationPrintHost host_;
  BoundPrinterSettings printer_;
  PrintCommand command_;
};
