#pragma once
// The belt controller of the printers that print copies themselves (the MS Flat33 of
// tundra_driver, the DE-Vid of linden_driver), on a serial port: between copies of a job
// it tells whether the belt is at its home position ('2') or not ('3'), and "AAAAA"
// sends the belt home. The port is stored per model as the plug-in's port settings: a
// 4-byte COM number, 0 for none.

#include <chrono>
#include <string_view>

#include "platform/result.h"

namespace driver_shared {

// The belt control port (COM number) stored for the model; 0 when none is stored.
int BeltPortNumber(std::string_view model);
platform::Status StoreBeltPortNumber(std::string_view model, int port);

// How a controller starts its answer:
// - kStateFirst: its first answer is the belt's state, and a belt at home is done;
// - kReadyFirst: it first says whether it is ready ('1'; anything else asks for a long
//   pause before its state), and confirms the home position once more before the port
//   is let go, also when the belt was home already.
enum class BeltController { kStateFirst, kReadyFirst };

struct BeltTimings {
  std::chrono::milliseconds readTimeout{2000};  // one read of the controller's answer
  std::chrono::milliseconds writeTimeout{500};
  // The whole wait for the controller's state, and then for the belt to reach its home
  // position.
  std::chrono::milliseconds homeTimeout{std::chrono::minutes(3)};
  // kReadyFirst: the pause after a first answer other than ready.
  std::chrono::milliseconds notReadyPause{55000};
};

enum class BeltOutcome {
  NotNeeded,   // no copies, or the last copy of the job
  NoPort,      // no belt port stored for the model, or it does not open
  NoAnswer,    // the controller said nothing
  AtHome,      // the belt was at its home position
  SentHome,    // the belt was sent home and reached it
  HomeTimeout, // the belt did not report its home position in time
};

// Brings the belt back to its home position after a copy that is not the job's last.
// `copies` and `copyIndex` are the queue record's copy count and this job's index.
BeltOutcome MoveBeltToHomePosition(std::string_view model, int copies, int copyIndex, BeltController controller,
                                   const BeltTimings& timings);

}  // namespace driver_shared
