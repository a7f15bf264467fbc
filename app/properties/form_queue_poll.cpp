/*
 * Each poll reads the queue head once. A negative count means the queue was unreadable and returns
 * before the status bar or trigger changes.
 */
#include "app/properties/form_queue_poll.h"

void PollQueueStatus(const FormQueuePollTargets& targets) {
  const QueueHeadStatus head = targets.readQueue();
  if (head.count < 0) return;
  targets.showProgress(head.count > 0 ? std::optional<std::string>(head.statusText) : std::nullopt, head.percent);
  if (head.count > 0) {
    targets.stopSerialTrigger();
  } else {
    targets.startSerialTrigger();
  }
}
