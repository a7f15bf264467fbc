/*
 * Builds dense double matrices and performs the operations that matrix.h declares. A matrix is
 * created only through MatrixNew, which refuses negative sizes, so dereferencing the result of
 * MatrixNew in the functions below never meets an empty optional. MatrixInverse divides cofactors
 * by MatrixDeterminant. For sizes above 3, the determinant expands through MatrixCofactor and
 * MatrixMinor, which call each other recursively until they reach the written-out cases for 3 x 3
 * and smaller.
 */
#include "foundation/maths/matrix.h"

#include <algorithm>
#include <cmath>

Matrix::Matrix(int rows, int cols) : rows_(rows), cols_(cols) {
  // Only a matrix with more than 36 elements fills the heap vector; a smaller one uses the inline
  // array, which its initializer has already zeroed. For example, 6 x 6 = 36 stays inline, while 7
  // x 6 = 42 goes to the heap.
  if (elementCount() > kInlineElements) heap_.assign(elementCount(), 0.0);
}

std::optional<Matrix> MatrixNew(int rows, int cols) {
  if (rows < 0 || cols < 0) return std::nullopt;
  return Matrix(rows, cols);
}

namespace {

bool sameSize(const Matrix& a, const Matrix& b) { return a.rows() == b.rows() && a.cols() == b.cols(); }

// Every element of the matrix, row by row.
template <class Function>
void forEachElement(const Matrix& a, Function function) {
  for (int i = 0; i < a.rows(); ++i)
    for (int j = 0; j < a.cols(); ++j) function(a(i, j));
}

}  // namespace

std::optional<Matrix> MatrixMultiply(const Matrix& a, const Matrix& b) {
  if (a.cols() != b.rows()) return std::nullopt;
  Matrix product = *MatrixNew(a.rows(), b.cols());
  for (int i = 0; i < a.rows(); ++i) {
    for (int j = 0; j < b.cols(); ++j) {
      double sum = 0.0;
      for (int k = 0; k < a.cols(); ++k) sum += a(i, k) * b(k, j);
      product(i, j) = sum;
    }
  }
  return product;
}

std::optional<Matrix> MatrixInverse(const Matrix& a) {
  if (a.rows() != a.cols()) return std::nullopt;
  const double determinant = MatrixDeterminant(a);
  // A NaN or infinite determinant is refused along with 0, because dividing by it would spread
  // non-finite values into every element.
  if (determinant == 0.0 || !std::isfinite(determinant)) return std::nullopt;
  Matrix inverse = *MatrixNew(a.rows(), a.cols());
  for (int i = 0; i < a.rows(); ++i) {
    for (int j = 0; j < a.cols(); ++j) {
      // The indices are swapped on purpose: the adjugate is the transpose of the cofactor matrix,
      // so element (i, j) takes cofactor (j, i).
      inverse(i, j) = MatrixCofactor(a, j, i) / determinant;
      if (!std::isfinite(inverse(i, j))) return std::nullopt;
    }
  }
  return inverse;
}

double MatrixDeterminant(const Matrix& a) {
  if (a.rows() != a.cols()) return 0.0;
  switch (a.rows()) {
    case 0:
      return 1.0;
    case 1:
      return a(0, 0);
    case 2:
      return a(0, 0) * a(1, 1) - a(0, 1) * a(1, 0);
    case 3:
      return a(0, 0) * a(1, 1) * a(2, 2) + a(0, 1) * a(1, 2) * a(2, 0) + a(0, 2) * a(1, 0) * a(2, 1) -
             a(0, 2) * a(1, 1) * a(2, 0) - a(0, 0) * a(1, 2) * a(2, 1) - a(0, 1) * a(1, 0) * a(2, 2);
    default: {
      double determinant = 0.0;
      for (int i = 0; i < a.cols(); ++i) {
        // A zero element adds nothing, so skipping it also skips the whole recursive determinant
        // of its minor.
        if (a(0, i) != 0.0) determinant += a(0, i) * MatrixCofactor(a, 0, i);
      }
      return determinant;
    }
  }
}

double MatrixCofactor(const Matrix& a, int row, int col) {
  std::optional<Matrix> minor = MatrixMinor(a, row, col);
  if (!minor) return 0.0;
  const double determinant = MatrixDeterminant(*minor);
  return (row + col) % 2 == 0 ? determinant : -determinant;
}

std::optional<Matrix> MatrixMinor(const Matrix& a, int row, int col) {
  if (row < 0 || row >= a.rows() || col < 0 || col >= a.cols()) return std::nullopt;
  Matrix minor = *MatrixNew(a.rows() - 1, a.cols() - 1);
  // Here target counts the rows written so far, and targetCol restarts for each row. For example,
  // dropping row 1 of a 3 x 3 matrix sends rows 0 and 2 to rows 0 and 1 of the minor.
  for (int i = 0, target = 0; i < a.rows(); ++i) {
    if (i == row) continue;
    for (int j = 0, targetCol = 0; j < a.cols(); ++j) {
      if (j != col) minor(target, targetCol++) = a(i, j);
    }
    ++target;
  }
  return minor;
}

std::optional<Matrix> MatrixAdd(const Matrix& a, const Matrix& b) {
  if (!sameSize(a, b)) return std::nullopt;
  Matrix sum = *MatrixNew(a.rows(), a.cols());
  for (int i = 0; i < a.rows(); ++i)
    for (int j = 0; j < a.cols(); ++j) sum(i, j) = a(i, j) + b(i, j);
  return sum;
}

Matrix MatrixTranspose(const Matrix& a) {
  Matrix transposed = *MatrixNew(a.cols(), a.rows());
  for (int i = 0; i < a.rows(); ++i)
    for (int j = 0; j < a.cols(); ++j) transposed(j, i) = a(i, j);
  return transposed;
}

int MatrixSetIdentity(Matrix& a) {
  for (int i = 0; i < a.rows(); ++i)
    for (int j = 0; j < a.cols(); ++j) a(i, j) = i == j ? 1.0 : 0.0;
  return 1;
}

Matrix MatrixVandermonde(std::span<const double> values) {
  const int n = static_cast<int>(values.size());
  Matrix vandermonde = *MatrixNew(n, n);
  for (int k = 0; k < n; ++k)
    for (int power = 0; power < n; ++power) vandermonde(k, power) = std::pow(values[k], power);
  return vandermonde;
}

int MatrixIsZero(const Matrix& a) {
  bool zero = true;
  // Once a nonzero element is seen, zero stays false. A NaN compares unequal to 0, so it also
  // counts as nonzero.
  forEachElement(a, [&](double value) { zero = zero && value == 0.0; });
  return zero ? 1 : 0;
}

double MatrixSumAbs(const Matrix& a) {
  double sum = 0.0;
  forEachElement(a, [&](double value) { sum += std::fabs(value); });
  return sum;
}

double MatrixNorm(const Matrix& a) {
  double sumOfSquares = 0.0;
  forEachElement(a, [&](double value) { sumOfSquares += value * value; });
  return std::sqrt(sumOfSquares);
}

double MatrixMaxAbs(const Matrix& a) {
  double largest = 0.0;
  // Since std::max(largest, NaN) returns largest, a NaN element is passed over. Starting from 0
  // gives 0 for an empty matrix.
  forEachElement(a, [&](double value) { largest = std::max(largest, std::fabs(value)); });
  return largest;
}
