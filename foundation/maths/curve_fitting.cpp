#include "foundation/maths/curve_fitting.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "foundation/maths/matrix.h"
#include "platform/regular_file.h"
#include "platform/text_lines.h"
#include "platform/text_numbers.h"

namespace {

// The count is that of the first `count` elements of every buffer.
template <class... Buffers>
bool countFits(int count, const Buffers&... buffers) {
  return count >= 0 && ((static_cast<std::size_t>(count) <= buffers.size()) && ...);
}

// (y1 - y0) / span in single precision. Two points closer than one table step give a span
// of 0; the one entry such a segment may still write then gets y0 instead of 0 x inf.
float segmentSlope(float y0, float y1, int span) {
  return span == 0 ? 0.0f : (y1 - y0) / static_cast<float>(span);
}

// Whether the first count abscissae hold at least `needed` different values; with fewer
// the normal matrix is singular, though rounding may hide that from its determinant.
bool enoughDistinctValues(std::span<const float> x, int count, int needed) {
  int distinct = 0;
  for (int i = 0; i < count && distinct < needed; ++i) {
    if (std::find(x.begin(), x.begin() + i, x[i]) == x.begin() + i) ++distinct;
  }
  return distinct >= needed;
}

// Index of an x on the 0..255 scale in a table of `size` entries: the product in single
// precision, the division in double. The caller has checked 0 <= x <= 255; the limit keeps
// the index inside even a huge table, whose float product may round up.
int tableIndex(float x, int size) {
  return std::min(static_cast<int>(x * static_cast<float>(size - 1) / 255.0), size - 1);
}

}  // namespace

double SumOfPowers(std::span<const float> values, int count, int k) {
  if (!countFits(count, values)) return 0.0;
  double sum = 0.0;
  for (int i = 0; i < count; ++i) sum += std::pow(static_cast<double>(values[i]) / 100.0, k);
  return sum;
}

int FitPolynomial(int count, std::span<const float> x, std::span<const float> y, int n, std::span<float> table,
                  int degree) {
  const int coefficients = degree >= 1 && degree <= 4 ? degree + 1 : 6;
  if (!countFits(count, x, y) || n < 2 || !countFits(n, table)) return 0;
  if (!enoughDistinctValues(x, count, coefficients)) return 0;

  Matrix normal = *MatrixNew(coefficients, coefficients);
  Matrix rightSide = *MatrixNew(coefficients, 1);
  for (int i = 0; i < coefficients; ++i) {
    for (int j = 0; j < coefficients; ++j) normal(i, j) = SumOfPowers(x, count, i + j);
    double sum = 0.0;
    for (int p = 0; p < count; ++p) sum += static_cast<double>(y[p]) * std::pow(static_cast<double>(x[p]) / 100.0, i);
    rightSide(i, 0) = sum;
  }
  std::optional<Matrix> inverse = MatrixInverse(normal);
  if (!inverse) return 0;
  std::optional<Matrix> polynomial = MatrixMultiply(*inverse, rightSide);
  if (!polynomial) return 0;

  Matrix powers = *MatrixNew(1, coefficients);
  for (int i = 0; i < n; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(n - 1);
    for (int k = 0; k < coefficients; ++k) powers(0, k) = std::pow(t, k);
    table[n - 1 - i] = static_cast<float>((*MatrixMultiply(powers, *polynomial))(0, 0));
  }
  return 1;
}

int FillCurveTable(int count, std::span<const float> y, std::span<const float> x, int size, std::span<float> table) {
  if (count < 2 || !countFits(count, y, x) || size < 1 || !countFits(size, table)) return 0;
  // Also refuses NaN: every index written must lie inside the table.
  const bool inRange = std::all_of(x.begin(), x.begin() + count, [](float v) { return v >= 0.0f && v <= 255.0f; });
  if (!inRange) return 0;

  int end = 0;
  for (int k = 0; k + 1 < count; ++k) {
    const float x0 = x[k], x1 = x[k + 1], y0 = y[k];
    const int start = tableIndex(x0, size);
    end = tableIndex(x1, size);
    // The span counts `size` steps over the scale, one more than the indices do.
    const int span = std::abs(static_cast<int>((x1 - x0) * static_cast<float>(size) / 255.0));
    const float slope = segmentSlope(y0, y[k + 1], span);
    if (start < end) {
      for (int j = 0; j < end - start; ++j) table[start + j] = y0 + static_cast<float>(j) * slope;
    } else {
      for (int j = 0; j < start - end; ++j) table[start - j] = y0 + static_cast<float>(j) * slope;
    }
  }
  table[end] = y[count - 1];
  return 1;
}

int MakeNonDecreasing(std::span<float> curve, int count) {
  if (!countFits(count, curve)) return 1;
  int unchanged = 1;
  for (int i = 1; i < count; ++i) {
    if (curve[i] < curve[i - 1]) {
      curve[i] = curve[i - 1];
      unchanged = 0;
    }
  }
  return unchanged;
}

int ResampleCurve(int count, std::span<const float> y, std::span<const std::int32_t> positions, int size,
                  std::span<float> table) {
  if (count < 2 || !countFits(count, y, positions) || !countFits(kCurveTableSize, table)) return 0;
  if (size < count || size > kCurveTableSize) return 0;
  for (int k = 0; k < count; ++k) {
    if (positions[k] < 0 || positions[k] > 100 || (k > 0 && positions[k] < positions[k - 1])) return 0;
  }

  int i = 0;
  for (int k = 0; k + 1 < count; ++k) {
    const int end = size * positions[k + 1] / 100;
    const int span = size * (positions[k + 1] - positions[k]) / 100;
    const float slope = segmentSlope(y[k], y[k + 1], span);
    for (int j = 0; i < end; ++i, ++j) table[i] = y[k] + static_cast<float>(j) * slope;
  }
  table[kCurveTableSize - 1] = y[count - 1];
  return 1;
}

void SmoothCurve(std::span<float> curve, int count, int passes) {
  if (passes < 0 || count < 1 || count > kCurveTableSize || !countFits(count, curve)) return;
  if (passes == 0) passes = 3;
  const int last = count - 1;
  std::array<float, kCurveTableSize> copy;
  for (int pass = 0; pass < passes; ++pass) {
    std::copy(curve.begin(), curve.begin() + count, copy.begin());
    // The first pass smooths the ends with the neighbours they have; later passes keep
    // entries 0, 1 and the last.
    const bool first = pass == 0;
    const int from = first ? 0 : 2;
    const int to = first ? last : last - 1;
    for (int i = from; i <= to; ++i) {
      const float next = i < last && copy[i + 1] >= 0.0f ? copy[i + 1] : copy[i];
      float mean;
      if (i == 0) {
        mean = (copy[0] + next) / 2.0f;
      } else if (i == 1) {
        mean = (copy[0] + copy[1] + next) / 3.0f;
      } else {
        mean = (copy[i - 2] + copy[i - 1] + copy[i] + next) / 4.0f;
      }
      curve[i] = i > 0 ? std::max(mean, curve[i - 1]) : mean;
    }
  }
}

int RescaleToRange(int count, std::span<const float> in, std::span<float> out, float scale) {
  if (count < 1 || !countFits(count, in, out)) return 0;
  float min = FLT_MAX;
  float max = FLT_MIN;
  for (int i = 0; i < count; ++i) {
    min = std::min(min, in[i]);
    max = std::max(max, in[i]);
  }
  const float range = max - min;
  if (!(range > 0.0f)) return 0;
  for (int i = 0; i < count; ++i) out[i] = (in[i] - min) * scale / range;
  return 1;
}

std::optional<PointSet> PointSetNew(int count) {
  if (count <= 0) return std::nullopt;
  PointSet set;
  set.points.resize(static_cast<std::size_t>(count));
  return set;
}

namespace {

// The blank-separated words of a text file, across line ends, one by one.
class WordReader {
 public:
  explicit WordReader(std::istream& in) : lines_(in) {}

  bool next(std::string_view& word) {
    for (;;) {
      const std::size_t begin = line_.find_first_not_of(" \t\f\v", position_);
      if (begin != std::string::npos) {
        position_ = std::min(line_.find_first_of(" \t\f\v", begin), line_.size());
        word = std::string_view(line_).substr(begin, position_ - begin);
        return true;
      }
      if (!lines_.next(line_)) return false;
      position_ = 0;
    }
  }

 private:
  platform::TextLineReader lines_;
  std::string line_;
  std::size_t position_ = 0;
};

std::optional<float> nextFloat(WordReader& words) {
  std::string_view word;
  return words.next(word) ? platform::parseFloat(word) : std::nullopt;
}

std::optional<std::uint8_t> nextByte(WordReader& words) {
  std::string_view word;
  if (!words.next(word)) return std::nullopt;
  const std::optional<std::int64_t> number = platform::parseInteger(word);
  if (!number || *number < 0 || *number > 255) return std::nullopt;
  return static_cast<std::uint8_t>(*number);
}

bool readPoint(WordReader& words, PointSetPoint& point) {
  for (float& coordinate : point.coordinates) {
    const std::optional<float> number = nextFloat(words);
    if (!number) return false;
    coordinate = *number;
  }
  for (std::uint8_t& value : point.values) {
    const std::optional<std::uint8_t> number = nextByte(words);
    if (!number) return false;
    value = *number;
  }
  return true;
}

}  // namespace

int PointSetLoad(PointSet& set, const std::string& path) {
  platform::Result<platform::RegularFileStream> file = platform::RegularFileStream::open(path);
  if (!file) return 0;
  WordReader words(file->stream());
  std::vector<PointSetPoint> points(set.points.size());
  for (PointSetPoint& point : points) {
    if (!readPoint(words, point)) return 0;
  }
  set.points = std::move(points);
  return 1;
}
