// Kubelka-Munk mixing of spectra, the colour module's ink channel mixer and the spectrum's
// device colour through a gamut.

#include "foundation/colour/ink_channel_mix.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "foundation/colour/kubelka_munk.h"
#include "foundation/gamut/gamut_handles.h"
#include "tests/support/colour_values.h"

namespace {

// A cyan-like ink: dark in the red, light in the blue.
Spectrum cyanInk() {
  Spectrum s;
  // Sample 0 is 80 and each later sample is 4.5 lower; sample 10, for example, is 35.
  for (int i = 0; i < kSpectrumSamples; ++i) s[static_cast<std::size_t>(i)] = 80.0F - 4.5F * static_cast<float>(i);
  return s;
}
// A yellow-like ink: dark in the blue only.
Spectrum yellowInk() {
  Spectrum s;
  // The first five samples are 8 and every later sample is 85.
  for (int i = 0; i < kSpectrumSamples; ++i) s[static_cast<std::size_t>(i)] = i < 5 ? 8.0F : 85.0F;
  return s;
}

// Kubelka-Munk K/S for a reflectance given in percent: with R = r/100 this is (1-R)^2/(2R). For r
// = 50 it gives 2500/10000 = 0.25.
double ratio(double r) { return (100.0 - r) * (100.0 - r) / (200.0 * r); }
// Inverse of ratio, back to percent: k = 0.25 gives 1.25 - sqrt(0.5625) = 0.5, so 50, closing the
// round trip.
double reflectance(double k) { return (1.0 + k - std::sqrt((1.0 + k) * (1.0 + k) - 1.0)) * 100.0; }

TEST(KubelkaMunk, MixAddsWeightedRatiosSampleBySample) {
  struct Case {
    const char* name;
    double firstWeight, secondWeight;
  };
  // Zero weights check that an ink adds nothing; for "first only" the result must come back to the
  // cyan spectrum itself.
  const Case cases[] = {{"both", 1, 1}, {"first only", 1, 0}, {"second only, scaled", 0, 0.4}, {"both scaled", 0.5, 2}};
  const Spectrum a = cyanInk(), b = yellowInk();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Spectrum out{};
    kubelka_munk::MixSpectra(a, b, c.firstWeight, c.secondWeight, out);
    for (std::size_t i = 0; i < a.size(); ++i)
      EXPECT_NEAR(out[i], reflectance(ratio(a[i]) * c.firstWeight + ratio(b[i]) * c.secondWeight), 1e-3) << i;
  }
}

// A separate output and an output that aliases the first input must give the same spectrum, so
// MixSpectra may not overwrite a sample before reading it.
TEST(KubelkaMunk, OutputMayBeAnInputAndBlackStaysANumber) {
  Spectrum a = cyanInk();
  Spectrum expected{};
  kubelka_munk::MixSpectra(a, yellowInk(), 1, 1, expected);
  kubelka_munk::MixSpectra(a, yellowInk(), 1, 1, a);
  EXPECT_EQ(a, expected);

  // By the helpers' formula, a zero sample has an infinite ratio, and reflectance would then give
  // infinity minus infinity, which is NaN; the mixer instead has to give a finite, near-zero
  // sample.
  Spectrum black{};
  kubelka_munk::MixSpectra(test_support::FlatSpectrum(0), test_support::FlatSpectrum(50), 1, 1, black);
  for (float sample : black) {
    EXPECT_FALSE(std::isnan(sample));
    EXPECT_LT(sample, 1e-3F);
  }
}

class InkChannelMixerTest : public testing::Test {
 protected:
  // Channel 0 holds the flat 90 reference that is mixed over, and channels 1 and 2 hold the two
  // inks; Allocate must succeed before any SetChannel.
  void SetUp() override {
    ASSERT_TRUE(mixer.Allocate(3));
    mixer.SetChannel(0, test_support::FlatSpectrum(90));
    mixer.SetChannel(1, cyanInk());
    mixer.SetChannel(2, yellowInk());
  }
  InkChannelMixer mixer;
};

TEST_F(InkChannelMixerTest, LevelsBlendFromTheReferenceByTheSquareRoot) {
  SpectrumLevelTables tables;
  ASSERT_TRUE(tables.Allocate(2, 4));
  tables.SetReference(test_support::FlatSpectrum(90));
  tables.Fill(1, test_support::FlatSpectrum(10));
  EXPECT_EQ(tables.Level(1, 0), test_support::FlatSpectrum(90));
  // Level 0 is the reference and level 255 is the filled spectrum. Level 64 gives 10·0.50098 +
  // 90·0.49902, about 49.92.
  EXPECT_NEAR(tables.Level(1, 255)[3], 10.0F, 1e-4F);
  // sqrt(64 / 255) = 0.501: half way already at a quarter of the levels.
  EXPECT_NEAR(tables.Level(1, 64)[3], 10.0F * 0.50098F + 90.0F * 0.49902F, 1e-3F);
  EXPECT_EQ(tables.Level(0, 200), Spectrum{}) << "a channel not filled stays zero";
  // The failed Allocate also drops the two channels allocated earlier, leaving Count at 0.
  EXPECT_FALSE(tables.Allocate(5, 4));
  EXPECT_EQ(tables.Count(), 0);
}

TEST_F(InkChannelMixerTest, MixesInksOverTheReference) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> inks;
    Spectrum expected;
  };
  Spectrum both{};
  kubelka_munk::MixSpectra(cyanInk(), yellowInk(), 1, 1, both);
  const Case cases[] = {
      {"one ink at full", {0, 255, 0}, cyanInk()},
      {"the reference channel's value is not an ink", {255, 0, 255}, yellowInk()},
      {"two inks: both ratios at factor 1", {0, 255, 255}, both},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    float L = 0, a = 0, b = 0, eL = 0, ea = 0, eb = 0;
    // Position 0 is the reference channel, so its value is ignored; a return of 1 means at least
    // one ink was mixed.
    ASSERT_EQ(mixer.MixToLab(c.inks, L, a, b), 1);
    SpectrumToLab(c.expected, eL, ea, eb);
    EXPECT_NEAR(L, eL, 1e-3);
    EXPECT_NEAR(a, ea, 1e-3);
    EXPECT_NEAR(b, eb, 1e-3);
  }
}

TEST_F(InkChannelMixerTest, LaterInksAreTakenUpSlightlyLess) {
  // MixFactor falls with the count of inks already mixed. It is exactly 1 for the first, then
  // shrinks strictly, and must stay above 0.7 up to kMaxChannels - 1.
  EXPECT_EQ(InkChannelMixer::MixFactor(1), 1.0);
  EXPECT_NEAR(InkChannelMixer::MixFactor(2), 0.998175, 1e-6);
  EXPECT_NEAR(InkChannelMixer::MixFactor(3), 0.996299, 1e-6);
  for (int before = 2; before < InkChannelMixer::kMaxChannels; ++before) {
    EXPECT_LT(InkChannelMixer::MixFactor(before), InkChannelMixer::MixFactor(before - 1));
    EXPECT_GT(InkChannelMixer::MixFactor(before), 0.7);
  }
  // A third ink: the mix of the first two and the third, both scaled.
  ASSERT_TRUE(mixer.Allocate(4));
  mixer.SetChannel(0, test_support::FlatSpectrum(90));
  mixer.SetChannel(1, cyanInk());
  mixer.SetChannel(2, yellowInk());
  mixer.SetChannel(3, test_support::FlatSpectrum(40));
  Spectrum expected{};
  kubelka_munk::MixSpectra(cyanInk(), yellowInk(), 1, 1, expected);
  // Writes into expected while it is also the first input, relying on in-place output as tested
  // above; the third ink weights both sides with MixFactor(2).
  kubelka_munk::MixSpectra(expected, test_support::FlatSpectrum(40), InkChannelMixer::MixFactor(2), InkChannelMixer::MixFactor(2), expected);
  float L = 0, a = 0, b = 0, eL = 0, ea = 0, eb = 0;
  ASSERT_EQ(mixer.MixToLab(std::vector<std::uint8_t>{0, 255, 255, 255}, L, a, b), 1);
  SpectrumToLab(expected, eL, ea, eb);
  EXPECT_NEAR(L, eL, 1e-3);
  EXPECT_NEAR(b, eb, 1e-3);
}

TEST_F(InkChannelMixerTest, NothingToMixLeavesTheOutputs) {
  float L = -1, a = -1, b = -1;
  // Returns 0 whenever no ink is mixed: when only the reference is set, or when the vector is
  // empty. In both cases the outputs keep their -1.
  EXPECT_EQ(mixer.MixToLab(std::vector<std::uint8_t>{255, 0, 0}, L, a, b), 0);
  EXPECT_EQ(mixer.MixToLab(std::vector<std::uint8_t>{}, L, a, b), 0);
  InkChannelMixer one;
  ASSERT_TRUE(one.Allocate(1));
  one.SetChannel(0, test_support::FlatSpectrum(90));
  // The one-channel mixer has only its reference, so the 255 in position 1 has no channel to mix.
  EXPECT_EQ(one.MixToLab(std::vector<std::uint8_t>{0, 255}, L, a, b), 0);
  EXPECT_EQ(L, -1);
  EXPECT_FALSE(one.Allocate(InkChannelMixer::kMaxChannels + 1));
  EXPECT_EQ(one.ChannelCount(), 0);
  int R = -1, G = -1, B = -1;
  EXPECT_EQ(one.MixToDevice(std::vector<std::uint8_t>{0, 255}, 0, R, G, B), 0);
  EXPECT_EQ(R, -1);
}

class SpectrumToDeviceTest : public testing::Test {
 protected:
  // Resetting both before and after each test keeps gamut handles from leaking between tests.
  void SetUp() override { gamut::resetGamutTablesForTesting(); }
  void TearDown() override { gamut::resetGamutTablesForTesting(); }
};

TEST_F(SpectrumToDeviceTest, GoesThroughTheGamutHandle) {
  const int srgb = OpenProfileGamut("Generic sRGB");
  ASSERT_GT(srgb, 0);
  struct Case {
    const char* name;
    Spectrum spectrum;
    int grey;
  };
  const Case cases[] = {{"white", test_support::FlatSpectrum(100), 255}, {"black", test_support::FlatSpectrum(0), 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int R = -1, G = -1, B = -1;
    SpectrumToDevice(srgb, c.spectrum, R, G, B);
    // Flat 100 and flat 0 must map to grey within 2 levels of 255 and 0.
    EXPECT_NEAR(R, c.grey, 2);
    EXPECT_NEAR(G, c.grey, 2);
    EXPECT_NEAR(B, c.grey, 2);
  }
  // The mixer's device colour is its Lab's.
  InkChannelMixer mixer;
  ASSERT_TRUE(mixer.Allocate(2));
  mixer.SetChannel(0, test_support::FlatSpectrum(90));
  mixer.SetChannel(1, yellowInk());
  int R = 0, G = 0, B = 0;
  ASSERT_EQ(mixer.MixToDevice(std::vector<std::uint8_t>{0, 255}, srgb, R, G, B), 1);
  EXPECT_GT(R, 150);
  EXPECT_GT(G, 150);
  EXPECT_LT(B, 60) << "a yellow";
}

}  // namespace
