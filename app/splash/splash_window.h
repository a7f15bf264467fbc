#pragma once
// The product picture in a frameless, always-on-top window without a task-bar entry. Its
// own alpha makes the edges transparent where a compositor runs; the fade uses the
// window's opacity (without a compositor the window shows opaque and still slides and
// closes). A click closes it at any time.

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <string>

#include "app/splash/splash_motion.h"

inline constexpr char kSplashPictureName[] = "SplashTessaro.png";

class SplashWindow : public QWidget {
 public:
  // `picture` is not null; the window is placed on the primary screen.
  SplashWindow(QImage picture, bool fade, SplashMotion::Clock clock = {});

  // Shows the window and returns when it has closed.
  void Run();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void Place(const SplashPlacement& placement);

  QImage picture_;
  std::unique_ptr<SplashMotion> motion_;
  QTimer timer_;
};

// The picture in the program folder as a splash window, run to its end: faded at
// start-up, held until a click from About. A missing or unreadable picture shows nothing.
// Returns whether a window was shown.
bool RunSplash(bool fade, const std::string& programFolder);
