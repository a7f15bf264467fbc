#pragma once
// Curve tools of the curve dialogs: a least-squares polynomial through measured points,
// control points interpolated into curve tables, and small helpers on curve tables.
//
// Curves are 32-bit floats. Each function takes the caller's count together with buffers
// that know their own size: a count beyond its buffer gives the failure value, so a
// caller's fixed point arrays with a count of used points work as they are. None of the
// table functions allocates; they may run per line.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The table length of ResampleCurve and the longest curve SmoothCurve takes.
inline constexpr int kCurveTableSize = 256;

// The sum over the first count values of (value / 100)^k, in double precision; 0 when the
// count is not within the values.
double SumOfPowers(std::span<const float> values, int count, int k);

// Least-squares polynomial through the points (x on a 0..100 scale, y), tabulated into n
// entries: with t = i / (n - 1), entry n - 1 - i holds p(t), so entry 0 is p(1) and entry
// n - 1 is p(0). Degrees 1 to 4 are fitted as they are; any other degree as 5.
// 1 on success; 0 when the system cannot be solved: fewer distinct abscissae than the
// polynomial has coefficients, a table shorter than 2, or a count beyond its buffer.
int FitPolynomial(int count, std::span<const float> x, std::span<const float> y, int n, std::span<float> table,
                  int degree);

// Straight lines between consecutive control points into a table of `size` entries, each
// point's x (0 to 255) placed at index x (size - 1) / 255; points may run backwards. The
// last point's y is stored at its own index; entries outside the points' range are left
// as they were. 1; 0 (table untouched) for fewer than two points, an x outside 0..255, or
// a count or size beyond its buffer.
int FillCurveTable(int count, std::span<const float> y, std::span<const float> x, int size, std::span<float> table);

// Raises, in order, every value below the one before it to that value. 1 when the curve
// was already non-decreasing (or the count is not within the curve, which is then left
// alone), 0 when values were raised.
int MakeNonDecreasing(std::span<float> curve, int count);

// Interpolates control points at whole percentages (0..100, not decreasing) into the
// kCurveTableSize entries of the table, spread over the first `size` entries; the last
// entry always gets the last ordinate. 1; 0 (table untouched) when the size is smaller
// than the count or above kCurveTableSize, for fewer than two points, a position outside
// 0..100 or decreasing, or a count or table beyond its buffer.
int ResampleCurve(int count, std::span<const float> y, std::span<const std::int32_t> positions, int size,
                  std::span<float> table);

// Smooths the first count entries in place with a running mean of four, `passes` times
// (0 means 3) and never letting an entry fall below the one before it. Nothing happens for
// a negative pass count or a count that is not 1..kCurveTableSize within the curve.
void SmoothCurve(std::span<float> curve, int count, int passes);

// out[i] = (in[i] - min) * scale / (max - min) over the first count values, max being at
// least the smallest positive normal float. 1; 0 (out untouched) for a count that is not
// positive or beyond a buffer, and for values that are all the same (no range to scale).
int RescaleToRange(int count, std::span<const float> in, std::span<float> out, float scale);

// One point of a point set: the first coordinate is the one the kernel fit uses, the
// first value the value fitted there.
struct PointSetPoint {
  float coordinates[3] = {};
  std::uint8_t values[3] = {};
};

struct PointSet {
  std::vector<PointSetPoint> points;
};

// A set with room for count zeroed points; nothing when the count is not positive.
std::optional<PointSet> PointSetNew(int count);

// Reads the set's points from a text file: per point three decimal numbers (the
// coordinates) and three whole numbers 0..255 (the values), separated by blanks or line
// ends. 1 when every point was read; 0 when the file cannot be opened or does not hold
// that many well-formed points.
int PointSetLoad(PointSet& set, const std::string& path);
