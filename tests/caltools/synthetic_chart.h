#pragma once
// A colour calibration page built record by record, for the tests of the pages the wizard
// makes of it.

#include <cstdint>
#include <utility>
#include <vector>

#include "calibration/folder/patch_record.h"
#include "calibration/object/klt_class.h"

namespace caltools::synthetic_chart {

inline PatchRecord Label(const char* text) {
  PatchRecord record;
  record.makeLabel(text);
  return record;
}

inline PatchRecord Patch(std::uint8_t grey, std::vector<std::uint8_t> inks) {
  PatchRecord record;
  record.makePatch(inks);
  record.setRgb(grey, grey, grey);
  return record;
}

// A three-ink calibration whose chart is the given records, `columns` a row.
struct Chart {
  Chart(int columns, std::vector<PatchRecord> records) {
    calibration.name = "Chart";
    calibration.channelCount = 3;
    calibration.parms.gridSize = 5;
    calibration.calibrationPage.header.columns = columns;
    calibration.calibrationPage.header.rows = static_cast<int>(records.size()) / columns;
    calibration.calibrationPage.records = std::move(records);
  }
  KLT_CLASS calibration;
};

}  // namespace caltools::synthetic_chart
