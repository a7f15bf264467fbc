#pragma once
// The two pages a calibration is measured from, written as PageScript lines for the
// print server to print as a job: the density test (the paper and every ink in 24 steps)
// and the colour calibration page (the grid of RGB colours). Each cell of the patch table
// becomes a label or a patch at its place; the caller queues the page with the
// calibration's settings record.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "calibration/folder/patch_tables.h"
#include "layout/page_places.h"

namespace calibration_pages {

struct DensityTestPageOptions {
  // 1 small, 2 medium, 3 large (rows 20, 40 or 60 mm high); 4 for a scanning
  // instrument (rows of 20 mm, cells shifted 10 mm, every patch followed by a strip).
  int size = 1;
  double pageWidth = 0;  // millimetres
  int testNumber = 0;
  std::string calibrationName;
  std::string dateText;  // the fixed 24-character date of titles
  std::string modeText;  // size 4: the printing mode, on a second title line (empty: none)
  // Ink values each patch lists: the settings record's ink count.
  int valueCount = 0;
};

// With `places`, the place of every patch an instrument reads (the paper's unprinted
// middle and every ink step) is appended in the order the records hold them.
void WriteDensityTestPage(std::ostream& out, const DensityTest& test, const DensityTestPageOptions& options,
                          std::vector<page_script::PatchPlace>* places = nullptr);

struct CalibrationPageOptions {
  int chipWidth = 0;  // whole millimetres
  int chipHeight = 0;
  std::string calibrationName;
  std::string dateText;
  int valueCount = 0;  // ink values each patch lists: the calibration's channels
};

void WriteCalibrationPage(std::ostream& out, const CalibrationPage& page, const CalibrationPageOptions& options);

}  // namespace calibration_pages
