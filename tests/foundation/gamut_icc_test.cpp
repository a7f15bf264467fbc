/*
 * Tests the ICC profile slots of the gamut library against profiles that Little CMS writes on the
 * fly: the built-in sRGB profile, a wide-gamut profile with ProPhoto primaries, printer profiles
 * with known A2B1 tables, and randomly damaged files. Helpers build pipelines from 16-bit CLUT
 * samplers and save version 2 or version 4 profiles into the fixture's scratch folder. The tests
 * then open these with OpenProfileGamut and check device-to-Lab, Lab-to-device, rendering intents,
 * info and samples. The fixture clears the global gamut tables before and after each test, so the
 * first profile slot is handle 200 and the next is 201.
 */
#include "foundation/gamut/icc_profile_slots.h"

#include <gtest/gtest.h>
#include <lcms2.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "foundation/gamut/gamut_handles.h"
#include "foundation/gamut/gamut_mapping.h"
#include "tests/support/scratch_folder.h"

namespace {

// Side of every CLUT that tablePipeline builds, so each table has 5 x 5 x 5 nodes.
constexpr int kTestGrid = 5;

// The A2B1 grid value of the test profile at grid point (i, j, k), output t.
cmsUInt16Number testTableValue(int i, int j, int k, int t) {
  // Output 0 rises mostly with i, while outputs 1 and 2 are centred on 32768 and follow j - i and
  // k - j. For example, (1, 2, 3) gives 16621, 34768 and 34768. Every value on the 0..4 grid fits
  // in 16 bits; the largest is 62228, at (4, 4, 4).
  return static_cast<cmsUInt16Number>(t == 0 ? 1000 + 15000 * i + 300 * j + 7 * k : 32768 + 2000 * (t == 1 ? j - i : k - j));
}

cmsInt32Number fillTestTable(const cmsUInt16Number in[], cmsUInt16Number out[], void*) {
  // Rounds a sampled 16-bit input back to its grid index. For example, 65535 gives (262140 +
  // 32767) / 65535 = 4, and 0 gives 0.
  const auto index = [](cmsUInt16Number v) { return (v * (kTestGrid - 1) + 32767) / 65535; };
  for (int t = 0; t < 3; ++t) out[t] = testTableValue(index(in[0]), index(in[1]), index(in[2]), t);
  // A nonzero return tells cmsStageSampleCLut16bit to go on to the next node.
  return 1;
}

cmsInt32Number fillReverseTable(const cmsUInt16Number in[], cmsUInt16Number out[], void*) {
  // Identity table: each node returns its own input, so the B2A1 direction exists but does
  // nothing.
  for (int t = 0; t < 3; ++t) out[t] = in[t];
  return 1;
}

cmsPipeline* tablePipeline(cmsSAMPLER16 sampler) {
  // The pipeline has 3 inputs and 3 outputs and holds a single CLUT stage that the sampler fills.
  // The caller frees the returned pipeline.
  cmsPipeline* pipeline = cmsPipelineAlloc(nullptr, 3, 3);
  cmsStage* table = cmsStageAllocCLut16bit(nullptr, kTestGrid, 3, 3, nullptr);
  cmsStageSampleCLut16bit(table, sampler, nullptr, 0);
  cmsPipelineInsertStage(pipeline, cmsAT_BEGIN, table);
  return pipeline;
}

// An RGB printer profile (version 2) with a 5-point A2B1 table of known values and,
// unless `oneWay`, a B2A1 table for the other direction.
void writeTestProfile(const std::string& path, bool oneWay) {
  cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
  cmsSetProfileVersion(profile, 2.1);
  cmsSetDeviceClass(profile, cmsSigOutputClass);
  cmsSetColorSpace(profile, cmsSigRgbData);
  cmsSetPCS(profile, cmsSigLabData);
  cmsMLU* description = cmsMLUalloc(nullptr, 1);
  cmsMLUsetASCII(description, "en", "US", "Test printer");
  cmsWriteTag(profile, cmsSigProfileDescriptionTag, description);
  cmsMLUfree(description);
  cmsPipeline* forward = tablePipeline(fillTestTable);
  cmsWriteTag(profile, cmsSigAToB1Tag, forward);
  cmsPipelineFree(forward);
  if (!oneWay) {
    cmsPipeline* reverse = tablePipeline(fillReverseTable);
    cmsWriteTag(profile, cmsSigBToA1Tag, reverse);
    cmsPipelineFree(reverse);
  }
  ASSERT_TRUE(cmsSaveProfileToFile(profile, path.c_str()));
  cmsCloseProfile(profile);
}

class IccProfileTest : public testing::Test {
 protected:
  // Resetting on both sides keeps handle numbering predictable and stops slots from leaking
  // between tests.
  void SetUp() override { gamut::resetGamutTablesForTesting(); }
  void TearDown() override { gamut::resetGamutTablesForTesting(); }
  test_support::ScratchFolder folder_;
};

TEST_F(IccProfileTest, BuiltInSrgbConvertsBothWays) {
  const int handle = OpenProfileGamut("Generic sRGB");
  // A built-in name opens without any file and takes the first profile slot.
  ASSERT_EQ(handle, 200);
  float L, a, b;
  // White must map to L near 100 with neutral a and b.
  ASSERT_EQ(GamutDeviceToLab(handle, 255, 255, 255, L, a, b), 1);
  EXPECT_NEAR(L, 100, 0.5);
  EXPECT_NEAR(a, 0, 1);
  EXPECT_NEAR(b, 0, 1);

  // Device to Lab and back must return each of these colours to within one 8-bit step.
  for (const auto& rgb : {std::array{200, 30, 40}, std::array{20, 120, 220}, std::array{128, 128, 128},
                          std::array{240, 230, 40}}) {
    GamutDeviceToLab(handle, rgb[0], rgb[1], rgb[2], L, a, b);
    int R, G, B;
    EXPECT_EQ(GamutLabToDevice(handle, L, a, b, R, G, B), 0);
    EXPECT_NEAR(R, rgb[0], 1);
    EXPECT_NEAR(G, rgb[1], 1);
    EXPECT_NEAR(B, rgb[2], 1);
  }
  // Lab inside sRGB comes back to within the 8-bit steps of the device.
  for (const auto& lab : {std::array{50.0f, 10.0f, -10.0f}, std::array{70.0f, -20.0f, 30.0f},
                          std::array{30.0f, 25.0f, 5.0f}}) {
    int R, G, B;
    EXPECT_EQ(GamutLabToDevice(handle, lab[0], lab[1], lab[2], R, G, B), 0);
    GamutDeviceToLab(handle, R, G, B, L, a, b);
    EXPECT_LT(std::hypot(L - lab[0], a - lab[1], b - lab[2]), 1.0f) << lab[0] << " " << lab[1] << " " << lab[2];
  }
  int R, G, B;
  // For a profile slot, even a = 200, b = -200 returns 0. This differs from the sample gamuts in
  // the mapping tests, which return 1 outside the gamut.
  EXPECT_EQ(GamutLabToDevice(handle, 50, 200, -200, R, G, B), 0) << "a slot never reports out of gamut";

  std::string description;
  std::int64_t time = 0;
  // The sentinels show which outputs GetGamutInfo writes: channels keeps 77, and side becomes 0
  // because this profile has no grid.
  int side = -1, channels = 77, computed = 0;
  ASSERT_EQ(GetGamutInfo(handle, &description, &time, &side, &channels, &computed), 1);
  EXPECT_EQ(description, "ICC sRGB");
  EXPECT_GT(time, 0);
  EXPECT_EQ(side, 0);
  EXPECT_EQ(channels, 77) << "channels untouched";
  EXPECT_EQ(computed, 1);
  EXPECT_STREQ(GetGamutExtension(handle), ".icc");
  std::vector<GamutMeasurement> samples(125);
  // A buffer of 125 is not enough to get samples, because this profile has no A2B1 grid to read.
  EXPECT_EQ(GetGamutSamples(handle, samples), 0) << "the built-in profile has no A2B1 table";
}

// Wide-gamut RGB profiles reach a and b far beyond +-128 (ProPhoto's green primary lies
// near a = -187): every colour the slot's own device-to-Lab gives must convert back to the
// same device value, in each rendering intent.
TEST_F(IccProfileTest, WideGamutColoursConvertBackToTheirDeviceValues) {
  // A matrix profile with D50 white, ProPhoto primaries and a gamma of 1.8, saved to the scratch
  // folder so it opens from a file path.
  const cmsCIExyY d50{0.3457, 0.3585, 1.0};
  const cmsCIExyYTRIPLE proPhoto{{0.7347, 0.2653, 1.0}, {0.1596, 0.8404, 1.0}, {0.0366, 0.0001, 1.0}};
  cmsToneCurve* gamma = cmsBuildGamma(nullptr, 1.8);
  cmsToneCurve* curves[3] = {gamma, gamma, gamma};
  cmsHPROFILE wide = cmsCreateRGBProfile(&d50, &proPhoto, curves);
  cmsFreeToneCurve(gamma);
  ASSERT_NE(wide, nullptr);
  const std::string path = folder_.str() + "/prophoto.icc";
  ASSERT_TRUE(cmsSaveProfileToFile(wide, path.c_str()));
  cmsCloseProfile(wide);

  const int handle = OpenProfileGamut(path);
  ASSERT_EQ(handle, 200);
  float L, a, b;
  ASSERT_EQ(GamutDeviceToLab(handle, 0, 255, 0, L, a, b), 1);
  // Device green reaches below a = -150, past the +-128 range of the 16-bit Lab encoding.
  EXPECT_LT(a, -150) << "the green primary's Lab is not cut to the 16-bit encoding";

  for (const int intent : {kEngineIntentAbsolute, kEngineIntentRelative, kEngineIntentPerceptual}) {
    SCOPED_TRACE(testing::Message() << "intent " << intent);
    ASSERT_EQ(SetProfileIntent(handle, intent), 1);
    int worst = 0;
    std::string worstCase;
    // Steps of 15 give 18 levels per channel, from 0 to 255, which is 5832 colours per intent.
    // Only a colour with a strictly larger error replaces worstCase, so the first colour with the
    // worst error is the one reported.
    for (int r = 0; r <= 255; r += 15)
      for (int g = 0; g <= 255; g += 15)
        for (int bl = 0; bl <= 255; bl += 15) {
          GamutDeviceToLab(handle, r, g, bl, L, a, b);
          int R, G, B;
          GamutLabToDevice(handle, L, a, b, R, G, B);
          const int error = std::max({std::abs(R - r), std::abs(G - g), std::abs(B - bl)});
          if (error <= worst) continue;
          worst = error;
          worstCase = testing::PrintToString(std::array{r, g, bl}) + " -> Lab " + testing::PrintToString(std::array{L, a, b}) +
                      " -> " + testing::PrintToString(std::array{R, G, B});
        }
    EXPECT_LE(worst, 1) << worstCase;
  }
}

// The Lab of a smooth printer model at a point of the table's grid (coordinates 0..1).
cmsCIELab modelLab(double r, double g, double b) {
  // L runs from 5 to 95, and a and b each run from -60 to 60. For example, (1, 0, 0) gives L 50, a
  // 60, b 0.
  return {5 + 90 * (0.5 * r + 0.3 * g + 0.2 * b), 60 * (r - g), 60 * (g - b)};
}

struct CurvedTableProfile {
  double version;  // 2: a lut16 table, 4: a lutAtoBType table
  // Number of nodes per side of the A2B1 grid.
  int grid;
};

cmsInt32Number fillModelTable(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) {
  // The cargo is the CurvedTableProfile that writeCurvedTableProfile passes in; this function only
  // reads it.
  const auto& profile = *static_cast<const CurvedTableProfile*>(cargo);
  const cmsCIELab lab = modelLab(in[0] / 65535.0, in[1] / 65535.0, in[2] / 65535.0);
  // The encoding must match the tag type: V2 Lab encoding for version 2 lut16 tables, V4 encoding
  // for version 4 tables.
  if (profile.version < 4) {
    cmsFloat2LabEncodedV2(out, &lab);
  } else {
    cmsFloat2LabEncoded(out, &lab);
  }
  return 1;
}

cmsStage* curveStage(double first, double second, double third) {
  // Builds one gamma curve per channel. The caller inserts the returned stage into a pipeline.
  cmsToneCurve* curves[3] = {cmsBuildGamma(nullptr, first), cmsBuildGamma(nullptr, second),
                             cmsBuildGamma(nullptr, third)};
  cmsStage* stage = cmsStageAllocToneCurves(nullptr, 3, curves);
  for (cmsToneCurve* curve : curves) cmsFreeToneCurve(curve);
  return stage;
}

// An RGB printer profile whose A2B1 table has curves before and after its grid, as
// profiling tools make them, and a plain B2A1 table so that the slot opens.
void writeCurvedTableProfile(const std::string& path, const CurvedTableProfile& shape) {
  cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
  // The version chooses the tag type named in CurvedTableProfile::version.
  cmsSetProfileVersion(profile, shape.version < 4 ? 2.1 : 4.3);
  cmsSetDeviceClass(profile, cmsSigOutputClass);
  cmsSetColorSpace(profile, cmsSigRgbData);
  cmsSetPCS(profile, cmsSigLabData);
  cmsPipeline* forward = cmsPipelineAlloc(nullptr, 3, 3);
  // Order matters: the input curves, then the grid, then the output curves. Because the gammas
  // differ per channel, the whole pipeline moves far from the grid nodes; the check on gridError
  // relies on this.
  cmsPipelineInsertStage(forward, cmsAT_END, curveStage(2.2, 0.6, 1.8));
  cmsStage* table = cmsStageAllocCLut16bit(nullptr, static_cast<cmsUInt32Number>(shape.grid), 3, 3, nullptr);
  // The const_cast is needed only because the sampler cargo is a non-const void pointer.
  cmsStageSampleCLut16bit(table, fillModelTable, const_cast<CurvedTableProfile*>(&shape), 0);
  cmsPipelineInsertStage(forward, cmsAT_END, table);
  cmsPipelineInsertStage(forward, cmsAT_END, curveStage(1.4, 0.9, 1.1));
  ASSERT_TRUE(cmsWriteTag(profile, cmsSigAToB1Tag, forward));
  cmsPipelineFree(forward);
  // The reverse table is an identity grid between unit-gamma curves; it exists only so the profile
  // has both directions.
  cmsPipeline* reverse = tablePipeline(fillReverseTable);
  cmsPipelineInsertStage(reverse, cmsAT_BEGIN, curveStage(1, 1, 1));
  cmsPipelineInsertStage(reverse, cmsAT_END, curveStage(1, 1, 1));
  ASSERT_TRUE(cmsWriteTag(profile, cmsSigBToA1Tag, reverse));
  cmsPipelineFree(reverse);
  ASSERT_TRUE(cmsSaveProfileToFile(profile, path.c_str()));
  cmsCloseProfile(profile);
}

// The samples are what the profile itself says of those device values: Little CMS's own
// evaluation of the profile into the connection space. The grid alone, without its
// curves, says something else entirely.
TEST_F(IccProfileTest, ProfileSamplesAreTheWholeA2B1PipelinesValues) {
  // Three shapes are tested: version 2 with grid 9, version 4 with grid 9, and version 4 with grid
  // 17.
  for (const CurvedTableProfile shape : {CurvedTableProfile{2, 9}, CurvedTableProfile{4, 9}, CurvedTableProfile{4, 17}}) {
    SCOPED_TRACE(testing::Message() << "version " << shape.version << ", grid " << shape.grid);
    // Resetting inside the loop lets each shape open again as handle 200, even though every shape
    // reuses the same file path.
    gamut::resetGamutTablesForTesting();
    const std::string path = folder_.str() + "/curved.icc";
    writeCurvedTableProfile(path, shape);
    const int handle = OpenProfileGamut(path);
    ASSERT_EQ(handle, 200);
    int side = 0;
    // Null pointers skip the outputs that are not wanted. The side must equal the grid of the A2B1
    // table.
    GetGamutInfo(handle, nullptr, nullptr, &side, nullptr, nullptr);
    ASSERT_EQ(side, shape.grid);
    const int g = shape.grid;
    // The buffer must hold grid cubed samples. The next call shows that one sample fewer is
    // refused with 0.
    std::vector<GamutMeasurement> samples(static_cast<std::size_t>(g * g * g));
    ASSERT_EQ(GetGamutSamples(handle, samples), 1);
    std::vector<GamutMeasurement> tooFew(samples.size() - 1);
    EXPECT_EQ(GetGamutSamples(handle, tooFew), 0);

    // The reference is Little CMS's own evaluation of the whole profile, in relative colorimetric
    // intent, into a Lab v4 profile with double values.
    cmsHPROFILE own = cmsOpenProfileFromFile(path.c_str(), "r");
    cmsHPROFILE pcs = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM evaluate =
        cmsCreateTransform(own, TYPE_RGB_DBL, pcs, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    ASSERT_NE(evaluate, nullptr);
    double sampleError = 0, worstSampleError = 0, gridError = 0;
    for (int i = 0; i < g; ++i)
      for (int j = 0; j < g; ++j)
        for (int k = 0; k < g; ++k) {
          // Samples run with R slowest and B fastest. For example, with g = 9, the node (1, 4, 7)
          // is at index (9 + 4) * 9 + 7 = 124.
          const GamutMeasurement& m = samples[static_cast<std::size_t>((i * g + j) * g + k)];
          // Device levels use integer division. For example, with g = 9, level 1 becomes 255 / 8 =
          // 31.
          ASSERT_EQ(m.R, i * 255 / (g - 1));
          ASSERT_EQ(m.G, j * 255 / (g - 1));
          ASSERT_EQ(m.B, k * 255 / (g - 1));
          const double rgb[3] = {m.R / 255.0, m.G / 255.0, m.B / 255.0};
          cmsCIELab expected;
          cmsDoTransform(evaluate, rgb, &expected, 1);
          const cmsCIELab sample{m.L, m.a, m.b};
          const double error = cmsDeltaE(&sample, &expected);
          sampleError += error;
          worstSampleError = std::max(worstSampleError, error);
          // gridError measures how far the bare model nodes, without their curves, are from the
          // pipeline's real values.
          const cmsCIELab node = modelLab(i / (g - 1.0), j / (g - 1.0), k / (g - 1.0));
          gridError += cmsDeltaE(&node, &expected);
        }
    cmsDeleteTransform(evaluate);
    cmsCloseProfile(pcs);
    cmsCloseProfile(own);
    const double count = g * g * g;
    // The mean sample error must stay below 0.5 deltaE and the worst below 2.0, while the bare
    // grid must be off by more than 5 on average.
    EXPECT_LT(sampleError / count, 0.5);
    EXPECT_LT(worstSampleError, 2.0);
    EXPECT_GT(gridError / count, 5.0) << "the curves must matter for the test to show anything";
    EXPECT_EQ(CloseGamut(handle), 1);
  }
}

TEST_F(IccProfileTest, ProfilesWithoutBothDirectionsDoNotOpen) {
  const std::string oneWay = folder_.str() + "/one-way.icc";
  // This profile has A2B1 but no B2A1.
  writeTestProfile(oneWay, true);
  EXPECT_EQ(OpenProfileGamut(oneWay), 0);
  // Because the refused file did not use up a slot, the next open still gets the first handle.
  EXPECT_EQ(OpenProfileGamut("Generic sRGB"), 200) << "the failed slot stayed free";
}

TEST_F(IccProfileTest, ProfileFilesKeepTheirAbsolutePath) {
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  ASSERT_TRUE(cmsSaveProfileToFile(srgb, (folder_.str() + "/srgb.icc").c_str()));
  cmsCloseProfile(srgb);
  // A copy in a subfolder is opened by a relative path further down.
  folder_.makeFolder("profiles");
  std::filesystem::copy_file(folder_.path() / "srgb.icc", folder_.path() / "profiles/x.icc");

  const int absolute = OpenProfileGamut(folder_.str() + "/srgb.icc");
  ASSERT_EQ(absolute, 200);
  EXPECT_EQ(gamut::gamutTables().slot(absolute)->path, folder_.str() + "/srgb.icc");
  // The sRGB profile that Little CMS builds has no A2B1 grid, so its slot reports 0 grid points.
  EXPECT_EQ(gamut::gamutTables().slot(absolute)->gridPoints, 0);

  const std::filesystem::path previous = std::filesystem::current_path();
  // A relative path is resolved against the current directory at the moment of opening. The
  // directory is restored before any assertion, so a failure cannot leave it changed.
  std::filesystem::current_path(folder_.path());
  const int relative = OpenProfileGamut("profiles/x.icc");
  std::filesystem::current_path(previous);
  ASSERT_EQ(relative, 201);
  // The stored path is absolute. canonical resolves links in the scratch folder's path so that the
  // comparison does not depend on how that folder is reached.
  EXPECT_EQ(gamut::gamutTables().slot(relative)->path, std::filesystem::canonical(folder_.path()).string() + "/profiles/x.icc");
}

TEST_F(IccProfileTest, RenderingIntents) {
  const int handle = OpenProfileGamut("Generic sRGB");
  int R, G, B;
  // This first conversion uses the slot's default intent.
  GamutLabToDevice(handle, 95, -60, 40, R, G, B);
  EXPECT_EQ(SetProfileIntent(handle, kEngineIntentPerceptual), 1);
  int pR, pG, pB;
  GamutLabToDevice(handle, 95, -60, 40, pR, pG, pB);
  // An unknown intent is refused. The next conversion must still give the perceptual result, so
  // the slot keeps its earlier transforms.
  EXPECT_EQ(SetProfileIntent(handle, 7), 0) << "Little CMS knows no intent 7";
  int sR, sG, sB;
  GamutLabToDevice(handle, 95, -60, 40, sR, sG, sB);
  EXPECT_EQ((std::array{sR, sG, sB}), (std::array{pR, pG, pB})) << "the slot keeps its transforms";
  // Handle 1 is not a profile slot, so setting an intent on it fails.
  EXPECT_EQ(SetProfileIntent(1, kEngineIntentPerceptual), 0);

  // Engine intents map to Little CMS constants, and an unknown value passes through unchanged.
  EXPECT_EQ(gamut::LittleCmsIntent(kEngineIntentAbsolute), INTENT_ABSOLUTE_COLORIMETRIC);
  EXPECT_EQ(gamut::LittleCmsIntent(kEngineIntentRelative), INTENT_RELATIVE_COLORIMETRIC);
  EXPECT_EQ(gamut::LittleCmsIntent(kEngineIntentPerceptual), INTENT_PERCEPTUAL);
  EXPECT_EQ(gamut::LittleCmsIntent(kEngineIntentSaturation), INTENT_SATURATION);
  EXPECT_EQ(gamut::LittleCmsIntent(7), 7);
}

// Cut and changed profile files: each opens or is refused, never crashes or reads out
// of bounds (the sanitizer build checks that), and an open one answers every call.
TEST_F(IccProfileTest, DamagedProfilesOpenOrAreRefused) {
  const std::string good = folder_.str() + "/good.icc";
  writeTestProfile(good, false);
  std::string original;
  {
    std::ifstream in(good, std::ios::binary);
    original.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The header-and-tag-table damage writes up to byte 299, so the file must be longer than that.
  ASSERT_GT(original.size(), 300u);
  const std::string damagedPath = folder_.str() + "/damaged.icc";
  // A fixed seed makes every round reproducible from its round number.
  std::mt19937 random(1812);
  int opened = 0, refused = 0;
  for (int round = 0; round < 300; ++round) {
    std::string damaged = original;
    // The three kinds of damage alternate, so each kind is used 100 times.
    switch (round % 3) {
      case 0:  // cut anywhere
        // The new size is at most the old size minus one and can be zero, so every file is cut and
        // some are empty.
        damaged.resize(random() % damaged.size());
        break;
      case 1:  // a few bytes of the header and the tag table, where the sizes and offsets are
        for (unsigned flips = 1 + random() % 4; flips > 0; --flips)
          damaged[random() % 300] = static_cast<char>(random());
        break;
      default:  // a few bytes anywhere
        for (unsigned flips = 1 + random() % 8; flips > 0; --flips)
          damaged[random() % damaged.size()] = static_cast<char>(random());
    }
    {
      // The stream closes at the end of this scope, so the file is complete on disk before
      // OpenProfileGamut reads it.
      std::ofstream out(damagedPath, std::ios::binary | std::ios::trunc);
      out.write(damaged.data(), static_cast<std::streamsize>(damaged.size()));
    }
    SCOPED_TRACE(testing::Message() << "round " << round);
    const int handle = OpenProfileGamut(damagedPath);
    if (handle == 0) {
      ++refused;
      continue;
    }
    ++opened;
    ASSERT_GE(handle, kFirstProfileHandle);
    int gridPoints = -1;
    ASSERT_EQ(GetGamutInfo(handle, nullptr, nullptr, &gridPoints, nullptr, nullptr), 1);
    // The reported side sizes the sample buffer. The result of GetGamutSamples is ignored, since
    // only a crash or an out-of-bounds read would count as failure here.
    ASSERT_GE(gridPoints, 0);
    std::vector<GamutMeasurement> samples(static_cast<std::size_t>(gridPoints) * gridPoints * gridPoints);
    (void)GetGamutSamples(handle, samples);
    int R, G, B;
    float L, a, b;
    GamutLabToDevice(handle, 50, 10, -10, R, G, B);
    GamutDeviceToLab(handle, 10, 200, 30, L, a, b);
    EXPECT_EQ(CloseGamut(handle), 1);
  }
  // Both outcomes must occur, so that the rounds exercise both the refusal path and the calls on
  // an opened slot.
  EXPECT_GT(opened, 0);
  EXPECT_GT(refused, 0);
}

}  // namespace
