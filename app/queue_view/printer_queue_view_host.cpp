/*
 * Answers the queue view from the workstation: the settings record comes from the driver, ink use
 * goes to the attached feed, and layouts load through the application.
 */
#include "app/queue_view/printer_queue_view_host.h"

#include "app/printer/printer_driver.h"
#include "app/startup/workstation_app.h"

std::vector<std::uint8_t> PrinterQueueViewHost::currentSettingsRecord() const {
  const std::span<const std::uint8_t> record = app_.driver().record();
  return {record.begin(), record.end()};
}

void PrinterQueueViewHost::showCurrentJobInk(const CurrentJobInk& ink) {
  // Before a feed is attached, ink use is dropped.
  if (ink_.currentJob) ink_.currentJob(ink, std::string(kCurrentInkTitle));
}

void PrinterQueueViewHost::showLastJobInk() {
  if (ink_.lastJob) ink_.lastJob(std::string(kLastJobInkTitle));
}

platform::Status PrinterQueueViewHost::openJobLayout(const std::string& ldfPath) { return app_.LoadLayout(ldfPath); }
