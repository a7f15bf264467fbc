/*
 * Forwards each PrintCommandHost request to the WorkstationApp. Copies and messages go through its
 * windows, stopSerialTrigger stops its COM port thread, and the layout context comes from
 * WorkstationLayoutContext. WorkstationPrint declares host_, printer_ and command_ in that order,
 * so both exist before command_ is built from them.
 */
#include "app/commands/workstation_print_host.h"

#include <utility>

#include "app/commands/layout_file_commands.h"
#include "app/startup/workstation_app.h"

WorkstationPrintHost::WorkstationPrintHost(WorkstationApp& app, std::function<bool()> progressRunning)
    : app_(app), progressRunning_(std::move(progressRunning)) {}

// An empty function counts as no progress bar running, so it is tested before it is called.
bool WorkstationPrintHost::progressRunning() const { return progressRunning_ && progressRunning_(); }

int WorkstationPrintHost::askNumberOfCopies() { return app_.windows().askNumberOfCopies(); }

void WorkstationPrintHost::stopSerialTrigger() { app_.StopComPortThread(); }

LayoutWriteContext WorkstationPrintHost::layoutWriteContext() const { return WorkstationLayoutContext(app_); }

void WorkstationPrintHost::showMessage(std::string_view text) { app_.windows().showMessage(text); }

WorkstationPrint::WorkstationPrint(WorkstationApp& app, std::function<bool()> progressRunning)
    : host_(app, std::move(progressRunning)),
      printer_(app.driver()),
      command_(app.page(), printer_, app.queue(), host_) {}
