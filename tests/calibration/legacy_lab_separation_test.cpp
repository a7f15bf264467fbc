// Lab to inks on legacy calibrations: colours inside the grid take their own cell and
// print back within the cell's size, colours outside take the nearest filled cell; the
// nearest-cell search's rules (the plain hue difference at the wrap, empty planes, the
// early end of version 300, an empty grid) are shown on small grids with a few cells.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <optional>

#include "calibration/colorimetry/colour_difference.h"
#include "calibration/factory/calibration_factory.h"
#include "calibration/legacy/klt_image.h"
#include "calibration/object/klt_variants.h"
#include "platform/byte_order.h"
#include "tests/support/calibration/calibration_fixture.h"
#include "tests/support/calibration/legacy_calibration.h"

namespace {

using calibration_test::CellCentre;
using calibration_test::LabColour;
using calibration_test::LegacyFolder;
using calibration_test::WriteAndOpenLegacy;
using Inks = std::array<std::uint8_t, 16>;

std::vector<std::uint8_t> FirstInks(const Inks& inks, int count) { return {inks.begin(), inks.begin() + count}; }

// A filled cell of a hand-made grid and the inks it holds.
struct Cell {
  int plane, column, row;
  std::vector<std::uint8_t> inks;
};

// The folder's model image with every plane in use (up to `lastPlane`) and only `cells`
// filled.
std::unique_ptr<KLT_CLASS_V100> OpenSparseGrid(const LegacyFolder::Options& o, const std::vector<Cell>& cells,
                                               int lastPlane = std::numeric_limits<int>::max()) {
  LegacyFolder::Write(o);
  std::vector<std::uint8_t> image = LegacyFolder::ModelImage(o);
  auto layout = legacy::CheckKltImage(image);
  if (!layout) return nullptr;
  const auto& h = layout->header;
  const bool hue = legacy::HasHueLayout(h.version);
  for (int p = 0; p < h.planes; ++p) {
    const std::size_t test = layout->planeOffset + std::size_t(p) * legacy::kPlaneRecordLength + (hue ? 4 : 0);
    platform::storeLE<float>(image, test, p <= lastPlane ? (hue ? 0.0f : -100.0f) : 1000.0f);
  }
  std::fill(image.begin() + std::ptrdiff_t(layout->gridOffset), image.begin() + std::ptrdiff_t(layout->mixOffset), 0);
  for (const Cell& cell : cells) {
    const std::size_t at =
        layout->gridOffset +
        (std::size_t(cell.column) + std::size_t(h.columns) * (cell.row + std::size_t(h.rows) * cell.plane)) *
            layout->cellLength;
    image[at] = 1;
    std::copy(cell.inks.begin(), cell.inks.end(), image.begin() + std::ptrdiff_t(at) + 1);
  }
  calibration_test::WriteBytes(calibration_test::CalibrationFolder(o.name) / "klt", image);
  std::unique_ptr<KLT_CLASS> opened = OpenCalibration(o.name, 4);
  auto* typed = dynamic_cast<KLT_CLASS_V100*>(opened.get());
  if (typed == nullptr) return nullptr;
  opened.release();
  return std::unique_ptr<KLT_CLASS_V100>(typed);
}

class LegacyLabSeparation : public calibration_test::CalibrationFolderTest {};

// ---- The grid of the printing model -------------------------------------------------------

TEST_F(LegacyLabSeparation, ColoursOfFilledCellsPrintBackWithinTheCell) {
  for (std::int32_t version : {310, 330, 345, 351, 420}) {
    SCOPED_TRACE(version);
    LegacyFolder::Options o;
    o.version = version;
    auto calibration = WriteAndOpenLegacy(o);
    ASSERT_NE(calibration, nullptr) << GetCalibrationError();
    const bool hue = legacy::HasHueLayout(version);
    int checked = 0;
    for (int p = calibration->firstPlane; p <= calibration->lastPlane; ++p)
      for (int i = 0; i < calibration->planeCellCount[p]; i += 3) {
        const int row = calibration->planeCells[p][2 * i], column = calibration->planeCells[p][2 * i + 1];
        if (hue && row == 0) continue;  // no chroma, no hue: the colour's plane is 0
        const LabColour centre = CellCentre(*calibration, p, column, row);
        SCOPED_TRACE(testing::Message() << "plane " << p << " column " << column << " row " << row);
        Inks inks{};
        ASSERT_EQ(calibration->LabToInks(centre.L, centre.a, centre.b, inks), 0);
        const auto cell = calibration->GridCell(p, column, row);
        EXPECT_EQ(FirstInks(inks, 4), std::vector<std::uint8_t>(cell.begin() + 1, cell.end()));

        // The cell holds a combination whose colour fell into it: it prints back within
        // half a cell on each axis.
        LabColour printed;
        EXPECT_EQ(calibration->InksToLab(inks, printed.L, printed.a, printed.b), 4);
        const legacy::PlaneRecord R = calibration->PlaneRecordOf(p);
        if (hue) {
          float L1, C1, h1, L2, C2, h2;
          LabToLCh(printed.L, printed.a, printed.b, L1, C1, h1);
          LabToLCh(centre.L, centre.a, centre.b, L2, C2, h2);
          EXPECT_NEAR(L1, L2, R[4] / 2 + 0.05);
          EXPECT_NEAR(C1, C2, R[5] / 2 + 0.05);
          EXPECT_NEAR(std::remainder(h1 - h2, 360.0), 0, 0.55);
        } else {
          EXPECT_NEAR(printed.L, centre.L, 50.0 / (calibration->header.planes - 1) + 0.05);
          EXPECT_NEAR(printed.a, centre.a, R[4] / 2 + 0.05);
          EXPECT_NEAR(printed.b, centre.b, R[5] / 2 + 0.05);
        }
        ++checked;
      }
    EXPECT_GT(checked, 10);
  }
}

TEST_F(LegacyLabSeparation, ColoursOutsideTheGridTakeTheNearestFilledCell) {
  // The L* planes of versions below 400 are judged by Delta E 1976, later ones by CIEDE2000.
  for (std::int32_t version : {310, 351, 420}) {
    SCOPED_TRACE(version);
    LegacyFolder::Options o;
    o.version = version;
    auto calibration = WriteAndOpenLegacy(o);
    ASSERT_NE(calibration, nullptr) << GetCalibrationError();
    auto distance = [&](const LabColour& x, const LabColour& y) {
      return version >= 400 ? ColorDistance2000(x.L, x.a, x.b, y.L, y.a, y.b)
                            : ColorDistance(x.L, x.a, x.b, y.L, y.a, y.b);
    };
    const double cellHalfDiagonal = std::hypot(calibration->PlaneRecordOf(calibration->firstPlane)[4],
                                               calibration->PlaneRecordOf(calibration->firstPlane)[5]) / 2;
    // Every filled cell, with the colour it stands for.
    std::vector<std::pair<std::vector<std::uint8_t>, LabColour>> filled;
    for (int p = calibration->firstPlane; p <= calibration->lastPlane; ++p)
      for (int i = 0; i < calibration->planeCellCount[p]; ++i) {
        const int row = calibration->planeCells[p][2 * i], column = calibration->planeCells[p][2 * i + 1];
        const auto cell = calibration->GridCell(p, column, row);
        filled.emplace_back(std::vector<std::uint8_t>(cell.begin() + 1, cell.end()),
                            CellCentre(*calibration, p, column, row));
      }
    // Targets beyond the gamut: the most colourful cell of each plane, a third further
    // from grey.
    std::vector<LabColour> targets;
    for (int p = calibration->firstPlane; p <= calibration->lastPlane; ++p) {
      std::optional<LabColour> outer;
      for (const auto& [inks, colour] : filled)
        if (std::lround(colour.L * (calibration->header.planes - 1) / 100) == p &&
            (!outer || std::hypot(colour.a, colour.b) > std::hypot(outer->a, outer->b)))
          outer = colour;
      if (outer) targets.push_back({outer->L, outer->a * 1.35f, outer->b * 1.35f});
    }
    ASSERT_GT(targets.size(), 5u);
    int searched = 0;
    for (const LabColour& target : targets) {
      SCOPED_TRACE(testing::Message() << target.L << " " << target.a << " " << target.b);
      Inks inks{};
      if (calibration->LabToInks(target.L, target.a, target.b, inks) == 0) continue;  // landed in a cell
      ++searched;
      double nearest = DBL_MAX, found = DBL_MAX;
      for (const auto& [cellInks, colour] : filled) {
        const double d = distance(target, colour);
        nearest = std::min(nearest, d);
        if (cellInks == FirstInks(inks, 4)) found = std::min(found, d);
      }
      ASSERT_NE(found, DBL_MAX) << "not the inks of a filled cell";
      // Within a plane the search measures from the cell the colour rounds to.
      EXPECT_LE(found, nearest + cellHalfDiagonal);
    }
    EXPECT_GT(searched, 3);
  }
}

// ---- The search's rules on hand-made grids ------------------------------------------------

TEST_F(LegacyLabSeparation, HueSearchJudgesPlanesByThePlainHueDifference) {
  // Hue planes 0 to 360 of 16 x 16 cells: L* 6.67 per column, C* 10 per row. The target
  // L* 50, C* 60 lies nearest column 8 (53.3), row 6.
  LegacyFolder::Options o;
  o.version = 345;
  o.huePlanes = 361;
  struct Case {
    const char* name;
    float hue;
    std::vector<Cell> cells;
    std::vector<std::uint8_t> expected;
  };
  const std::vector<Case> cases = {
      {"from 359.6 forward to planes 360, 0, 1, 2", 359.6f, {{2, 8, 6, {2, 2, 2, 2}}}, {2, 2, 2, 2}},
      // Plane 2 is 2.4 degrees round the circle but judged 357.6 away; plane 357 wins.
      {"plane 357 beats plane 2 across the wrap", 359.6f, {{2, 8, 6, {2, 2, 2, 2}}, {357, 8, 6, {7, 7, 7, 7}}},
       {7, 7, 7, 7}},
      // Planes 100 to 103 hold nothing: skipped, not counted as worse.
      {"empty planes are skipped", 100.0f, {{104, 8, 6, {4, 4, 4, 4}}}, {4, 4, 4, 4}},
      {"the nearer of two planes", 100.0f, {{104, 8, 6, {4, 4, 4, 4}}, {98, 8, 6, {8, 8, 8, 8}}}, {8, 8, 8, 8}},
      // Five planes forward and backward only; beyond them the grid's first cell stands in.
      {"beyond the planes searched", 100.0f, {{106, 8, 6, {6, 6, 6, 6}}, {0, 0, 0, {9, 9, 9, 9}}}, {9, 9, 9, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto calibration = OpenSparseGrid(o, c.cells);
    ASSERT_NE(calibration, nullptr) << GetCalibrationError();
    ASSERT_EQ(calibration->lastPlane, 360);
    const double h = c.hue * M_PI / 180;
    Inks inks;
    inks.fill(77);
    EXPECT_EQ(calibration->LabToInks(50, float(60 * std::cos(h)), float(60 * std::sin(h)), inks), 1);
    EXPECT_EQ(FirstInks(inks, 4), c.expected);
  }
}

TEST_F(LegacyLabSeparation, LightnessSearchAndGridLookupFollowTheVersion) {
  // 21 L* planes of 5 L*, 16 x 16 cells of 13.3 a* and b* from -100. The target L* 50,
  // a* = b* = 0 lies in plane 10, nearest column and row 8 (6.67).
  const std::vector<Cell> farThenWorseThenNear = {
      {10, 12, 8, {10, 10, 10, 10}},  // a* 60 away: chosen first
      {11, 15, 15, {11, 11, 11, 11}},  // far off: worse
      {12, 8, 8, {12, 12, 12, 12}},   // 10 L* away only: best
  };
  struct Case {
    const char* name;
    std::int32_t version;
    int planes;
    std::vector<Cell> cells;
    int lastPlane;
    LabColour target;
    int result;
    std::vector<std::uint8_t> expected;
  };
  const int all = std::numeric_limits<int>::max();
  const std::vector<Case> cases = {
      {"version 300 ends at the first worse plane", 300, 21, farThenWorseThenNear, all, {50, 0, 0}, 1,
       {10, 10, 10, 10}},
      {"version 310 looks on after one worse plane", 310, 21, farThenWorseThenNear, all, {50, 0, 0}, 1,
       {12, 12, 12, 12}},
      {"no filled cell in the planes in use gives no ink", 420, 21, {}, all, {50, 0, 0}, 1, {0, 0, 0, 0}},
      {"L* 100 of 256 planes is plane 255", 420, 256, {{255, 8, 8, {5, 5, 5, 5}}}, all, {100, 6.67f, 6.67f}, 0,
       {5, 5, 5, 5}},
      {"a plane beyond the planes in use goes to the search", 420, 256,
       {{255, 8, 8, {5, 5, 5, 5}}, {254, 8, 8, {4, 4, 4, 4}}}, 254, {100, 6.67f, 6.67f}, 1, {4, 4, 4, 4}},
      // Up to 420 a colour beyond the plane's a* range is held to the grid's last column;
      // later versions search for it.
      {"420 holds a* beyond the plane to the last column", 420, 21, {{10, 15, 8, {3, 3, 3, 3}}}, all,
       {50, 130, 6.67f}, 0, {3, 3, 3, 3}},
      {"421 searches for a* beyond the plane", 421, 21, {{10, 15, 8, {3, 3, 3, 3}}}, all, {50, 130, 6.67f}, 1,
       {3, 3, 3, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LegacyFolder::Options o;
    o.version = c.version;
    o.planes = c.planes;
    auto calibration = OpenSparseGrid(o, c.cells, c.lastPlane);
    ASSERT_NE(calibration, nullptr) << GetCalibrationError();
    Inks inks;
    inks.fill(77);
    EXPECT_EQ(calibration->LabToInks(c.target.L, c.target.a, c.target.b, inks), c.result);
    EXPECT_EQ(FirstInks(inks, 4), c.expected);
  }
}

TEST_F(LegacyLabSeparation, UnknownSearchModesAndNonNumbersGiveNoInk) {
  LegacyFolder::Options o;
  o.version = 420;
  auto calibration = WriteAndOpenLegacy(o);
  ASSERT_NE(calibration, nullptr) << GetCalibrationError();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    std::uint8_t mode;
    LabColour lab;
  };
  for (const Case& c : {Case{2, {50, 10, 10}}, Case{255, {50, 10, 10}}, Case{0, {nan, 10, 10}},
                        Case{1, {50, nan, 10}}, Case{0, {50, 10, std::numeric_limits<float>::infinity()}}}) {
    SCOPED_TRACE(int(c.mode));
    calibration->parms.outOfGamutSearchMode = c.mode;
    Inks inks;
    inks.fill(77);
    EXPECT_EQ(calibration->LabToInks(c.lab.L, c.lab.a, c.lab.b, inks), 1);
    EXPECT_EQ(FirstInks(inks, 5), (std::vector<std::uint8_t>{0, 0, 0, 0, 77}));
  }
}

// Plane 0 counts as in use there as in any folder, so black reaches the plane lookup too.
TEST_F(LegacyLabSeparation, SpectralFormHasNoGridAndGivesNoInk) {
  LegacyFolder::Options o;
  o.version = 562;
  o.spectral = true;
  auto calibration = WriteAndOpenLegacy(o);
  ASSERT_NE(calibration, nullptr) << GetCalibrationError();
  for (std::uint8_t mode : {0, 1})
    for (const LabColour& lab : {LabColour{50, 10, 10}, LabColour{0, 0, 0}, LabColour{0.1f, -20, 30}}) {
      SCOPED_TRACE(testing::Message() << "mode " << int(mode) << " L* " << lab.L);
      calibration->parms.outOfGamutSearchMode = mode;
      Inks inks;
      inks.fill(77);
      EXPECT_EQ(calibration->LabToInks(lab.L, lab.a, lab.b, inks), 1);
      // The walk finds no cell and leaves the inks as they were.
      const std::uint8_t expected = mode == 0 ? 0 : 77;
      EXPECT_EQ(FirstInks(inks, 4), std::vector<std::uint8_t>(4, expected));
    }
}

}  // namespace
