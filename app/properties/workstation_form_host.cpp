#include "app/properties/workstation_form_host.h"

#include "app/startup/workstation_app.h"
#include "calibration/object/klt_class.h"
#include "foundation/log/debug_log.h"

FormCalibration WorkstationFormHost::calibration() const { return FormCalibrationOf(app_.driver().calibration()); }

void WorkstationFormHost::storeWhiteMode(int mode) {
  if (KLT_CLASS* calibration = app_.driver().calibration()) calibration->whiteMode = mode;
}

int WorkstationFormHost::driverCaps(int mask) const { return app_.driver().GetDevCaps(mask); }

double WorkstationFormHost::mediaWidth() const { return app_.driver().GetMediaWidth(); }

double WorkstationFormHost::mediaLength() const { return app_.driver().GetMediaLength(); }

int WorkstationFormHost::unit() const { return app_.unit(); }

bool WorkstationFormHost::askYesNo(std::string_view question) { return app_.askYesNo(question); }

void WorkstationFormHost::storeLastRenderingMode(int mode) {
  if (platform::Status written =
          app_.settingsStore().setDword(kWorkstationSettingsKey, "Last_rendering_mode", static_cast<std::uint32_t>(mode));
      !written)
    LogPrintf("the last rendering mode was not stored: %s\r\n", written.error().c_str());
}

void WorkstationFormHost::wakeImageLoader() { app_.WakeImageLoader(); }

void WorkstationFormHost::redrawPage() {
  if (redrawPage_) redrawPage_();
}
