/*
 * Checks a motion model that centres a picture on the screen and slides it left in proportion as
 * its alpha falls, with the clock passed to its constructor. Start and At give a placement for a
 * chosen alpha. Tick holds full alpha for kSplashHoldTicks ticks, then fades by the time since the
 * first fade tick, and returns no placement once closed. With fading off, ticks keep full alpha
 * and the motion never closes.
 */
#include "app/splash/splash_motion.h"

#include <gtest/gtest.h>

namespace {

using std::chrono::milliseconds;

TEST(SplashMotion, CentresOnTheScreenAndSlidesLeftAsItFades) {
  struct Case {
    int screenWidth, screenHeight, pictureWidth, pictureHeight, alpha;
    int x, y;
  };
  // The expected x is the centred x scaled by alpha/255 and truncated: (1920−800)/2 = 560,
  // 560·128/255 ≈ 281.1 → 281, and 560·1/255 ≈ 2.2 → 2; y stays (1080−400)/2 = 340.
  const Case cases[] = {
      {1920, 1080, 800, 400, 255, 560, 340},
      {1920, 1080, 800, 400, 128, 281, 340},
      {1920, 1080, 800, 400, 1, 2, 340},
      {1921, 1081, 800, 400, 255, 560, 340},  // halves round toward zero
      {640, 480, 800, 400, 255, -80, 40},     // a picture wider than the screen
  };
  for (const Case& c : cases) {
    SplashMotion motion(c.screenWidth, c.screenHeight, c.pictureWidth, c.pictureHeight, true, [] { return milliseconds(0); });
    SplashPlacement placement = c.alpha == 255 ? motion.Start() : motion.At(c.alpha);
    EXPECT_EQ(placement.x, c.x) << c.screenWidth << " alpha " << c.alpha;
    EXPECT_EQ(placement.y, c.y) << c.screenWidth << " alpha " << c.alpha;
    EXPECT_EQ(placement.alpha, c.alpha);
  }
}

TEST(SplashMotion, HoldsFortyTicksThenFadesOnTheClockAndCloses) {
  milliseconds now(123456);
  SplashMotion motion(1920, 1080, 800, 400, true, [&] { return now; });
  for (int tick = 1; tick <= kSplashHoldTicks; ++tick) {
    now += kSplashTickPeriod;
    std::optional<SplashPlacement> held = motion.Tick();
    ASSERT_TRUE(held);
    EXPECT_EQ(held->alpha, 255);
    EXPECT_EQ(held->x, 560);
  }
  // The fade's time starts at its first tick, however late the ticks came.
  now += milliseconds(5000);
  EXPECT_EQ(motion.Tick()->alpha, 255);
  now += milliseconds(250);
  std::optional<SplashPlacement> half = motion.Tick();
  ASSERT_TRUE(half);
  EXPECT_EQ(half->alpha, 128);  // 255 - 250 * 255 / 500
  EXPECT_EQ(half->x, 281);
  now += milliseconds(249);
  // At 499 ms into the fade, 255 − 499·255/500 ≈ 255 − 254.5 leaves 1; at 500 ms the alpha reaches
  // 0 and the motion closes instead of returning a placement.
  EXPECT_EQ(motion.Tick()->alpha, 1);
  now += milliseconds(1);
  EXPECT_FALSE(motion.Tick());
  EXPECT_TRUE(motion.closed());
  EXPECT_FALSE(motion.Tick());
}

TEST(SplashMotion, WithoutFadingStaysPutWhateverTheClock) {
  milliseconds now(0);
  SplashMotion motion(1920, 1080, 800, 400, false, [&] { return now; });
  for (int tick = 0; tick < 200; ++tick) {
    now += milliseconds(100);
    std::optional<SplashPlacement> placement = motion.Tick();
    ASSERT_TRUE(placement);
    EXPECT_EQ(placement->alpha, 255);
  }
  EXPECT_FALSE(motion.closed());
}

}  // namespace
