/*
 * Answers the properties form from the workstation. Calibration values and white-mode writes go to
 * whatever calibration the driver holds at the time of each call. Device caps and media sizes come
 * from the driver, while unit, questions, settings and the image loader come from the application.
 */
#include "app/properties/workstation_form_host.h"

#include "app/startup/workstation_app.h"
#include "calibration/object/klt_class.h"
#include "foundation/log/debug_log.h"

// Without a calibration this returns a default-built FormCalibration; otherwise the channel
// counts, name lists and intent are taken field by field.
FormCalibration FormCalibrationOf(const KLT_CLASS* calibration) {
  FormCalibration values;
  if (calibration == nullptr) return values;
  values.whiteChannels = calibration->whiteChannelCount;
  values.engravingChannels = calibration->engravingInkCount;
  values.renderingNames = calibration->renderingMethodNames;
  values.overlayNames = calibration->colourModeNames;
  // The calibration offers a choice exactly when it names more than one way to render.
  values.renderingChoice = calibration->renderingMethodNames.size() >= 2;
  // An intent is offered only when the parameters carry a nonzero ICC profile.
  values.hasIntent = calibration->parms.iccProfile != 0;
  values.intent = calibration->parms.renderingIntent;
  return values;
}

FormCalibration WorkstationFormHost::calibration() const { return FormCalibrationOf(app_.driver().calibration()); }

void WorkstationFormHost::storeWhiteMode(int mode) {
  // With no open calibration the mode is dropped.
  if (KLT_CLASS* calibration = app_.driver().calibration()) calibration->whiteMode = mode;
}

int WorkstationFormHost::driverCaps(int mask) const { return app_.driver().GetDevCaps(mask); }

double WorkstationFormHost::mediaWidth() const { return app_.driver().GetMediaWidth(); }

double WorkstationFormHost::mediaLength() const { return app_.driver().GetMediaLength(); }

int WorkstationFormHost::unit() const { return app_.unit(); }

bool WorkstationFormHost::askYesNo(std::string_view question) { return app_.askYesNo(question); }

void WorkstationFormHost::storeLastRenderingMode(int mode) {
  // A failed write is only logged; the form is not told.
  if (platform::Status written =
          app_.settingsStore().setDword(kWorkstationSettingsKey, "Last_rendering_mode", static_cast<std::uint32_t>(mode));
      !written)
    LogPrintf("the last rendering mode was not stored: %s\r\n", written.error().c_str());
}

void WorkstationFormHost::wakeImageLoader() { app_.WakeImageLoader(); }

void WorkstationFormHost::redrawPage() {
  // With no callback given, nothing is redrawn.
  if (redrawPage_) redrawPage_();
}
