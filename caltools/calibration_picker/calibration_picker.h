#pragma once
// The calibration picker's logic: the calibrations of the store an operation may work on,
// filtered by the lowest step they must have passed and the lowest format version, with
// the application's current calibration selected when it passes the filter. The widget
// (calibration_picker_dialog.h) is a combo box with OK enabled once an item is selected.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "caltools/dialogs/dialog_services.h"
#include "foundation/records/calibration_list_entry.h"

namespace caltools {

inline constexpr char kNoCalibrationText[] = "No calibration available!";

struct CalibrationFilter {
  // The step the calibration must have passed; -2 stands for step 5 below version 600
  // and step 2 from there. 0 admits every calibration.
  int minimumStep = 0;
  int minimumVersion = 0;  // 0 or below: every version
};

class CalibrationPicker {
 public:
  // Lists the calibrations that pass the filter, engraving calibrations never; false (after
  // the message) when the store holds no calibration at all.
  bool Open(DialogServices& services, std::span<const CalibrationListEntry> calibrations,
            std::string_view currentCalibration, CalibrationFilter filter);

  const std::vector<std::string>& names() const { return names_; }
  int selected() const { return selected_; }
  bool okEnabled() const { return selected_ >= 0; }
  void Select(int index);
  // The chosen calibration (empty when none is selected).
  std::string chosenName() const;

 private:
  std::vector<std::string> names_;
  int selected_ = -1;
};

}  // namespace caltools
