#pragma once
// The labels every calibration page carries: a header row of column numbers and a letter
// code in front of each patch row, so an operator reading a chart by hand finds a patch.

#include <string>

#include "calibration/folder/patch_tables.h"

namespace calibration_pages {

// Patch rows are labelled A to Z, then AA to ZZ (26 is AA, 52 is BA), then with three
// letters, so that no label runs out of the alphabet.
std::string PatchRowLabel(int patchRow);

// "--" in the first column, then the column numbers 1, 2, ...
void LabelHeaderRow(CalibrationPage& page, int row);

}  // namespace calibration_pages
