// Opening legacy calibrations (below version 600) through the factory, on folders made by
// the legacy folder writer: both forms of the model, the heads and plane layouts of the
// versions, the settings files and their save, and damaged model images, which are
// refused with the folder left as it was.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "calibration/factory/calibration_factory.h"
#include "calibration/factory/job_calibration_texts.h"
#include "calibration/legacy/klt_image.h"
#include "calibration/object/klt_variants.h"
#include "foundation/colour/colour_space.h"
#include "platform/byte_order.h"
#include "tests/support/calibration/calibration_fixture.h"
#include "tests/support/calibration/legacy_folder.h"
#include "tests/support/queue_text_match.h"

namespace {

namespace fs = std::filesystem;
using calibration_test::CalibrationFolder;
using calibration_test::LegacyFolder;
using calibration_test::ReadBytes;
using calibration_test::SnapshotFolder;
using calibration_test::WriteBytes;
using calibration_test::WriteText;
using ::testing::ElementsAre;
using ::testing::StartsWith;

// Fixture for opening legacy folders through the factory and handing back the model as
// KLT_CLASS_V100, so tests can reach its grid, plane and settings members without casting again.
class LegacyLoad : public calibration_test::CalibrationFolderTest {
 protected:
  static LegacyFolder::Options Options(std::int32_t version) {
    LegacyFolder::Options o;
    o.version = version;
    return o;
  }

  // Opens with 4 as the second argument of OpenCalibration and returns null whenever the factory
  // refuses, so callers read the reason from GetCalibrationError. After the dynamic_cast, release
  // moves ownership from the base pointer to the typed pointer that is returned, so the object is
  // not deleted twice.
  static std::unique_ptr<KLT_CLASS_V100> Open(const std::string& name) {
    std::unique_ptr<KLT_CLASS> opened = OpenCalibration(name, 4);
    if (!opened) return nullptr;
    auto* typed = dynamic_cast<KLT_CLASS_V100*>(opened.get());
    EXPECT_NE(typed, nullptr);
    opened.release();
    return std::unique_ptr<KLT_CLASS_V100>(typed);
  }

  // Writes the folder first, because Open only reads what is on disk. A refusal is recorded with
  // its error text, but the null pointer is still returned so each test can stop with its own
  // ASSERT.
  static std::unique_ptr<KLT_CLASS_V100> WriteAndOpen(const LegacyFolder::Options& o) {
    LegacyFolder::Write(o);
    auto calibration = Open(o.name);
    EXPECT_NE(calibration, nullptr) << GetCalibrationError();
    return calibration;
  }

  static fs::path FileOf(const LegacyFolder::Options& o, std::string_view file) {
    return CalibrationFolder(o.name) / std::string(file);
  }
};

// With the spectral form asked for, a cfg version of 561 leaves the calibration refused as not
// completed.
TEST_F(LegacyLoad, SpectralFormNeedsVersion562) {
  LegacyFolder::Options o = Options(420);
  o.spectral = true;
  o.cfgVersion = 561;
  LegacyFolder::Write(o);
  EXPECT_EQ(Open(o.name), nullptr);
  EXPECT_EQ(GetCalibrationError(), "Calibration not completed!");

  // Raising only the cfg version to 562 is enough to open it. The object then reports version 562
  // even though the folder was written with version 420.
  o.cfgVersion = 562;
  auto calibration = WriteAndOpen(o);
  ASSERT_NE(calibration, nullptr);
  EXPECT_EQ(calibration->spectralMode, 1);
  EXPECT_EQ(calibration->version, 562);
  EXPECT_EQ(calibration->channelCount, 4);
  EXPECT_EQ(calibration->processChannelCount, 4);
  EXPECT_THAT(calibration->renderingMethodNames, ElementsAre("Paint"));
  // Each colour record prints its own channel; the mixes have hues between their colours.
  for (int k = 0; k < 4; ++k) EXPECT_EQ(calibration->klt_col[k].subInkChannels[0], k);
  EXPECT_GT(calibration->klt_mix[0].angle, calibration->klt_col[1].angle);
  EXPECT_LT(calibration->klt_mix[0].angle, calibration->klt_col[2].angle);
  EXPECT_EQ(calibration->klt_col[4].angle, calibration->klt_col[1].angle);
}

TEST_F(LegacyLoad, SpectralFormWithoutItsMeasurementsIsNotCompleted) {
  for (const char* missing : {"density", "itab"}) {
    LegacyFolder::Options o = Options(562);
    o.spectral = true;
    LegacyFolder::Write(o);
    fs::remove(FileOf(o, missing));
    // Cleared before each open so the message checked is this open's own, not one left from the
    // loop's previous pass.
    ClearCalibrationError();
    EXPECT_EQ(Open(o.name), nullptr) << missing;
    EXPECT_EQ(GetCalibrationError(), "Calibration not completed!") << missing;
  }
  // Both measurement files are present here, but the ink table holds nothing usable, which is
  // refused the same way as a missing file.
  LegacyFolder::Options o = Options(562);
  o.spectral = true;
  LegacyFolder::Write(o);
  WriteBytes(FileOf(o, "itab"), std::vector<std::uint8_t>(64, 0xff));  // every ink -1
  EXPECT_EQ(Open(o.name), nullptr);
  EXPECT_EQ(GetCalibrationError(), "Calibration not completed!");
}

TEST_F(LegacyLoad, MissingFilesAreReported) {
  LegacyFolder::Options o = Options(420);
  LegacyFolder::Write(o);
  fs::remove(FileOf(o, "data1"));
  EXPECT_EQ(Open(o.name), nullptr);
  EXPECT_EQ(GetCalibrationError(), "File 'data1' not found!");
  // With both files gone the error names cfg, so a missing cfg is reported ahead of a missing
  // data1.
  fs::remove(FileOf(o, "cfg"));
  EXPECT_EQ(Open(o.name), nullptr);
  EXPECT_EQ(GetCalibrationError(), "File 'cfg' not found!");
}

// One version to load, with whether its planes are hue planes (360 planes) rather than L* planes
// (21), and whether its mix records carry data.
struct HeadCase {
  std::int32_t version;
  bool hueLayout;
  bool mixes;
};

class LegacyHeads : public LegacyLoad, public ::testing::WithParamInterface<HeadCase> {};

TEST_P(LegacyHeads, ImageOfEachVersionLoadsWithItsHeadAndPlanes) {
  const HeadCase& c = GetParam();
  auto calibration = WriteAndOpen(Options(c.version));
  ASSERT_NE(calibration, nullptr);
  EXPECT_EQ(calibration->spectralMode, 0);
  EXPECT_EQ(calibration->version, c.version);
  EXPECT_EQ(calibration->header.channels, 4);
  EXPECT_EQ(calibration->header.colours, 4);
  EXPECT_EQ(calibration->header.planes, c.hueLayout ? 360 : 21);
  EXPECT_EQ(calibration->channelCount, 4);
  EXPECT_EQ(calibration->oldHeader[0] != 0, c.version < 330) << "the 12-byte head is kept as read";
  // Mix records are only in the images after version 330.
  EXPECT_EQ(calibration->klt_mix[0].spectra[255][8] != 0, c.mixes);
  // The used planes bound the grid: L* planes from dark to light, hue planes by hue.
  EXPECT_LT(calibration->firstPlane, calibration->lastPlane);
  // The first and last used planes must be in use, and the plane just before the first must not
  // be, so the first used plane is the lowest in use.
  EXPECT_TRUE(legacy::PlaneInUse(calibration->PlaneRecordOf(calibration->firstPlane), c.hueLayout));
  EXPECT_TRUE(legacy::PlaneInUse(calibration->PlaneRecordOf(calibration->lastPlane), c.hueLayout));
  if (calibration->firstPlane > 0) {
    EXPECT_FALSE(legacy::PlaneInUse(calibration->PlaneRecordOf(calibration->firstPlane - 1), c.hueLayout));
  }
  int cells = 0;
  for (int p = 0; p < calibration->header.planes; ++p) cells += calibration->planeCellCount[p];
  EXPECT_GT(cells, 20);
  // A successful load leaves an Adk_data file in the folder named Legacy, which the listing test
  // reads.
  EXPECT_TRUE(fs::exists(CalibrationFolder("Legacy") / "Adk_data"));
}

// Neighbouring versions pin each boundary: 329 and 330 for the hue layout, 330 and 331 for mixes,
// 350 and 351 for the return to L* planes.
INSTANTIATE_TEST_SUITE_P(Versions, LegacyHeads,
                         ::testing::Values(HeadCase{300, false, false}, HeadCase{329, false, false},
                                           HeadCase{330, true, false}, HeadCase{331, true, true},
                                           HeadCase{350, true, true}, HeadCase{351, false, true},
                                           HeadCase{420, false, true}, HeadCase{584, false, true}));

// The listing opens with a header ending in CRLF, and a second headed section that must hold one
// angle line for each colour.
TEST_F(LegacyLoad, HueListingInTheFolderShowsTheAnglesInUse) {
  LegacyFolder::Options o = Options(420);
  auto calibration = WriteAndOpen(o);
  ASSERT_NE(calibration, nullptr);
  const auto bytes = ReadBytes(FileOf(o, "Adk_data"));
  const std::string listing(bytes.begin(), bytes.end());
  EXPECT_THAT(listing, StartsWith("************ Angoli originali salvati nella klt ************\r\n"));
  const std::size_t final = listing.find("************ Angoli definitivi per creare la ADK ************\n");
  ASSERT_NE(final, std::string::npos);
  // The search starts at the second header, so each angle must be in that section, not only in the
  // opening one.
  for (int k = 0; k < 4; ++k)
    EXPECT_NE(listing.find("klt_col[" + std::to_string(k) + "].angle=" +
                               std::to_string(calibration->klt_col[k].angle) + "\n",
                           final),
              std::string::npos)
        << k;
  std::size_t lines = 0;
  // Each pass resumes one character past the last match, so every occurrence of the key in the
  // whole listing is counted once.
  for (std::size_t at = listing.find("angolo="); at != std::string::npos; at = listing.find("angolo=", at + 1)) ++lines;
  EXPECT_EQ(lines, 3600u);
}

// Names are read from the first 92 bytes of each colour record with line ends removed. The checks
// show that only a name holding "Black" with a capital B gives hue and group -1; "blackberry"
// keeps its ink angle for both.
TEST_F(LegacyLoad, ColourNamesLoseLineEndsAndOnlyBlackMarksTheBlack) {
  LegacyFolder::Options o = Options(420);
  // Every name the writer puts in gets a CRLF suffix, so stripping is checked on colours that are
  // not renamed as well.
  o.nameSuffix = "\r\n";
  LegacyFolder::Write(o);
  // Rename colour 2 to a name holding "black" in lower case, colour 3 to one holding "Black".
  std::vector<std::uint8_t> image = ReadBytes(FileOf(o, "klt"));
  auto layout = legacy::CheckKltImage(image);
  ASSERT_TRUE(layout);
  auto rename = [&](int colour, std::string_view name) {
    auto at = image.begin() + std::ptrdiff_t(layout->colourOffset + colour * legacy::kColourRecordLength);
    // The whole 92-byte field is zeroed first so no tail of the longer written name survives after
    // the shorter one.
    std::fill_n(at, 92, 0);
    std::copy(name.begin(), name.end(), at);
  };
  rename(2, "blackberry\n");
  rename(3, "Deep Black Red\r");
  WriteBytes(FileOf(o, "klt"), image);

  auto calibration = Open(o.name);
  ASSERT_NE(calibration, nullptr) << GetCalibrationError();
  EXPECT_EQ(calibration->channels[0].name, "Black");
  EXPECT_EQ(calibration->channels[0].hue, -1);
  EXPECT_EQ(calibration->channels[1].name, std::string(calibration->klt_col[1].name.data()));
  EXPECT_EQ(calibration->channels[1].name.find('\r'), std::string::npos);
  EXPECT_EQ(calibration->channels[2].name, "blackberry");
  EXPECT_EQ(calibration->channels[2].hue, calibration->klt_col[2].angle);
  EXPECT_EQ(calibration->channels[2].group, calibration->klt_col[2].angle);
  EXPECT_EQ(calibration->channels[3].name, "Deep Black Red");
  EXPECT_EQ(calibration->channels[3].hue, -1);
  EXPECT_EQ(calibration->channels[3].group, -1);
}

// A settings file name, the text written into it, an accessor for the setting it fills, and the
// value expected after opening.
struct SettingsCase {
  const char* file;
  const char* text;
  std::function<int(const CalibrationParms&)> field;
  int value;
};

// inklimit reads "Disable" as 0 and ignores a trailing CRLF. sov reads both "RGB" and "Color_sum"
// as 1. xblack gives the level count first, then 0, then the densities, with a level count of 300
// held to 256.
TEST_F(LegacyLoad, SettingsFilesGiveTheirSettings) {
  const std::vector<SettingsCase> cases = {
      {"inklimit", "Disable", [](const CalibrationParms& p) { return p.rgbInkLimit; }, 0},
      {"inklimit", "280\r\n", [](const CalibrationParms& p) { return p.rgbInkLimit; }, 280},
      {"sov", "RGB", [](const CalibrationParms& p) { return int(p.defaultColourMode); }, 1},
      {"sov", "Color_sum", [](const CalibrationParms& p) { return int(p.defaultColourMode); }, 1},
      {"sov", "Spectrum\r\n", [](const CalibrationParms& p) { return int(p.defaultColourMode); }, 0},
      {"render", "Photo", [](const CalibrationParms& p) { return int(p.defaultRenderingMethod); }, 1},
      {"render", "Other", [](const CalibrationParms& p) { return int(p.defaultRenderingMethod); }, 0},
      {"xblack", "4 0 100 50 0 0 0 0 0 0 0", [](const CalibrationParms& p) { return p.extraBlackDensities[1]; }, 50},
      {"xblack", "300 0 100", [](const CalibrationParms& p) { return p.extraBlackLevels; }, 256},
  };
  for (const SettingsCase& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.text);
    LegacyFolder::Options o = Options(420);
    LegacyFolder::Write(o);
    // Only the one file is overwritten, so any other difference from the writer's folder comes
    // from this case.
    WriteText(FileOf(o, c.file), c.text);
    auto calibration = Open(o.name);
    ASSERT_NE(calibration, nullptr);
    EXPECT_EQ(c.field(calibration->parms), c.value);
  }
}

// With densities 100 and 60, the table holds 100 at the top entry of column 0 and 30 in column 1
// two entries lower, and column 0 is back to 0 four entries down.
TEST_F(LegacyLoad, ExtraBlackFileBuildsTheShadowTable) {
  LegacyFolder::Options o = Options(420);
  LegacyFolder::Write(o);
  WriteText(FileOf(o, "xblack"), "4 0 100 60 0 0 0 0 0 0 0 ");
  auto calibration = Open(o.name);
  ASSERT_NE(calibration, nullptr);
  EXPECT_EQ(calibration->ExtraBlackTable[255][0], 100);
  EXPECT_EQ(calibration->ExtraBlackTable[253][1], 30);
  EXPECT_EQ(calibration->ExtraBlackTable[251][0], 0);
}

TEST_F(LegacyLoad, SavedSettingsReadBackTheSame) {
  LegacyFolder::Options o = Options(420);
  o.photoProfile = true;
  auto calibration = WriteAndOpen(o);
  ASSERT_NE(calibration, nullptr);
  // A photo profile in the folder switches the ICC setting on, loads a calibration profile and
  // adds Photo and ICC after Paint to the rendering methods.
  EXPECT_EQ(calibration->parms.iccProfile, 1);
  EXPECT_NE(calibration->profiles.calibrationProfile, nullptr);
  EXPECT_THAT(calibration->renderingMethodNames, ElementsAre("Paint", "Photo", "ICC"));

  CalibrationParms& p = calibration->parms;
  p.rgbInkLimit = 265;
  p.defaultColourMode = 1;
  p.defaultRenderingMethod = 1;
  p.renderingIntent = 2;
  p.extraBlackLevels = 6;
  p.extraBlackDensities = {9, 8, 7, 6, 5, 4, 3, 2, 1};
  p.ucrChoice = 1;
  p.SetUcrCurveName("Soft");
  // Values such as 255/512 = 0.498046875 are exact in binary floating point, so the curve can be
  // compared for equality after a save and reopen.
  for (int i = 0; i < 256; ++i) p.UcrCurve[i] = float(i) / 512.0f;
  // Step 6 with argument 0 saves the settings files. The ink limit is written as bare digits, and
  // xblack as levels, 0 and the nine densities, each followed by a space.
  ASSERT_EQ(calibration->RunStep(6, 0), 1) << GetCalibrationError();
  EXPECT_EQ(ReadBytes(FileOf(o, "inklimit")), std::vector<std::uint8_t>({'2', '6', '5'}));
  const auto xblack = ReadBytes(FileOf(o, "xblack"));
  EXPECT_EQ(std::string(xblack.begin(), xblack.end()), "6 0 9 8 7 6 5 4 3 2 1 ");
  // Copied before reset, because the first object is closed before the folder is opened again.
  const CalibrationParms saved = calibration->parms;
  calibration.reset();

  auto reopened = Open(o.name);
  ASSERT_NE(reopened, nullptr);
  const CalibrationParms& r = reopened->parms;
  EXPECT_EQ(r.rgbInkLimit, saved.rgbInkLimit);
  EXPECT_EQ(r.defaultColourMode, saved.defaultColourMode);
  EXPECT_EQ(r.defaultRenderingMethod, saved.defaultRenderingMethod);
  EXPECT_EQ(r.renderingIntent, saved.renderingIntent);
  EXPECT_EQ(r.extraBlackLevels, saved.extraBlackLevels);
  EXPECT_EQ(r.extraBlackDensities, saved.extraBlackDensities);
  EXPECT_EQ(r.ucrChoice, 1);
  EXPECT_EQ(r.UcrCurveNameText(), "Soft");
  EXPECT_EQ(r.UcrCurve, saved.UcrCurve);

  // Settings back to none: the limit is written as the word, the curve file goes.
  reopened->parms.rgbInkLimit = 0;
  reopened->parms.ucrChoice = 0;
  reopened->parms.defaultColourMode = 2;
  ASSERT_EQ(reopened->RunStep(6, 0), 1);
  EXPECT_EQ(ReadBytes(FileOf(o, "inklimit")), std::vector<std::uint8_t>({'D', 'i', 's', 'a', 'b', 'l', 'e'}));
  const auto sov = ReadBytes(FileOf(o, "sov"));
  EXPECT_EQ(std::string(sov.begin(), sov.end()), "Color_sum");
  EXPECT_FALSE(fs::exists(FileOf(o, "ucr_curve")));
}

// Steps 0, 1, 5 and 7 report success, yet the folder snapshot stays the same byte for byte.
TEST_F(LegacyLoad, OtherStepsAndSecondLoadsTouchNothing) {
  LegacyFolder::Options o = Options(420);
  auto calibration = WriteAndOpen(o);
  ASSERT_NE(calibration, nullptr);
  const auto before = SnapshotFolder(CalibrationFolder(o.name));
  for (int step : {0, 1, 5, 7}) EXPECT_EQ(calibration->RunStep(step, 1), 1);
  EXPECT_EQ(SnapshotFolder(CalibrationFolder(o.name)), before);
  // Load still returns 1 with cfg gone, so loading an object that is already loaded does not read
  // the folder again.
  fs::remove(FileOf(o, "cfg"));
  EXPECT_EQ(calibration->Load(), 1);
}

TEST_F(LegacyLoad, SavingIntoAFolderThatCannotTakeTheFileFails) {
  LegacyFolder::Options o = Options(420);
  auto calibration = WriteAndOpen(o);
  ASSERT_NE(calibration, nullptr);
  // A non-empty folder stands where the ink limit file would be written, so the save cannot put
  // its file there.
  fs::create_directory(FileOf(o, "inklimit"));  // a folder where the file goes
  fs::create_directory(FileOf(o, "inklimit") / "x");
  EXPECT_EQ(calibration->RunStep(6, 0), 0);
  EXPECT_THAT(GetCalibrationError(), StartsWith("Cannot write file 'inklimit'"));
}

// A lab table and alternative black table are used only at their full size; a file one byte short
// is ignored, as if it were absent.
TEST_F(LegacyLoad, OptionalTablesAreUsedOnlyWhole) {
  LegacyFolder::Options o = Options(420);
  o.labTable = true;
  o.altBlack = true;
  auto calibration = WriteAndOpen(o);
  ASSERT_NE(calibration, nullptr);
  // 5 << 24 is 83,886,080 bytes.
  EXPECT_EQ(calibration->labTable.size(), std::size_t(5) << 24);
  EXPECT_EQ(calibration->parms.alternativeBlack, 1);
  EXPECT_EQ(calibration->AltBlackTable[1], 10);
  // Unload releases the lab table and the model image together, so GridCell then has no image to
  // read from.
  calibration->Unload();
  EXPECT_TRUE(calibration->labTable.empty());
  EXPECT_TRUE(calibration->GridCell(calibration->firstPlane, 0, 0).empty()) << "the image is released";

  fs::resize_file(FileOf(o, "labtab"), (std::size_t(5) << 24) - 1);
  auto bytes = ReadBytes(FileOf(o, "ablack"));
  bytes.pop_back();
  WriteBytes(FileOf(o, "ablack"), bytes);
  calibration = Open(o.name);
  ASSERT_NE(calibration, nullptr);
  EXPECT_TRUE(calibration->labTable.empty());
  EXPECT_EQ(calibration->parms.alternativeBlack, 0);

  // Before version 410 there is no alternative black.
  o.version = 400;
  calibration = WriteAndOpen(o);
  ASSERT_NE(calibration, nullptr);
  EXPECT_EQ(calibration->parms.alternativeBlack, 0);
}

// A cell list file that fits the grid must give exactly the per-plane counts and cells that
// scanning the grid gives.
TEST_F(LegacyLoad, CellListIsUsedWhenItFitsTheGrid) {
  LegacyFolder::Options o = Options(420);
  auto scanned = WriteAndOpen(o);
  ASSERT_NE(scanned, nullptr);
  o.cellList = true;
  auto listed = WriteAndOpen(o);
  ASSERT_NE(listed, nullptr);
  EXPECT_EQ(listed->planeCellCount, scanned->planeCellCount);
  EXPECT_EQ(listed->planeCells, scanned->planeCells);

  // A list whose pairs lie outside the grid, or that is cut short, is ignored.
  auto list = ReadBytes(FileOf(o, "klt_pos"));
  // The pairs begin after 21 four-byte values. The three damages put 200 into the first pair, cut
  // the list by one byte, and store 1 << 30 = 1,073,741,824 in the eleventh value.
  const std::size_t firstPair = 4 * 21;
  for (auto damage : std::vector<std::function<void(std::vector<std::uint8_t>&)>>{
           [&](auto& l) { l[firstPair] = 200; }, [](auto& l) { l.pop_back(); },
           [](auto& l) { platform::storeLE<std::int32_t>(l, 4 * 10, 1 << 30); }}) {
    auto damaged = list;
    damage(damaged);
    WriteBytes(FileOf(o, "klt_pos"), damaged);
    auto calibration = Open(o.name);
    ASSERT_NE(calibration, nullptr);
    // Each damaged list still opens, and the cells match the scan, so a list that does not fit
    // falls back to scanning.
    EXPECT_EQ(calibration->planeCells, scanned->planeCells);
  }
}

// The cell's colour is rebuilt from its plane record. On hue planes, L* is R[0] plus column times
// R[4], C* is R[1] plus row times R[5], and the hue in degrees equals the plane number. On L*
// planes, plane p of n gives L* = 100p/(n−1), for example plane 10 of 21 gives 50.
TEST_F(LegacyLoad, WalkFindsTheCellOfAColourAtOnceAndMovesOutsideColoursIn) {
  for (std::int32_t version : {420, 340, 421}) {
    SCOPED_TRACE(version);
    auto calibration = WriteAndOpen(Options(version));
    ASSERT_NE(calibration, nullptr);
    const bool hue = legacy::HasHueLayout(version);
    // The centre of the first filled cell of the middle used plane.
    int plane = (calibration->firstPlane + calibration->lastPlane) / 2;
    while (calibration->planeCellCount[plane] == 0) ++plane;
    // Cell lists store each pair as row first, then column.
    const int row = calibration->planeCells[plane][0], column = calibration->planeCells[plane][1];
    const legacy::PlaneRecord R = calibration->PlaneRecordOf(plane);
    float L, a, b;
    if (hue) {
      const float lightness = R[0] + column * R[4], chroma = R[1] + row * R[5];
      const float h = float(plane) * float(M_PI) / 180.0f;
      L = lightness;
      a = chroma * std::cos(h);
      b = chroma * std::sin(h);
    } else {
      L = float(plane) * 100.0f / float(calibration->header.planes - 1);
      a = R[0] + column * R[4];
      b = R[1] + row * R[5];
    }
    // The walk fills a 12-entry array, of which only the first four inks are compared.
    std::array<std::uint8_t, 12> inks{};
    ASSERT_EQ(calibration->LabToInksWalk(L, a, b, inks), 0);
    const auto cell = calibration->GridCell(plane, column, row);
    EXPECT_EQ(std::vector<std::uint8_t>(inks.begin(), inks.begin() + 4),
              std::vector<std::uint8_t>(cell.begin() + 1, cell.end()));

    // Twice as far from grey as a colourful cell: the walk moves in and finds a cell.
    std::set<std::vector<std::uint8_t>> filled;
    for (int p = 0; p < calibration->header.planes; ++p)
      for (int i = 0; i < calibration->planeCellCount[p]; ++i) {
        const auto c = calibration->GridCell(p, calibration->planeCells[p][2 * i + 1], calibration->planeCells[p][2 * i]);
        filled.emplace(c.begin() + 1, c.end());
      }
    // The outer L* works out to 2L − mid. With planes 2 to 18 in use, for example, mid is 20/5.1 ≈
    // 3.92 and L* 50 becomes 96.1, while a* and b* are doubled.
    const double mid = (calibration->firstPlane + calibration->lastPlane) / 5.1;
    inks.fill(77);
    EXPECT_EQ(calibration->LabToInksWalk(float((L - 0.5 * mid) / 0.5), 2 * a, 2 * b, inks), 1);
    EXPECT_TRUE(filled.count(std::vector<std::uint8_t>(inks.begin(), inks.begin() + 4)));
  }
}

// Entries 3450 to 3599 of the ring blend, in 150 steps, from the inks of the first Lab colour
// towards those of the second, scaled by 1.15 and clamped to 0–255. For example, with ink 100 and
// ink 40, entry 3525 (t 75) gives (100 − 30) × 1.15 = 80.5, stored as 80.
TEST_F(LegacyLoad, HueRingClosesFromTheLastRingColourToTheFirst) {
  auto calibration = WriteAndOpen(Options(420));
  ASSERT_NE(calibration, nullptr);
  std::array<std::uint8_t, 12> last{}, first{};
  calibration->LabToInksWalk(30.84f, 16.97f, -45.25f, last);
  calibration->LabToInksWalk(28.53f, 16.57f, -45.44f, first);
  for (int j = 0; j < 4; ++j) {
    SCOPED_TRACE(j);
    auto expected = [&](int t) {
      const double v = (last[j] + t * ((double(first[j]) - last[j]) / 150)) * 1.15;
      return int(std::clamp(v, 0.0, 255.0));
    };
    EXPECT_EQ(calibration->HueRingInks[3450][j], expected(0));
    EXPECT_EQ(calibration->HueRingInks[3525][j], expected(75));
    EXPECT_EQ(calibration->HueRingInks[3599][j], expected(149));
  }
  int used = 0;
  // The three bytes are promoted to int before adding, so a sum above 255 does not wrap to zero.
  for (const auto& entry : calibration->HueRingInks) used += entry[1] + entry[2] + entry[3] != 0;
  EXPECT_GT(used, 1000) << "the ring passes through the colours";
}

// With −1 as the factory's second argument, the spot form opens even with the model image and
// data1 deleted, taking its channel count from what it reads.
TEST_F(LegacyLoad, SpotFormReadsOnlyTheHead) {
  LegacyFolder::Options o = Options(420);
  LegacyFolder::Write(o);
  fs::remove(FileOf(o, "klt"));
  fs::remove(FileOf(o, "data1"));
  std::unique_ptr<KLT_CLASS> spot = OpenCalibration(o.name, -1);
  ASSERT_NE(spot, nullptr);
  EXPECT_NE(dynamic_cast<KLT_CLASS_V100_SPOT*>(spot.get()), nullptr);
  EXPECT_EQ(spot->channelCount, 4);
  EXPECT_EQ(std::int8_t(spot->settingsHead[65]), -1);
}

// ---- Damaged model images ------------------------------------------------------------

struct Damage {
  const char* what;
  std::int32_t version;
  std::function<void(std::vector<std::uint8_t>&)> apply;
};

class DamagedImage : public LegacyLoad, public ::testing::WithParamInterface<Damage> {};

// The snapshot is taken after the damage is written. An equal snapshot after the refusal shows the
// failed open wrote nothing, not even the Adk_data listing a successful load leaves.
TEST_P(DamagedImage, IsRefusedAndTheFolderStaysAsItWas) {
  LegacyFolder::Options o = Options(GetParam().version);
  LegacyFolder::Write(o);
  auto image = ReadBytes(FileOf(o, "klt"));
  GetParam().apply(image);
  WriteBytes(FileOf(o, "klt"), image);
  const auto before = SnapshotFolder(CalibrationFolder(o.name));
  EXPECT_EQ(Open(o.name), nullptr);
  EXPECT_EQ(GetCalibrationError(), "File 'klt' corrupted!");
  EXPECT_TRUE(test_support::IsQueueTableText(GetCalibrationError(), {kJobCalibrationQueueTexts}));
  EXPECT_EQ(SnapshotFolder(CalibrationFolder(o.name)), before);
}

// Stores a 16-bit little-endian value over the two head bytes at the given offset.
void SetShort(std::vector<std::uint8_t>& image, std::size_t offset, int value) {
  platform::storeLE<std::int16_t>(image, offset, std::int16_t(value));
}
// The angle of colour `k` of a 4-channel image with a 16-byte head.
std::size_t ColourAngleOffset(int k) { return 16 + (4 + k) * legacy::kColourRecordLength + 92; }

// The case names place channels, planes, columns and rows as 16-bit values at offsets 4, 6, 8 and
// 10, and the colour count at byte 12. At byte 13, 4 with four colours is "spots not below
// colours" and 3 is "one process ink". Version 329 images have the narrow head, where byte 5 is
// changed.
INSTANTIATE_TEST_SUITE_P(
    Heads, DamagedImage,
    ::testing::Values(
        Damage{"no channels", 420, [](auto& i) { SetShort(i, 4, 0); }},
        Damage{"13 channels", 420, [](auto& i) { SetShort(i, 4, 13); }},
        Damage{"negative planes", 420, [](auto& i) { SetShort(i, 6, -1); }},
        Damage{"502 planes", 420, [](auto& i) { SetShort(i, 6, 502); }},
        Damage{"no columns", 420, [](auto& i) { SetShort(i, 8, 0); }},
        Damage{"257 rows", 420, [](auto& i) { SetShort(i, 10, 257); }},
        Damage{"32767 rows", 420, [](auto& i) { SetShort(i, 10, 32767); }},
        Damage{"one colour", 420, [](auto& i) { i[12] = 1; }},
        Damage{"13 colours", 420, [](auto& i) { i[12] = 13; }},
        Damage{"spots not below colours", 420, [](auto& i) { i[13] = 4; }},
        Damage{"one process ink", 420, [](auto& i) { i[13] = 3; }},
        Damage{"cut by one byte", 420, [](auto& i) { i.pop_back(); }},
        Damage{"cut in the head", 420, [](auto& i) { i.resize(10); }},
        Damage{"empty", 420, [](auto& i) { i.clear(); }},
        Damage{"narrow head cut in the grid", 329, [](auto& i) { i.resize(i.size() / 2); }},
        Damage{"narrow head with 200 planes", 329, [](auto& i) { i[5] = 200; }},
        Damage{"ink angle beyond the circle", 420,
               [](auto& i) { platform::storeLE<std::int32_t>(i, ColourAngleOffset(2), 4000); }},
        Damage{"sub-ink of no channel", 420,
               [](auto& i) { i[ColourAngleOffset(1) - 92 + 16482] = 9; }}));

// Four-by-four cells on 5 planes keep the twelve-ink images small. Versions 345 and 349 open them,
// while 350 and 420 refuse them as a damaged model image.
TEST_F(LegacyLoad, TwelveProcessInksAreTooManyFromVersion350) {
  LegacyFolder::Options o = Options(420);
  o.inks = {"Black", "Cyan", "Magenta", "Yellow", "Light Cyan", "Light Magenta", "Red", "Green", "Blue",
            "Orange", "Grey", "Violet"};
  o.columns = o.rows = 4;
  o.planes = 5;
  for (std::int32_t version : {345, 349, 350, 420}) {
    SCOPED_TRACE(version);
    o.version = version;
    LegacyFolder::Write(o);
    // Cleared so a refusal message from an earlier version cannot pass the check for a later one.
    ClearCalibrationError();
    auto calibration = Open(o.name);
    EXPECT_EQ(calibration != nullptr, version < 350);
    if (version >= 350) {
      EXPECT_EQ(GetCalibrationError(), "File 'klt' corrupted!");
    }
  }
}

}  // namespace
