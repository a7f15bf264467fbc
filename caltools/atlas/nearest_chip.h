#pragma once
// The atlas chip nearest to a colour: the smallest sum of the red, green and blue
// differences over every page of the Standard or Extended atlas. Ties keep the first
// found (lowest page, then lowest chip index); the extra square after a page's triangle
// (white on main pages) takes part, and a black chip ends a page's scan.

#include "layout/colour_atlas_page.h"

struct NearestChip {
  int page = 0;  // 0: nothing nearer than the start distance (1000)
  int chip = 0;
  int distance = 1000;
  bool operator==(const NearestChip&) const = default;
};

// Only the Standard and Extended kinds are searched; the pages are generated with the
// given chips per side and gamma.
NearestChip FindNearestChip(ColorAtlasPage::Kind kind, int chipsPerSide, float gamma, int red, int green, int blue);
