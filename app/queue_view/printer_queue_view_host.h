#pragma once
// The queue view's host in the workstation: the current settings record comes from the
// printer binding.
//
// How the main window uses it: construct it with the application's PrinterDriver and
// pass it to QueueViewModel; it must live as long as the model.
//
// Two things the view feeds are not part of the workstation yet. No ink window exists,
// so none is ever open and the ink use is not shown anywhere (as with a closed window).
// Reading a queued job's layout back into the page is not there either: a double click
// on a job reports kOpenJobLayoutNotAvailableText.

#include <string_view>

#include "app/queue_view/queue_view_model.h"

class PrinterDriver;

inline constexpr std::string_view kOpenJobLayoutNotAvailableText =
    "Opening a queued job's layout in the page is not available yet";

class PrinterQueueViewHost final : public QueueViewHost {
 public:
  explicit PrinterQueueViewHost(const PrinterDriver& driver) : driver_(driver) {}

  std::vector<std::uint8_t> currentSettingsRecord() const override;
  void showCurrentJobInk(const CurrentJobInk& ink) override;
  void showLastJobInk() override;
  platform::Status openJobLayout(const std::string& ldfPath) override;

 private:
  const PrinterDriver& driver_;
};
