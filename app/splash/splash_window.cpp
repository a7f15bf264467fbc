/*
 * Shows the splash picture in a frameless top-level widget whose placement comes from a
 * SplashMotion. A 25 ms timer drives the fade only when fading is on. Run spins a local event loop
 * until the window is hidden, either by a click or by the end of the fade.
 */
#include "app/splash/splash_window.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <utility>

namespace {

std::chrono::milliseconds SteadyNow() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

}  // namespace

SplashWindow::SplashWindow(QImage picture, bool fade, SplashMotion::Clock clock)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool),
      picture_(std::move(picture)) {
  setAttribute(Qt::WA_TranslucentBackground);
  // The window lives on the stack in RunSplash, so close must only hide it.
  setAttribute(Qt::WA_DeleteOnClose, false);
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Without a primary screen the area equals the picture, which places it at 0, 0.
  const QRect area = screen != nullptr ? screen->geometry() : QRect(0, 0, picture_.width(), picture_.height());
  motion_ = std::make_unique<SplashMotion>(area.width(), area.height(), picture_.width(), picture_.height(), fade,
                                           clock ? std::move(clock) : SplashMotion::Clock(SteadyNow));
  setFixedSize(picture_.size());
  Place(motion_->Start());
  timer_.setInterval(kSplashTickPeriod);
  connect(&timer_, &QTimer::timeout, this, [this] {
    if (std::optional<SplashPlacement> placement = motion_->Tick())
      Place(*placement);
    else
      close();
  });
  if (fade) timer_.start();
}

void SplashWindow::Place(const SplashPlacement& placement) {
  move(placement.x, placement.y);
  setWindowOpacity(placement.alpha / 255.0);
}

void SplashWindow::Run() {
  QEventLoop loop;
  show();
  // A close by click or by the fade hides the window; the loop ends with it.
  QTimer watcher;
  connect(&watcher, &QTimer::timeout, &loop, [this, &loop] {
    // Nothing connects close to the loop, so visibility is polled on each tick.
    if (!isVisible()) loop.quit();
  });
  watcher.start(kSplashTickPeriod);
  loop.exec();
}

void SplashWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Source mode copies the picture's alpha into the window instead of blending it, so transparent
  // edges stay transparent.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(0, 0, picture_);
}

void SplashWindow::mousePressEvent(QMouseEvent*) { close(); }

bool RunSplash(bool fade, const std::string& programFolder) {
  QImage picture(QString::fromStdString(programFolder + "/" + kSplashPictureName));
  if (picture.isNull()) return false;
  SplashWindow window(std::move(picture), fade);
  window.Run();
  return true;
}
