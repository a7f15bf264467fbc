// The records of a calibration folder: each file form read and written again gives the
// same bytes, fields sit at their file offsets, and damaged files are refused.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "calibration/folder/calibration_parms.h"
#include "calibration/folder/mix_parms.h"
#include "calibration/folder/patch_tables.h"
#include "calibration/folder/transparent_rule.h"
#include "platform/byte_order.h"

namespace {

std::vector<std::uint8_t> randomBytes(std::size_t count, unsigned seed) {
  std::mt19937 generator(seed);
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<std::uint8_t> bytes(count);
  for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(byte(generator));
  return bytes;
}

// A file of random bytes under a header that declares it sound.
std::vector<std::uint8_t> randomDensityTest(std::int32_t rows) {
  std::vector<std::uint8_t> file =
      randomBytes(DensityTestHeader::kLength + static_cast<std::size_t>(rows) * 25 * 256, 7);
  platform::storeLE(std::span<std::uint8_t>(file), 0, std::int32_t{25});
  platform::storeLE(std::span<std::uint8_t>(file), 4, rows);
  return file;
}

std::vector<std::uint8_t> randomCalibrationPage(std::int32_t columns, std::int32_t rows) {
  std::vector<std::uint8_t> file =
      randomBytes(CalibrationPageHeader::kLength + static_cast<std::size_t>(columns * rows) * 256, 11);
  platform::storeLE(std::span<std::uint8_t>(file), 0, columns);
  platform::storeLE(std::span<std::uint8_t>(file), 4, rows);
  return file;
}

TEST(CalibrationRecords, EveryFileFormReadAndWrittenAgainIsTheSameBytes) {
  std::vector<std::uint8_t> parms = randomBytes(CalibrationParms::kLength, 1);
  auto parmsAgain =
      CalibrationParms::Decode(std::span<const std::uint8_t, CalibrationParms::kLength>(parms.data(), parms.size()))
          .Encode();
  EXPECT_EQ(std::vector<std::uint8_t>(parmsAgain.begin(), parmsAgain.end()), parms);

  std::vector<std::uint8_t> density = randomDensityTest(5);
  EXPECT_EQ(EncodeDensityTest(DecodeDensityTest(density).value()), density);

  std::vector<std::uint8_t> page = randomCalibrationPage(28, 30);
  EXPECT_EQ(EncodeCalibrationPage(DecodeCalibrationPage(page).value()), page);
  std::vector<std::uint8_t> emptyPage = randomCalibrationPage(0, 0);
  EXPECT_EQ(EncodeCalibrationPage(DecodeCalibrationPage(emptyPage).value()), emptyPage);

  std::vector<std::uint8_t> charts = randomBytes(8 + 3 * kSpotChartEntryLength, 3);
  platform::storeLE(std::span<std::uint8_t>(charts), 0, std::int32_t{3});
  EXPECT_EQ(EncodeSpotChartList(DecodeSpotChartList(charts).value()), charts);

  std::vector<std::uint8_t> transparent = randomBytes(TransparentRule::kLength, 4);
  auto transparentAgain = TransparentRule::Decode(std::span<const std::uint8_t, TransparentRule::kLength>(
                                                      transparent.data(), transparent.size()))
                              .Encode();
  EXPECT_EQ(std::vector<std::uint8_t>(transparentAgain.begin(), transparentAgain.end()), transparent);

  std::vector<std::uint8_t> mix = randomBytes(kMixParmsFileLength, 5);
  auto mixAgain = EncodeMixParms(DecodeMixParms(mix).value());
  EXPECT_EQ(std::vector<std::uint8_t>(mixAgain.begin(), mixAgain.end()), mix);
}

TEST(CalibrationRecords, ParmsFieldsSitAtTheirFileOffsets) {
  CalibrationParms parms;
  parms.state = 5;
  parms.rgbInkLimit = 260;
  parms.iccProfile = 1;
  parms.renderingIntent = 3;
  parms.extraBlackLevels = 40;
  parms.extraBlackDensities[15] = 77;
  parms.ucrChoice = 0x0102;
  parms.SetUcrCurveName("Soft UCR");
  parms.UcrCurve[0] = 0.5F;
  parms.UcrCurve[255] = 0.25F;
  parms.defaultColourMode = 1;
  parms.defaultRenderingMethod = 2;
  parms.outOfGamutSearchMode = 1;
  parms.SetSimulationCurveName("Silk");
  parms.gridSize = 13;
  parms.gammaStep = -19;
  parms.contrast = 10;
  parms.brightness = -10;
  parms.saturationCompression = 90;
  parms.lightCrossPoint = 170;
  parms.reserved[61] = 0xEE;
  auto bytes = parms.Encode();
  std::span<const std::uint8_t> file(bytes);
  EXPECT_EQ(platform::loadLE<std::int32_t>(file, 0), 5);
  EXPECT_EQ(platform::loadLE<std::int32_t>(file, 4), 260);
  EXPECT_EQ(platform::loadLE<std::int32_t>(file, 12), 1);
  EXPECT_EQ(platform::loadLE<std::int32_t>(file, 16), 3);
  EXPECT_EQ(platform::loadLE<std::int32_t>(file, 20), 40);
  EXPECT_EQ(platform::loadLE<std::int32_t>(file, 24 + 4 * 15), 77);
  EXPECT_EQ(platform::loadLE<std::int32_t>(file, 88), 0x0102);
  EXPECT_EQ(platform::loadFixedText(file, 92, 64), "Soft UCR");
  EXPECT_EQ(platform::loadLE<float>(file, 156), 0.5F);
  EXPECT_EQ(platform::loadLE<float>(file, 156 + 4 * 255), 0.25F);
  EXPECT_EQ(file[1180], 1);
  EXPECT_EQ(file[1181], 2);
  EXPECT_EQ(file[1182], 1);
  EXPECT_EQ(platform::loadFixedText(file, 1183, 65), "Silk");
  EXPECT_EQ(platform::loadLE<std::int32_t>(file, 1248), 13);
  EXPECT_EQ(platform::loadLE<std::int32_t>(file, 1252), -19);
  EXPECT_EQ(platform::loadLE<std::int32_t>(file, 1256), 10);
  EXPECT_EQ(platform::loadLE<std::int32_t>(file, 1260), -10);
  EXPECT_EQ(file[1268], 90);
  EXPECT_EQ(file[1269], 170);
  EXPECT_EQ(file[1331], 0xEE);
}

TEST(CalibrationRecords, NewObjectParmsHoldNeutralSettings) {
  CalibrationParms parms = CalibrationParms::NewObjectDefaults();
  EXPECT_EQ(parms.saturationCompression, 100);
  EXPECT_EQ(parms.renderingIntent, 0);
  for (float factor : parms.UcrCurve) ASSERT_EQ(factor, 1.0F);
}

TEST(CalibrationRecords, MixParmsDefaultsByInkKind) {
  MixParms light = MixParms::DefaultsFor(InkKind::GreyOrLight);
  EXPECT_FLOAT_EQ(light.start, 0);
  EXPECT_FLOAT_EQ(light.peak, 66.6F);
  EXPECT_FLOAT_EQ(light.end, 100);
  EXPECT_FLOAT_EQ(light.startOutput, 0);
  EXPECT_FLOAT_EQ(light.peakOutput, 66.6F);
  EXPECT_FLOAT_EQ(light.endOutput, 0);
  MixParms dark = MixParms::DefaultsFor(InkKind::Colour);
  EXPECT_FLOAT_EQ(dark.start, 66.6F);
  EXPECT_FLOAT_EQ(dark.peak, 0);
  EXPECT_FLOAT_EQ(dark.endOutput, 100);
  EXPECT_EQ(light.levelMode, 1);
  EXPECT_EQ(dark.levelMode, 1);
}

TEST(CalibrationRecords, DamagedFilesAreRefused) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> file;
    bool (*refused)(const std::vector<std::uint8_t>&);
  };
  auto density = [](const std::vector<std::uint8_t>& f) { return !DecodeDensityTest(f); };
  auto page = [](const std::vector<std::uint8_t>& f) { return !DecodeCalibrationPage(f); };
  auto charts = [](const std::vector<std::uint8_t>& f) { return !DecodeSpotChartList(f); };
  auto parms = [](const std::vector<std::uint8_t>& f) { return !ReadCalibrationParmsFile(f); };
  auto mix = [](const std::vector<std::uint8_t>& f) { return !DecodeMixParms(f); };

  std::vector<std::uint8_t> truncatedDensity = randomDensityTest(3);
  truncatedDensity.pop_back();
  std::vector<std::uint8_t> noSteps = randomDensityTest(3);
  platform::storeLE(std::span<std::uint8_t>(noSteps), 0, std::int32_t{0});
  std::vector<std::uint8_t> twentySteps = randomDensityTest(3);
  platform::storeLE(std::span<std::uint8_t>(twentySteps), 0, std::int32_t{20});
  std::vector<std::uint8_t> eighteenRows = randomDensityTest(18);
  std::vector<std::uint8_t> hugePage = randomCalibrationPage(1, 1);
  platform::storeLE(std::span<std::uint8_t>(hugePage), 0, std::int32_t{1 << 30});
  platform::storeLE(std::span<std::uint8_t>(hugePage), 4, std::int32_t{1 << 30});
  std::vector<std::uint8_t> negativePage = randomCalibrationPage(1, 1);
  platform::storeLE(std::span<std::uint8_t>(negativePage), 0, std::int32_t{-1});
  std::vector<std::uint8_t> shortPage = randomCalibrationPage(3, 2);
  shortPage.resize(shortPage.size() - 256);
  std::vector<std::uint8_t> missingChart(8 + kSpotChartEntryLength);
  platform::storeLE(std::span<std::uint8_t>(missingChart), 0, std::int32_t{2});

  const Case cases[] = {
      {"density test cut short", truncatedDensity, density},
      {"density test without steps", noSteps, density},
      {"density test of 20 steps a row", twentySteps, density},
      {"density test of 18 rows", eighteenRows, density},
      {"density test header only", std::vector<std::uint8_t>(100), density},
      {"page of 2^60 patches", hugePage, page},
      {"page of -1 columns", negativePage, page},
      {"page missing a patch", shortPage, page},
      {"spot chart list missing a chart", missingChart, charts},
      {"parms cut short", std::vector<std::uint8_t>(CalibrationParms::kLength - 1), parms},
      {"mix_parms cut short", std::vector<std::uint8_t>(kMixParmsFileLength - 1), mix},
  };
  for (const Case& c : cases) EXPECT_TRUE(c.refused(c.file)) << c.what;
}

TEST(CalibrationRecords, TransparentFileIsCheckedAgainstTheChannels) {
  TransparentRule rule;
  rule.mixingMode = 0;
  rule.linkCount = 2;
  rule.transparentChannel = 4;
  rule.links[0].channel = 1;
  rule.links[1].channel = 3;
  auto bytes = rule.Encode();
  std::vector<std::uint8_t> file(bytes.begin(), bytes.end());
  EXPECT_TRUE(ReadTransparentFile(file, 5));

  struct Case {
    const char* what;
    std::size_t offset;
    std::uint8_t value;
    const char* text;
  };
  const Case cases[] = {
      {"13 links", 1, 13, "links 13 inks"},
      {"transparent channel outside", 2, 5, "transparent ink is channel 5 of 5"},
      {"link to a channel outside", 8 + 260, 9, "link 2 names channel 9 of 5"},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> damaged = file;
    damaged[c.offset] = c.value;
    platform::Result<TransparentRule> read = ReadTransparentFile(damaged, 5);
    ASSERT_FALSE(read) << c.what;
    EXPECT_NE(read.error().find(c.text), std::string::npos) << read.error();
  }
  EXPECT_FALSE(ReadTransparentFile(std::vector<std::uint8_t>(file.begin(), file.end() - 1), 5));
}

TEST(CalibrationRecords, TransparentInfoNamesTheLinkedInksInMixingModeZero) {
  TransparentRule rule;
  EXPECT_EQ(TransparentInfoText(rule, {"Cyan", "Magenta"}),
            "Transparent management information\r\n\r\nMixing mode: 0\r\n\r\nLinked inks:\r\nCyan\r\nMagenta\r\n");
  rule.mixingMode = 4;
  EXPECT_EQ(TransparentInfoText(rule, {"Cyan"}), "Transparent management information\r\n\r\nMixing mode: 4\r\n\r\n");
}

TEST(CalibrationRecords, ManualSettingsHoldThirteenWholeNumbers) {
  auto read = [](std::string_view text) {
    return ReadManualSettingsFile(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  };
  platform::Result<ManualExtraBlack> manual = read("3 30 60\r\n90 0 0 0 0 0 0 0 0 12\n");
  ASSERT_TRUE(manual);
  EXPECT_EQ(manual->levels, 3);
  EXPECT_EQ(manual->densities[0], 30);
  EXPECT_EQ(manual->densities[2], 90);
  EXPECT_EQ(manual->densities[11], 12);
  EXPECT_FALSE(read("3 30 60 90"));
  EXPECT_FALSE(read("3 30 x 90 0 0 0 0 0 0 0 0 0"));
  EXPECT_FALSE(read("300 30 60 90 0 0 0 0 0 0 0 0 0"));
  EXPECT_FALSE(read("3 -1 60 90 0 0 0 0 0 0 0 0 0"));
}

}  // namespace
