#pragma once
// A spot spectrophotometer placed on a printed sheet: each reading is the next patch of
// the sheet, in the order the reading windows take them, as the instrument gives it (16
// samples, 400..700 nm, percent reflectance). It needs no white calibration. For the
// calibrations made without an instrument on the table, from sheets rendered from what the
// printer was sent (caltools/simulation/printed_sheet.h).

#include <cstddef>

#include "caltools/reading/reading_instrument.h"
#include "caltools/simulation/sheet.h"

namespace caltools {

class SheetReadingInstrument : public ReadingInstrument {
 public:
  explicit SheetReadingInstrument(simulation::Sheet sheet) : sheet_(std::move(sheet)) {}

  int ConfiguredCapabilities() override;
  bool NeedsCalibration() override { return false; }
  bool Calibrate() override { return true; }
  // One patch a reading; 0 once the sheet is read to its end.
  int Measure(float* spectrum) override;
  // Strips are not offered: every reading is a single patch.
  void SetScanMode(int) override {}
  int TakeError() override { return 0; }

  std::size_t patchesRead() const { return next_; }
  bool sheetRead() const { return next_ >= sheet_.patches.size(); }

 private:
  simulation::Sheet sheet_;
  std::size_t next_ = 0;
};

}  // namespace caltools
