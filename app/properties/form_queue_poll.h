#pragma once
// The properties form's once-a-second look at the printer's queue: the status bar shows
// the head job (its status text and percentage, nothing while the queue is empty), and
// the serial print trigger rests while jobs are queued and listens again once the queue
// is empty. The queue is read without its lock (CQueStatus::ReadQueue), so the poll never
// waits for the print server.

#include <functional>
#include <optional>
#include <string>

#include "caltools/queue/queue_status.h"

struct FormQueuePollTargets {
  std::function<QueueHeadStatus()> readQueue;
  // With a text the status bar shows it and the percentage; without one it shows none.
  std::function<void(const std::optional<std::string>& text, int percent)> showProgress;
  std::function<void()> startSerialTrigger;
  std::function<void()> stopSerialTrigger;
};

// One poll. A queue that could not be read changes nothing.
void PollQueueStatus(const FormQueuePollTargets& targets);
