#pragma once
// Where a page's measured patches lie, for whoever reads a print of the page: the page's
// writer tells the place of each patch it draws. The print server composes a page from
// its zero point, so a place is also where the patch lies on the print.

namespace page_script {

// A patch's rectangle on the page, in millimetres from the page's zero point.
struct PatchPlace {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

}  // namespace page_script
