/*
 * Checks the screen-table helpers. InvertMatrix and CountMatrixBelow run on a matrix whose cells
 * hold their column, and BuildStepTable turns 17 readings and a number of unmeasured steps into a
 * 256-entry table. Readings run from index 0, the paper, to index 16, full ink, with higher values
 * brighter. The tests pin the identity and near-identity tables, readings held at either end, and
 * the inputs refused.
 */
#include "foundation/halftone/screen_tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

std::vector<std::uint8_t> columnMatrix() {
  std::vector<std::uint8_t> matrix(kScreenCells);
  // Cell i holds i % kScreenSide, its column.
  for (std::size_t i = 0; i < matrix.size(); ++i) matrix[i] = static_cast<std::uint8_t>(i % kScreenSide);
  return matrix;
}

TEST(HalftoneScreenTables, InvertsAndCountsMatrixCells) {
  const std::vector<std::uint8_t> matrix = columnMatrix();
  const std::vector<std::uint8_t> inverted = InvertMatrix(ByteMatrixCells(matrix.data(), kScreenCells));
  ASSERT_EQ(inverted.size(), static_cast<std::size_t>(kScreenCells));
  EXPECT_EQ(inverted[0], 255);
  // InvertMatrix maps a cell c to 255 - c, so column 200 of row 1 becomes 55.
  EXPECT_EQ(inverted[kScreenSide + 200], 55);

  const auto below = CountMatrixBelow(ByteMatrixCells(matrix.data(), kScreenCells));
  // below[i] counts the cells holding less than i; with each column value repeated down every row,
  // that is 256 * i here.
  for (int i = 0; i < 256; ++i) ASSERT_EQ(below[static_cast<std::size_t>(i)], 256 * i) << i;

  const std::vector<std::uint8_t> zeros(kScreenCells, 0);
  const auto belowZeros = CountMatrixBelow(ByteMatrixCells(zeros.data(), kScreenCells));
  EXPECT_EQ(belowZeros[0], 0);
  // In an all-zero matrix, no cell is below 0 and every cell is below 1 or more.
  EXPECT_EQ(belowZeros[1], kScreenCells);
  EXPECT_EQ(belowZeros[255], kScreenCells);
}

std::vector<double> evenReadings(int measuredSteps) {
  std::vector<double> readings(17);
  // Readings fall by 0.1 per step from measuredSteps * 0.1 and stay at 0 from index measuredSteps
  // on: 16 gives 1.6 down to 0.0.
  for (int j = 0; j < 17; ++j) readings[static_cast<std::size_t>(j)] = std::max(0, measuredSteps - j) * 0.1;
  return readings;
}

bool rises(const std::array<std::uint8_t, 256>& table) {
  for (std::size_t i = 1; i < table.size(); ++i)
    if (table[i] < table[i - 1]) return false;
  return true;
}

TEST(HalftoneScreenTables, StepTableSpreadsTheMeasuredSteps) {
  // No readings and no unmeasured steps give the identity table.
  const auto identity = BuildStepTable({}, 0);
  ASSERT_TRUE(identity.ok());
  for (int i = 0; i < 256; ++i) ASSERT_EQ((*identity)[static_cast<std::size_t>(i)], i);

  // Even steps give nearly the identity, and the top stays 255 instead of wrapping to 0.
  const auto even = BuildStepTable(evenReadings(16), 0);
  ASSERT_TRUE(even.ok()) << even.error();
  for (int i = 0; i < 256; ++i) EXPECT_NEAR((*even)[static_cast<std::size_t>(i)], i, 1) << i;
  EXPECT_EQ((*even)[255], 255);
  EXPECT_TRUE(rises(*even));

  // Two unmeasured steps: full ink at reading 15, fifteen steps of 16 units.
  const auto shorter = BuildStepTable(evenReadings(15), 2);
  ASSERT_TRUE(shorter.ok()) << shorter.error();
  EXPECT_TRUE(rises(*shorter));
  EXPECT_NEAR((*shorter)[255], 240, 2);
  EXPECT_EQ((*shorter)[17], 16);
}

TEST(HalftoneScreenTables, StepTableHoldsReadingsBeyondPaperAndFullInk) {
  std::vector<double> beyond = evenReadings(16);
  beyond[1] = 5.0;    // brighter than the paper
  beyond[15] = -1.0;  // darker than full ink
  std::vector<double> held = evenReadings(16);
  // Readings past either end are expected to act as if they equalled the end reading.
  held[1] = held[0];
  held[15] = held[16];
  const auto fromBeyond = BuildStepTable(beyond, 0);
  const auto fromHeld = BuildStepTable(held, 0);
  ASSERT_TRUE(fromBeyond.ok() && fromHeld.ok());
  EXPECT_EQ(*fromBeyond, *fromHeld);
}

TEST(HalftoneScreenTables, StepTableRefusesReadingsWithoutARange) {
  const std::vector<double> flat(17, 0.8);
  std::vector<double> notANumber = evenReadings(16);
  notANumber[4] = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(BuildStepTable(flat, 0).ok()) << "equal readings";
  EXPECT_FALSE(BuildStepTable(evenReadings(16), 17).ok());
  EXPECT_FALSE(BuildStepTable(evenReadings(16), -1).ok());
  EXPECT_FALSE(BuildStepTable(std::vector<double>(16, 1.0), 0).ok()) << "16 readings";
  EXPECT_FALSE(BuildStepTable(notANumber, 0).ok());
}

}  // namespace
