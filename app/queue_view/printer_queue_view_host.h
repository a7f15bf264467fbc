#pragma once
// The queue view's host in the workstation: the current settings record comes from the
// printer binding, and a queued job's layout is read into the workstation's page.
//
// How the main window uses it: construct it with the application object and pass it to
// QueueViewModel; it must live as long as the model.
//
// The ink use goes to the ink window through the feed the main window attaches once it
// exists; before that, no ink window is open.

#include <functional>
#include <string>

#include "app/queue_view/queue_view_model.h"

class WorkstationApp;

// Where the view's ink use goes: the ink window, when one is open and shows no job chosen
// in the printed job list; each call gets the title the window takes.
struct InkWindowFeed {
  std::function<void(const CurrentJobInk& ink, const std::string& title)> currentJob;
  std::function<void(const std::string& title)> lastJob;
};

class PrinterQueueViewHost final : public QueueViewHost {
 public:
  explicit PrinterQueueViewHost(WorkstationApp& app) : app_(app) {}

  void attachInkWindow(InkWindowFeed feed) { ink_ = std::move(feed); }

  std::vector<std::uint8_t> currentSettingsRecord() const override;
  void showCurrentJobInk(const CurrentJobInk& ink) override;
  void showLastJobInk() override;
  // Replaces the page by the job's layout file, as File > Load does; the page is as it
  // was when the file cannot be read.
  platform::Status openJobLayout(const std::string& ldfPath) override;

 private:
  WorkstationApp& app_;
  InkWindowFeed ink_;
};
