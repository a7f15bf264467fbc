#pragma once
// The HTTP service controls that the "WEB service" and "General settings" dialogs share:
// the web job-list service's state (an icon and a text), Start, Stop, and whether the
// service starts with the workstation. The dialogs refresh the state every 3 seconds
// (Tick); the widgets only show what these rules give.
//
// The two dialogs differ in when they show the state again: "General settings" only when
// the service starts or stops listening, so after a failed Start it keeps "HTTP Service
// starting ..." and Start stays enabled; "WEB service" on every tick while the service
// does not listen, so a start error shows at the next tick.

#include <string>
#include <string_view>

#include "platform/result.h"
#include "platform/settings_store.h"

// What the controls ask of the service (web::HttpService in the workstation).
class HttpServiceControl {
 public:
  virtual ~HttpServiceControl() = default;
  virtual void Start() = 0;
  virtual void Stop() = 0;
  // The service's own status text; true while it listens.
  virtual bool Status(std::string& text) const = 0;
};

enum class ServiceDialog { kGeneralSettings, kWebService };

class HttpServiceControls {
 public:
  static constexpr std::string_view kStartingText = "HTTP Service starting ...";
  static constexpr std::string_view kStoppingText = "HTTP Service stopping ...";
  static constexpr std::string_view kActiveText = "HTTP Service activated.";
  static constexpr std::string_view kDisabledText = "HTTP Service disabled!";
  static constexpr int kRefreshIntervalMs = 3000;

  HttpServiceControls(ServiceDialog dialog, HttpServiceControl& service, platform::SettingsStore& settings);

  // Opening: the autostart box from MainFrame\HTTP_service_autostart, the state read and shown.
  void Open();
  // Start and Stop show their text at once; the state follows at the next ticks.
  void Start();
  void Stop();
  // The autostart box clicked: the setting is written at once, whatever way the dialog
  // then closes. An error when the settings store refused it (the box keeps its state).
  platform::Status SetAutostart(bool on);
  // The timer: reads the service's state; true when the dialog shows it again (the
  // status text, and the icon redrawn).
  bool Tick();
  // Shows the state as last read (the dialog shows all its values again).
  void ShowState() { shownText_ = statusText_; }

  // What the dialog shows.
  const std::string& shownText() const { return shownText_; }
  // The service icon: listening (the lit one) or not.
  bool iconListening() const { return iconListening_; }
  bool autostart() const { return autostart_; }
  bool startEnabled() const { return startEnabled_; }
  bool stopEnabled() const { return stopEnabled_; }

 private:
  // Reads the service's state into the text and icon; true when it is to be shown.
  bool Refresh();

  const ServiceDialog dialog_;
  HttpServiceControl& service_;
  platform::SettingsStore& settings_;
  std::string statusText_;  // the state as last read
  std::string shownText_;   // the text the dialog shows
  bool iconListening_ = false;
  int stateShown_ = 0;  // 1 listening, 0 not, -1 to be shown again
  bool autostart_ = false;
  bool startEnabled_ = true;
  bool stopEnabled_ = true;
};

// "WEB service": only the service controls and Close.
class HttpServiceLogic {
 public:
  static constexpr std::string_view kCaption = "WEB service";

  HttpServiceLogic(HttpServiceControl& service, platform::SettingsStore& settings)
      : controls_(ServiceDialog::kWebService, service, settings) {}
  HttpServiceControls& controls() { return controls_; }

 private:
  HttpServiceControls controls_;
};
