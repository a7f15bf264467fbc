/*
 * Holds the shared state rules for the HTTP service controls. Open reads the autostart setting and
 * the service state. Tick polls the service through Refresh and, when Refresh reports something to
 * show, copies the read text into the shown text. Start and Stop show a passing text before
 * calling the service, and SetAutostart writes the setting under MainFrame.
 */
#include "app/dialogs/http_service_logic.h"

#include "app/startup/workstation_settings.h"

namespace {

constexpr std::string_view kAutostartName = "HTTP_service_autostart";

}  // namespace

HttpServiceControls::HttpServiceControls(ServiceDialog dialog, HttpServiceControl& service,
                                         platform::SettingsStore& settings)
    : dialog_(dialog), service_(service), settings_(settings) {}

void HttpServiceControls::Open() {
  // Zero equals a not-listening read, so a first read of not listening counts as no change for
  // General settings; the ShowState call below shows it anyway.
  stateShown_ = 0;
  autostart_ = settings_.readDword(WorkstationSettingsKey("MainFrame"), kAutostartName).value_or(0) != 0;
  Refresh();
  ShowState();
}

void HttpServiceControls::Start() {
  statusText_ = kStartingText;
  ShowState();
  service_.Start();
}

void HttpServiceControls::Stop() {
  statusText_ = kStoppingText;
  ShowState();
  service_.Stop();
}

platform::Status HttpServiceControls::SetAutostart(bool on) {
  platform::Status written = settings_.setDword(WorkstationSettingsKey("MainFrame"), kAutostartName, on ? 1 : 0);
  if (written) autostart_ = on;
  return written;
}

bool HttpServiceControls::Tick() {
  const bool show = Refresh();
  if (show) ShowState();
  return show;
}

bool HttpServiceControls::Refresh() {
  std::string text;
  const bool listening = service_.Status(text);
  iconListening_ = listening;
  if (listening) {
    statusText_ = kActiveText;
  } else {
    // An empty service text falls back to the disabled text, so the status is never blank.
    statusText_ = text.empty() ? std::string(kDisabledText) : text;
  }
  if (dialog_ == ServiceDialog::kGeneralSettings) {
    startEnabled_ = !listening;
    stopEnabled_ = listening;
  } else if (!listening) {
    stateShown_ = -1;
  }
  const int state = listening ? 1 : 0;
  // For General settings only a change between 0 and 1 shows again. For example, after Start a
  // failed start reads 0 while stateShown is 0, so this returns false and the starting text stays.
  if (state == stateShown_) return false;
  stateShown_ = state;
  return true;
}
