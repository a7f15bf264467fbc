#pragma once
// The "Ink consumption information" window: eight ink rows (name, a bar with the share
// in the ink's pattern, millilitres) and two summary lines on green. Until its first fill
// it shows "Initializing ..." growing every half second; tick() advances that by hand.

#include <QDialog>
#include <QTimer>

#include "app/history/ink_usage.h"

class QLabel;

// A bar filled from the left to a percent in an ink's pattern, the percent written over it.
class InkBar : public QWidget {
  Q_OBJECT

 public:
  explicit InkBar(QWidget* parent = nullptr);
  void Show(int percent, int inkId);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int percent_ = 0;
  int inkId_ = 1;
};

class InkUsageWindow : public QDialog {
  Q_OBJECT

 public:
  static constexpr std::string_view kCaption = "Ink consumption information";

  explicit InkUsageWindow(QWidget* parent = nullptr);

  void Show(const InkUsageView& view);
  // The start-up animation's next step (the timer calls it).
  void tick();

  // Set while the window shows a job chosen in the printed job list: the queue view
  // then leaves it alone.
  bool pinned() const { return pinned_; }
  void setPinned(bool pinned) { pinned_ = pinned; }

  QString rowName(int row) const;
  QString rowAmount(int row) const;
  QString summary(int line) const;

 private:
  std::array<QLabel*, kInkUsageRows> names_{};
  std::array<InkBar*, kInkUsageRows> bars_{};
  std::array<QLabel*, kInkUsageRows> amounts_{};
  std::array<QLabel*, 2> summary_{};
  InkUsageAnimation animation_;
  QTimer timer_;
  bool pinned_ = false;
};
