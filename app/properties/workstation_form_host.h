#pragma once
// The properties form's host in the workstation: the bound printer and its calibration,
// the operator's unit and settings, the page's image loader. What the page view does to
// show a change is the window's, given as `redrawPage`.

#include <functional>

#include "layout/object_form.h"

class KLT_CLASS;
class WorkstationApp;

// The values of an open calibration; without one, no white, no engraving, no names.
FormCalibration FormCalibrationOf(const KLT_CLASS* calibration);

class WorkstationFormHost final : public ObjectFormHost {
 public:
  // The application outlives the host.
  WorkstationFormHost(WorkstationApp& app, std::function<void()> redrawPage)
      : app_(app), redrawPage_(std::move(redrawPage)) {}

  FormCalibration calibration() const override;
  void storeWhiteMode(int mode) override;
  int driverCaps(int mask) const override;
  double mediaWidth() const override;
  double mediaLength() const override;
  int unit() const override;
  bool askYesNo(std::string_view question) override;
  void storeLastRenderingMode(int mode) override;
  void wakeImageLoader() override;
  void redrawPage() override;

 private:
  WorkstationApp& app_;
  std::function<void()> redrawPage_;
};
