#pragma once
// The two colour calibration pages the wizard prints, as page-script lines: the standard
// page (the chart's rows with their labels, and a thin black bar beside light patches so
// the instrument finds their edge) and the page for strip-reading i1 instruments
// (columns of 19 patches labelled with letter pairs).

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "calibration/object/klt_class.h"
#include "layout/page_places.h"
#include "layout/page_script.h"

namespace caltools {

// "Sun Dec 13  9:05:07 2026"-style date with English names whatever the locale.
std::string PageDate(const std::tm& time);

struct ChartPageGeometry {
  int xSize = 0;  // patch size in millimetres, without the 1 mm gap
  int ySize = 0;
  int xMargin = 0;
  int pageWidthMm = 0;
};

// With `places`, each page appends the place of every chart patch, in the order of the
// chart's records (the order they are read in).
std::vector<page_script::Item> StandardCalibrationPage(const KLT_CLASS& calibration, const ChartPageGeometry& geometry,
                                                       std::string_view date,
                                                       std::vector<page_script::PatchPlace>* places = nullptr);
// The i1 page always uses 9 x 12 mm patches.
std::vector<page_script::Item> I1CalibrationPage(const KLT_CLASS& calibration, const ChartPageGeometry& geometry,
                                                 std::vector<page_script::PatchPlace>* places = nullptr);

// The lines of a page, each ended by CR LF.
std::string PageScriptText(const std::vector<page_script::Item>& items);

}  // namespace caltools
