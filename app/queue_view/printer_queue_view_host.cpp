#include "app/queue_view/printer_queue_view_host.h"

#include "app/printer/printer_driver.h"

std::vector<std::uint8_t> PrinterQueueViewHost::currentSettingsRecord() const {
  const std::span<const std::uint8_t> record = driver_.record();
  return {record.begin(), record.end()};
}

// No ink window is open: there is none yet.
void PrinterQueueViewHost::showCurrentJobInk(const CurrentJobInk&) {}
void PrinterQueueViewHost::showLastJobInk() {}

platform::Status PrinterQueueViewHost::openJobLayout(const std::string&) {
  return platform::Error{std::string(kOpenJobLayoutNotAvailableText)};
}
