#pragma once
// Small dense matrices in double precision, for the colour conversions and the curve fits.
//
// The determinant and the inverse go by cofactors: simple and deterministic in the order
// of their sums, but a factorial number of steps, so they serve the small systems of the
// system (3 x 3 colour matrices, fits of at most 6 x 6). Matrices up to 6 x 6 keep their
// elements inside the object, so those operations never touch the heap.

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class Matrix {
 public:
  std::int32_t rows() const { return rows_; }
  std::int32_t cols() const { return cols_; }

  double& operator()(int row, int col) { return data()[index(row, col)]; }
  double operator()(int row, int col) const { return data()[index(row, col)]; }

 private:
  friend std::optional<Matrix> MatrixNew(int rows, int cols);

  static constexpr std::size_t kInlineElements = 36;

  Matrix(int rows, int cols);

  std::size_t elementCount() const { return static_cast<std::size_t>(rows_) * static_cast<std::size_t>(cols_); }
  std::size_t index(int row, int col) const {
    assert(row >= 0 && row < rows_ && col >= 0 && col < cols_);
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(cols_) + static_cast<std::size_t>(col);
  }
  double* data() { return elementCount() <= kInlineElements ? inline_.data() : heap_.data(); }
  const double* data() const { return elementCount() <= kInlineElements ? inline_.data() : heap_.data(); }

  std::int32_t rows_ = 0;
  std::int32_t cols_ = 0;
  std::array<double, kInlineElements> inline_{};
  std::vector<double> heap_;  // used only above kInlineElements
};

// A zeroed rows x cols matrix (either may be 0); nothing when a size is negative.
std::optional<Matrix> MatrixNew(int rows, int cols);

// A (r x n) times B (n x c): element (i, j) is the sum over k, in order, of A(i, k) B(k, j).
// Nothing when A's columns differ from B's rows.
std::optional<Matrix> MatrixMultiply(const Matrix& a, const Matrix& b);

// The adjugate divided by the determinant. Nothing when the matrix is not square, when its
// determinant is 0 or not finite, or when an element of the inverse would not be finite
// (a determinant so small that the division overflows).
std::optional<Matrix> MatrixInverse(const Matrix& a);

// 1 x 1: the element; 2 x 2 and 3 x 3 written out (Sarrus); larger: expansion along row 0
// over its nonzero elements. 0 for a matrix that is not square; 1 for the empty matrix
// (the empty product), which makes the inverse of a 1 x 1 matrix come out as 1 / a.
double MatrixDeterminant(const Matrix& a);

// (-1)^(row + col) times the determinant of the minor; 0 when row or col is outside.
double MatrixCofactor(const Matrix& a, int row, int col);

// A copy without that row and column; nothing when row or col is outside the matrix.
std::optional<Matrix> MatrixMinor(const Matrix& a, int row, int col);

// Element-wise sum; nothing when the sizes differ.
std::optional<Matrix> MatrixAdd(const Matrix& a, const Matrix& b);

Matrix MatrixTranspose(const Matrix& a);

// 1.0 on the diagonal, 0 elsewhere (any shape); returns 1.
int MatrixSetIdentity(Matrix& a);

// n x n for n values: row k holds values[k] to the powers 0 .. n - 1.
Matrix MatrixVandermonde(std::span<const double> values);

// 1 when every element is 0 (also for an empty matrix), else 0.
int MatrixIsZero(const Matrix& a);

// Sum of the absolute values; square root of the sum of squares; the largest absolute
// value. All 0 for an empty matrix.
double MatrixSumAbs(const Matrix& a);
double MatrixNorm(const Matrix& a);
double MatrixMaxAbs(const Matrix& a);
