/*
 * Places the splash picture per tick: centred and opaque, then held, then faded by clock time
 * while sliding left, then closed.
 */
#include "app/splash/splash_motion.h"

#include <utility>

SplashMotion::SplashMotion(int screenWidth, int screenHeight, int pictureWidth, int pictureHeight, bool fade,
                           Clock clock)
    : centreX_((screenWidth - pictureWidth) / 2),
      centreY_((screenHeight - pictureHeight) / 2),
      fade_(fade),
      clock_(std::move(clock)) {}

SplashPlacement SplashMotion::Start() const { return {centreX_, centreY_, 255}; }

SplashPlacement SplashMotion::At(int alpha) const {
  // The window slides left in step with its fading, reaching the edge as it vanishes.
  return {alpha * centreX_ / 255, centreY_, alpha};
}

std::optional<SplashPlacement> SplashMotion::Tick() {
  if (closed_) return std::nullopt;
  // Without fading the count never advances, so Start repeats; with fading the clock is first read
  // on tick 41, at alpha 255.
  if (!fade_ || ++ticks_ <= kSplashHoldTicks) return Start();
  const std::chrono::milliseconds now = clock_();
  if (!fadeStart_) fadeStart_ = now;
  const auto elapsed = (now - *fadeStart_).count();
  if (elapsed >= kSplashFadeTime.count()) {
    closed_ = true;
    return std::nullopt;
  }
  // Example: 250 of 500 ms gives alpha 255 - 127 = 128, so a centre x of 660 becomes x 331.
  return At(static_cast<int>(255 - elapsed * 255 / kSplashFadeTime.count()));
}
