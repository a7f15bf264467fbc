// Image colour maps of legacy calibrations.

#include "calibration/colormaps/colormap_input.h"
#include "calibration/object/klt_variants.h"

ColourMap KLT_CLASS_V100::CreateImageColormap(PxfImageInfo&, int, ToneTable, int, int, cmsHTRANSFORM) {
  return colormaps::RefuseColourMap("Image colour maps of calibrations below version 600 are not available.");
}
