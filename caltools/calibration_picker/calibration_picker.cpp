/*
 * Fills the picker from CalibrationComboItems, which returns the names to list and the index to
 * select; Select and chosenName then work on that list.
 */
#include "caltools/calibration_picker/calibration_picker.h"

#include "foundation/inks/ink_set_helpers.h"

namespace caltools {

bool CalibrationPicker::Open(DialogServices& services, std::span<const CalibrationListEntry> calibrations,
                             std::string_view currentCalibration, CalibrationFilter filter) {
  // Cleared first, so after a refusal the list is empty and okEnabled() is false.
  names_.clear();
  selected_ = -1;
  if (calibrations.empty()) {
    services.ShowMessage(kNoCalibrationText, "", MessageIcon::kError, MessageButtons::kOk);
    return false;
  }
  ComboItems items = CalibrationComboItems(calibrations, nullptr, currentCalibration, filter.minimumVersion,
                                           filter.minimumStep, 0, true);
  names_ = std::move(items.names);
  selected_ = items.selected;
  return true;
}

void CalibrationPicker::Select(int index) {
  // Indices outside the list, -1 included, leave the selection as it was.
  if (index >= 0 && index < static_cast<int>(names_.size())) selected_ = index;
}

std::string CalibrationPicker::chosenName() const {
  return selected_ >= 0 ? names_[static_cast<std::size_t>(selected_)] : std::string();
}

}  // namespace caltools
