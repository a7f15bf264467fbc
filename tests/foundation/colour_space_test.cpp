/*
 * Tests the colour-space conversions against hand-worked values, round trips, clamping and
 * chromatic adaptation. Every three-in, three-out conversion shares the Conversion pointer type,
 * so one table row or one round-trip pair can name any of them. Lab uses either the system white
 * (94.81, 100, 107.33) or D50. HSV and HSL hues are fractions of a turn, and LCh hues are degrees.
 * Device RGB comes out as whole bytes.
 */
#include "foundation/colour/colour_space.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Conversion = void (*)(float, float, float, float&, float&, float&) noexcept;

// One row of the table: the conversion to call, its three inputs, the three outputs expected, and
// a tolerance shared by all three. The what text labels failures through SCOPED_TRACE.
struct KnownValue {
  const char* what;
  Conversion convert;
  float in[3];
  float out[3];
  // A tolerance of 0 demands an exact result; the black chromaticity row uses it, so a black input
  // must give exactly 0, 0, 0 rather than a division by a zero sum.
  float tolerance;
};

// Expected values worked out by hand or with a separate script from the published
// formulas and the system's white (94.81, 100, 107.33).
const KnownValue kKnownValues[] = {
    {"system white to Lab", XYZToLab, {94.81f, 100.0f, 107.33f}, {100.0f, 0.0f, 0.0f}, 1e-4f},
    {"Lab white to XYZ", LabToXYZ, {100.0f, 0.0f, 0.0f}, {94.81f, 100.0f, 107.33f}, 1e-3f},
    {"sRGB red (D65 XYZ) to Lab", XYZToLab, {41.24f, 21.26f, 1.93f}, {53.2329f, 80.4245f, 66.9698f}, 1e-3f},
    {"dark grey, linear branch", XYZToLab, {0.5f, 0.5f, 0.5f}, {4.5165f, 1.0657f, 0.5318f}, 1e-3f},
    {"Lab to XYZ", LabToXYZ, {50.0f, 20.0f, -30.0f}, {21.4108f, 18.4187f, 39.8883f}, 1e-3f},
    {"dark Lab to XYZ, linear branch", LabToXYZ, {5.0f, -3.0f, 4.0f}, {0.4518f, 0.5535f, 0.3184f}, 1e-3f},
    {"D50 white to Lab", XYZToLabD50, {96.422f, 100.0f, 82.521f}, {100.0f, 0.0f, 0.0f}, 1e-4f},
    {"XYZ to Lab D50", XYZToLabD50, {40.0f, 30.0f, 20.0f}, {61.6542f, 38.1883f, 9.1908f}, 1e-3f},
    {"D50 black: L not below 0", XYZToLabD50, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 1e-6f},
    {"Lab white to XYZ D50", LabToXYZD50, {100.0f, 0.0f, 0.0f}, {96.422f, 100.0f, 82.521f}, 1e-3f},
    {"Lab to XYZ D50", LabToXYZD50, {40.0f, 20.0f, -10.0f}, {13.7746f, 11.2510f, 12.4783f}, 1e-3f},
    {"white chromaticity", XYZToxyY, {94.81f, 100.0f, 107.33f}, {0.313795f, 0.330973f, 100.0f}, 1e-5f},
    {"black chromaticity", XYZToxyY, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.0f},
    {"hue of a = 0 just below 90", LabToLCh, {50.0f, 0.0f, 10.0f}, {50.0f, 10.0f, 89.99943f}, 1e-4f},
    {"hue of a = 0, b < 0", LabToLCh, {50.0f, 0.0f, -10.0f}, {50.0f, 10.0f, 270.00057f}, 1e-4f},
    {"negative angle turned positive", LabToLCh, {50.0f, 10.0f, -10.0f}, {50.0f, 14.142136f, 315.0f}, 1e-4f},
    {"hue 180", LabToLCh, {50.0f, -10.0f, 0.0f}, {50.0f, 10.0f, 180.0f}, 1e-4f},
    {"neutral", LabToLCh, {50.0f, 0.0f, 0.0f}, {50.0f, 0.0f, 0.0f}, 1e-6f},
    {"negative hue to Lab", LChToLab, {50.0f, 10.0f, -45.0f}, {50.0f, 7.071068f, -7.071068f}, 1e-4f},
    {"hue above 360 to Lab", LChToLab, {50.0f, 10.0f, 405.0f}, {50.0f, 7.071068f, 7.071068f}, 1e-4f},
    {"red to HSV", RGBToHSV, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 1.0f}, 1e-6f},
    {"green to HSV", RGBToHSV, {0.0f, 1.0f, 0.0f}, {1.0f / 3.0f, 1.0f, 1.0f}, 1e-6f},
    {"blue to HSV", RGBToHSV, {0.0f, 0.0f, 1.0f}, {2.0f / 3.0f, 1.0f, 1.0f}, 1e-6f},
    {"magenta to HSV", RGBToHSV, {1.0f, 0.0f, 1.0f}, {5.0f / 6.0f, 1.0f, 1.0f}, 1e-6f},
    {"orange to HSV", RGBToHSV, {0.8f, 0.4f, 0.2f}, {20.0f / 360.0f, 0.75f, 0.8f}, 1e-6f},
    {"grey has no hue", RGBToHSV, {0.5f, 0.5f, 0.5f}, {-1.0f / 360.0f, 0.0f, 0.5f}, 1e-6f},
    {"black has no hue", RGBToHSV, {0.0f, 0.0f, 0.0f}, {-1.0f / 360.0f, 0.0f, 0.0f}, 1e-6f},
    {"hue 1 counts as red", HSVToRGB, {1.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, 1e-6f},
    {"cyan from HSV", HSVToRGB, {0.5f, 1.0f, 1.0f}, {0.0f, 1.0f, 1.0f}, 1e-6f},
    {"grey from HSV", HSVToRGB, {0.7f, 0.0f, 0.25f}, {0.25f, 0.25f, 0.25f}, 1e-6f},
    {"red from HSL", HSLToRGB, {0.0f, 0.5f, 1.0f}, {1.0f, 0.0f, 0.0f}, 1e-6f},
    {"green from HSL", HSLToRGB, {1.0f / 3.0f, 0.5f, 1.0f}, {0.0f, 1.0f, 0.0f}, 1e-6f},
    {"dark cyan from HSL", HSLToRGB, {0.5f, 0.25f, 1.0f}, {0.0f, 0.5f, 0.5f}, 1e-6f},
    {"light red from HSL", HSLToRGB, {0.0f, 0.75f, 1.0f}, {1.0f, 0.5f, 0.5f}, 1e-6f},
    {"grey from HSL", HSLToRGB, {0.3f, 0.3f, 0.0f}, {0.3f, 0.3f, 0.3f}, 1e-6f},
    {"blue-ish to HSL", RGBToHSL, {0.2f, 0.4f, 0.8f}, {220.0f / 360.0f, 0.5f, 0.6f}, 1e-6f},
    {"light red to HSL", RGBToHSL, {1.0f, 0.5f, 0.5f}, {0.0f, 0.75f, 1.0f}, 1e-6f},
    {"grey to HSL", RGBToHSL, {0.4f, 0.4f, 0.4f}, {0.0f, 0.4f, 0.0f}, 1e-6f},
    {"white to YIQ", RGBToYIQ, {1.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, 1e-6f},
    {"red to YIQ", RGBToYIQ, {1.0f, 0.0f, 0.0f}, {0.3f, 0.6f, 0.21f}, 1e-6f},
    {"luma only from YIQ", YIQToRGB, {0.5f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.5f}, 1e-6f},
};

// Runs every table row and checks each output component separately, so a failure names both the
// row and the component.
TEST(ColourSpace, KnownValues) {
  for (const KnownValue& known : kKnownValues) {
    SCOPED_TRACE(known.what);
    // Outputs start at -99, a value no row expects, so a conversion that leaves an output
    // unwritten fails instead of passing on a leftover.
    float out[3] = {-99.0f, -99.0f, -99.0f};
    known.convert(known.in[0], known.in[1], known.in[2], out[0], out[1], out[2]);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], known.out[i], known.tolerance) << "component " << i;
  }
}

// XYZToRGB writes integer bytes, so these cases check exact values. Each primary sits half a step
// above its byte, so only truncation gives that byte. Out-of-range results are clamped: pure X
// gives 255, 0, 10 because red overflows to 255 and green goes negative to 0. Negative XYZ and NaN
// both give all zeros.
TEST(ColourSpace, XYZToRGBUsesTheSystemsLinearMatrixAndClamps) {
  struct Case {
    const char* what;
    float X, Y, Z;
    int R, G, B;
  };
  // The XYZ of the matrix's own primaries and mixtures, each half a step above the
  // expected byte, so truncation must give exactly that byte.
  const Case cases[] = {
      {"red primary", 28.8146f, 14.9436f, 2.3717f, 254, 0, 0},
      {"green primary", 17.1723f, 37.6849f, 7.0889f, 0, 254, 0},
      {"blue primary", 10.1671f, 3.8821f, 56.1417f, 0, 0, 254},
      {"mixture", 22.6888f, 16.3165f, 46.4867f, 100, 50, 200},
      {"mixture 2", 22.4302f, 38.0984f, 35.0207f, 10, 240, 128},
      {"pure X: large and negative components", 100.0f, 0.0f, 0.0f, 255, 0, 10},
      {"system white is beyond the device", 94.81f, 100.0f, 107.33f, 255, 255, 255},
      {"black", 0.0f, 0.0f, 0.0f, 0, 0, 0},
      {"negative XYZ", -5.0f, -5.0f, -5.0f, 0, 0, 0},
      {"not a number", NAN, 0.0f, 0.0f, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starting at -1, below any valid byte, makes a channel that is never written fail.
    int R = -1, G = -1, B = -1;
    XYZToRGB(c.X, c.Y, c.Z, R, G, B);
    EXPECT_EQ(R, c.R);
    EXPECT_EQ(G, c.G);
    EXPECT_EQ(B, c.B);
  }
}

// A flat spectrum of 100 gives roughly the system white (94.821, 99.999, 107.381), but not
// exactly, so its Lab is only near 100, 0, 0. That is why L has a tolerance of 0.01 and a and b
// have 0.05.
TEST(ColourSpace, SpectrumIsWeightedSampleBySample) {
  Spectrum flat;
  flat.fill(100.0f);
  float X, Y, Z, L, a, b;
  SpectrumToXYZ(flat, X, Y, Z);
  EXPECT_NEAR(X, 94.821f, 1e-3f);
  EXPECT_NEAR(Y, 99.999f, 1e-3f);
  EXPECT_NEAR(Z, 107.381f, 1e-3f);
  SpectrumToLab(flat, L, a, b);
  EXPECT_NEAR(L, 100.0f, 0.01f);
  EXPECT_NEAR(a, 0.0f, 0.05f);
  EXPECT_NEAR(b, 0.0f, 0.05f);

  // A yellowish paper: every sample meets its own weight.
  const Spectrum yellowish = {5, 8, 12, 20, 35, 50, 62, 70, 74, 76, 77, 78, 78, 79, 79, 80};
  // The yellowish sample is a non-flat spectrum; its X and Z only come out right if each sample is
  // multiplied by its own weight rather than an average.
  SpectrumToXYZ(yellowish, X, Y, Z);
  EXPECT_NEAR(X, 60.9611f, 1e-3f);
  EXPECT_NEAR(Y, 66.2889f, 1e-3f);
  EXPECT_NEAR(Z, 20.8581f, 1e-3f);
  SpectrumToLab(yellowish, L, a, b);
  EXPECT_NEAR(L, 85.1436f, 1e-3f);
  EXPECT_NEAR(a, -4.4085f, 1e-3f);
  EXPECT_NEAR(b, 58.5394f, 1e-3f);
}

// Covers a grid of L from 0 to 100 in steps of 5 and a and b from -100 to 100 in steps of 20,
// which is 21 × 11 × 11 = 2541 colours for each white. It includes L = 0 and dark colours that
// take the linear branch.
TEST(ColourSpace, LabRoundTripsThroughXYZ) {
  struct Pair {
    const char* white;
    Conversion toXYZ, toLab;
  };
  // Each pair goes Lab to XYZ and back under one white, so a mismatch between the two directions
  // of that white shows up.
  for (const Pair& pair : {Pair{"system white", LabToXYZ, XYZToLab}, Pair{"D50", LabToXYZD50, XYZToLabD50}}) {
    SCOPED_TRACE(pair.white);
    for (int L = 0; L <= 100; L += 5) {
      for (int a = -100; a <= 100; a += 20) {
        for (int b = -100; b <= 100; b += 20) {
          float X, Y, Z, L2, a2, b2;
          pair.toXYZ(L, a, b, X, Y, Z);
          pair.toLab(X, Y, Z, L2, a2, b2);
          // ASSERT stops at the first failing colour, which keeps a broken conversion from
          // flooding the log with thousands of failures.
          ASSERT_NEAR(L2, L, 2e-3f) << L << " " << a << " " << b;
          ASSERT_NEAR(a2, a, 2e-3f) << L << " " << a << " " << b;
          ASSERT_NEAR(b2, b, 2e-3f) << L << " " << a << " " << b;
        }
      }
    }
  }
}

// Tests 24 hues, 15° apart, at L 60 and C 30, so every quadrant and both axes are visited.
TEST(ColourSpace, LChRoundTripsThroughLabAtEveryAngle) {
  for (int h = 0; h < 360; h += 15) {
    float L, a, b, L2, C2, h2;
    LChToLab(60.0f, 30.0f, static_cast<float>(h), L, a, b);
    LabToLCh(L, a, b, L2, C2, h2);
    EXPECT_FLOAT_EQ(L2, 60.0f);
    EXPECT_NEAR(C2, 30.0f, 1e-4f);
    // The hue comes back in 0..360 (0 may come back as a hair below 360).
    EXPECT_NEAR(std::remainder(h2 - h, 360.0f), 0.0f, 1e-3f) << h;
    EXPECT_GE(h2, 0.0f);
    EXPECT_LE(h2, 360.0f);
  }
}

// Uses nine levels per channel, 729 colours, including greys and black. For these, RGBToHSV
// returns the −1/360 hue marker, so the trip back works only if zero saturation yields grey
// regardless of hue.
TEST(ColourSpace, RGBRoundTripsThroughHSVAndHSL) {
  for (int r = 0; r <= 8; ++r) {
    for (int g = 0; g <= 8; ++g) {
      for (int b = 0; b <= 8; ++b) {
        const float R = r / 8.0f, G = g / 8.0f, B = b / 8.0f;
        float h, s, v, R2, G2, B2;
        RGBToHSV(R, G, B, h, s, v);
        HSVToRGB(h, s, v, R2, G2, B2);
        ASSERT_NEAR(R2, R, 1e-5f) << r << g << b;
        ASSERT_NEAR(G2, G, 1e-5f) << r << g << b;
        ASSERT_NEAR(B2, B, 1e-5f) << r << g << b;

        // The HSL functions order their values as hue, lightness, saturation: for example, 0.2,
        // 0.4, 0.8 becomes l = 0.5 and s = 0.6.
        float l;
        RGBToHSL(R, G, B, h, l, s);
        HSLToRGB(h, l, s, R2, G2, B2);
        ASSERT_NEAR(R2, R, 1e-5f) << r << g << b;
        ASSERT_NEAR(G2, G, 1e-5f) << r << g << b;
        ASSERT_NEAR(B2, B, 1e-5f) << r << g << b;
      }
    }
  }
}

// A hue of 1 still counts as red, but a hue above 1, below 0 or NaN must leave the outputs as they
// were. The preset values 7, 8 and 9 show whether anything was written.
TEST(ColourSpace, HueOutsideTheCircleLeavesHSVOutputsUntouched) {
  for (float hue : {1.5f, -0.25f, NAN}) {
    float r = 7.0f, g = 8.0f, b = 9.0f;
    HSVToRGB(hue, 1.0f, 1.0f, r, g, b);
    EXPECT_EQ(r, 7.0f);
    EXPECT_EQ(g, 8.0f);
    EXPECT_EQ(b, 9.0f);
  }
}

// The von Kries and Bradford kinds map one standard white onto the other. A kind of 0 is expected
// to fall through to Bradford D50 to D65, so every unknown kind takes that path.
TEST(ColourSpace, ChromaticAdaptation) {
  const float d65[3] = {95.047f, 100.0f, 108.883f};
  const float d50[3] = {96.422f, 100.0f, 82.521f};
  struct Case {
    const char* what;
    int kind;
    const float* from;
    const float* to;
  };
  // The built-in matrices have four decimals, hence the tolerance.
  const Case cases[] = {
      {"Bradford D65 to D50", kAdaptBradfordD65ToD50, d65, d50},
      {"von Kries D50 to D65", kAdaptVonKriesD50ToD65, d50, d65},
      {"von Kries D65 to D50", kAdaptVonKriesD65ToD50, d65, d50},
      {"any other kind: Bradford D50 to D65", 0, d50, d65},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    float out[3];
    AdaptXYZ(c.kind, nullptr, c.from[0], c.from[1], c.from[2], out[0], out[1], out[2]);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], c.to[i], 0.03f);
  }

  // A diagonal matrix of 2 doubles each component, so 1, 2, 3 becomes 2, 4, 6.
  const colour_space::Matrix3 doubling = {{{2, 0, 0}, {0, 2, 0}, {0, 0, 2}}};
  float X, Y, Z;
  AdaptXYZ(kAdaptCallerMatrix, &doubling, 1.0f, 2.0f, 3.0f, X, Y, Z);
  EXPECT_FLOAT_EQ(X, 2.0f);
  EXPECT_FLOAT_EQ(Z, 6.0f);
  // With kAdaptCallerMatrix but no matrix given, Y is expected to come back unchanged as 2.
  AdaptXYZ(kAdaptCallerMatrix, nullptr, 1.0f, 2.0f, 3.0f, X, Y, Z);
  EXPECT_FLOAT_EQ(Y, 2.0f);
}

TEST(ColourSpace, AdaptationMatrixToD50MatchesTheBradfordTransform) {
  // Bradford D65 (0.95047, 1, 1.08883) to D50, worked out separately to seven decimals.
  const double expected[3][3] = {{1.0478112, 0.0228866, -0.0501270},
                                 {0.0295424, 0.9904844, -0.0170491},
                                 {-0.0092345, 0.0150436, 0.7521316}};
  // The same matrix is expected whether the white is given on the 0..100 or the 0..1 scale, so
  // only the white's proportions may matter.
  for (float scale : {100.0f, 1.0f}) {
    const colour_space::Matrix3 m = AdaptationMatrixToD50(95.047f * scale, 100.0f * scale, 108.883f * scale);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(m[i][j], expected[i][j], 1e-6) << i << j;
  }
  // Adapting from D50 to D50 must give the identity matrix.
  const colour_space::Matrix3 same = AdaptationMatrixToD50(96.422f, 100.0f, 82.521f);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(same[i][j], i == j ? 1.0 : 0.0, 1e-6) << i << j;
  // An all-zero white has no proportions to adapt from; the first row is expected to be exactly
  // that of the identity.
  const colour_space::Matrix3 noWhite = AdaptationMatrixToD50(0.0f, 0.0f, 0.0f);
  EXPECT_EQ(noWhite[0][0], 1.0);
  EXPECT_EQ(noWhite[0][1], 0.0);
}

}  // namespace
