#pragma once
// The main window's status bar: custom-painted panes (the settings icon, the printer and
// calibration name, the saturation-compression gauge and the calibration indicators),
// each with its tool tip, and the queue panel that covers them while it shows the head
// job of the queue. A thin shell over StatusBarLogic.
//
// How the main window uses it, in every edition that has a status bar (not edition 4):
//   setStatusBar(new StatusBarWidget(edition, statusHost, this));
// `statusHost` (a WorkstationStatusHost) must outlive the bar. The bar repaints its panes
// from the host every 700 ms, which also blinks the warning while no calibration is
// chosen; call refresh() after a change it shows (calibration, zoom, mirror) to show it
// at once. In the editions without a queue view the properties form calls showProgress()
// every second with the queue's head (CQueStatus::ReadQueue). The bar emits no signals.

#include <QStatusBar>

#include <map>
#include <optional>
#include <string>

#include "app/status_bar/status_bar_logic.h"

class QLabel;
class QProgressBar;
class QTimer;
class QToolButton;
class StatusPaneWidget;

class StatusBarWidget : public QStatusBar {
  Q_OBJECT

 public:
  StatusBarWidget(int edition, StatusBarHost& host, QWidget* parent = nullptr);

  // With a text, shows the queue panel with it and, when the percent is 0 or more, the
  // percent; without one, hides the panel.
  void showProgress(const std::optional<std::string>& text, int percent);

  const StatusBarLogic& logic() const { return logic_; }
  // The pane of that id, or null when the edition has none.
  QWidget* pane(int id) const;
  QWidget* queuePanel() const { return queuePanel_; }
  QLabel* queueMessage() const { return message_; }
  QProgressBar* queueProgress() const { return progress_; }
  QToolButton* stopButton() const { return stop_; }

 public slots:
  void refresh();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void OnDoubleClick(int paneId, bool ctrlHeld);
  void OnStop();
  void ShowQueuePanel();
  void Report(const platform::Status& status);

  StatusBarLogic logic_;
  std::map<int, StatusPaneWidget*> panes_;
  QWidget* queuePanel_ = nullptr;
  QLabel* message_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QToolButton* stop_ = nullptr;
  QTimer* timer_ = nullptr;
};
