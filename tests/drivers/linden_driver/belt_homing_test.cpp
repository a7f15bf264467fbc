// The DE-Vid's belt controller, which first says whether it is ready and confirms the home
// position once more before the port is let go, played through a pseudo-terminal: the
// controller's answers are written before the routine reads them.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "drivers/shared/belt_homing.h"
#include "platform/settings_store.h"
#include "platform/unique_fd.h"

namespace {

using namespace std::chrono_literals;
using driver_shared::BeltOutcome;

constexpr char kModel[] = "DE-Vid";
constexpr std::string_view kPortsKey = R"(SOFTWARE\QVR\Tessaro II\Ports)";

class ScriptedController {
 public:
  explicit ScriptedController(const std::string& answers) {
    master_ = platform::UniqueFd(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    EXPECT_TRUE(master_);
    EXPECT_EQ(grantpt(master_.get()), 0);
    EXPECT_EQ(unlockpt(master_.get()), 0);
    EXPECT_TRUE(driver_shared::StoreBeltPortNumber(kModel, 7).ok());
    EXPECT_TRUE(platform::SettingsStore::fromEnvironment().setString(kPortsKey, "COM7", ptsname(master_.get())).ok());
    // The slave stays open meanwhile, so the answers wait in its input queue.
    slave_ = platform::UniqueFd(::open(ptsname(master_.get()), O_RDWR | O_NOCTTY | O_CLOEXEC));
    termios raw{};
    EXPECT_EQ(::tcgetattr(slave_.get(), &raw), 0);
    ::cfmakeraw(&raw);  // no echo of the answers back to the controller
    EXPECT_EQ(::tcsetattr(slave_.get(), TCSANOW, &raw), 0);
    EXPECT_EQ(::write(master_.get(), answers.data(), answers.size()), static_cast<ssize_t>(answers.size()));
  }

  // What the routine sent to the controller.
  std::string received() const {
    std::string bytes;
    char byte = 0;
    pollfd entry{master_.get(), POLLIN, 0};
    while (::poll(&entry, 1, 0) > 0 && (entry.revents & POLLIN) && ::read(master_.get(), &byte, 1) == 1)
      bytes.push_back(byte);
    return bytes;
  }

 private:
  platform::UniqueFd master_;
  platform::UniqueFd slave_;
};

driver_shared::BeltTimings Timings() {
  driver_shared::BeltTimings timings;
  timings.readTimeout = 500ms;
  timings.homeTimeout = 2s;
  timings.notReadyPause = 10ms;
  return timings;
}

TEST(DeVidBelt, ReadyControllerRules) {
  struct Case {
    const char* name;
    std::string answers;
    int copies, copyIndex;
    BeltOutcome outcome;
    std::string sent;
  };
  const Case cases[] = {
      {"at home: no homing, one more confirmation", "122", 3, 0, BeltOutcome::AtHome, ""},
      {"away: homed", "132", 3, 1, BeltOutcome::SentHome, "AAAAA"},
      {"not ready first: a pause, then on", "x32", 2, 0, BeltOutcome::SentHome, "AAAAA"},
      {"the home position is never confirmed", "12", 2, 0, BeltOutcome::HomeTimeout, ""},
      {"silent", "", 2, 0, BeltOutcome::NoAnswer, ""},
      {"last copy", "132", 3, 2, BeltOutcome::NotNeeded, ""},
      {"a single job", "132", 0, 0, BeltOutcome::NotNeeded, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedController controller(c.answers);
    EXPECT_EQ(driver_shared::MoveBeltToHomePosition(kModel, c.copies, c.copyIndex,
                                                    driver_shared::BeltController::kReadyFirst, Timings()),
              c.outcome);
    EXPECT_EQ(controller.received(), c.sent);
  }
}

}  // namespace
