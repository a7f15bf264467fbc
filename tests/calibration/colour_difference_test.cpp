/*
 * Checks the colour-difference formulas against fixed reference values. CIEDE2000 is run with unit
 * weights on the published pairs, in both argument orders. The engine's float entry points are
 * checked too: ColorDistance2000, whose lightness term is halved; ColorDistance, which is
 * Euclidean; and ColorDistanceCMC and ColorDistance94, which take the reference colour first.
 * Those two are matched against values computed separately from the published formulas.
 */
#include "calibration/colorimetry/colour_difference.h"

#include <gtest/gtest.h>

namespace {

using colour_difference::Lab;
using colour_difference::Weights;

// One CIEDE2000 case: two Lab colours with float components and the expected difference as a
// double, which is compared at a tolerance of 1e-4.
struct Pair {
  Lab first, second;
  double expected;
};

// The CIEDE2000 test data of Sharma, Wu and Dalal (2005), kL = kC = kH = 1: hue angles on
// either side of 0 and 180 degrees, zero chroma, the mean-hue cases and the rotation term.
const Pair kSharmaPairs[] = {
    {{50.0000f, 2.6772f, -79.7751f}, {50.0000f, 0.0000f, -82.7485f}, 2.0425},
    {{50.0000f, 3.1571f, -77.2803f}, {50.0000f, 0.0000f, -82.7485f}, 2.8615},
    {{50.0000f, 2.8361f, -74.0200f}, {50.0000f, 0.0000f, -82.7485f}, 3.4412},
    {{50.0000f, -1.3802f, -84.2814f}, {50.0000f, 0.0000f, -82.7485f}, 1.0000},
    {{50.0000f, -1.1848f, -84.8006f}, {50.0000f, 0.0000f, -82.7485f}, 1.0000},
    {{50.0000f, -0.9009f, -85.5211f}, {50.0000f, 0.0000f, -82.7485f}, 1.0000},
    {{50.0000f, 0.0000f, 0.0000f}, {50.0000f, -1.0000f, 2.0000f}, 2.3669},
    {{50.0000f, -1.0000f, 2.0000f}, {50.0000f, 0.0000f, 0.0000f}, 2.3669},
    {{50.0000f, 2.4900f, -0.0010f}, {50.0000f, -2.4900f, 0.0009f}, 7.1792},
    {{50.0000f, 2.4900f, -0.0010f}, {50.0000f, -2.4900f, 0.0010f}, 7.1792},
    {{50.0000f, 2.4900f, -0.0010f}, {50.0000f, -2.4900f, 0.0011f}, 7.2195},
    {{50.0000f, 2.4900f, -0.0010f}, {50.0000f, -2.4900f, 0.0012f}, 7.2195},
    {{50.0000f, -0.0010f, 2.4900f}, {50.0000f, 0.0009f, -2.4900f}, 4.8045},
    {{50.0000f, -0.0010f, 2.4900f}, {50.0000f, 0.0010f, -2.4900f}, 4.8045},
    {{50.0000f, -0.0010f, 2.4900f}, {50.0000f, 0.0011f, -2.4900f}, 4.7461},
    {{50.0000f, 2.5000f, 0.0000f}, {50.0000f, 0.0000f, -2.5000f}, 4.3065},
    {{50.0000f, 2.5000f, 0.0000f}, {73.0000f, 25.0000f, -18.0000f}, 27.1492},
    {{50.0000f, 2.5000f, 0.0000f}, {61.0000f, -5.0000f, 29.0000f}, 22.8977},
    {{50.0000f, 2.5000f, 0.0000f}, {56.0000f, -27.0000f, -3.0000f}, 31.9030},
    {{50.0000f, 2.5000f, 0.0000f}, {58.0000f, 24.0000f, 15.0000f}, 19.4535},
    {{50.0000f, 2.5000f, 0.0000f}, {50.0000f, 3.1736f, 0.5854f}, 1.0000},
    {{50.0000f, 2.5000f, 0.0000f}, {50.0000f, 3.2972f, 0.0000f}, 1.0000},
    {{50.0000f, 2.5000f, 0.0000f}, {50.0000f, 1.8634f, 0.5757f}, 1.0000},
    {{50.0000f, 2.5000f, 0.0000f}, {50.0000f, 3.2592f, 0.3350f}, 1.0000},
    {{60.2574f, -34.0099f, 36.2677f}, {60.4626f, -34.1751f, 39.4387f}, 1.2644},
    {{63.0109f, -31.0961f, -5.8663f}, {62.8187f, -29.7946f, -4.0864f}, 1.2630},
    {{61.2901f, 3.7196f, -5.3901f}, {61.4292f, 2.2480f, -4.9620f}, 1.8731},
    {{35.0831f, -44.1164f, 3.7933f}, {35.0232f, -40.0716f, 1.5901f}, 1.8645},
    {{22.7233f, 20.0904f, -46.6940f}, {23.0331f, 14.9730f, -42.5619f}, 2.0373},
    {{36.4612f, 47.8580f, 18.3852f}, {36.2715f, 50.5065f, 21.2231f}, 1.4146},
    {{90.8027f, -2.0831f, 1.4410f}, {91.1528f, -1.6435f, 0.0447f}, 1.4441},
    {{90.9257f, -0.5406f, -0.9208f}, {88.6381f, -0.8985f, -0.7239f}, 1.5381},
    {{6.7747f, -0.2908f, -2.4247f}, {5.8714f, -0.0985f, -2.2286f}, 0.6377},
    {{2.0776f, 0.0795f, -1.1350f}, {0.9033f, -0.0636f, -0.5514f}, 0.9082},
};

TEST(ColourDifference, Ciede2000MatchesThePublishedTestData) {
  // Unit weights are the setting the published data was computed for, so any other weights would
  // make every row fail.
  const Weights unit{1.0, 1.0, 1.0};
  int index = 0;
  for (const Pair& pair : kSharmaPairs) {
    // The trace is the 1-based row number, so a failure points straight at the table entry.
    SCOPED_TRACE(++index);
    EXPECT_NEAR(colour_difference::Ciede2000(pair.first, pair.second, unit), pair.expected, 1e-4);
    // The swapped call checks symmetry, since CIEDE2000 gives the same value whichever colour
    // comes first.
    EXPECT_NEAR(colour_difference::Ciede2000(pair.second, pair.first, unit), pair.expected, 1e-4);
  }
  // Counting the rows catches an entry added to or dropped from the table; the published set has
  // 34 pairs.
  EXPECT_EQ(index, 34);
}

TEST(ColourDifference, EngineDifferencesHalveLightness) {
  // Values from a separate implementation of the published formulas.
  EXPECT_NEAR(ColorDistance2000(50, 0, 0, 60, 0, 0), 4.73529f, 1e-4f);  // 9.47058 with kL = 1
  EXPECT_NEAR(ColorDistance2000(40, 60, 30, 45, 50, 40), 8.18729f, 1e-4f);
  // Hues 350 and 10 degrees are 20 degrees apart, not 340.
  EXPECT_NEAR(ColorDistance2000(50, 19.696155f, -3.472964f, 50, 19.696155f, 3.472964f), 4.60439f, 1e-4f);
  // Identical colours must give exactly zero, not just something near it, so EXPECT_EQ is used
  // here.
  EXPECT_EQ(ColorDistance2000(37, -12, 45, 37, -12, 45), 0.0f);
  // This is the zero-chroma case, where both hue angles are degenerate, and it must still give
  // zero.
  EXPECT_EQ(ColorDistance2000(50, 0, 0, 50, 0, 0), 0.0f);
}

TEST(ColourDifference, Cie1976IsTheEuclideanDistance) {
  // The differences are 3, 4 and 0, so the distance is the 3-4-5 triangle's 5.
  EXPECT_FLOAT_EQ(ColorDistance(10, 20, 30, 13, 24, 30), 5.0f);
  // This is √(2.5² + 2.5²). The same pair gives 4.3065 under CIEDE2000 in the table above.
  EXPECT_FLOAT_EQ(ColorDistance(50, 2.5f, 0, 50, 0, -2.5f), 3.5355339f);
  EXPECT_EQ(ColorDistance(1, 2, 3, 1, 2, 3), 0.0f);
}

TEST(ColourDifference, CmcAndCie94MatchIndependentValues) {
  // Reference colour first. cmc: CMC 2:1, cie94: CIE 1994 with kL = 2 (the engine's
  // factors), computed separately from the published formulas with the metric hue
  // difference. They cover L below 16, both hue ranges of the CMC term T, a pure hue
  // difference of 90 degrees and a pure lightness difference.
  struct Case {
    Lab reference, sample;
    // These are the expected values for the engine's fixed factors: CMC 2:1 and CIE94 with kL = 2.
    double cmc, cie94;
  };
  const Case cases[] = {
      {{50, 2.5f, 0}, {50, 0, -2.5f}, 4.66853, 3.40774},
      {{60.2574f, -34.0099f, 36.2677f}, {60.4626f, -34.1751f, 39.4387f}, 1.42049, 1.37960},
      {{12, 3, -4}, {14, 5, -2}, 4.14641, 2.80947},
      {{70, -20, -40}, {72, -18, -44}, 2.50480, 2.48889},
      {{40, 60, 30}, {45, 50, 40}, 9.04834, 7.36232},
      {{90, -2, 1.5f}, {88, -1, 0.5f}, 1.92039, 1.62076},
      {{30, 10, -60}, {30, -10, -60}, 12.56580, 10.45798},
      {{55, -30, -5}, {50, -25, -8}, 4.00414, 4.14669},
  };
  for (const Case& c : cases) {
    const Lab& r = c.reference;
    const Lab& s = c.sample;
    SCOPED_TRACE(testing::Message() << r.L << " " << r.a << " " << r.b << " / " << s.L << " " << s.a << " " << s.b);
    // Argument order matters here: CMC and CIE94 take their weighting functions from the reference
    // colour, so swapping the colours changes the result.
    EXPECT_NEAR(ColorDistanceCMC(r.L, r.a, r.b, s.L, s.a, s.b), c.cmc, 1e-4);
    EXPECT_NEAR(ColorDistance94(r.L, r.a, r.b, s.L, s.a, s.b), c.cie94, 1e-4);
  }

  // Other weights on a dark, low-chroma pair (the commonly quoted 1.443, 1.482 and 1.249).
  const Lab reference{0.9f, 16.3f, -2.22f}, sample{0.7f, 14.2f, -1.80f};
  // The Weights {2, 1, 1} give CMC 2:1, and on the next line {1, 1, 1} gives CMC 1:1. Both are
  // checked on the same dark pair.
  EXPECT_NEAR(colour_difference::Cmc(reference, sample, {2.0, 1.0, 1.0}), 1.44261, 1e-4);
  EXPECT_NEAR(colour_difference::Cmc(reference, sample, {1.0, 1.0, 1.0}), 1.48189, 1e-4);
  EXPECT_NEAR(colour_difference::Cie94(reference, sample, {1.0, 1.0, 1.0}), 1.24929, 1e-4);
}

}  // namespace
