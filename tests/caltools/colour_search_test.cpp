// The colour search's logic on synthetic calibrations: every notation in and out, the ink
// texts, the out-of-gamut answer, colour names from a chart, measuring, the proof input
// search and the variation chart.
#include "caltools/colour_search/colour_search.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <deque>
#include <filesystem>

#include "calibration/colorimetry/reflectance_helpers.h"
#include "calibration/object/klt_class.h"
#include "caltools/colour_search/workstation_settings.h"
#include "caltools/instrument_calls.h"
#include "foundation/colour/colour_chart_file.h"
#include "layout/colour_atlas_page.h"
#include "platform/text_numbers.h"
#include "tests/caltools/colour_calibrations.h"
#include "tests/support/recording_dialog_services.h"
#include "tests/support/scratch_folder.h"

namespace {

using namespace caltools;
using colour_tools_test::OpenSynthetic;

// What the scripted instrument was asked, and what it answers.
struct InstrumentScript {
  std::string name = "Gretag Spectrolino";
  // Capability bits reported for any instrument name; the search chooses the mode it passes to
  // Open from them.
  int capabilities = kSpectroSpot;
  bool opens = true;
  bool needsZero = false;
  std::deque<bool> calibrations;  // CalibrateSpectro's answers; true when none is left
  // Each reading pairs Measure's return value with the spectrum it copies out; the tests expect 0
  // to mean no reading and only 1 to 39 to be used.
  std::deque<std::pair<int, Spectrum>> readings;
  // The mode passed to Open, left at 0 when the search never opens the instrument.
  int openedMode = 0;
  int calibrationsTried = 0;
  // The count the search passes to SetReadingsPerCalibration.
  int readingsPerCalibration = 0;
  bool closed = false;
};

// Plays back an InstrumentScript and records in it what the search asked; it holds a reference, so
// the script must outlive the instrument.
class ScriptedInstrument : public SpotInstrument {
 public:
  explicit ScriptedInstrument(InstrumentScript& script) : script_(script) {}
  bool ReadSettings(std::string& name, int& port) override {
    name = script_.name;
    port = 2;
    return true;
  }
  int Capabilities(const std::string&) override { return script_.capabilities; }
  bool Open(const std::string&, int, int mode) override {
    // Records the mode the search chose and reports whether opening succeeds.
    script_.openedMode = mode;
    return script_.opens;
  }
  void SetReadingsPerCalibration(int readings) override { script_.readingsPerCalibration = readings; }
  bool NeedsZeroCalibration() override { return script_.needsZero; }
  bool ZeroCalibrate() override { return true; }
  bool Calibrate() override {
    ++script_.calibrationsTried;
    // With no scripted answers left, calibration succeeds.
    if (script_.calibrations.empty()) return true;
    const bool done = script_.calibrations.front();
    script_.calibrations.pop_front();
    return done;
  }
  int Measure(std::array<float, 16>& spectrum) override {
    // An empty queue returns 0 and leaves the spectrum untouched.
    if (script_.readings.empty()) return 0;
    auto [result, reading] = script_.readings.front();
    script_.readings.pop_front();
    spectrum = reading;
    return result;
  }
  void Close() override { script_.closed = true; }

 private:
  InstrumentScript& script_;
};

class ColourSearchTest : public testing::Test {
 protected:
  // One measured calibration with its ICC profile for the whole suite: opening is slow.
  static void SetUpTestSuite() {
    calibration_test::RemoveAllCalibrations();
    gamut_ = new colour_tools_test::ChromaLimitedGamut;
    SetGamutLink(gamut_);
    measured_ = OpenSynthetic("Search", 5, calibration_test::ProfileKind::kRgb).release();
  }
  static void TearDownTestSuite() {
    CloseCalibration(std::unique_ptr<KLT_CLASS>(measured_));
    measured_ = nullptr;
    calibration_test::RemoveAllCalibrations();
    SetGamutLink(nullptr);
    delete gamut_;
  }
  // Every test needs the suite's calibration, so a failed opening stops each test here.
  void SetUp() override { ASSERT_NE(measured_, nullptr); }

  // Builds a fresh ColourSearch, destroying any previous one, with a scripted instrument bound to
  // script_ and an atlas callback that appends each mark to markedInAtlas_.
  ColourSearch& openSearch(KLT_CLASS& calibration) {
    search_ = std::make_unique<ColourSearch>(
        calibration, services_, std::make_unique<ScriptedInstrument>(script_),
        [this](int red, int green, int blue, int kind) { markedInAtlas_.push_back({red, green, blue, kind}); });
    search_->Open();
    return *search_;
  }
  ColourSearch& openSearch() { return openSearch(*measured_); }

  static KLT_CLASS* measured_;
  static colour_tools_test::ChromaLimitedGamut* gamut_;
  RecordingDialogServices services_;
  InstrumentScript script_;
  std::unique_ptr<ColourSearch> search_;
  std::vector<std::vector<int>> markedInAtlas_;  // red, green, blue and atlas kind of each colour marked
  test_support::ScratchFolder scratch_;
};

KLT_CLASS* ColourSearchTest::measured_ = nullptr;
colour_tools_test::ChromaLimitedGamut* ColourSearchTest::gamut_ = nullptr;

// Joins the three RGB texts with spaces.
std::string rgbText(const ColourSearch& search) {
  return search.fields.red + " " + search.fields.green + " " + search.fields.blue;
}

TEST_F(ColourSearchTest, EachNotationFillsTheOthers) {
  struct Case {
    const char* what;
    SearchMode mode;
    std::function<void(ColourSearchFields&)> type;
    const char* rgb;
    const char* hex;
    const char* code;
  };
  // rgb and hex are the texts expected after Evaluate, and a null code means the code of the
  // resulting colour; a typed code keeps its case, so w87g7 stays lower-case while giving white.
  const Case cases[] = {
      {"white as RGB", SearchMode::kRgb, [](auto& f) { f.red = f.green = f.blue = "255"; }, "255 255 255", "FFFFFF",
       "W87G7"},
      {"RGB above 255 is held at 255", SearchMode::kRgb,
       [](auto& f) {
         // 300 is held at 255 while the others keep their values; 200 and 190 are C8 and BE.
         f.red = "300";
         f.green = "200";
         f.blue = "190";
       },
       "255 200 190", "FFC8BE", nullptr},
      {"white's code", SearchMode::kCode, [](auto& f) { f.code = "w87g7"; }, "255 255 255", "FFFFFF", "w87g7"},
      {"an Index label", SearchMode::kCode, [](auto& f) { f.code = "0-200"; }, "200 200 200", "C8C8C8", "0-200"},
      {"a Standard label", SearchMode::kCode, [](auto& f) { f.code = "12-135"; }, "239 239 0", "EFEF00", "12-135"},
      {"hexadecimal", SearchMode::kHex, [](auto& f) { f.hex = "00ff80"; }, "0 255 128", "00ff80", nullptr},
  };
  for (const Case& c : cases) {
    ColourSearch& search = openSearch();
    search.SetInputMode(c.mode);
    c.type(search.fields);
    search.Evaluate();
    EXPECT_EQ(rgbText(search), c.rgb) << c.what;
    EXPECT_EQ(search.fields.hex, c.hex) << c.what;
    const ColourValues rgb = search.wanted();
    // Where no code is given, the code field must equal EncodeColorCode of the computed colour.
    EXPECT_EQ(search.fields.code, c.code ? c.code : EncodeColorCode(rgb.red, rgb.green, rgb.blue)) << c.what;
    // Lab typed back gives the same colour again, through the calibration both ways.
    const auto lab = search.fields.lab;
    search.SetInputMode(SearchMode::kLab);
    search.fields.lab = lab;
    // Typing back the Lab shown goes through the calibration into Lab and back out, so each
    // channel may move by up to 3.
    search.Evaluate();
    EXPECT_NEAR(search.wanted().red, rgb.red, 3) << c.what;
    EXPECT_NEAR(search.wanted().green, rgb.green, 3) << c.what;
    EXPECT_NEAR(search.wanted().blue, rgb.blue, 3) << c.what;
    // And LCh too.
    const auto lch = search.fields.lch;
    search.SetInputMode(SearchMode::kLch);
    search.fields.lch = lch;
    search.Evaluate();
    // The LCh text is kept as typed; its L must match the earlier Lab L within 0.02, and only
    // green is compared with the first colour.
    EXPECT_EQ(search.fields.lch, lch) << c.what;
    EXPECT_NEAR(platform::parseDouble(search.fields.lab[0]).value_or(-1), LeadingNumber(lab[0]), 0.02) << c.what;
    EXPECT_NEAR(search.wanted().green, rgb.green, 3) << c.what;
  }
}

TEST_F(ColourSearchTest, AnUnreadableCodeOrHexTextChangesNothingElse) {
  struct Case {
    SearchMode mode;
    // A pointer to member picks which text field each case types into and checks.
    std::string ColourSearchFields::*field;
    const char* typed;
  };
  // Five hex digits, a non-hex letter, and two codes the decoder rejects.
  const Case cases[] = {{SearchMode::kHex, &ColourSearchFields::hex, "FFFFF"},
                        {SearchMode::kHex, &ColourSearchFields::hex, "FFFFFG"},
                        {SearchMode::kCode, &ColourSearchFields::code, "73-5"},
                        {SearchMode::kCode, &ColourSearchFields::code, "W87G"}};
  for (const Case& c : cases) {
    ColourSearch& search = openSearch();
    // 10 20 30 is entered first so there is a colour for the bad text to leave alone.
    search.fields.red = "10";
    search.fields.green = "20";
    search.fields.blue = "30";
    search.Evaluate();
    const ColourSearchFields before = search.fields;
    const std::string paint = search.paintText(0), result = search.resultText();
    search.SetInputMode(c.mode);
    search.fields.*c.field = c.typed;
    search.Evaluate();
    // Only the typed field changes, to kWrongValue; Lab, ink channels, RGB and both texts stay as
    // they were.
    EXPECT_EQ(search.fields.*c.field, kWrongValue) << c.typed;
    ColourSearchFields expected = before;
    expected.*c.field = kWrongValue;
    EXPECT_EQ(search.fields.lab, expected.lab) << c.typed;
    EXPECT_EQ(search.fields.channels, expected.channels) << c.typed;
    EXPECT_EQ(rgbText(search), "10 20 30") << c.typed;
    EXPECT_EQ(search.paintText(0), paint) << c.typed;
    EXPECT_EQ(search.resultText(), result) << c.typed;
  }
}

TEST_F(ColourSearchTest, InkValuesKeepTheirLowEightBitsAndShowEachInksPercentages) {
  ColourSearch& search = openSearch();
  search.SetInputMode(SearchMode::kChannels);
  ASSERT_TRUE(search.enabled().channels[3]);
  EXPECT_FALSE(search.enabled().channels[4]);  // four inks
  // Only the low eight bits of each ink value are kept: 300 - 256 = 44, and -1 becomes 255.
  search.fields.channels = {"300", "0", "255", "-1", "9", "9", "9", "9"};
  search.Evaluate();
  EXPECT_EQ(search.fields.channels[0], "44");
  EXPECT_EQ(search.fields.channels[3], "255");
  const std::uint8_t inks[] = {44, 0, 255, 255};
  for (int i = 0; i < 4; ++i) {
    const InkChannel& channel = measured_->channels[static_cast<std::size_t>(i)];
    EXPECT_EQ(search.inkCode(i), GetInkCode(channel.name)) << i;
    // Each paint text is the ink code, an equals sign, and the ink curve at that ink's value with
    // three decimals, followed by a percent sign.
    EXPECT_EQ(search.paintText(i), search.inkCode(i) + "=" + platform::formatFixed(channel.curve[inks[i]], 3) + "%")
        << i;
    EXPECT_FALSE(search.iccText(i).empty()) << i;
  }
  // Channels past the calibration's four show a dash in all three texts.
  for (int i = 4; i < 8; ++i) {
    EXPECT_EQ(search.inkCode(i), "-") << i;
    EXPECT_EQ(search.paintText(i), "-") << i;
    EXPECT_EQ(search.iccText(i), "-") << i;
  }
  // The transparent ink prints once per transparent layer.
  InkChannel& fourth = measured_->channels[3];
  const std::string name = fourth.name;
  fourth.name = "Transparent";
  measured_->transparentChannelCount = 2;
  search.Evaluate();
  // With two transparent layers the percentage doubles, to 2 × curve[255], and /200% follows it.
  EXPECT_EQ(search.paintText(3), "T=" + platform::formatFixed(2.0 * fourth.curve[255], 3) + "%/200%");
  EXPECT_EQ(search.iccText(3).rfind("T=", 0), 0u);
  // The ICC text starts the same way but carries no slash.
  EXPECT_EQ(search.iccText(3).find('/'), std::string::npos);
  fourth.name = name;
  measured_->transparentChannelCount = 0;
}

TEST_F(ColourSearchTest, ALabColourOutsideTheGamutShowsTheNearestPrintableColour) {
  ColourSearch& search = openSearch();
  search.SetInputMode(SearchMode::kLab);
  search.fields.lab = {"50", "120", "-120"};
  search.Evaluate();
  ASSERT_TRUE(search.outOfGamut());
  // The result text starts with the nearest printable Lab, followed by LCh and Delta E lines.
  EXPECT_EQ(search.resultText().rfind("In gamut Lab: ", 0), 0u) << search.resultText();
  EXPECT_NE(search.resultText().find("\nIn gamut LCh: "), std::string::npos);
  const std::size_t delta = search.resultText().find("\nDelta E: ");
  ASSERT_NE(delta, std::string::npos);
  // "\nDelta E: " is ten characters, and what follows must read as a distance above 10.
  EXPECT_GT(LeadingNumber(search.resultText().substr(delta + 10)), 10.0);

  // The same colour typed as RGB is printable as it is.
  const ColourValues rgb = search.wanted();
  search.SetInputMode(SearchMode::kRgb);
  // Switching to RGB with the same colour clears the out-of-gamut flag.
  EXPECT_FALSE(search.outOfGamut());
  std::uint8_t r = 0, g = 0, b = 0;
  measured_->RgbToPreviewRgb(rgb.red, rgb.green, rgb.blue, r, g, b);
  // The RGB result lists the wanted colour and its preview conversion.
  EXPECT_EQ(search.resultText(), "RGB ==> RGB_ICC:\n" + std::to_string(rgb.red) + " " + std::to_string(rgb.green) +
                                     " " + std::to_string(rgb.blue) + " ==> " + std::to_string(r) + "," +
                                     std::to_string(g) + "," + std::to_string(b));
  // With a transform the paint place shows the ICC colour and the ICC place the wanted one.
  EXPECT_EQ(search.paintSwatch().colour, (RgbColour{r, g, b}));
  EXPECT_EQ(search.iccSwatch().colour, (RgbColour{static_cast<std::uint8_t>(rgb.red),
                                                  static_cast<std::uint8_t>(rgb.green),
                                                  static_cast<std::uint8_t>(rgb.blue)}));
}

TEST_F(ColourSearchTest, AnUnmeasuredCalibrationWithoutProfileOffersNoLabAndNoIcc) {
  std::unique_ptr<KLT_CLASS> early = OpenSynthetic("Early", 3, calibration_test::ProfileKind::kNone);
  ASSERT_NE(early, nullptr);
  {
    ColourSearch& search = openSearch(*early);
    // The caption shows the calibration's name and its step.
    EXPECT_EQ(search.caption(), "Color search - Early (Step 3)");
    EXPECT_FALSE(search.enabled().labMode);
    EXPECT_FALSE(search.enabled().proofInput);
    search.SetInputMode(SearchMode::kLab);
    EXPECT_EQ(search.mode(), SearchMode::kRgb);
    EXPECT_EQ(script_.openedMode, 0);  // no instrument before the page is measured
    EXPECT_EQ(search.iccSwatch().kind, SearchSwatch::Kind::kIccNotAvailable);
    EXPECT_EQ(search.iccText(0), "");
    // The search is destroyed before its calibration is closed.
    search_.reset();
  }
  CloseCalibration(std::move(early));
}

// A chart with a patch of each kind; "Twice" is found by its first patch.
std::string writeNamedChart(const std::filesystem::path& path) {
  // Seven present patches cover a display colour, RGB values, Lab, eight ink values, the number
  // kind and a name used twice.
  std::vector<ColorPatchRecord> patches(7);
  patches[0].setName("Paper");
  patches[0].setKind(colour_chart::kDisplayColourOnly);
  patches[0].setDisplayColour(250, 240, 230);
  patches[1].setName("Brick");
  patches[1].setKind(colour_chart::kRgbValues);
  // Brick's display colour differs from its values, so the expected 180 60 40 shows that the
  // values are read.
  patches[1].setDisplayColour(1, 2, 3);
  for (std::size_t i = 0; i < 3; ++i) patches[1].setIntValue(i, std::array{180, 60, 40}[i]);
  patches[2].setName("Sky");
  patches[2].setKind(colour_chart::kLabValues);
  for (std::size_t i = 0; i < 3; ++i) patches[2].setFloatValue(i, std::array{70.0f, -10.0f, -30.0f}[i]);
  patches[3].setName("Mix");
  patches[3].setKind(colour_chart::kInkValues);
  for (std::size_t i = 0; i < 8; ++i) patches[3].setInkValue(i, static_cast<std::uint8_t>(10 * (i + 1)));
  patches[4].setName("Number");
  patches[4].setKind(colour_chart::kNumber);
  patches[5].setName("Twice");
  patches[5].setKind(colour_chart::kNumber);
  patches[6].setName("Twice");
  patches[6].setKind(colour_chart::kDisplayColourOnly);
  for (ColorPatchRecord& patch : patches) patch.setPresent(true);
  EXPECT_TRUE(WriteColorChart(path.string(), *ColorChartFile::fromParts({}, patches)));
  return path.string();
}

TEST_F(ColourSearchTest, AColourNameSwitchesToTheNotationOfItsPatch) {
  // The upper-case extension is still read as a chart.
  const std::string chart = writeNamedChart(scratch_.path() / "named.XCD");
  struct Case {
    const char* name;
    std::string path;
    SearchMode mode;  // after the lookup
    const char* status;
    const char* rgb;  // nullptr: not checked
  };
  // Lookups are case-sensitive, an empty name finds nothing and a number patch gives no colour;
  // the first Twice is a number, so that name fails although a later patch has a colour; a missing
  // file and a text file both report not found.
  const Case cases[] = {
      {"Paper", chart, SearchMode::kRgb, "Color found", "250 240 230"},
      {"Brick", chart, SearchMode::kRgb, "Color found", "180 60 40"},
      {"Sky", chart, SearchMode::kLab, "Color found", nullptr},
      {"Mix", chart, SearchMode::kChannels, "Color found", nullptr},
      {"Number", chart, SearchMode::kName, "Color NOT found", nullptr},
      {"Twice", chart, SearchMode::kName, "Color NOT found", nullptr},
      {"brick", chart, SearchMode::kName, "Color NOT found", nullptr},
      {"", chart, SearchMode::kName, "Color NOT found", nullptr},
      {"Paper", (scratch_.path() / "missing.xcd").string(), SearchMode::kName, "Color NOT found", nullptr},
      {"Paper", scratch_.writeFile("named.txt", "Paper").string(), SearchMode::kName, "Color NOT found", nullptr},
  };
  for (const Case& c : cases) {
    ColourSearch& search = openSearch();
    search.SetInputMode(SearchMode::kName);
    ASSERT_TRUE(search.enabled().name);
    search.fields.name = c.name;
    search.fields.chartPath = c.path;
    search.FindChartColour();
    EXPECT_EQ(search.mode(), c.mode) << c.name;
    EXPECT_EQ(search.statusText(), c.status) << c.name;
    if (c.rgb != nullptr) {
      EXPECT_EQ(rgbText(search), c.rgb) << c.name;
    }
    // Each lookup, found or not, stores its chart path in the workstation settings.
    EXPECT_EQ(ReadWorkstationString(kColourSearchPathValue), c.path) << c.name;
    const bool notFound = std::string(c.status) == "Color NOT found";
    // The paint swatch shows the not-found pattern exactly when the status says not found.
    EXPECT_EQ(search.paintSwatch().kind == SearchSwatch::Kind::kNotFoundPattern, notFound) << c.name;
  }
  ColourSearch& search = openSearch();
  search.fields.name = "Sky";
  search.fields.chartPath = chart;
  search.FindChartColour();
  // Lab values are shown with two decimals.
  EXPECT_EQ(search.fields.lab, (std::array<std::string, 3>{"70.00", "-10.00", "-30.00"}));
  search.fields.name = "Mix";
  search.FindChartColour();
  EXPECT_EQ(search.fields.channels[0], "10");
  EXPECT_EQ(search.fields.channels[3], "40");
  EXPECT_EQ(search.fields.channels[7], "80");  // the patch's own eight values
  // The next opening starts with the chart last used.
  EXPECT_EQ(openSearch().fields.chartPath, chart);
}

TEST_F(ColourSearchTest, ALabNameNeedsAMeasuredCalibration) {
  const std::string chart = writeNamedChart(scratch_.path() / "named.xcd");
  std::unique_ptr<KLT_CLASS> early = OpenSynthetic("Early", 3, calibration_test::ProfileKind::kNone);
  ASSERT_NE(early, nullptr);
  {
    ColourSearch& search = openSearch(*early);
    search.SetInputMode(SearchMode::kName);
    search.fields.name = "Sky";
    search.fields.chartPath = chart;
    search.FindChartColour();
    // On an unmeasured calibration a Lab patch is still found, but the search warns once with an
    // exclamation icon and stays in name mode.
    ASSERT_EQ(services_.messages.size(), 1u);
    EXPECT_EQ(services_.messages[0].text,
              "The requested color is in Lab mode\nbut the calibration is not able to support it.");
    EXPECT_EQ(services_.messages[0].icon, MessageIcon::kExclamation);
    EXPECT_EQ(search.statusText(), "Color found");
    EXPECT_EQ(search.mode(), SearchMode::kName);
    search_.reset();
  }
  CloseCalibration(std::move(early));
}

TEST_F(ColourSearchTest, TheInstrumentIsCalibratedThenReadEveryTick) {
  static constexpr char kZero[] = "Spectrophotometer zero calibration";
  static constexpr char kCalibration[] = "Spectrophotometer calibration";
  struct Case {
    const char* what;
    int capabilities;
    bool needsZero;
    // The cases with no answers show that the default answer lets each calibration proceed.
    std::deque<MessageAnswer> answers;
    std::deque<bool> calibrations;
    int openedMode;
    std::size_t questions;
    // questions counts the messages shown, and lastQuestion is the text of the final one.
    const char* lastQuestion;
    bool measuring;
  };
  // A table-capable instrument opens in table mode and, since it needs a zero calibration, asks
  // twice; a failed first calibration is asked again; cancelling either question leaves the timer
  // off.
  const Case cases[] = {
      {"spot instrument", kSpectroSpot, false, {}, {}, kSpectroSpot, 1, kCalibration, true},
      {"table instrument with a zero calibration", kSpectroTable | kSpectroSpot, true, {}, {}, kSpectroTable, 2,
       kCalibration, true},
      {"asked again after a failed calibration", kSpectroSpot, false, {}, {false, true}, kSpectroSpot, 2, kCalibration,
       true},
      {"zero calibration cancelled", kSpectroSpot, true, {MessageAnswer::kCancel}, {}, kSpectroSpot, 1, kZero, false},
      {"calibration cancelled", kSpectroSpot, false, {MessageAnswer::kCancel}, {}, kSpectroSpot, 1, kCalibration,
       false},
  };
  for (const Case& c : cases) {
    // Services and script are reset for each case; the instrument refers to script_, so the next
    // search sees the new values.
    services_ = RecordingDialogServices();
    script_ = InstrumentScript();
    script_.capabilities = c.capabilities;
    script_.needsZero = c.needsZero;
    script_.calibrations = c.calibrations;
    services_.answers = c.answers;
    openSearch();
    EXPECT_EQ(script_.openedMode, c.openedMode) << c.what;
    EXPECT_EQ(script_.readingsPerCalibration, 385) << c.what;
    EXPECT_EQ(services_.messages.size(), c.questions) << c.what;
    EXPECT_EQ(services_.TimerRunning(kSearchMeasureTimer), c.measuring) << c.what;
    if (c.measuring) {
      EXPECT_EQ(services_.runningTimers[kSearchMeasureTimer], 300) << c.what;
    }
    EXPECT_EQ(services_.LastMessage(), c.lastQuestion) << c.what;
    search_.reset();
    // Destroying the search closes the instrument in every case, including the cancelled ones.
    EXPECT_TRUE(script_.closed) << c.what;
  }

  services_ = RecordingDialogServices();
  script_ = InstrumentScript();
  Spectrum paleBlue{};
  // Reflectance falls from 80 by 3 per band: 80, 77, 74 and so on.
  for (std::size_t i = 0; i < paleBlue.size(); ++i) paleBlue[i] = 80.0f - 3.0f * static_cast<float>(i);
  Spectrum grey{};
  grey.fill(20.0f);
  // The queue is used one reading per tick, in this order.
  script_.readings = {{0, grey}, {40, grey}, {1, paleBlue}};
  ColourSearch& search = openSearch();
  const ColourSearchFields before = search.fields;
  search.Tick(kSearchMeasureTimer);  // no reading
  search.Tick(kSearchMeasureTimer);  // a result outside 1..39
  EXPECT_EQ(search.fields.lab, before.lab);
  EXPECT_EQ(search.mode(), SearchMode::kRgb);
  // The third tick takes the pale spectrum, switches to Lab mode and fills the Lab texts from its
  // conversion, which also changes hex.
  search.Tick(kSearchMeasureTimer);
  float L = 0, a = 0, b = 0;
  PatchSpectrumToLab(paleBlue, L, a, b);
  EXPECT_EQ(search.mode(), SearchMode::kLab);
  EXPECT_EQ(search.fields.lab, (std::array{ValueText(L), ValueText(a), ValueText(b)}));
  EXPECT_NE(search.fields.hex, before.hex);
}

// A proof transform that keeps the two high bits of each channel: 64, 128, 192 come out
// exactly, 255 never.
class CoarseProof : public KLT_CLASS {
 public:
  void RgbToProofRgb(int red, int green, int blue, std::uint8_t& outRed, std::uint8_t& outGreen,
                     std::uint8_t& outBlue) override {
    outRed = static_cast<std::uint8_t>(red & 0xC0);
    outGreen = static_cast<std::uint8_t>(green & 0xC0);
    outBlue = static_cast<std::uint8_t>(blue & 0xC0);
  }
};

TEST_F(ColourSearchTest, TheProofInputIsTheNearestAndAnExactHitEndsTheSearch) {
  struct Case {
    const char* rgb;
    const char* result;
    int progressCalls;
  };
  // With the two-bit mask each channel can only come out as 0, 64, 128 or 192. 64 128 192 is an
  // exact hit, which stops the search after 65 progress calls instead of 256. For 100 the nearer
  // choice is 128 (28 against 36), and 2352 = 3 × 28², the summed squared difference. White's
  // nearest is 192, and 3 × 63² = 11907.
  const Case cases[] = {
      {"64 128 192", "Use this to make colorway using ICC mode.\n64,128,192  ", 65},
      {"70 130 200", "Use this to make colorway using ICC mode.\n64,128,192  ", 256},
      {"100 100 100", "Use this to make colorway using ICC mode.\n128,128,128  (Closer RGB)\nColor not reachable (2352)!",
       256},
      // Farther than any distance the search used to start from: still an answer.
      {"255 255 255",
       "Use this to make colorway using ICC mode.\n192,192,192  (Closer RGB)\nColor not reachable (11907)!", 256},
  };
  CoarseProof calibration;
  for (const Case& c : cases) {
    ColourSearch& search = openSearch(calibration);
    const std::string rgb = c.rgb;
    // The RGB text is split at its first and last space into the three fields.
    search.fields.red = rgb.substr(0, rgb.find(' '));
    search.fields.green = rgb.substr(rgb.find(' ') + 1, rgb.rfind(' ') - rgb.find(' ') - 1);
    search.fields.blue = rgb.substr(rgb.rfind(' ') + 1);
    search.Evaluate();
    int calls = 0;
    search.FindProofInput([&] {
      // During the search the result text holds the number of earlier progress calls, so each call
      // sees its own count.
      EXPECT_EQ(search.resultText(), std::to_string(calls));
      ++calls;
    });
    EXPECT_EQ(search.resultText(), c.result) << c.rgb;
    EXPECT_EQ(calls, c.progressCalls) << c.rgb;
  }
}

TEST_F(ColourSearchTest, TheVariationChartMovesEachChannelAndWhitensWhatLeavesTheRange) {
  ColourSearch& search = openSearch();
  // Green 0 and blue 254 sit at the range edges, so steps of 2 push some patches out.
  search.fields.red = "100";
  search.fields.green = "0";
  search.fields.blue = "254";
  search.Evaluate();
  const std::string path = (scratch_.path() / "chosen.xcd").string();
  services_.filesToSave = {path};
  search.CreateVariationChart();
  ASSERT_EQ(services_.fileRequests.size(), 1u);
  // The suggested file name joins the wanted RGB with dashes.
  EXPECT_EQ(services_.fileRequests[0].initialName, "100-0-254.xcd");
  EXPECT_EQ(services_.fileRequests[0].filter, "Corvane III Color Chart (*.xcd)|*.xcd||");
  EXPECT_TRUE(services_.fileRequests[0].overwritePrompt);
  EXPECT_EQ(services_.LastMessage(), "Done");

  platform::Result<ColorChartFile> chart = ReadColorChart(path);
  ASSERT_TRUE(chart) << chart.error();
  EXPECT_EQ(chart->record().columns(), 5);
  EXPECT_EQ(chart->record().rows(), 5);
  EXPECT_EQ(chart->record().pageWidth(), 340);
  EXPECT_EQ(chart->record().pageHeight(), 340);
  EXPECT_EQ(chart->record().flags(), 0x41u);
  // Five steps per channel give 5 × 5 × 5 = 125 patches.
  ASSERT_EQ(chart->patchCount(), 125u);
  int n = 0;
  // Blue steps outermost, then green, then red; patch n = 25(i+2) + 5(j+2) + (k+2), so patch 62 is
  // the unchanged 100 0 254.
  for (int i = -2; i <= 2; ++i)
    for (int j = -2; j <= 2; ++j)
      for (int k = -2; k <= 2; ++k, ++n) {
        const ColorPatchRecord& patch = chart->patch(static_cast<std::size_t>(n));
        // Blue 254 + 2i leaves the range for i = 1, 2; green 0 + 2j for j < 0.
        const bool white = i > 0 || j < 0;
        const std::array<int, 3> expected =
            white ? std::array{255, 255, 255} : std::array{100 + 2 * k, 2 * j, 254 + 2 * i};
        EXPECT_EQ(patch.name(), std::to_string(n));
        EXPECT_EQ(patch.kind(), colour_chart::kRgbValues);
        EXPECT_TRUE(patch.present());
        EXPECT_EQ((std::array<int, 3>{patch.intValue(0), patch.intValue(1), patch.intValue(2)}), expected) << n;
        EXPECT_EQ((std::array<int, 3>{patch.red(), patch.green(), patch.blue()}), expected) << n;
      }

  // A chart that cannot be written is reported, never "Done".
  services_.filesToSave = {(scratch_.path() / "no such folder" / "x.xcd").string()};
  search.CreateVariationChart();
  EXPECT_EQ(services_.LastMessage().rfind("The color chart could not be written:", 0), 0u) << services_.LastMessage();
  EXPECT_EQ(services_.messages.back().icon, MessageIcon::kExclamation);
  // Cancelled: nothing at all.
  const std::size_t messages = services_.messages.size();
  search.CreateVariationChart();
  EXPECT_EQ(services_.messages.size(), messages);
}

TEST_F(ColourSearchTest, TheAtlasButtonsMarkTheWantedColourInTheirAtlas) {
  ColourSearch& search = openSearch();
  // Only red is typed; green and blue keep 0 from opening, so the wanted colour is 1 0 0.
  search.fields.red = "1";
  search.Evaluate();
  const std::size_t messages = services_.messages.size();
  search.ShowInAtlas(2);
  search.ShowInAtlas(1);
  // Each button passes the wanted RGB and its atlas kind to the callback, in call order, without
  // showing a message.
  EXPECT_EQ(markedInAtlas_, (std::vector<std::vector<int>>{{1, 0, 0, 2}, {1, 0, 0, 1}}));
  EXPECT_EQ(services_.messages.size(), messages);
}

}  // namespace
