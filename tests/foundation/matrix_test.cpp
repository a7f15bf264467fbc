/*
 * Tests the matrix routines against hand-worked values and against each other, such as an inverse
 * multiplied by its original. Small helpers build a Matrix from nested rows and compare it element
 * by element within a tolerance, so each case reads as its literal rows. Operations that can
 * refuse return an optional. It stays empty on mismatched shapes, singular or non-finite input, or
 * out-of-range indices, and the tests check those refusals beside the results.
 */
#include "foundation/maths/matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

using Rows = std::vector<std::vector<double>>;

// Takes the column count from the first row and reads that many values from each row, so the rows
// must be equal in length; no rows at all gives a 0 x 0 matrix.
Matrix matrixOf(const Rows& rows) {
  Matrix m = *MatrixNew(static_cast<int>(rows.size()), rows.empty() ? 0 : static_cast<int>(rows[0].size()));
  for (int i = 0; i < m.rows(); ++i)
    for (int j = 0; j < m.cols(); ++j) m(i, j) = rows[i][j];
  return m;
}

// An ASSERT here returns only from this helper on a shape mismatch, and the calling test goes on.
void expectMatrixNear(const Matrix& actual, const Rows& expected, double tolerance, const std::string& what) {
  ASSERT_EQ(actual.rows(), static_cast<int>(expected.size())) << what;
  for (int i = 0; i < actual.rows(); ++i) {
    ASSERT_EQ(actual.cols(), static_cast<int>(expected[i].size())) << what;
    for (int j = 0; j < actual.cols(); ++j) EXPECT_NEAR(actual(i, j), expected[i][j], tolerance) << what << " (" << i << ", " << j << ")";
  }
}

Rows identityRows(int n) {
  Rows rows(n, std::vector<double>(n, 0.0));
  for (int i = 0; i < n; ++i) rows[i][i] = 1.0;
  return rows;
}

// Well-conditioned matrices of every size the system inverts and one beyond the elements
// kept inside the object; zeros in row 0 take the expansion past elements it skips.
Rows testMatrix(int n) {
  Rows rows(n, std::vector<double>(n));
  // For n = 3 this gives {5, 1, -1}, {0, 6, 1}, {2, 0, 7}: a diagonal of n + 2 + i and
  // off-diagonal values from -2 to 2.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) rows[i][j] = i == j ? n + 2.0 + i : ((i * 7 + j * 3) % 5) - 2.0;
  return rows;
}

TEST(MatrixInverse, KnownInversesComeOutExactly) {
  struct Case {
    const char* name;
    Rows matrix;
    Rows inverse;
  };
  // The 2 x 2 inverse is the adjugate over the determinant 4 * 6 - 7 * 2 = 10, giving 0.6, -0.7,
  // -0.2, 0.4.
  const Case cases[] = {
      {"1 x 1", {{4}}, {{0.25}}},
      {"2 x 2", {{4, 7}, {2, 6}}, {{0.6, -0.7}, {-0.2, 0.4}}},
      {"3 x 3", {{4, 7, 2}, {3, 6, 1}, {2, 5, 3}}, {{13 / 9.0, -11 / 9.0, -5 / 9.0}, {-7 / 9.0, 8 / 9.0, 2 / 9.0}, {3 / 9.0, -6 / 9.0, 3 / 9.0}}},
      {"4 x 4 diagonal with a zero in row 0",
       {{2, 0, 0, 0}, {0, 4, 0, 0}, {0, 0, 8, 0}, {0, 0, 0, -0.5}},
       {{0.5, 0, 0, 0}, {0, 0.25, 0, 0}, {0, 0, 0.125, 0}, {0, 0, 0, -2}}},
  };
  for (const Case& c : cases) {
    std::optional<Matrix> inverse = MatrixInverse(matrixOf(c.matrix));
    ASSERT_TRUE(inverse) << c.name;
    expectMatrixNear(*inverse, c.inverse, 1e-12, c.name);
  }
}

TEST(MatrixInverse, TimesTheOriginalGivesTheIdentity) {
  for (int n = 1; n <= 7; ++n) {
    const Matrix a = matrixOf(testMatrix(n));
    std::optional<Matrix> inverse = MatrixInverse(a);
    ASSERT_TRUE(inverse) << n;
    expectMatrixNear(*MatrixMultiply(a, *inverse), identityRows(n), 1e-12, "A x inverse, n = " + std::to_string(n));
    expectMatrixNear(*MatrixMultiply(*inverse, a), identityRows(n), 1e-12, "inverse x A, n = " + std::to_string(n));
  }
}

TEST(MatrixInverse, RefusesSingularAndNonSquareMatrices) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    Rows matrix;
  };
  const Case cases[] = {
      {"zero 1 x 1", {{0}}},
      {"dependent rows", {{1, 2}, {2, 4}}},
      {"third row the sum of the others", {{1, 2, 3}, {4, 5, 6}, {5, 7, 9}}},
      {"zero row in a 4 x 4", {{1, 2, 3, 4}, {0, 0, 0, 0}, {5, 6, 7, 8}, {9, 1, 2, 3}}},
      {"equal columns in a 5 x 5", {{1, 1, 2, 3, 4}, {2, 2, 0, 1, 1}, {3, 3, 1, 0, 2}, {4, 4, 2, 1, 0}, {5, 5, 1, 2, 3}}},
      {"not square", {{1, 2, 3}, {4, 5, 6}}},
      // A determinant so small that 1 / det overflows would give inf, not an inverse.
      {"subnormal determinant", {{1e-310}}},
      {"not a number", {{nan, 1}, {1, 1}}},
  };
  // The refusal is an empty optional in every case.
  for (const Case& c : cases) EXPECT_FALSE(MatrixInverse(matrixOf(c.matrix))) << c.name;
}

TEST(MatrixDeterminant, MatchesKnownValuesAtEverySize) {
  struct Case {
    const char* name;
    Rows matrix;
    double determinant;
  };
  const Case cases[] = {
      {"1 x 1", {{-3}}, -3},
      {"2 x 2", {{4, 7}, {2, 6}}, 10},
      {"3 x 3", {{4, 7, 2}, {3, 6, 1}, {2, 5, 3}}, 9},
      {"4 x 4 triangular", {{2, 5, 7, 1}, {0, 3, 8, 2}, {0, 0, -1, 4}, {0, 0, 0, 5}}, -30},
      {"4 x 4 row swap of the identity", {{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}, -1},
      {"5 x 5 lower triangular", {{1, 0, 0, 0, 0}, {3, 2, 0, 0, 0}, {4, 5, 3, 0, 0}, {6, 7, 8, 4, 0}, {9, 1, 2, 3, 5}}, 120},
      {"not square", {{1, 2, 3}, {4, 5, 6}}, 0},
  };
  // Triangular cases are the product of their diagonals, 2 * 3 * -1 * 5 = -30 and 1 * 2 * 3 * 4 *
  // 5 = 120. One row swap flips the sign to -1, and a non-square matrix gives 0 rather than a
  // refusal.
  for (const Case& c : cases) EXPECT_NEAR(MatrixDeterminant(matrixOf(c.matrix)), c.determinant, 1e-12) << c.name;
}

TEST(MatrixMinor, DropsTheRowAndColumnAndTheCofactorCarriesTheSign) {
  const Matrix a = matrixOf({{1, 2, 3}, {4, 5, 6}, {7, 8, 10}});
  // Dropping row 1 and column 0 leaves {2, 3}, {8, 10}; the sign (-1)^(1+0) makes the cofactor
  // -(20 - 24) = 4.
  expectMatrixNear(*MatrixMinor(a, 1, 0), {{2, 3}, {8, 10}}, 0, "minor (1, 0)");
  EXPECT_DOUBLE_EQ(MatrixCofactor(a, 1, 0), -(2 * 10 - 3 * 8));
  EXPECT_DOUBLE_EQ(MatrixCofactor(a, 2, 2), 1 * 5 - 2 * 4);
  // Out-of-range minor indices give no matrix, while the cofactor has no optional and gives 0
  // instead.
  EXPECT_FALSE(MatrixMinor(a, 3, 0));
  EXPECT_FALSE(MatrixMinor(a, 0, -1));
  EXPECT_DOUBLE_EQ(MatrixCofactor(a, 0, 3), 0.0);
}

TEST(MatrixMultiply, SumsRowsTimesColumnsAndRefusesMismatchedSizes) {
  const Matrix a = matrixOf({{1, 2, 3}, {4, 5, 6}});
  const Matrix b = matrixOf({{7, 8}, {9, 10}, {11, 12}});
  // The first element is 1 * 7 + 2 * 9 + 3 * 11 = 58.
  expectMatrixNear(*MatrixMultiply(a, b), {{58, 64}, {139, 154}}, 0, "2 x 3 by 3 x 2");
  expectMatrixNear(*MatrixMultiply(b, a), {{39, 54, 69}, {49, 68, 87}, {59, 82, 105}}, 0, "3 x 2 by 2 x 3");
  // The colour conversions multiply a row vector by a 3 x 3 matrix.
  expectMatrixNear(*MatrixMultiply(matrixOf({{1, 0.5, 0.25}}), matrixOf({{4, 0, 0}, {0, 2, 0}, {0, 0, 8}})), {{4, 1, 2}}, 0,
                   "row vector");
  // A 2 x 3 matrix by itself is refused, as its 3 columns do not meet its 2 rows.
  EXPECT_FALSE(MatrixMultiply(a, a));
}

TEST(MatrixNew, MakesZeroedMatricesOfAnyShapeButNoNegativeOne) {
  const std::pair<int, int> shapes[] = {{0, 0}, {1, 1}, {3, 4}, {6, 6}, {7, 9}};
  for (auto [rows, cols] : shapes) {
    std::optional<Matrix> m = MatrixNew(rows, cols);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->rows(), rows);
    EXPECT_EQ(m->cols(), cols);
    // MatrixIsZero reports with an int, 1 for all zero, and a 0 x 0 matrix counts as zero.
    EXPECT_EQ(MatrixIsZero(*m), 1);
  }
  EXPECT_FALSE(MatrixNew(-1, 3));
  EXPECT_FALSE(MatrixNew(3, -1));
}

TEST(MatrixElementWise, AddTransposeIdentityAndVandermonde) {
  const Matrix a = matrixOf({{1, -2, 3}, {4, 5, -6}});
  expectMatrixNear(*MatrixAdd(a, a), {{2, -4, 6}, {8, 10, -12}}, 0, "sum");
  // A 2 x 3 matrix plus its 3 x 2 transpose is refused for the shape mismatch.
  EXPECT_FALSE(MatrixAdd(a, MatrixTranspose(a)));
  expectMatrixNear(MatrixTranspose(a), {{1, 4}, {-2, 5}, {3, -6}}, 0, "transpose");

  Matrix m = matrixOf({{5, 5, 5}, {5, 5, 5}});
  // On a non-square matrix the identity fills only the leading diagonal and zeroes the rest,
  // overwriting every 5.
  EXPECT_EQ(MatrixSetIdentity(m), 1);
  expectMatrixNear(m, {{1, 0, 0}, {0, 1, 0}}, 0, "identity");

  const double values[] = {2, -1, 0.5};
  // Each row is 1, x, x squared for one value: 0.5 gives 1, 0.5, 0.25.
  expectMatrixNear(MatrixVandermonde(values), {{1, 2, 4}, {1, -1, 1}, {1, 0.5, 0.25}}, 0, "Vandermonde");
}

TEST(MatrixElementWise, NormsAndTheZeroTest) {
  const Matrix a = matrixOf({{3, -4}, {0, 1}});
  // The absolute sum is 3 + 4 + 0 + 1 = 8, the norm is the square root of 9 + 16 + 0 + 1 = 26, and
  // the largest absolute value is 4.
  EXPECT_DOUBLE_EQ(MatrixSumAbs(a), 8);
  EXPECT_DOUBLE_EQ(MatrixNorm(a), std::sqrt(26.0));
  EXPECT_DOUBLE_EQ(MatrixMaxAbs(a), 4);
  EXPECT_EQ(MatrixIsZero(a), 0);
  // Negative zero counts as zero.
  EXPECT_EQ(MatrixIsZero(matrixOf({{0, 0}, {0, -0.0}})), 1);

  const Matrix empty = *MatrixNew(0, 0);
  // A 0 x 0 matrix is zero and all its norms are 0.
  EXPECT_EQ(MatrixIsZero(empty), 1);
  EXPECT_EQ(MatrixSumAbs(empty), 0);
  EXPECT_EQ(MatrixNorm(empty), 0);
  EXPECT_EQ(MatrixMaxAbs(empty), 0);
}

}  // namespace
