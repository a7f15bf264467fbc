/*
 * Adapts the printer driver, page and queue model, all held by reference, to the status bar's host
 * calls: reads come from the driver and page, the two page edits write the page's fields, and
 * queue calls pass to the model.
 */
#include "app/status_bar/workstation_status_host.h"

#include "app/printer/printer_driver.h"
#include "app/queue_view/queue_view_model.h"
#include "calibration/object/klt_class.h"
#include "layout/layout_object.h"
#include "layout/layout_view.h"

IndicatorInputs WorkstationStatusHost::indicatorInputs() const { return GatherIndicatorInputs(driver_, page_); }

int WorkstationStatusHost::calibrationStep() const {
  const KLT_CLASS* calibration = driver_.calibration();
  // With no calibration bound, the step reported is 0.
  return calibration != nullptr ? calibration->parms.state : 0;
}

void WorkstationStatusHost::dropLayoutExtraBlack() { page_.ExtraBlackOverride = false; }

// XOR flips only the mirror bit and leaves the other options as they are.
void WorkstationStatusHost::toggleMirror() { page_.Options ^= object_options::kMirror; }

platform::Status WorkstationStatusHost::deleteAllJobs() { return queue_.DeleteAll(); }

QueueHeadStatus WorkstationStatusHost::readQueue() { return queue_.ReadQueue(); }
