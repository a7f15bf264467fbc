#pragma once
// Where the splash picture stands and how it fades, on a clock the caller supplies: it is
// centred on the screen, held for 40 ticks of 25 ms, then fades out over half a second
// while sliding toward the left edge, and then closes. Without fading it stays until
// clicked. Nothing here touches a window, so the timing is tested on a fake clock.

#include <chrono>
#include <functional>
#include <optional>

inline constexpr std::chrono::milliseconds kSplashTickPeriod{25};
inline constexpr int kSplashHoldTicks = 40;
inline constexpr std::chrono::milliseconds kSplashFadeTime{500};

struct SplashPlacement {
  int x = 0;
  int y = 0;
  int alpha = 255;  // 0..255 of the window's opacity
};

class SplashMotion {
 public:
  using Clock = std::function<std::chrono::milliseconds()>;

  // Sizes in pixels; the clock counts milliseconds from any origin.
  SplashMotion(int screenWidth, int screenHeight, int pictureWidth, int pictureHeight, bool fade, Clock clock);

  // The picture fully opaque and centred; also where it stands without fading.
  SplashPlacement Start() const;
  // One tick of the fade timer: the new placement, or nothing once the window is to close.
  // Ticks are counted; the fade itself follows the clock, so late ticks do not slow it.
  std::optional<SplashPlacement> Tick();
  // A placement at a given alpha: the further faded, the further left.
  SplashPlacement At(int alpha) const;

  bool fades() const { return fade_; }
  bool closed() const { return closed_; }

 private:
  int centreX_;
  int centreY_;
  bool fade_;
  Clock clock_;
  int ticks_ = 0;
  std::optional<std::chrono::milliseconds> fadeStart_;
  bool closed_ = false;
};
