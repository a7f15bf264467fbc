#include "calibration/colorimetry/reflectance_helpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

Spectrum Flat(float reflectance) {
  Spectrum spectrum;
  spectrum.fill(reflectance);
  return spectrum;
}

// A yellowish ink over the visible range.
const Spectrum kYellowish = {5, 8, 12, 20, 35, 50, 62, 70, 74, 76, 77, 78, 78, 79, 79, 80};

void ExpectSpectraNear(const Spectrum& actual, const Spectrum& expected, float tolerance) {
  for (int i = 0; i < kSpectrumSamples; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "sample " << i;
}

TEST(SpectralHelpers, PatchConversions) {
  float L, a, b;
  PatchSpectrumToLab(Flat(100.0f), L, a, b);
  EXPECT_NEAR(L, 100.0f, 0.01f);
  EXPECT_NEAR(a, 0.0f, 0.05f);
  EXPECT_NEAR(b, 0.0f, 0.05f);

  // Only the precision of the white quotients differs from the foundation's conversion.
  float L2, a2, b2;
  PatchSpectrumToLab(kYellowish, L, a, b);
  SpectrumToLab(kYellowish, L2, a2, b2);
  EXPECT_NEAR(L, 85.1436f, 1e-3f);
  EXPECT_NEAR(a, -4.4085f, 1e-3f);
  EXPECT_NEAR(b, 58.5394f, 1e-3f);
  EXPECT_NEAR(L, L2, 1e-4f);
  EXPECT_NEAR(a, a2, 1e-4f);
  EXPECT_NEAR(b, b2, 1e-4f);

  float X, Y, Z;
  SpectrumToXyzD50(Flat(100.0f), X, Y, Z);
  EXPECT_NEAR(X, 96.93f, 1e-3f);
  EXPECT_NEAR(Y, 100.0f, 1e-3f);
  EXPECT_NEAR(Z, 83.05f, 1e-3f);

  EXPECT_DOUBLE_EQ(CubeRoot(27.0), 3.0);
  XyzToLabD65(94.81f, 100.0f, 107.33f, L, a, b);
  EXPECT_NEAR(L, 100.0f, 1e-4f);
  EXPECT_NEAR(a, 0.0f, 1e-4f);
  EXPECT_NEAR(b, 0.0f, 1e-4f);
}

TEST(SpectralHelpers, YxyAndDeviceRgb) {
  struct Case {
    const char* what;
    Spectrum spectrum;
    float Y, x, y;
    int R, G, B;
  };
  Spectrum halfYellowish = kYellowish;
  for (float& sample : halfYellowish) sample /= 2.0f;
  const Case cases[] = {
      {"white, beyond the device", Flat(100.0f), 99.999f, 0.313768f, 0.330902f, 255, 255, 255},
      {"grey 20 %", Flat(20.0f), 19.9998f, 0.313768f, 0.330902f, 82, 94, 82},
      {"yellowish at half strength", halfYellowish, 33.1444f, 0.41160f, 0.44757f, 170, 154, 21},
      {"black", Flat(0.0f), 0.0f, 0.0f, 0.0f, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    float Y, x, y;
    SpectrumToYxy(c.spectrum, Y, x, y);
    EXPECT_NEAR(Y, c.Y, 1e-3f);
    EXPECT_NEAR(x, c.x, 1e-5f);
    EXPECT_NEAR(y, c.y, 1e-5f);
    int R, G, B;
    SpectrumToRgb(c.spectrum, R, G, B);
    EXPECT_EQ(R, c.R);
    EXPECT_EQ(G, c.G);
    EXPECT_EQ(B, c.B);
    // Back from Yxy to the same device colour (a byte may differ by rounding).
    int R2, G2, B2;
    YxyToRgb(x, y, Y, R2, G2, B2);
    EXPECT_NEAR(R2, R, 1);
    EXPECT_NEAR(G2, G, 1);
    EXPECT_NEAR(B2, B, 1);
  }
  int R = -1, G = -1, B = -1;
  YxyToRgb(0.3f, 0.0f, 50.0f, R, G, B);  // no chromaticity y: black, not a division by 0
  EXPECT_EQ(R + G + B, 0);
}

TEST(SpectralKubelkaMunk, RatioAndReflectanceAreInverse) {
  using kubelka_munk::RatioOfReflectance;
  using kubelka_munk::ReflectanceOfRatio;
  EXPECT_DOUBLE_EQ(RatioOfReflectance(100.0), 0.0);
  EXPECT_DOUBLE_EQ(RatioOfReflectance(50.0), 0.25);
  EXPECT_DOUBLE_EQ(RatioOfReflectance(10.0), 4.05);
  EXPECT_NEAR(ReflectanceOfRatio(0.25), 50.0, 1e-12);
  EXPECT_DOUBLE_EQ(ReflectanceOfRatio(-3.0), 100.0);  // a negative ratio counts as 0
  // Near-black samples have huge ratios; they must come back to the same reflectance.
  for (double reflectance : {100.0, 75.0, 3.0, 0.05, 1e-3, 1e-5}) {
    EXPECT_NEAR(ReflectanceOfRatio(RatioOfReflectance(reflectance)), reflectance, reflectance * 1e-9) << reflectance;
  }
}

TEST(SpectralKubelkaMunk, ZeroReflectanceStaysFinite) {
  Spectrum dark = kYellowish;
  dark[0] = 0.0f;
  dark[1] = -0.5f;  // a noisy reading below 0
  const kubelka_munk::Ratios ratios = SpectrumToKS(dark);
  for (double ratio : ratios) EXPECT_TRUE(std::isfinite(ratio));
  EXPECT_GT(ratios[0], 1e6);

  const Spectrum mixed = MixSpectraOverPaper(dark, kYellowish, Flat(90.0f));
  const Spectrum fromRatios = KSPairToSpectrum(ratios, ratios);
  for (int i = 0; i < kSpectrumSamples; ++i) {
    EXPECT_TRUE(std::isfinite(mixed[i])) << i;
    EXPECT_TRUE(std::isfinite(fromRatios[i])) << i;
  }
  EXPECT_NEAR(mixed[0], 0.0f, 1e-5f);
  EXPECT_NEAR(fromRatios[1], 0.0f, 1e-5f);
}

TEST(SpectralKubelkaMunk, MixingOverPaper) {
  const Spectrum paper = Flat(90.0f);
  Spectrum withBlack = kYellowish;
  withBlack[0] = 0.0f;

  // One ink over the paper, mixed with the bare paper, is that ink; the paper with itself
  // is the paper; and a spectrum used as its own paper comes back, black samples included.
  ExpectSpectraNear(MixSpectraOverPaper(paper, paper, paper), paper, 1e-4f);
  ExpectSpectraNear(MixSpectraOverPaper(kYellowish, paper, paper), kYellowish, 1e-4f);
  ExpectSpectraNear(MixSpectraOverPaper(withBlack, withBlack, withBlack), withBlack, 1e-4f);

  // Two inks over the paper absorb more than either: 60 % and 40 % over 90 %.
  const Spectrum mixed = MixSpectraOverPaper(Flat(60.0f), Flat(40.0f), paper);
  EXPECT_NEAR(mixed[7], 35.7375f, 1e-4f);

  // Over a perfect white the paper's ratio is 0: the same as adding both ratios.
  ExpectSpectraNear(KSPairToSpectrum(SpectrumToKS(Flat(60.0f)), SpectrumToKS(Flat(40.0f))),
                    MixSpectraOverPaper(Flat(60.0f), Flat(40.0f), Flat(100.0f)), 1e-4f);
}

class SpectralInterpolation : public testing::Test {
 protected:
  // Paper 90 %, then the ink measured at 25, 50 and 100 %.
  const Spectrum paper_ = Flat(90.0f);
  const Spectrum steps_[3] = {Flat(60.0f), Flat(40.0f), Flat(10.0f)};
  const float levels_[3] = {25.0f, 50.0f, 100.0f};

  Spectrum At(float level, int expectedResult = 1) {
    Spectrum out = Flat(-1.0f);
    EXPECT_EQ(InterpolateStepSpectrum(level, paper_, steps_, levels_, 3, out), expectedResult) << level;
    return out;
  }
};

TEST_F(SpectralInterpolation, InterpolatesInKSBetweenNeighbouringSteps) {
  // Expected: the reflectance of the mean of the two steps' K/S.
  EXPECT_NEAR(At(75.0f)[0], 15.7671f, 1e-3f);
  EXPECT_NEAR(At(37.5f)[5], 47.4108f, 1e-3f);
  EXPECT_NEAR(At(12.5f)[15], 69.0352f, 1e-3f);  // between the paper (level 0) and the first step

  ExpectSpectraNear(At(50.0f), steps_[1], 1e-4f);
  ExpectSpectraNear(At(100.0f), steps_[2], 1e-4f);
  ExpectSpectraNear(At(0.0f), paper_, 1e-4f);
}

TEST_F(SpectralInterpolation, RefusesLevelsAboveTheLastStep) {
  ExpectSpectraNear(At(100.5f, 0), Flat(-1.0f), 0.0f);
  Spectrum out = Flat(-1.0f);
  EXPECT_EQ(InterpolateStepSpectrum(10.0f, paper_, steps_, levels_, 0, out), 0);
  EXPECT_EQ(out[0], -1.0f);
}

TEST_F(SpectralInterpolation, FirstStepAtLevelZeroIsTakenAsItIs) {
  // No interval lies below a step at level 0: its own spectrum, not 0 / 0.
  const float levels[2] = {0.0f, 100.0f};
  Spectrum out;
  ASSERT_EQ(InterpolateStepSpectrum(0.0f, paper_, steps_, levels, 2, out), 1);
  ExpectSpectraNear(out, steps_[0], 1e-4f);
}

}  // namespace
