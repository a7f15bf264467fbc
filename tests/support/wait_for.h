#pragma once
// Waiting in tests for what another thread or process does. A test never sleeps a fixed
// time and then looks: it looks again and again until the condition holds, up to a
// deadline far beyond what the wait takes on a loaded machine, so a slow run only takes
// longer, and a broken one still ends.

#include <chrono>
#include <thread>

namespace test_support {

// Long enough for anything a test waits for on a loaded two-core machine.
inline constexpr std::chrono::seconds kGenerousDeadline{60};
// The same in milliseconds, for Qt's waits (QTest::qWaitFor).
inline constexpr int kDeadlineMs =
    static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(kGenerousDeadline).count());

// True as soon as `done()` holds, looking every 10 ms; false when it still does not
// hold at the deadline.
template <class Predicate>
bool WaitFor(Predicate&& done, std::chrono::milliseconds deadline = kGenerousDeadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= end) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace test_support
