#pragma once
// A legacy folder opened as its class, and the colour a cell of its model grid stands
// for, for the tests and benchmarks of the legacy separations.

#include <cmath>
#include <memory>

#include "calibration/factory/calibration_factory.h"
#include "calibration/object/klt_variants.h"
#include "tests/support/calibration/legacy_folder.h"

namespace calibration_test {

// Writes the folder and opens it in the normal mode; null when it does not load.
inline std::unique_ptr<KLT_CLASS_V100> WriteAndOpenLegacy(const LegacyFolder::Options& options) {
  LegacyFolder::Write(options);
  std::unique_ptr<KLT_CLASS> opened = OpenCalibration(options.name, 4);
  auto* typed = dynamic_cast<KLT_CLASS_V100*>(opened.get());
  if (typed == nullptr) return nullptr;
  opened.release();
  return std::unique_ptr<KLT_CLASS_V100>(typed);
}

struct LabColour {
  float L = 0, a = 0, b = 0;
};

// The centre of a grid cell: hue planes hold L* along the columns and C* along the rows at
// the plane's hue; L* planes hold a* along the columns and b* along the rows.
inline LabColour CellCentre(const KLT_CLASS_V100& calibration, int plane, int column, int row) {
  const legacy::PlaneRecord R = calibration.PlaneRecordOf(plane);
  if (legacy::HasHueLayout(calibration.header.version)) {
    const float chroma = R[1] + float(row) * R[5];
    const double h = plane * M_PI / 180.0;
    return {R[0] + float(column) * R[4], float(chroma * std::cos(h)), float(chroma * std::sin(h))};
  }
  return {float(plane) * 100.0f / float(calibration.header.planes - 1), R[0] + float(column) * R[4],
          R[1] + float(row) * R[5]};
}

}  // namespace calibration_test
