#pragma once
// The HTTP service controls as Qt widgets: the panel both settings dialogs show (icon,
// status text, Start, Stop, autostart box, refreshed every 3 seconds) and the "WEB
// service" dialog, which shows only the panel and Close.

#include <QDialog>
#include <QGroupBox>
#include <QPixmap>
#include <QString>

#include "app/dialogs/http_service_logic.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;

namespace web {
class HttpService;
}

// The dialogs' view of the workstation's web job-list service.
class WebServiceControl : public HttpServiceControl {
 public:
  explicit WebServiceControl(web::HttpService& service) : service_(service) {}
  void Start() override;
  void Stop() override;
  bool Status(std::string& text) const override;

 private:
  web::HttpService& service_;
};

// The service icon, 48 x 48: a globe, lit green while the service listens, grey and
// crossed out while it does not.
QPixmap HttpServiceIcon(bool listening);

class HttpServicePanel : public QGroupBox {
  Q_OBJECT

 public:
  struct Texts {
    QString start, stop, autostart;
  };

  // Shows the controls as they are (the owner opens them first) and starts the refresh timer.
  HttpServicePanel(HttpServiceControls& controls, const Texts& texts, QWidget* parent = nullptr);

  // The timer's work: the state read, and shown again when the rules say so.
  void tick();
  // Shows the text, icon, box and buttons as the controls hold them.
  void showState();

  QLabel* statusLabel() const { return status_; }
  QPushButton* startButton() const { return start_; }
  QPushButton* stopButton() const { return stop_; }
  QCheckBox* autostartBox() const { return autostart_; }

 private:
  HttpServiceControls& controls_;
  QLabel* icon_ = nullptr;
  QLabel* status_ = nullptr;
  QPushButton* start_ = nullptr;
  QPushButton* stop_ = nullptr;
  QCheckBox* autostart_ = nullptr;
  QTimer* timer_ = nullptr;
};

class HttpServiceDialog : public QDialog {
  Q_OBJECT

 public:
  HttpServiceDialog(HttpServiceControl& service, platform::SettingsStore& settings, QWidget* parent = nullptr);
  HttpServicePanel* panel() const { return panel_; }

 private:
  HttpServiceLogic logic_;
  HttpServicePanel* panel_ = nullptr;
};
