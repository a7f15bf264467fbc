// The colour properties of a colour-list entry on synthetic calibrations: how entries open,
// the notations kept in step, the name check, the chart's ink values and what OK stores.
#include "caltools/colour_properties/colour_properties.h"

#include <gtest/gtest.h>

#include "foundation/colour/colour_chart_file.h"
#include "foundation/colour/colour_space.h"
#include "tests/caltools/colour_calibrations.h"
#include "tests/support/recording_dialog_services.h"
#include "tests/support/scratch_folder.h"

namespace {

using namespace caltools;
using colour_tools_test::OpenSynthetic;

// Builds a present, named entry of the RGB-values kind with default values; tests change its kind
// or values afterwards.
ColorPatchRecord namedPatch(const std::string& name) {
  ColorPatchRecord patch;
  patch.setName(name);
  patch.setPresent(true);
  patch.setKind(colour_chart::kRgbValues);
  return patch;
}

class ColourPropertiesTest : public testing::Test {
 protected:
  // Both calibrations are opened once for the suite, after the chroma-limited gamut is linked: the
  // measured one at step 5 and the other at step 3, which the tests use as the calibration without
  // Lab.
  static void SetUpTestSuite() {
    calibration_test::RemoveAllCalibrations();
    gamut_ = new colour_tools_test::ChromaLimitedGamut;
    SetGamutLink(gamut_);
    // release hands ownership to the raw static pointers, and TearDownTestSuite wraps them back in
    // unique_ptr for CloseCalibration.
    measured_ = OpenSynthetic("Properties", 5, calibration_test::ProfileKind::kNone).release();
    early_ = OpenSynthetic("Unmeasured", 3, calibration_test::ProfileKind::kNone).release();
  }
  static void TearDownTestSuite() {
    CloseCalibration(std::unique_ptr<KLT_CLASS>(measured_));
    CloseCalibration(std::unique_ptr<KLT_CLASS>(early_));
    // The gamut is unlinked and deleted only after both calibrations are closed, the reverse of
    // the setup order.
    calibration_test::RemoveAllCalibrations();
    SetGamutLink(nullptr);
    delete gamut_;
  }
  void SetUp() override {
    ASSERT_NE(measured_, nullptr);
    ASSERT_NE(early_, nullptr);
    // The calibration's colour list.
    std::vector<ColorPatchRecord> list = {namedPatch("Red"), namedPatch("Blue"),
                                          namedPatch("A name of exactly thirty-one by")};
    // The colour list is rebuilt before every test so name checks always compare against these
    // three names; the third is exactly 31 bytes long.
    measured_->spotChart = *ColorChartFile::fromParts({}, list);
  }

  // Each call destroys the previous ColourProperties and opens a new one on the given calibration,
  // or on the measured one when none is given, with services_ recording its dialogs.
  ColourProperties& open(ColorPatchRecord* entry, KLT_CLASS* calibration = nullptr) {
    properties_ = std::make_unique<ColourProperties>(calibration ? *calibration : *measured_, entry, services_);
    properties_->Open();
    return *properties_;
  }

  static KLT_CLASS* measured_;
  static KLT_CLASS* early_;
  static colour_tools_test::ChromaLimitedGamut* gamut_;
  RecordingDialogServices services_;
  std::unique_ptr<ColourProperties> properties_;
  test_support::ScratchFolder scratch_;
};

KLT_CLASS* ColourPropertiesTest::measured_ = nullptr;
KLT_CLASS* ColourPropertiesTest::early_ = nullptr;
colour_tools_test::ChromaLimitedGamut* ColourPropertiesTest::gamut_ = nullptr;

// Joins the three RGB texts with spaces, for example "10 20 30".
std::string rgbText(const ColourProperties& p) { return p.fields.red + " " + p.fields.green + " " + p.fields.blue; }

TEST_F(ColourPropertiesTest, AnEntryOpensInItsOwnNotation) {
  ColorPatchRecord undefined;
  undefined.setName("Red");
  ColorPatchRecord rgb = namedPatch("Red");
  for (std::size_t i = 0; i < 3; ++i) rgb.setIntValue(i, std::array{10, 20, 30}[i]);
  ColorPatchRecord display = namedPatch("Red");
  display.setKind(colour_chart::kDisplayColourOnly);
  display.setDisplayColour(40, 50, 60);
  ColorPatchRecord lab = namedPatch("Red");
  lab.setKind(colour_chart::kLabValues);
  for (std::size_t i = 0; i < 3; ++i) lab.setFloatValue(i, std::array{60.0f, 5.5f, -7.25f}[i]);
  ColorPatchRecord inks = namedPatch("Red");
  inks.setKind(colour_chart::kInkValues);
  for (std::size_t i = 0; i < 4; ++i) inks.setInkValue(i, static_cast<std::uint8_t>(50 * i));

  struct Case {
    const char* what;
    ColorPatchRecord* entry;
    PropertiesMode mode;
    bool ok;
    std::function<void(const ColourProperties&)> check;
  };
  // An entry with only a name has the default kind and no values, so it opens like no entry at
  // all, in RGB mode with OK disabled; a single space marks a chart ink with no value.
  const Case cases[] = {
      {"no entry", nullptr, PropertiesMode::kRgb, false,
       [](const auto& p) {
         EXPECT_EQ(p.fields.hex, "000000");
         EXPECT_EQ(p.fields.code, "00000");
         EXPECT_EQ(p.fields.name, "");
       }},
      {"an undefined entry", &undefined, PropertiesMode::kRgb, false,
       [](const auto& p) {
         EXPECT_EQ(p.fields.hex, "000000");
         EXPECT_EQ(p.fields.code, "00000");
         EXPECT_EQ(rgbText(p), "0 0 0");
         EXPECT_EQ(p.fields.chartInks[3], " ");
       }},
      {"RGB values", &rgb, PropertiesMode::kRgb, true,
       [](const auto& p) {
         EXPECT_EQ(rgbText(p), "10 20 30");
         // 10, 20 and 30 are 0A, 14 and 1E in hexadecimal.
         EXPECT_EQ(p.fields.hex, "0A141E");
         EXPECT_EQ(p.fields.name, "Red");
       }},
      {"a display colour", &display, PropertiesMode::kRgb, true,
       [](const auto& p) { EXPECT_EQ(rgbText(p), "40 50 60"); }},
      {"Lab values", &lab, PropertiesMode::kLab, true,
       [](const auto& p) { EXPECT_EQ(p.fields.lab, (std::array<std::string, 3>{"60.00", "5.50", "-7.25"})); }},
      {"ink values", &inks, PropertiesMode::kInks, true,
       [](const auto& p) {
         // Ink values were set to 50 times their index (0, 50, 100, 150), and they still yield a
         // non-black hexadecimal colour.
         EXPECT_EQ(p.fields.inks[1], "50");
         EXPECT_EQ(p.fields.inks[3], "150");
         EXPECT_NE(p.fields.hex, "000000");
       }},
  };
  for (const Case& c : cases) {
    ColourProperties& p = open(c.entry);
    EXPECT_EQ(p.mode(), c.mode) << c.what;
    EXPECT_EQ(p.enabled().ok, c.ok) << c.what;
    // Every case opens with the first ink field filled and the fifth empty, matching the
    // calibration's four inks.
    EXPECT_EQ(p.fields.inks[0].empty(), false) << c.what;
    EXPECT_EQ(p.fields.inks[4], "") << c.what;  // four inks
    c.check(p);
  }
}

TEST_F(ColourPropertiesTest, EachNotationIsTakenIntoRangeAndFillsTheOthers) {
  struct Case {
    const char* what;
    PropertiesMode mode;
    std::function<void(ColourPropertiesFields&)> type;
    const char* rgb;
    std::function<void(const ColourProperties&)> check;
  };
  // Out-of-range RGB is not clamped here: a single value of 300 sets all three to 0 and the code
  // to 00000, while ink values are clamped instead, 300 to 255 and -4 to 0.
  const Case cases[] = {
      {"RGB beyond 255 clears all three", PropertiesMode::kRgb,
       [](auto& f) {
         f.red = "300";
         f.green = "20";
         f.blue = "30";
       },
       "0 0 0", [](const auto& p) { EXPECT_EQ(p.fields.code, "00000"); }},
      {"an ink value of 300 is 255", PropertiesMode::kInks,
       [](auto& f) { f.inks = {"300", "-4", "0", "0"}; }, nullptr,
       [](const auto& p) {
         EXPECT_EQ(p.fields.inks[0], "255");
         EXPECT_EQ(p.fields.inks[1], "0");
       }},
      {"a code", PropertiesMode::kCode, [](auto& f) { f.code = "0-300"; }, "255 44 0",
       [](const auto& p) {
         // The code is kept as typed while RGB and hex follow it; 255 and 44 are FF and 2C.
         EXPECT_EQ(p.fields.code, "0-300");
         EXPECT_EQ(p.fields.hex, "FF2C00");
       }},
      {"an LCh colour", PropertiesMode::kLch, [](auto& f) { f.lch = {"60", "20", "90"}; }, nullptr,
       [](const auto& p) {
         EXPECT_EQ(p.fields.lch, (std::array<std::string, 3>{"60", "20", "90"}));
         EXPECT_EQ(p.fields.lab[0], "60.00");
         // A hue of 90 degrees puts all the chroma on b: b = 20 sin 90 = 20, shown as 20.00.
         EXPECT_EQ(p.fields.lab[2], "20.00");
       }},
  };
  for (const Case& c : cases) {
    ColourProperties& p = open(nullptr);
    p.SetInputMode(c.mode);
    c.type(p.fields);
    EXPECT_TRUE(p.Recompute()) << c.what;
    if (c.rgb != nullptr) {
      EXPECT_EQ(rgbText(p), c.rgb) << c.what;
    }
    // Recompute succeeds for each case, and the stored colour agrees with the RGB texts as read
    // back by LeadingInteger.
    EXPECT_EQ(p.colour(), (ColourValues{LeadingInteger(p.fields.red), LeadingInteger(p.fields.green),
                                        LeadingInteger(p.fields.blue)}))
        << c.what;
    c.check(p);
  }
}

TEST_F(ColourPropertiesTest, TheOutOfGamutIconFollowsTheLastRecomputation) {
  ColourProperties& p = open(nullptr);
  p.SetInputMode(PropertiesMode::kLab);
  // Lab 50 120 -120 has a chroma of about 170, the square root of 120² + 120², and the test
  // expects it to be out of gamut.
  p.fields.lab = {"50", "120", "-120"};
  p.Recompute();
  EXPECT_TRUE(p.outOfGamut());
  // Switching to RGB mode clears the flag without another call to Recompute.
  p.SetInputMode(PropertiesMode::kRgb);
  EXPECT_FALSE(p.outOfGamut());
}

TEST_F(ColourPropertiesTest, AnUnmeasuredCalibrationOffersAndFillsNoLab) {
  ColourProperties& p = open(nullptr, early_);
  EXPECT_FALSE(p.enabled().labMode);
  EXPECT_FALSE(p.enabled().lchMode);
  // Lab mode is refused on this calibration, so the mode stays RGB.
  p.SetInputMode(PropertiesMode::kLab);
  EXPECT_EQ(p.mode(), PropertiesMode::kRgb);
  p.fields.red = "200";
  p.Recompute();
  // Without measurements the Lab and LCh texts stay empty, while RGB still fills hex: 200 is C8.
  EXPECT_EQ(p.fields.lab, (std::array<std::string, 3>{}));
  EXPECT_EQ(p.fields.lch, (std::array<std::string, 3>{}));
  EXPECT_EQ(p.fields.hex, "C80000");
}

TEST_F(ColourPropertiesTest, OkIsOfferedForANewNameOrTheOpeningOne) {
  ColorPatchRecord entry = namedPatch("Red");
  ColourProperties& p = open(&entry);
  struct Step {
    const char* name;
    bool ok;
  };
  // "red" differs from the listed "Red" only in case and is accepted, so the comparison is
  // case-sensitive; the empty name is refused.
  const Step steps[] = {
      {"Blue", false},
      {"Green", true},
      {"Red", true},  // its own name, although the list holds it
      {"", false},
      // Stored names keep 31 bytes: this one would become the list's.
      {"A name of exactly thirty-one by and more", false},
      {"red", true},
  };
  for (const Step& s : steps) {
    p.fields.name = s.name;
    // NameChanged re-evaluates whether OK is enabled after each change of the name text.
    p.NameChanged();
    EXPECT_EQ(p.enabled().ok, s.ok) << s.name;
  }
}

TEST_F(ColourPropertiesTest, TheChartShowsTheInksOfItsColourOfTheSameName) {
  std::vector<ColorPatchRecord> patches = {namedPatch("Brick"), namedPatch("Odd")};
  for (std::size_t i = 0; i < 3; ++i) patches[0].setIntValue(i, std::array{180, 60, 40}[i]);
  patches[1].setKind(colour_chart::kNumber);
  // The chart is written to the scratch folder and then picked through the scripted open-file
  // answer.
  const std::string chart = (scratch_.path() / "usage.xcd").string();
  ASSERT_TRUE(WriteColorChart(chart, *ColorChartFile::fromParts({}, patches)));

  ColourProperties& p = open(nullptr);
  services_.filesToOpen = {chart};
  p.ChooseChart();
  EXPECT_EQ(services_.fileRequests.back().filter, "Color chart (*.xcd)|*.xcd||");
  std::array<std::uint8_t, 16> inks{};
  // The expected inks are the calibration's own conversion of Brick's RGB 180 60 40.
  measured_->RgbToInks(180, 60, 40, inks);
  struct Case {
    const char* name;
    bool found;
  };
  // The lookup is case-sensitive, a patch of the number kind gives no inks and an empty name finds
  // nothing; each missing ink shows as a single space.
  for (const Case& c : {Case{"Brick", true}, Case{"brick", false}, Case{"Odd", false}, Case{"", false}}) {
    p.fields.name = c.name;
    p.NameChanged();
    for (std::size_t i = 0; i < 4; ++i)
      EXPECT_EQ(p.fields.chartInks[i], c.found ? std::to_string(inks[i]) : " ") << c.name << " ink " << i;
  }
  services_.filesToOpen = {std::nullopt};  // cancelled: no chart
  p.fields.name = "Brick";
  p.ChooseChart();
  // Cancelling the file request clears the chart path, so even the matching name Brick shows no
  // inks.
  EXPECT_EQ(p.fields.chartPath, "");
  EXPECT_EQ(p.fields.chartInks[0], " ");
}

TEST_F(ColourPropertiesTest, OkStoresTheEntryInTheNotationOfItsMode) {
  struct Case {
    const char* what;
    PropertiesMode mode;
    std::function<void(ColourPropertiesFields&)> type;
    std::uint8_t kind;
    std::function<void(const ColorPatchRecord&, const ColourProperties&)> check;
  };
  // Returns a check that both the stored integer values and the entry's RGB colour are r, g and b.
  auto rgbValues = [](int r, int g, int b) {
    return [=](const ColorPatchRecord& e, const ColourProperties&) {
      EXPECT_EQ((std::array{e.intValue(0), e.intValue(1), e.intValue(2)}), (std::array{r, g, b}));
      EXPECT_EQ((std::array<int, 3>{e.red(), e.green(), e.blue()}), (std::array{r, g, b}));
    };
  };
  // W87G7 is the code the search tests pair with white, so it is stored as RGB 255 255 255;
  // hexadecimal input is read regardless of letter case.
  const Case cases[] = {
      {"RGB", PropertiesMode::kRgb,
       [](auto& f) {
         f.red = "1";
         f.green = "2";
         f.blue = "3";
       },
       colour_chart::kRgbValues, rgbValues(1, 2, 3)},
      {"code", PropertiesMode::kCode, [](auto& f) { f.code = "W87G7"; }, colour_chart::kRgbValues,
       rgbValues(255, 255, 255)},
      {"hexadecimal", PropertiesMode::kHex, [](auto& f) { f.hex = "0a0B0c"; }, colour_chart::kRgbValues,
       rgbValues(10, 11, 12)},
      {"Lab", PropertiesMode::kLab, [](auto& f) { f.lab = {"50", "10.5", "-10"}; }, colour_chart::kLabValues,
       [](const ColorPatchRecord& e, const ColourProperties& p) {
         EXPECT_FLOAT_EQ(e.floatValue(0), 50.0f);
         EXPECT_FLOAT_EQ(e.floatValue(1), 10.5f);
         EXPECT_FLOAT_EQ(e.floatValue(2), -10.0f);
         // A Lab entry keeps its three floats, leaves the fourth value zero, and gets the dialog's
         // computed RGB as its colour.
         EXPECT_EQ(e.intValue(3), 0);
         EXPECT_EQ((std::array<int, 3>{e.red(), e.green(), e.blue()}),
                   (std::array{p.colour().red, p.colour().green, p.colour().blue}));
       }},
      {"LCh", PropertiesMode::kLch, [](auto& f) { f.lch = {"50", "20", "33"}; }, colour_chart::kLabValues,
       [](const ColorPatchRecord& e, const ColourProperties&) {
         float L = 0, a = 0, b = 0;
         LChToLab(50, 20, 33, L, a, b);
         EXPECT_FLOAT_EQ(e.floatValue(0), L);
         EXPECT_FLOAT_EQ(e.floatValue(1), a);  // not rounded to the two decimals shown
         EXPECT_FLOAT_EQ(e.floatValue(2), b);
       }},
      {"ink values", PropertiesMode::kInks, [](auto& f) { f.inks = {"10", "300", "30", "40"}; },
       colour_chart::kInkValues,
       [](const ColorPatchRecord& e, const ColourProperties&) {
         // Ink values are clamped when stored, 300 to 255, and the unused fifth ink is 0.
         EXPECT_EQ((std::array<int, 5>{e.inkValue(0), e.inkValue(1), e.inkValue(2), e.inkValue(3), e.inkValue(4)}),
                   (std::array{10, 255, 30, 40, 0}));
       }},
  };
  for (const Case& c : cases) {
    ColorPatchRecord entry = namedPatch("Red");
    entry.setIntValue(15, -1);  // left over from an earlier notation
    ColourProperties& p = open(&entry);
    p.SetInputMode(c.mode);
    c.type(p.fields);
    // Ü, ï, ö and é take two bytes each in UTF-8, so "Ünïcödé name cut at thirty-" is exactly 31
    // bytes and the next character would exceed the limit.
    p.fields.name = "Ünïcödé name cut at thirty-one bytes";
    p.NameChanged();
    ASSERT_TRUE(p.Accept()) << c.what;
    EXPECT_EQ(entry.kind(), c.kind) << c.what;
    EXPECT_TRUE(entry.present()) << c.what;
    EXPECT_EQ(entry.name(), "Ünïcödé name cut at thirty-") << c.what;
    // The leftover -1 in value 15 reads 0 after Accept in every notation.
    EXPECT_EQ(entry.intValue(15), 0) << c.what;
    c.check(entry, p);
  }
}

TEST_F(ColourPropertiesTest, OkKeepsTheEntryWhenATextCannotBeRead) {
  ColorPatchRecord entry = namedPatch("Red");
  entry.setIntValue(0, 99);
  const ColorPatchRecord before = entry;
  ColourProperties& p = open(&entry);
  p.SetInputMode(PropertiesMode::kCode);
  p.fields.code = "73-5";
  // An unreadable code makes Accept fail, replaces the code text with kWrongValue and leaves the
  // whole entry unchanged.
  EXPECT_FALSE(p.Accept());
  EXPECT_EQ(p.fields.code, kWrongValue);
  EXPECT_EQ(entry, before);
  p.SetInputMode(PropertiesMode::kRgb);
  p.fields.name = "Blue";  // the list's
  p.NameChanged();
  // A name already in the list also makes Accept fail without touching the entry.
  EXPECT_FALSE(p.Accept());
  EXPECT_EQ(entry, before);
}

}  // namespace
