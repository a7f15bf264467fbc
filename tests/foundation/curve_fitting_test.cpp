/*
 * Checks the curve routines against values worked out independently. FitPolynomial's least-squares
 * table is compared with the polynomial that produced its samples, with a closed-form regression
 * line and with the orthogonality of its residuals, and its coefficients are recovered by solving
 * a Vandermonde system. FillCurveTable and ResampleCurve tables are checked entry by entry through
 * the shared TableCase and expectTable. Every refusal case first fills its buffer with kUnfilled
 * and requires it to stay that way. MakeNonDecreasing, SmoothCurve and RescaleToRange are checked
 * on small vectors, and PointSetLoad on files written to a scratch folder.
 */
#include "foundation/maths/curve_fitting.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "foundation/maths/matrix.h"
#include "tests/support/scratch_folder.h"

namespace {

// Every buffer starts filled with this sentinel, so a refused call, or an entry outside the range
// a routine may write, can be told apart from an entry that was written.
constexpr float kUnfilled = -1.0f;

// p(t) for coefficients c0 + c1 t + c2 t^2 + ...
double polynomialAt(const std::vector<double>& coefficients, double t) {
  double value = 0.0;
  // Horner's rule from the highest coefficient down: the `k-- > 0` test stops after k = 0 without
  // the unsigned index wrapping, and an empty list gives 0. For {10, 80} at t = 0.5: 80, then 80 *
  // 0.5 + 10 = 50.
  for (std::size_t k = coefficients.size(); k-- > 0;) value = value * t + coefficients[k];
  return value;
}

// Samples at x = 0, step, ..., 100 of a polynomial in t = x / 100, with an optional
// deterministic disturbance per sample.
struct Samples {
  std::vector<float> x, y;
};

// With step 5 this gives 21 samples and with step 10 it gives 11. Noise, when given, is reused
// cyclically by sample index, so a five-value list repeats every five samples and each run gives
// the same data.
Samples sample(const std::vector<double>& coefficients, int step, const std::vector<float>& noise = {}) {
  Samples s;
  for (int x = 0; x <= 100; x += step) {
    const std::size_t i = s.x.size();
    s.x.push_back(static_cast<float>(x));
    s.y.push_back(static_cast<float>(polynomialAt(coefficients, x / 100.0)) + (noise.empty() ? 0.0f : noise[i % noise.size()]));
  }
  return s;
}

// A table of 101 entries holds p(1) at index 0 down to p(0) at index 100, so the value
// fitted at x (a whole percentage) sits at index 100 - x.
constexpr int kFitTable = 101;
// The float x is truncated to an int, so only whole percentages index exactly; x = 0 reads index
// 100 and x = 100 reads index 0.
float fittedAt(const std::array<float, kFitTable>& table, float x) { return table[kFitTable - 1 - static_cast<int>(x)]; }

// The six coefficients of the polynomial through the table at t = 0, 0.2, ..., 1.
std::vector<double> coefficientsOf(const std::array<float, kFitTable>& table) {
  std::vector<double> t, values;
  // Six equally spaced points, t = 0, 0.2, ..., 1, are the fewest that fix a polynomial of degree
  // up to five; for a lower-degree fit the higher coefficients solve to about 0.
  for (int x = 0; x <= 100; x += 20) {
    t.push_back(x / 100.0);
    values.push_back(fittedAt(table, static_cast<float>(x)));
  }
  Matrix right = *MatrixNew(6, 1);
  for (int i = 0; i < 6; ++i) right(i, 0) = values[i];
  // Solves V c = values by inverting the Vandermonde matrix of t and multiplying the inverse by
  // the column of table values.
  Matrix solved = *MatrixMultiply(*MatrixInverse(MatrixVandermonde(t)), right);
  std::vector<double> coefficients;
  for (int i = 0; i < 6; ++i) coefficients.push_back(solved(i, 0));
  return coefficients;
}

TEST(CurveFitting, RecoversAKnownPolynomialFromItsSamples) {
  // The inverse by cofactors loses about four digits on the 6 x 6 normal matrix: a quintic
  // comes out within about 0.1 (coefficients within 0.05 %); a quartic fit of the same
  // samples would be off by almost 1.
  const std::vector<double> quintic = {10, 20, -150, 600, -800, 400};
  struct Case {
    const char* name;
    int degree;
    std::vector<double> coefficients;
    double valueTolerance, coefficientTolerance;
  };
  const Case cases[] = {
      {"line", 1, {10, 80}, 1e-3, 0.05},
      {"quadratic", 2, {5, 30, 50}, 1e-3, 0.05},
      {"cubic", 3, {20, -40, 90, -30}, 1e-3, 0.05},
      {"quartic", 4, {1, 2, 30, -60, 70}, 1e-3, 0.05},
      {"quintic", 5, quintic, 0.25, 1},
      // Degrees outside 1 to 4 fit a quintic too.
      {"degree 0 fits a quintic", 0, quintic, 0.25, 1},
      {"degree 7 fits a quintic", 7, quintic, 0.25, 1},
  };
  for (const Case& c : cases) {
    // Step 5 gives 21 samples, more than the six coefficients even a quintic needs, so every case
    // is a true least-squares fit.
    const Samples s = sample(c.coefficients, 5);
    std::array<float, kFitTable> table;
    table.fill(kUnfilled);
    // ASSERT ends the test at the first failing case, because its table would still hold kUnfilled
    // and every check below it would fail with it.
    ASSERT_EQ(FitPolynomial(static_cast<int>(s.x.size()), s.x, s.y, kFitTable, table, c.degree), 1) << c.name;
    for (int x = 0; x <= 100; ++x) {
      EXPECT_NEAR(fittedAt(table, x), polynomialAt(c.coefficients, x / 100.0), c.valueTolerance) << c.name << " at " << x;
    }
    std::vector<double> expected = c.coefficients;
    // Padding with zeros to six coefficients means a line fit must give coefficients 2 to 5 within
    // the tolerance of 0, so a fit that bent the line fails here even if its values stay close.
    expected.resize(6, 0.0);
    const std::vector<double> recovered = coefficientsOf(table);
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(recovered[k], expected[k], c.coefficientTolerance) << c.name << " coefficient " << k;
  }
}

TEST(CurveFitting, DegreeOneThroughTwoPointsRunsFromPOfOneDown) {
  const float x[] = {0, 100}, y[] = {0, 100};
  std::array<float, 3> table{};
  // Three entries span t = 1, 0.5 and 0, so the line y = 100 t fills them with 100, 50 and 0, with
  // index 0 holding the right-hand end.
  ASSERT_EQ(FitPolynomial(2, x, y, 3, table, 1), 1);
  EXPECT_NEAR(table[0], 100.0f, 1e-4);
  EXPECT_NEAR(table[1], 50.0f, 1e-4);
  EXPECT_NEAR(table[2], 0.0f, 1e-4);
}

TEST(CurveFitting, NoisySamplesGiveTheLeastSquaresLine) {
  // Eleven samples of y = 10 + 80 t, each with one value of the five-value noise cycle added.
  const Samples s = sample({10, 80}, 10, {3, -2, 0.5f, -4, 1});
  std::array<float, kFitTable> table;
  ASSERT_EQ(FitPolynomial(static_cast<int>(s.x.size()), s.x, s.y, kFitTable, table, 1), 1);

  // The regression line in closed form.
  double meanT = 0, meanY = 0;
  // The comma operator adds to both sums in one statement; t is x / 100, the same variable the fit
  // works in.
  for (std::size_t i = 0; i < s.x.size(); ++i) meanT += s.x[i] / 100.0, meanY += s.y[i];
  meanT /= s.x.size();
  meanY /= s.x.size();
  double sxy = 0, sxx = 0;
  for (std::size_t i = 0; i < s.x.size(); ++i) {
    sxy += (s.x[i] / 100.0 - meanT) * (s.y[i] - meanY);
    sxx += (s.x[i] / 100.0 - meanT) * (s.x[i] / 100.0 - meanT);
  }
  // Ordinary least squares gives slope = Sxy / Sxx, and the line passes through the two means; the
  // fit must match it at x = 0, 25, 50, 75 and 100 to within 1e-3.
  const double slope = sxy / sxx, intercept = meanY - slope * meanT;
  for (int x = 0; x <= 100; x += 25) EXPECT_NEAR(fittedAt(table, x), intercept + slope * x / 100.0, 1e-3) << x;
}

TEST(CurveFitting, NoisySamplesLeaveResidualsOrthogonalToThePowers) {
  // What makes a fit least squares: the residuals have no component left along 1, t, t^2.
  const Samples s = sample({5, 30, 50}, 5, {2.5f, -1, -3, 0.25f, 4, -2.75f, 1.5f});
  std::array<float, kFitTable> table;
  ASSERT_EQ(FitPolynomial(static_cast<int>(s.x.size()), s.x, s.y, kFitTable, table, 2), 1);
  double residualSquares = 0;
  for (int k = 0; k <= 2; ++k) {
    double projection = 0;
    for (std::size_t i = 0; i < s.x.size(); ++i) {
      const double residual = s.y[i] - fittedAt(table, s.x[i]);
      // For a degree-2 least-squares fit, the normal equations make the sum of residual times t^k
      // zero for k = 0, 1 and 2. A fit that ignored a power would leave one of these sums away
      // from 0.
      projection += residual * std::pow(s.x[i] / 100.0, k);
      // Squares are summed only on the pass for k = 0, so each residual is counted once.
      if (k == 0) residualSquares += residual * residual;
    }
    EXPECT_NEAR(projection, 0.0, 1e-3) << "power " << k;
  }
  EXPECT_GT(residualSquares, 1.0);  // the noise is really there
}

TEST(CurveFitting, RefusesSystemsThatCannotBeSolved) {
  // `twice` repeats 0 and 50, leaving three distinct abscissae, too few for the four coefficients
  // of a cubic.
  const float x[] = {0, 25, 50, 75, 100}, twice[] = {0, 0, 50, 50, 100}, y[] = {1, 2, 3, 4, 5};
  struct Case {
    const char* name;
    int count;
    std::span<const float> x;
    int n;
    int degree;
  };
  // Each case breaks one requirement: enough points and distinct abscissae for the degree, a
  // positive count no larger than the points given, and a table of more than one entry that fits
  // the 10-entry buffer.
  const Case cases[] = {
      {"three points for a cubic", 3, x, 10, 3},
      {"five points but three abscissae for a cubic", 5, twice, 10, 3},
      {"one point for a line", 1, x, 10, 1},
      {"no points", 0, x, 10, 1},
      {"negative count", -2, x, 10, 1},
      {"count beyond the points", 6, x, 10, 1},
      {"a table of one entry", 5, x, 1, 1},
      {"a table longer than its buffer", 5, x, 11, 1},
  };
  for (const Case& c : cases) {
    std::array<float, 10> table;
    table.fill(kUnfilled);
    EXPECT_EQ(FitPolynomial(c.count, c.x, y, c.n, table, c.degree), 0) << c.name;
    // A refusal must write nothing, so every entry must still hold kUnfilled.
    for (float value : table) ASSERT_EQ(value, kUnfilled) << c.name;
  }
}

// Expected entries of a table; every entry outside [first, last] must stay untouched.
struct TableCase {
  const char* name;
  std::vector<float> x, y;
  int size;
  int first, last;
  std::vector<std::pair<int, float>> expected;
};

// alsoWritten names one index outside [first, last] that the routine may write; the default -1
// matches no index. Entries inside the range need only be finite, since each case lists expected
// values for just a few of them.
void expectTable(const std::vector<float>& table, const TableCase& c, int alsoWritten = -1) {
  for (auto [index, value] : c.expected) EXPECT_NEAR(table[index], value, 1e-3) << c.name << " entry " << index;
  for (int i = 0; i < static_cast<int>(table.size()); ++i) {
    if (i >= c.first && i <= c.last) {
      EXPECT_TRUE(std::isfinite(table[i])) << c.name << " entry " << i;
    } else if (i != alsoWritten) {
      EXPECT_EQ(table[i], kUnfilled) << c.name << " entry " << i;
    }
  }
}

TEST(CurveTable, FillsKnownTables) {
  // In a 256-entry table running from 0 to 255, entry i of the straight line is expected at i *
  // 255 / 256, so entry 128 is 127.5, while entry 255 holds the end value 255 exactly. The
  // 11-entry case follows the same rule, with entry i at 100 * i / 11.
  const float step = 255.0f / 256.0f;
  const TableCase cases[] = {
      {"two points over the scale", {0, 255}, {0, 255}, 256, 0, 255, {{0, 0}, {1, step}, {128, 128 * step}, {254, 254 * step}, {255, 255}}},
      {"several points",
       {0, 127.5f, 255},
       {0, 100, 50},
       256,
       0,
       255,
       {{0, 0}, {64, 50}, {126, 126 * 100 / 128.0f}, {127, 100}, {191, 75}, {254, 100 - 127 * 50 / 128.0f}, {255, 50}}},
      {"inner points leave the ends alone", {51, 204}, {10, 20}, 256, 51, 204, {{51, 10}, {203, 10 + 152 * 10 / 153.0f}, {204, 20}}},
      {"a curve running backwards", {255, 0}, {0, 255}, 256, 0, 255, {{255, 0}, {128, 127 * step}, {1, 254 * step}, {0, 255}}},
      // Closer than one table step: the segment's one entry gets its start value, not 0 x inf.
      {"points closer than a step", {0.5f, 1.2f}, {10, 20}, 256, 0, 1, {{0, 10}, {1, 20}}},
      {"11 entries", {0, 255}, {0, 100}, 11, 0, 10, {{0, 0}, {5, 500 / 11.0f}, {9, 900 / 11.0f}, {10, 100}}},
      {"2 entries", {0, 255}, {3, 9}, 2, 0, 1, {{0, 3}, {1, 9}}},
      {"100 entries and three points",
       {0, 100, 255},
       {0, 50, 100},
       100,
       0,
       99,
       {{0, 0}, {37, 37 * 50 / 39.0f}, {38, 50}, {98, 100}, {99, 100}}},
      {"1024 entries", {0, 255}, {0, 1}, 1024, 0, 1023, {{512, 0.5f}, {1022, 1022 / 1024.0f}, {1023, 1}}},
  };
  for (const TableCase& c : cases) {
    std::vector<float> table(c.size + 4, kUnfilled);  // room past the size must stay untouched too
    // FillCurveTable takes the ordinates before the abscissae, the reverse of the order in which
    // the cases list them.
    ASSERT_EQ(FillCurveTable(static_cast<int>(c.x.size()), c.y, c.x, c.size, table), 1) << c.name;
    expectTable(table, c);
  }
}

TEST(CurveTable, RefusesBadPointsAndSizesWithoutWriting) {
  // NaN fails both the comparison with 0 and the one with 255, so it is listed as a case of its
  // own beside the out-of-range values.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    int count;
    std::vector<float> x, y;
    int size;
  };
  const Case cases[] = {
      {"one point", 1, {0}, {0}, 256},
      {"negative count", -1, {0, 255}, {0, 255}, 256},
      {"x above 255", 2, {0, 256}, {0, 255}, 256},
      {"x below 0", 2, {-0.5f, 255}, {0, 255}, 256},
      {"x not a number", 2, {0, nan}, {0, 255}, 256},
      {"count beyond the ordinates", 3, {0, 128, 255}, {0, 255}, 256},
      {"size 0", 2, {0, 255}, {0, 255}, 0},
      {"size beyond the table", 2, {0, 255}, {0, 255}, 257},
  };
  for (const Case& c : cases) {
    // Each case must be refused before any write, even when its first points are valid.
    std::vector<float> table(256, kUnfilled);
    EXPECT_EQ(FillCurveTable(c.count, c.y, c.x, c.size, table), 0) << c.name;
    for (float value : table) ASSERT_EQ(value, kUnfilled) << c.name;
  }
}

TEST(CurveResample, FillsKnownTablesAndKeepsTheEndPoints) {
  const float step = 255.0f / 256.0f;
  // x holds the percentages here.
  const TableCase cases[] = {
      {"two points", {0, 100}, {0, 255}, 256, 0, 255, {{128, 128 * step}, {254, 254 * step}}},
      {"several points", {0, 50, 100}, {0, 100, 50}, 256, 0, 255, {{64, 50}, {127, 127 * 100 / 128.0f}, {128, 100}, {192, 75}}},
      {"a smaller size", {0, 100}, {10, 20}, 100, 0, 99, {{50, 15}, {99, 19.9f}}},
      // Entry 0 starts the first segment wherever its point lies.
      {"first point past 0", {20, 100}, {5, 10}, 256, 0, 255, {{204, 10}, {254, 5 + 254 * 5 / 204.0f}}},
      // Two points at one position: a zero span writes the start value, not 0 x inf.
      {"a repeated position", {50, 50, 100}, {7, 3, 9}, 256, 0, 255, {{127, 7}, {128, 3}, {191, 3 + 63 * 6 / 128.0f}}},
  };
  for (const TableCase& c : cases) {
    // Every call gets a full kCurveTableSize buffer, whatever c.size is.
    std::vector<float> table(kCurveTableSize, kUnfilled);
    // The percentages become the int32 positions ResampleCurve takes; every listed value is whole,
    // so the conversion loses nothing.
    std::vector<std::int32_t> positions(c.x.begin(), c.x.end());
    ASSERT_EQ(ResampleCurve(static_cast<int>(c.y.size()), c.y, positions, c.size, table), 1) << c.name;
    EXPECT_EQ(table[0], c.y.front()) << c.name;
    EXPECT_EQ(table[kCurveTableSize - 1], c.y.back()) << c.name;
    // Whatever the size, the table's last entry holds the last ordinate. In the 100-entry case
    // that entry lies outside [0, 99], so it is passed as the one extra index expectTable allows.
    expectTable(table, c, kCurveTableSize - 1);
  }
}

TEST(CurveResample, RefusesBadPointsAndSizesWithoutWriting) {
  struct Case {
    const char* name;
    int count;
    std::vector<std::int32_t> positions;
    int size;
    std::size_t tableSize;
  };
  // The y passed is always the first three of four values, so a count of 4 exceeds both positions
  // and ordinates. The last case refuses a 255-entry table even though size 200 would fit in it.
  const Case cases[] = {
      {"one point", 1, {0}, 256, 256},
      {"size below the count", 3, {0, 50, 100}, 2, 256},
      {"size above the table", 2, {0, 100}, 257, 256},
      {"decreasing positions", 3, {0, 60, 50}, 256, 256},
      {"a position above 100", 2, {0, 101}, 256, 256},
      {"a negative position", 2, {-1, 100}, 256, 256},
      {"count beyond the points", 4, {0, 50, 100}, 256, 256},
      {"a table shorter than 256", 2, {0, 100}, 200, 255},
  };
  const float y[] = {1, 2, 3, 4};
  for (const Case& c : cases) {
    std::vector<float> table(c.tableSize, kUnfilled);
    EXPECT_EQ(ResampleCurve(c.count, std::span(y).first(3), c.positions, c.size, table), 0) << c.name;
    for (float value : table) ASSERT_EQ(value, kUnfilled) << c.name;
  }
}

TEST(CurveHelpers, MakeNonDecreasingRaisesDipsAndSaysSo) {
  std::vector<float> curve = {1, 3, 2, 1};
  // Returns 0 when it had to raise an entry and 1 when the curve already never fell. Each dip is
  // lifted to the running maximum, so 2 and 1 become 3, and the second call on the repaired curve
  // gives 1.
  EXPECT_EQ(MakeNonDecreasing(curve, 4), 0);
  EXPECT_EQ(curve, (std::vector<float>{1, 3, 3, 3}));
  EXPECT_EQ(MakeNonDecreasing(curve, 4), 1);

  std::vector<float> partly = {5, 1, 0};
  // With a count of 2, only the first two entries are checked and raised.
  EXPECT_EQ(MakeNonDecreasing(partly, 2), 0);
  EXPECT_EQ(partly, (std::vector<float>{5, 5, 0}));  // beyond the count stays
  EXPECT_EQ(MakeNonDecreasing(partly, 4), 1);        // a count beyond the curve leaves it
  EXPECT_EQ(partly, (std::vector<float>{5, 5, 0}));
}

TEST(CurveHelpers, SmoothCurveAveragesAndNeverFalls) {
  struct Case {
    const char* name;
    std::vector<float> curve;
    int passes;
    std::vector<float> expected;
  };
  const Case cases[] = {
      // The first pass smooths the ends with the neighbours they have.
      {"one pass", {0, 4, 8, 12, 16}, 1, {2, 4, 6, 10, 13}},
      // Later passes keep entries 0, 1 and the last.
      {"two passes", {0, 4, 8, 12, 16}, 2, {2, 4, 5.5f, 8.25f, 13}},
      {"a fall is raised", {10, 0, 0, 0}, 1, {5, 5, 5, 5}},
      // A negative next value is replaced by the entry itself: (0 + 8 + 8) / 3.
      {"negative neighbour", {0, 8, -1, 20}, 1, {4, 16 / 3.0f, 27 / 4.0f, 47 / 4.0f}},
      {"negative passes do nothing", {3, 1, 2}, -1, {3, 1, 2}},
  };
  for (const Case& c : cases) {
    std::vector<float> curve = c.curve;
    SmoothCurve(curve, static_cast<int>(curve.size()), c.passes);
    ASSERT_EQ(curve.size(), c.expected.size());
    for (std::size_t i = 0; i < curve.size(); ++i) EXPECT_NEAR(curve[i], c.expected[i], 1e-5) << c.name << " entry " << i;
  }

  std::vector<float> byDefault = {0, 9, 1, 7, 3, 5, 30}, threeTimes = byDefault;
  // A pass count of 0 gives the same curve as three passes.
  SmoothCurve(byDefault, 7, 0);
  SmoothCurve(threeTimes, 7, 3);
  EXPECT_EQ(byDefault, threeTimes);

  std::vector<float> tooLong(kCurveTableSize + 1, 1.0f);
  tooLong[1] = 0.0f;
  // With a count one past kCurveTableSize the curve is left alone: entry 1 keeps its 0, below its
  // neighbours.
  SmoothCurve(tooLong, kCurveTableSize + 1, 1);
  EXPECT_EQ(tooLong[1], 0.0f);
}

TEST(CurveHelpers, RescaleToRangeMapsMinToZeroAndMaxToScale) {
  const float in[] = {2, 4, 6};
  float out[3] = {};
  // Each value maps to (v - min) / (max - min) * scale, so 4 gives (4 - 2) / (6 - 2) = 0.5.
  ASSERT_EQ(RescaleToRange(3, in, out, 1.0f), 1);
  EXPECT_FLOAT_EQ(out[0], 0.0f);
  EXPECT_FLOAT_EQ(out[1], 0.5f);
  EXPECT_FLOAT_EQ(out[2], 1.0f);

  // The maximum never goes below the smallest positive float, so all-negative values
  // scale against (almost) 0.
  const float negative[] = {-4, -2};
  // With min -4 and max at about 0, the range is about 4, so -2 maps to (-2 + 4) / 4 * 100 = 50.
  ASSERT_EQ(RescaleToRange(2, negative, out, 100.0f), 1);
  EXPECT_FLOAT_EQ(out[0], 0.0f);
  EXPECT_FLOAT_EQ(out[1], 50.0f);

  // Equal values have no range: refused rather than 0 / 0.
  const float flat[] = {5, 5, 5};
  float untouched[3] = {kUnfilled, kUnfilled, kUnfilled};
  EXPECT_EQ(RescaleToRange(3, flat, untouched, 1.0f), 0);
  // A zero count and a count beyond the three inputs are refused too, and none of the three
  // refusals writes to the output.
  EXPECT_EQ(RescaleToRange(0, in, untouched, 1.0f), 0);
  EXPECT_EQ(RescaleToRange(4, in, untouched, 1.0f), 0);
  for (float value : untouched) EXPECT_EQ(value, kUnfilled);
}

TEST(CurvePointSet, LoadsPointsAcrossLinesAndRefusesShortFiles) {
  // A count below 1 yields no set.
  EXPECT_FALSE(PointSetNew(0));
  EXPECT_FALSE(PointSetNew(-3));
  PointSet set = *PointSetNew(2);
  ASSERT_EQ(set.points.size(), 2u);

  test_support::ScratchFolder folder;
  // Numbers run across CR LF, LF and tab separators, and each point takes six of them: three float
  // coordinates, then three values. Point 0 is 1.5, -2, 30 with values 10, 20, 30; point 1 is
  // 0.25, 0, 0 with values 255, 0, 7.
  const std::string good = folder.writeFile("good.txt", "1.5 -2 3e1 10 20\r\n30\n  0.25\t0 0 255 0 7\r\n").string();
  ASSERT_EQ(PointSetLoad(set, good), 1);
  EXPECT_FLOAT_EQ(set.points[0].coordinates[0], 1.5f);
  EXPECT_FLOAT_EQ(set.points[0].coordinates[2], 30.0f);
  EXPECT_EQ(set.points[0].values[2], 30);
  EXPECT_FLOAT_EQ(set.points[1].coordinates[0], 0.25f);
  EXPECT_EQ(set.points[1].values[0], 255);
  EXPECT_EQ(set.points[1].values[2], 7);

  // Eleven numbers are too few for two points, 256 is above the largest accepted value of 255, and
  // a comma is not read as a decimal mark.
  const std::pair<const char*, const char*> bad[] = {
      {"short.txt", "1 2 3 4 5 6\n7 8 9 10 11\n"},
      {"value above a byte.txt", "1 2 3 4 5 6\n7 8 9 256 11 12\n"},
      {"decimal comma.txt", "1,5 2 3 4 5 6\n7 8 9 10 11 12\n"},
  };
  for (auto [name, content] : bad) {
    EXPECT_EQ(PointSetLoad(set, folder.writeFile(name, content).string()), 0) << name;
    EXPECT_FLOAT_EQ(set.points[0].coordinates[0], 1.5f) << name;  // the set stays as it was
  }
  // A file that does not exist is refused the same way.
  EXPECT_EQ(PointSetLoad(set, (folder.path() / "missing.txt").string()), 0);
}

}  // namespace
