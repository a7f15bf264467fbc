#pragma once
// The belt controller of the MS Flat33, on a serial port: between copies of a job it
// tells whether the belt is at its home position ('2') or not ('3'), and "AAAAA" sends
// the belt home.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>


namespace tundra {

struct BeltTimings {
  std::chrono::milliseconds readTimeout{2000};  // one read of the controller's answer
  std::chrono::milliseconds writeTimeout{500};
  // The whole wait for the controller's state, and then for the belt to reach its home
  // position after "AAAAA".
  std::chrono::milliseconds homeTimeout{std::chrono::minutes(3)};
};

enum class BeltOutcome {
  NotNeeded,   // no copies, or the last copy of the job
  NoPort,      // no belt port stored for the model, or it does not open
  NoAnswer,    // the controller said nothing
  AtHome,      // the belt was at its home position
  SentHome,    // the belt was sent home and reached it
  HomeTimeout, // the belt was sent home and did not report it in time
};

// Brings the belt back to its home position after a copy that is not the job's last.
// `copies` and `copyIndex` are the queue record's copy count and this job's index.
BeltOutcome MoveBeltToHomePosition(std::string_view model, int copies, int copyIndex, const BeltTimings& timings);

}  // namespace tundra
