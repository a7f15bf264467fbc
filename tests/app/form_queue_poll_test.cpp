/*
 * Checks PollQueueStatus against three queue heads by recording what it asks of the status bar and
 * the serial trigger. An unreadable head (-1) leads to no call at all. An empty queue clears the
 * bar and starts the trigger. A queue with jobs shows the head's text and percent and stops the
 * trigger.
 */
#include "app/properties/form_queue_poll.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

TEST(FormQueuePoll, ShowsTheHeadJobAndRestsTheTriggerWhileJobsWait) {
  struct Case {
    const char* what;
    QueueHeadStatus head;
    bool shown;                       // the status bar was told anything
    std::optional<std::string> text;  // what it shows
    const char* trigger;              // "start", "stop" or ""
  };
  const Case cases[] = {
      {"an unreadable queue changes nothing", {-1, "", 0}, false, std::nullopt, ""},
      {"an empty queue shows nothing and listens", {0, "", 0}, true, std::nullopt, "start"},
      {"a printing job shows its progress", {3, "Printing", 40}, true, std::string("Printing"), "stop"},
  };
  for (const Case& c : cases) {
    bool shown = false;
    std::optional<std::string> text;
    int percent = -1;
    // Calls append to trigger, so a poll that both started and stopped it would read "startstop"
    // and fail every case.
    std::string trigger;
    FormQueuePollTargets targets;
    targets.readQueue = [&] { return c.head; };
    targets.showProgress = [&](const std::optional<std::string>& t, int p) {
      shown = true;
      text = t;
      percent = p;
    };
    targets.startSerialTrigger = [&] { trigger += "start"; };
    targets.stopSerialTrigger = [&] { trigger += "stop"; };
    PollQueueStatus(targets);
    EXPECT_EQ(shown, c.shown) << c.what;
    EXPECT_EQ(text, c.text) << c.what;
    if (c.shown) {
      EXPECT_EQ(percent, c.head.percent) << c.what;
    }
    EXPECT_EQ(trigger, c.trigger) << c.what;
  }
}

}  // namespace
