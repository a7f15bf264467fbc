// The serial print trigger's listener on a pseudo-terminal standing for COM3: each "P"
// at 9600 baud prints once, other bytes do nothing, and a stop ends the thread.

#include "app/startup/serial_trigger.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "platform/settings_store.h"
#include "tests/support/wait_for.h"

namespace {

using test_support::WaitFor;

constexpr int kPort = 3;
constexpr unsigned kPortBits = static_cast<unsigned>(kPort) << kSerialTriggerPortShift;

class PseudoTerminal {
 public:
  PseudoTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) slave_ = ptsname(master_);
  }
  ~PseudoTerminal() {
    if (master_ >= 0) close(master_);
  }
  const std::string& slave() const { return slave_; }
  bool send(const std::string& bytes) const {
    return write(master_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }

 private:
  int master_ = -1;
  std::string slave_;
};

TEST(SerialPrintListener, EachPOnTheMappedPortPrintsOnce) {
  PseudoTerminal terminal;
  ASSERT_FALSE(terminal.slave().empty());
  platform::SettingsStore store = platform::SettingsStore::fromEnvironment();
  ASSERT_TRUE(store.setString("SOFTWARE\\QVR\\Tessaro II\\Ports", "COM3", terminal.slave()).ok());

  std::atomic<int> prints{0};
  SerialTrigger trigger(SerialPrintListener([&prints] { ++prints; }));
  trigger.Start(kPortBits);
  ASSERT_TRUE(trigger.running());

  ASSERT_TRUE(terminal.send("xyP"));
  EXPECT_TRUE(WaitFor([&] { return prints == 1; }));
  ASSERT_TRUE(terminal.send("p?PP"));
  EXPECT_TRUE(WaitFor([&] { return prints == 3; }));

  trigger.Stop();
  EXPECT_FALSE(trigger.running());
  ASSERT_TRUE(store.deleteValue("SOFTWARE\\QVR\\Tessaro II\\Ports", "COM3").ok());
}

TEST(SerialPrintListener, APortThatCannotOpenEndsTheListener) {
  platform::SettingsStore store = platform::SettingsStore::fromEnvironment();
  ASSERT_TRUE(store.setString("SOFTWARE\\QVR\\Tessaro II\\Ports", "COM3", "/nonexistent/tty").ok());
  std::atomic<int> prints{0};
  SerialTrigger trigger(SerialPrintListener([&prints] { ++prints; }));
  trigger.Start(kPortBits);
  EXPECT_TRUE(WaitFor([&] { return !trigger.running(); }));
  EXPECT_EQ(prints, 0);
  ASSERT_TRUE(store.deleteValue("SOFTWARE\\QVR\\Tessaro II\\Ports", "COM3").ok());
}

}  // namespace
