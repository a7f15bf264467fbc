#pragma once
// The queue view's host in the workstation: the current settings record comes from the
// printer binding.
//
// How the main window uses it: construct it with the application's PrinterDriver and
// pass it to QueueViewModel; it must live as long as the model.
//
// The ink use goes to the ink window through the feed the main window attaches once it
// exists; before that, no ink window is open. Reading a queued job's layout back into
// the page is not part of the workstation yet: a double click on a job reports
// kOpenJobLayoutNotAvailableText.

#include <functional>
#include <string>
#include <string_view>

#include "app/queue_view/queue_view_model.h"

class PrinterDriver;

inline constexpr std::string_view kOpenJobLayoutNotAvailableText =
    "Opening a queued job's layout in the page is not available yet";

// Where the view's ink use goes: the ink window, when one is open and shows no job chosen
// in the printed job list; each call gets the title the window takes.
struct InkWindowFeed {
  std::function<void(const CurrentJobInk& ink, const std::string& title)> currentJob;
  std::function<void(const std::string& title)> lastJob;
};

class PrinterQueueViewHost final : public QueueViewHost {
 public:
  explicit PrinterQueueViewHost(const PrinterDriver& driver) : driver_(driver) {}

  void attachInkWindow(InkWindowFeed feed) { ink_ = std::move(feed); }

  std::vector<std::uint8_t> currentSettingsRecord() const override;
  void showCurrentJobInk(const CurrentJobInk& ink) override;
  void showLastJobInk() override;
  platform::Status openJobLayout(const std::string& ldfPath) override;

 private:
  const PrinterDriver& driver_;
  InkWindowFeed ink_;
};
