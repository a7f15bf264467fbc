// The alert tones: the samples hold the pitch asked for, for the time asked, without a
// click at either end; a tone goes through a real ALSA device ("null", which every ALSA
// installation has and which needs no sound card), and a device that cannot play it gets
// the beep instead.

#include "platform/tone_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace platform {
namespace {

using std::chrono::milliseconds;

// Sign changes of the samples: a sine of f Hz changes sign 2 f times a second.
int SignChanges(const std::vector<std::int16_t>& samples) {
  int changes = 0;
  for (std::size_t i = 1; i < samples.size(); ++i)
    if ((samples[i - 1] < 0) != (samples[i] < 0)) ++changes;
  return changes;
}

TEST(ToneSamples, HoldThePitchForTheTimeAskedAndFadeAtBothEnds) {
  struct Case {
    int hertz;
    milliseconds duration;
  } cases[] = {{1200, milliseconds{250}}, {200, milliseconds{250}}, {440, milliseconds{1000}}};
  for (const Case& c : cases) {
    const std::vector<std::int16_t> samples = SineTone(c.hertz, c.duration);
    ASSERT_EQ(samples.size(), static_cast<std::size_t>(kToneSampleRate * c.duration.count() / 1000)) << c.hertz;
    const int expected = static_cast<int>(2 * c.hertz * c.duration.count() / 1000);
    EXPECT_NEAR(SignChanges(samples), expected, 2) << c.hertz << " Hz";
    const auto loudest = std::max_element(samples.begin(), samples.end());
    EXPECT_GT(*loudest, 8000) << "audible";
    EXPECT_LT(std::abs(samples.front()), 100) << "no click at the start";
    EXPECT_LT(std::abs(samples.back()), 100) << "no click at the end";
  }
  // A pitch the sample rate cannot carry, or none, makes no tone; a long one is cut.
  for (int hertz : {0, -200, kToneSampleRate / 2}) EXPECT_TRUE(SineTone(hertz, milliseconds{250}).empty()) << hertz;
  EXPECT_EQ(SineTone(1200, kLongestTone * 2).size(), SineTone(1200, kLongestTone).size());
}

TEST(TonePlayer, PlaysOnTheDeviceAndBeepsOnlyWhereTheDeviceCannotPlay) {
  ASSERT_TRUE(PlaySineTone("null", 1200, milliseconds{250}).ok());
  const Status missing = PlaySineTone("tessaro_no_such_device", 1200, milliseconds{250});
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().find("tessaro_no_such_device"), std::string::npos) << missing.error();
  EXPECT_FALSE(PlaySineTone("null", 0, milliseconds{250}).ok());

  struct Case {
    const char* device;
    int hertz;
    int beeps;
  } cases[] = {{"null", 1200, 0}, {"null", 200, 0}, {"tessaro_no_such_device", 1200, 1}, {"null", 0, 1}};
  for (const Case& c : cases) {
    int beeps = 0;
    const std::unique_ptr<TonePlayer> player = MakeSoundDeviceTonePlayer([&beeps] { ++beeps; }, c.device);
    player->play(c.hertz, milliseconds{250});
    EXPECT_EQ(beeps, c.beeps) << c.device << " " << c.hertz << " Hz";
  }
}

}  // namespace
}  // namespace platform
