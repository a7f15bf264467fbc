// The serial print trigger's listener on a pseudo-terminal standing for COM3: a "P" with
// the page ready sounds the print tone, prints once and ends the listener, so a trigger
// that bounces queues nothing more; a "P" with the page not ready sounds the low tone and
// the listener listens on; a "P" that waited in the port before the listener started is
// dropped; a stop while the user-interface thread has not answered yet still ends it.
//
// The listener empties the port when it starts, so a test sends only once that happened:
// the pseudo-terminal, in packet mode, tells its controller when the line's input is
// flushed.

#include "app/startup/serial_trigger.h"

#include <gtest/gtest.h>

#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "platform/pseudo_terminal.h"
#include "platform/settings_store.h"
#include "tests/support/wait_for.h"

namespace {

using test_support::WaitFor;

constexpr int kPort = 3;
constexpr unsigned kPortBits = static_cast<unsigned>(kPort) << kSerialTriggerPortShift;
constexpr const char* kPortsKey = "SOFTWARE\\QVR\\Tessaro II\\Ports";

// What the listener did, in order: "tone <Hz> <ms>" and "print".
class Events {
 public:
  void add(std::string event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
  }
  std::vector<std::string> get() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> events_;
};

class RecordingTones : public platform::TonePlayer {
 public:
  explicit RecordingTones(Events& events) : events_(events) {}
  void play(int hertz, std::chrono::milliseconds duration) override {
    events_.add("tone " + std::to_string(hertz) + " " + std::to_string(duration.count()));
  }

 private:
  Events& events_;
};

class SerialPrintListenerTest : public testing::Test {
 protected:
  void SetUp() override {
    platform::Result<platform::PseudoTerminal> opened = platform::PseudoTerminal::open();
    ASSERT_TRUE(opened) << opened.error();
    line_.emplace(std::move(*opened));
    ASSERT_TRUE(store_.setString(kPortsKey, "COM3", line_->devicePath()).ok());
    int packetMode = 1;
    ASSERT_EQ(::ioctl(line_->controller(), TIOCPKT, &packetMode), 0);
  }
  void TearDown() override { ASSERT_TRUE(store_.deleteValue(kPortsKey, "COM3").ok()); }

  void send(const std::string& bytes) {
    ASSERT_EQ(::write(line_->controller(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // True once the listener has emptied the port. In packet mode the controller reads a
  // lone status byte for each change of the line; the listener sends nothing itself.
  bool portEmptied() {
    return WaitFor([&] {
      std::uint8_t packet[16];
      const ssize_t got = ::read(line_->controller(), packet, sizeof packet);
      return got > 0 && (packet[0] & TIOCPKT_FLUSHREAD) != 0;
    });
  }

  // The workstation's side, answered at once on the listening thread.
  SerialPrintActions actions() {
    return {.post = [](std::function<void()> work) { work(); },
            .readyToPrint = [this] { return ready_.load(); },
            .print = [this] { events_.add("print"); }};
  }
  std::shared_ptr<platform::TonePlayer> tones() { return std::make_shared<RecordingTones>(events_); }

  platform::SettingsStore store_ = platform::SettingsStore::fromEnvironment();
  std::optional<platform::PseudoTerminal> line_;
  std::atomic<bool> ready_{true};
  Events events_;
};

TEST_F(SerialPrintListenerTest, APWithThePageReadyPrintsOnceAfterThePrintToneAndEndsTheListener) {
  SerialTrigger trigger(SerialPrintListener(actions(), tones()));
  trigger.Start(kPortBits);
  ASSERT_TRUE(trigger.running());
  ASSERT_TRUE(portEmptied());
  // Other bytes do nothing; the second "P", a bounce of the trigger, finds no listener.
  send("xyPP");
  ASSERT_TRUE(WaitFor([&] { return !trigger.running(); }));
  EXPECT_EQ(events_.get(), (std::vector<std::string>{"tone 1200 250", "print"}));
}

TEST_F(SerialPrintListenerTest, APWithThePageNotReadyGetsTheLowToneAndTheListenerListensOn) {
  ready_ = false;
  SerialTrigger trigger(SerialPrintListener(actions(), tones()));
  trigger.Start(kPortBits);
  ASSERT_TRUE(portEmptied());
  send("P");
  ASSERT_TRUE(WaitFor([&] { return !events_.get().empty(); }));
  EXPECT_EQ(events_.get(), std::vector<std::string>{"tone 200 250"});
  EXPECT_TRUE(trigger.running());

  ready_ = true;
  send("P");
  ASSERT_TRUE(WaitFor([&] { return !trigger.running(); }));
  EXPECT_EQ(events_.get(), (std::vector<std::string>{"tone 200 250", "tone 1200 250", "print"}));
}

// A "P" sent while the trigger rested asked for a page printed since. Had it stayed in the
// port, it would be answered before the one sent after the start: a low tone more.
TEST_F(SerialPrintListenerTest, APThatWaitedInThePortBeforeTheStartIsDropped) {
  ready_ = false;
  send("P");
  SerialTrigger trigger(SerialPrintListener(actions(), tones()));
  trigger.Start(kPortBits);
  ASSERT_TRUE(portEmptied()) << "the listener never emptied the port";
  send("P");
  ASSERT_TRUE(WaitFor([&] { return !events_.get().empty(); }));
  ready_ = true;
  send("P");
  ASSERT_TRUE(WaitFor([&] { return !trigger.running(); }));
  EXPECT_EQ(events_.get(), (std::vector<std::string>{"tone 200 250", "tone 1200 250", "print"}));
}

// The user-interface thread may be the one stopping the trigger (and then waiting for its
// thread), so a listener waiting for that thread's answer must give up at the stop.
TEST_F(SerialPrintListenerTest, AStopWhileTheAnswerIsAwaitedEndsTheListenerWithoutATone) {
  std::mutex mutex;
  std::vector<std::function<void()>> unanswered;
  SerialPrintActions held = actions();
  held.post = [&](std::function<void()> work) {
    std::lock_guard lock(mutex);
    unanswered.push_back(std::move(work));
  };
  auto trigger = std::make_unique<SerialTrigger>(SerialPrintListener(held, tones()));
  trigger->Start(kPortBits);
  ASSERT_TRUE(portEmptied());
  send("P");
  ASSERT_TRUE(WaitFor([&] {
    std::lock_guard lock(mutex);
    return !unanswered.empty();
  }));

  std::future<void> ended = std::async(std::launch::async, [&] { trigger.reset(); });
  EXPECT_EQ(ended.wait_for(test_support::kGenerousDeadline), std::future_status::ready);
  ended.get();
  EXPECT_TRUE(events_.get().empty());
  unanswered.front()();  // an answer that comes late reaches no one
  EXPECT_TRUE(events_.get().empty());
}

TEST_F(SerialPrintListenerTest, APortThatCannotOpenEndsTheListener) {
  ASSERT_TRUE(store_.setString(kPortsKey, "COM3", "/nonexistent/tty").ok());
  SerialTrigger trigger(SerialPrintListener(actions(), tones()));
  trigger.Start(kPortBits);
  EXPECT_TRUE(WaitFor([&] { return !trigger.running(); }));
  EXPECT_TRUE(events_.get().empty());
}

}  // namespace
