#pragma once
// The grid test page: thin lines every spacing millimetres across the print area, 0.5 mm
// wide every 50 mm, with millimetre labels every 150 mm, all in the first ink of the
// calibration, so that the printer's geometry can be measured on the print.

#include <ostream>

struct GridPageSize {
  double spacingX = 10, spacingY = 10;  // millimetres, 5 or more (NormalisedGridSpacing)
  int width = 0, height = 0;            // whole millimetres
};

// A grid spacing as the dialog keeps it: a multiple of 5 mm, at least 5 mm.
double NormalisedGridSpacing(double spacing);

// Writes the page's PageScript lines for a calibration of `inkCount` inks.
void WriteGridPage(std::ostream& out, const GridPageSize& size, int inkCount);
