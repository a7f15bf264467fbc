// The Eye-One and the i1Pro 3 through their libraries: what the layer asks of each library
// in each operation, against scripted fakes of the libraries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "caltools/instrument_calls.h"
#include "caltools/instrument_state.h"
#include "caltools/library/library_instrument_calls.h"
#include "caltools/library/library_state.h"
#include "tests/caltools/fake_libraries.h"
#include "tests/support/instruments/instrument_models.h"

namespace caltools_test {
namespace {

using namespace caltools;
using Calls = std::vector<std::string>;

using instrument_test::kEyeOne;
using instrument_test::kI1Pro3;

// Every test starts from a reset instrument state, a clock driven by `now`, and the two scripted
// fakes installed as the libraries. The destructor resets again, so no device held by one test is
// still open in the next.
class LibraryInstrumentTest : public testing::Test {
 protected:
  LibraryInstrumentTest() {
    ResetSpectroState();
    // The clock's first function reports `now`, so a test moves time by assigning to it. The
    // second, given a wait in milliseconds, does nothing, so any wait the layer asks for returns
    // at once.
    SetSpectroClock({[this] { return now; }, [](std::chrono::milliseconds) {}});
    SetSpectroLibraries(eyeOne, i1Pro3);
  }
  ~LibraryInstrumentTest() override {
    ResetSpectroState();
    // The beep sink is cleared here because the beep test's sink captures that test's locals by
    // reference.
    SetSpectroBeepSink(nullptr);
  }

  // Opens the model for `mode` with every call succeeding, and forgets the calls the open
  // made.
  void open(const char* model, int mode) {
    // With no scripted results every library call succeeds, and the open returns -1, which is how
    // these library instruments report a successful open (a failed one returns 0).
    eyeOne->results.clear();
    i1Pro3->results.clear();
    // A fatal assertion inside this helper returns only from `open`, not from the calling test, so
    // a failed open lets the test go on.
    ASSERT_EQ(OpenSpectro(model, 1, mode), -1);
    // The open's own calls are dropped so each test compares only what its own operation asked of
    // the library.
    eyeOne->calls.clear();
    i1Pro3->calls.clear();
  }
  FakeLibraryScript& fakeOf(const char* model) {
    // Any name other than kEyeOne picks the i1Pro 3 fake; the cast gives both branches of the
    // conditional the common script type.
    return std::string(model) == kEyeOne ? static_cast<FakeLibraryScript&>(*eyeOne) : *i1Pro3;
  }

  // The time the installed clock reports; the calibration test offsets it from the moment of the
  // last calibration.
  std::int64_t now = 5'000'000;
  // The layer is handed these through SetSpectroLibraries, while the fixture keeps its own handles
  // to script results and read back the calls.
  std::shared_ptr<FakeEyeOne> eyeOne = std::make_shared<FakeEyeOne>();
  std::shared_ptr<FakeI1Pro3> i1Pro3 = std::make_shared<FakeI1Pro3>();
};

// The calls every Eye-One open ends with after its mode calls: lighting, observer, Lab colour
// space, beep, then a key-state query.
const Calls kEyeOneLighting = {"Set Colorimetric.Illumination=D65", "Set Colorimetric.Observer=TenDegree",
                               "Set ColorSpaceDescription.Type=CIELab", "Set Beep=yes", "KeyState"};

// The expected open is reset, connection check, the mode's own calls, then kEyeOneLighting. In the
// last case the emission bit wins over the strip bit: single emission, with no recognition call.
TEST_F(LibraryInstrumentTest, EyeOneOpensInTheModeItIsAskedFor) {
  struct Case {
    int mode;
    Calls modeCalls;
  };
  const Case cases[] = {
      {kSpectroSpot, {"Set MeasurementMode=SingleReflectance"}},
      {kSpectroEmission, {"Set MeasurementMode=SingleEmission"}},
      {kSpectroStrip, {"Set MeasurementMode=ScanningReflectance", "Set Recognition=yes"}},
      {kSpectroEmission | kSpectroStrip, {"Set MeasurementMode=SingleEmission"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    eyeOne->calls.clear();
    EXPECT_EQ(OpenSpectro(kEyeOne, 1, c.mode), -1);
    Calls expected = {"Set Reset=All", "ConnectionState"};
    expected.insert(expected.end(), c.modeCalls.begin(), c.modeCalls.end());
    expected.insert(expected.end(), kEyeOneLighting.begin(), kEyeOneLighting.end());
    EXPECT_EQ(eyeOne->calls, expected);
    EXPECT_EQ(CloseSpectro(), 0);
  }
  // Opening the Eye-One never reaches the i1Pro 3's library.
  EXPECT_TRUE(i1Pro3->calls.empty());
}

// A strip open is tried with each named step refused in turn, so the open must check every one of
// them.
TEST_F(LibraryInstrumentTest, EyeOneOpenFailsAtAnyRefusedStepAndTellsWhyItFoundNoInstrument) {
  for (const char* refused : {"Set Reset=All", "ConnectionState", "Set MeasurementMode=ScanningReflectance",
                              "Set Recognition=yes", "Set Colorimetric.Observer=TenDegree", "Set Beep=yes"}) {
    SCOPED_TRACE(refused);
    // A call named in `results` returns the scripted value; a nonzero value here is a refusal.
    eyeOne->results = {{refused, 1}};
    eyeOne->options["LastError"] = "no device";
    testing::internal::CaptureStdout();
    EXPECT_EQ(OpenSpectro(kEyeOne, 1, kSpectroStrip), 0);
    const std::string printed = testing::internal::GetCapturedStdout();
    // Only a refused connection check prints the library's LastError text with a newline; the
    // other refusals print nothing.
    EXPECT_EQ(printed, std::string(refused) == "ConnectionState" ? "no device\n" : "");
    // A failed open leaves nothing open, so a measurement returns 0 even with a null record.
    EXPECT_EQ(MeasureSpectro(nullptr), 0) << "nothing is open";
  }
}

TEST_F(LibraryInstrumentTest, I1Pro3HoldsItsDeviceFromTheOpenToTheClose) {
  i1Pro3->options = {{"SerialNumber", "SN1"}, {"AvailableIlluminationsKey", "D65"}};
  EXPECT_EQ(OpenSpectro(kI1Pro3, 1, kSpectroStrip), -1);
  // The i1Pro 3 opens the device its fake lists (handle 77), reads its serial number and available
  // illuminations, sets mode, recognition and lighting, then registers the event handler.
  EXPECT_EQ(i1Pro3->calls, (Calls{"GetDevices", "Open 77", "Get SerialNumber", "Set MeasurementMode=ReflectanceScan",
                                  "Set RecognitionKey=RecognitionPositionDark", "Get AvailableIlluminationsKey",
                                  "Set Colorimetric.Illumination=D65", "Set Colorimetric.Observer=TenDegree",
                                  "Set ColorSpaceDescription.Type=CIELab", "RegisterHandler"}));
  // Both Get calls of the open pass a buffer size of 65000.
  EXPECT_EQ(i1Pro3->sizesAsked, (std::vector<int>{65000, 65000}));
  // The handler given to the library is OnSpectroDeviceEvent, which the beep test below calls
  // directly.
  EXPECT_EQ(i1Pro3->handler, &OnSpectroDeviceEvent);
  i1Pro3->calls.clear();
  EXPECT_EQ(CloseSpectro(), 0);
  EXPECT_EQ(i1Pro3->calls, Calls{"Close 77"});

  // Emission opens the emission mode, any other the spot mode.
  for (const auto& [mode, set] : {std::pair{kSpectroEmission, "Set MeasurementMode=EmissionSpot"},
                                  std::pair{kSpectroSpot, "Set MeasurementMode=ReflectanceSpot"}}) {
    i1Pro3->calls.clear();
    EXPECT_EQ(OpenSpectro(kI1Pro3, 1, mode), -1);
    // Index 3 is the mode call, after GetDevices, the open and the serial number read.
    EXPECT_EQ(i1Pro3->calls.at(3), set);
    CloseSpectro();
  }
}

// A refused step fails the open but the device stays held. A second open then fails without
// opening it again, and only after CloseSpectro releases handle 77 does an open succeed.
TEST_F(LibraryInstrumentTest, ASecondI1Pro3OpenAfterAFailedOneWaitsForTheClose) {
  i1Pro3->results = {{"Set Colorimetric.Observer=TenDegree", 5}};
  EXPECT_EQ(OpenSpectro(kI1Pro3, 1, kSpectroSpot), 0);
  i1Pro3->results.clear();
  EXPECT_EQ(OpenSpectro(kI1Pro3, 1, kSpectroSpot), 0) << "the device is still held";
  EXPECT_EQ(i1Pro3->Count("Open 77"), 1);
  CloseSpectro();
  EXPECT_EQ(i1Pro3->Count("Close 77"), 1);
  EXPECT_EQ(OpenSpectro(kI1Pro3, 1, kSpectroSpot), -1);

  CloseSpectro();
  // With no device listed, the open has nothing to open and fails.
  i1Pro3->devices.clear();
  EXPECT_EQ(OpenSpectro(kI1Pro3, 1, kSpectroSpot), 0) << "no device listed";
}

// Under 600 after the last calibration, including a clock that went back (-30), the library is not
// asked and nothing is due. From 600 on it is asked, and a calibration is due when 900 or less is
// left: 901 is not due, 900 is. A failed read counts as not due.
TEST_F(LibraryInstrumentTest, I1Pro3AsksItsLibraryWhetherACalibrationIsDueOnlyAfterTenQuietMinutes) {
  struct Case {
    std::int64_t sinceCalibration;
    const char* expiresIn;  // null: the read fails
    bool asked;
    int due;
  };
  const Case cases[] = {
      {599, "0", false, 0},   {600, "901", true, 0}, {600, "900", true, 1},
      {4000, "12", true, 1},  {-30, "0", false, 0},  {700, nullptr, true, 0},
  };
  open(kI1Pro3, kSpectroSpot);
  // This calibration sets the moment each case offsets `now` from.
  ASSERT_EQ(CalibrateSpectro(), 1);
  const std::int64_t calibrated = now;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sinceCalibration);
    now = calibrated + c.sinceCalibration;
    i1Pro3->calls.clear();
    i1Pro3->sizesAsked.clear();
    i1Pro3->results.clear();
    if (c.expiresIn) {
      i1Pro3->options["TimeUntilCalibrationExpire"] = c.expiresIn;
    } else {
      // Scripting the Get to return 3 makes the read fail instead of answering.
      i1Pro3->results["Get TimeUntilCalibrationExpire"] = 3;
    }
    EXPECT_EQ(NeedsSpectroCalibration(), c.due);
    if (c.asked) {
      // When it asks, the layer switches to spot reflectance and reads both times, each with a
      // 1024 buffer.
      EXPECT_EQ(i1Pro3->calls, (Calls{"Set MeasurementMode=ReflectanceSpot", "Get TimeSinceLastCalibration",
                                      "Get TimeUntilCalibrationExpire"}));
      EXPECT_EQ(i1Pro3->sizesAsked, (std::vector<int>{1024, 1024}));
    } else {
      EXPECT_TRUE(i1Pro3->calls.empty());
    }
  }
}

// Emission calibrates once. Eye-One reflectance calibrates in scanning and then single mode, and
// restores the mode it was opened in: single for spot, scanning for strip. The i1Pro 3 calibrates
// in spot and then scan mode and stays in scan mode.
TEST_F(LibraryInstrumentTest, WhiteCalibrationSequences) {
  struct Case {
    const char* model;
    int mode;
    Calls calls;
  };
  const Case cases[] = {
      {kEyeOne, kSpectroEmission, {"Calibrate"}},
      {kEyeOne, kSpectroSpot,
       {"Set MeasurementMode=ScanningReflectance", "Calibrate", "Set MeasurementMode=SingleReflectance", "Calibrate",
        "Set MeasurementMode=SingleReflectance"}},
      {kEyeOne, kSpectroStrip,
       {"Set MeasurementMode=ScanningReflectance", "Calibrate", "Set MeasurementMode=SingleReflectance", "Calibrate",
        "Set MeasurementMode=ScanningReflectance"}},
      {kI1Pro3, kSpectroEmission, {"Calibrate"}},
      {kI1Pro3, kSpectroSpot,
       {"Set MeasurementMode=ReflectanceSpot", "Calibrate", "Set MeasurementMode=ReflectanceScan", "Calibrate"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " " + std::to_string(c.mode));
    open(c.model, c.mode);
    // With the per-calibration count set to 0, an emission calibration still leaves 1000 readings
    // while a reflectance one leaves 0.
    SetSpectroReadingsPerCalibration(0);
    EXPECT_EQ(CalibrateSpectro(), 1);
    EXPECT_EQ(fakeOf(c.model).calls, c.calls);
    EXPECT_EQ(spectroState().readingsLeft, c.mode == kSpectroEmission ? 1000 : 0);
    CloseSpectro();
  }

  // The i1Pro 3's calibration results do not fail the reflectance calibration; its modes do.
  open(kI1Pro3, kSpectroSpot);
  // A refused Calibrate still lets the i1Pro 3 report success, while a refused mode switch makes
  // the calibration return 0.
  i1Pro3->results = {{"Calibrate", 9}};
  EXPECT_EQ(CalibrateSpectro(), 1);
  i1Pro3->results = {{"Set MeasurementMode=ReflectanceScan", 9}};
  EXPECT_EQ(CalibrateSpectro(), 0);
  // The Eye-One stops at its first refusal.
  CloseSpectro();
  open(kEyeOne, kSpectroSpot);
  eyeOne->results = {{"Calibrate", 1}};
  EXPECT_EQ(CalibrateSpectro(), 0);
  EXPECT_EQ(eyeOne->calls, (Calls{"Set MeasurementMode=ScanningReflectance", "Calibrate"}));
}

// With 12 samples a measurement, a press makes the first call trigger and return the samples left
// including the one just read: 12, 11, down to 1. Sample i is read once with its own Spectrum
// call, and its first and last values are 10+i and 25+i. Once the strip is used up, calls return 0
// until the next press.
TEST_F(LibraryInstrumentTest, AStripOfTwelveIsHandedOutTwelveToOneThenWaitsForAPress) {
  for (const char* model : {kEyeOne, kI1Pro3}) {
    SCOPED_TRACE(model);
    open(model, kSpectroStrip);
    FakeLibraryScript& library = fakeOf(model);
    library.samplesPerMeasurement = 12;
    EXPECT_EQ(MeasureSpectro(nullptr), 0) << "no press yet";
    library.presses = 1;
    for (int sample = 0; sample < 12; ++sample) {
      float record[16] = {};
      EXPECT_EQ(MeasureSpectro(record), 12 - sample);
      EXPECT_FLOAT_EQ(record[0], 10.0f + static_cast<float>(sample));
      EXPECT_FLOAT_EQ(record[15], 25.0f + static_cast<float>(sample));
      EXPECT_EQ(library.Count("Spectrum " + std::to_string(sample)), 1);
    }
    EXPECT_EQ(MeasureSpectro(nullptr), 0);
    EXPECT_EQ(library.measurements, 1);
    library.presses = 1;
    EXPECT_EQ(MeasureSpectro(nullptr), 12) << "the next press reads the next strip";
    CloseSpectro();
    // Reset and reinstall between models so the second model starts with no strip pending.
    ResetSpectroState();
    SetSpectroLibraries(eyeOne, i1Pro3);
  }
}

// After Spectrum 1 is refused the call returns 0, and the next call retries the same sample: it
// returns 2 (that sample and the last one), so Spectrum 1 is asked for twice.
TEST_F(LibraryInstrumentTest, AStripSampleTheLibraryRefusesStaysPending) {
  open(kEyeOne, kSpectroStrip);
  eyeOne->samplesPerMeasurement = 3;
  eyeOne->presses = 1;
  EXPECT_EQ(MeasureSpectro(nullptr), 3);
  eyeOne->results = {{"Spectrum 1", 4}};
  EXPECT_EQ(MeasureSpectro(nullptr), 0);
  eyeOne->results.clear();
  EXPECT_EQ(MeasureSpectro(nullptr), 2);
  EXPECT_EQ(eyeOne->Count("Spectrum 1"), 2);
}

// A refused trigger takes the readings left from 50 to 0, so a calibration falls due. The i1Pro 3
// also stores the library's code as -7, which TakeSpectroError hands out once and then clears; the
// Eye-One stores nothing.
TEST_F(LibraryInstrumentTest, AFailedStripTriggerForcesACalibrationAndTheI1Pro3ReportsItOnce) {
  for (const char* model : {kEyeOne, kI1Pro3}) {
    SCOPED_TRACE(model);
    open(model, kSpectroStrip);
    SetSpectroReadingsPerCalibration(50);
    FakeLibraryScript& library = fakeOf(model);
    library.presses = 1;
    library.results = {{"Trigger", 7}};
    EXPECT_EQ(MeasureSpectro(nullptr), 0);
    EXPECT_EQ(spectroState().readingsLeft, 0);
    EXPECT_EQ(NeedsSpectroCalibration(), 1);
    EXPECT_EQ(TakeSpectroError(), model == std::string(kI1Pro3) ? -7 : 0);
    EXPECT_EQ(TakeSpectroError(), 0);
    CloseSpectro();
  }
}

// A spot reading needs a press and then each step to succeed: mode (i1Pro 3 only), trigger, a
// nonzero sample count, spectrum. On success the record's first value is 10 and readings left go
// from 10 to 9; on any refusal the record stays zero and 10 are left.
TEST_F(LibraryInstrumentTest, SpotReadingsNeedAPressAndEverySuccessfulStep) {
  struct Case {
    const char* model;
    const char* refused;  // null: none
    int answer;           // what the refused call returns (a sample count of 0 refuses)
  };
  const Case cases[] = {
      {kEyeOne, nullptr, 0},      {kEyeOne, "Trigger", 2},      {kEyeOne, "SampleCount", 0},
      {kEyeOne, "Spectrum 0", 2}, {kI1Pro3, nullptr, 0},        {kI1Pro3, "Set MeasurementMode=ReflectanceSpot", 2},
      {kI1Pro3, "Trigger", 2},    {kI1Pro3, "SampleCount", 0}, {kI1Pro3, "Spectrum 0", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " " + (c.refused ? c.refused : "-"));
    open(c.model, kSpectroSpot);
    SetSpectroReadingsPerCalibration(10);
    FakeLibraryScript& library = fakeOf(c.model);
    EXPECT_EQ(MeasureSpectro(nullptr), 0) << "no press";
    library.presses = 1;
    library.results.clear();
    if (c.refused) library.results[c.refused] = c.answer;
    const int expected = c.refused ? 0 : 1;
    float record[16] = {};
    EXPECT_EQ(MeasureSpectro(record), expected);
    EXPECT_FLOAT_EQ(record[0], expected ? 10.0f : 0.0f);
    EXPECT_EQ(spectroState().readingsLeft, expected ? 9 : 10);
    CloseSpectro();
  }
}

// An Eye-One whose DeviceType is EyeOneDisplay needs no calibration even with a per-calibration
// count of 0, and keeps 1000 readings left. A measurement returns 1 and leaves the record alone;
// the colour comes back in XYZ, xyY and Lab through the getters.
TEST_F(LibraryInstrumentTest, AnEyeOneDisplayNeedsNoCalibrationAndReadsItsColourNotASpectrum) {
  eyeOne->options["DeviceType"] = "EyeOneDisplay";
  eyeOne->tristimulus = {{"CIEXYZ", {41.2f, 21.3f, 1.9f}}, {"CIExyY", {0.64f, 0.33f, 21.3f}},
                         {"CIELab", {53.2f, 80.1f, 67.2f}}};
  open(kEyeOne, kSpectroEmission);
  SetSpectroReadingsPerCalibration(0);
  EXPECT_EQ(NeedsSpectroCalibration(), 0);
  EXPECT_EQ(spectroState().readingsLeft, 1000);
  EXPECT_EQ(IsSpectroDisplayDevice(), 1);

  float record[16];
  std::fill(std::begin(record), std::end(record), -1.0f);
  EXPECT_EQ(MeasureSpectro(record), 1);
  EXPECT_EQ(record[0], -1.0f) << "the caller's record is not written";
  float X, Y, Z, x, y, Yy, L, a, b;
  GetSpectroXYZ(&X, &Y, &Z);
  GetSpectroxyY(&x, &y, &Yy);
  GetSpectroLab(&L, &a, &b);
  EXPECT_EQ((std::vector<float>{X, Y, Z, x, y, Yy, L, a, b}),
            (std::vector<float>{41.2f, 21.3f, 1.9f, 0.64f, 0.33f, 21.3f, 53.2f, 80.1f, 67.2f}));
  EXPECT_EQ(spectroState().readingsLeft, 999);
  // After reading in the other spaces, the library's colour space is expected to be CIELab again.
  EXPECT_EQ(eyeOne->options["ColorSpaceDescription.Type"], "CIELab");

  // A refused xyY read fails the whole measurement.
  eyeOne->results = {{"Tristimulus CIExyY 0", 1}};
  EXPECT_EQ(MeasureSpectro(record), 0);
}

// An emission reading keeps a 36-value raw spectrum beside the 16-value record. The fake's values
// give 0.09 first and 0.265 last.
TEST_F(LibraryInstrumentTest, AnEyeOneEmissionReadingKeepsTheRawSpectrum) {
  open(kEyeOne, kSpectroEmission);
  float record[16] = {};
  EXPECT_EQ(MeasureSpectro(record), 1);
  EXPECT_FLOAT_EQ(record[0], 10.0f);
  float raw[36] = {};
  EXPECT_EQ(GetSpectroRawSpectrum(raw), 1);
  EXPECT_FLOAT_EQ(raw[0], 0.09f);
  EXPECT_FLOAT_EQ(raw[35], (9.0f + 17.5f) / 100.0f);
  EXPECT_EQ(IsSpectroDisplayDevice(), 0);
}

// A positive patch count switches to strip reading and a count of 0 to spot reading; only the
// i1Pro 3 is also told the patches per line. On the i1Pro 3 a refused mode or recognition call
// returns the library's 6 and stops. A refused patches-per-line call returns 1 after every call
// has been made.
TEST_F(LibraryInstrumentTest, ScanModeSwitchesTheStripBitAndTheLibrarysModes) {
  struct Case {
    const char* model;
    int patches;
    const char* refused;
    int result;
    Calls calls;
  };
  const Calls i1Strip = {"Set MeasurementMode=ReflectanceScan", "Set RecognitionKey=RecognitionPositionDark",
                         "Set PatchesPerLine=12"};
  const Calls i1Spot = {"Set MeasurementMode=ReflectanceSpot", "Set RecognitionKey=RecognitionDisabled"};
  const Calls eyeStrip = {"Set MeasurementMode=ScanningReflectance", "Set Recognition=yes"};
  const Calls eyeSpot = {"Set MeasurementMode=SingleReflectance", "Set Recognition=no"};
  const Case cases[] = {
      {kI1Pro3, 12, nullptr, 0, i1Strip},
      {kI1Pro3, 12, "Set RecognitionKey=RecognitionPositionDark", 6, {i1Strip[0], i1Strip[1]}},
      {kI1Pro3, 12, "Set PatchesPerLine=12", 1, i1Strip},
      {kI1Pro3, 0, nullptr, 0, i1Spot},
      {kI1Pro3, 0, "Set MeasurementMode=ReflectanceSpot", 6, {i1Spot[0]}},
      {kI1Pro3, 0, "Set RecognitionKey=RecognitionDisabled", 1, i1Spot},
      {kEyeOne, 12, nullptr, 0, eyeStrip},
      {kEyeOne, 12, "Set MeasurementMode=ScanningReflectance", 6, {eyeStrip[0]}},
      {kEyeOne, 12, "Set Recognition=yes", 6, eyeStrip},
      {kEyeOne, 0, "Set MeasurementMode=SingleReflectance", 0, eyeSpot},
      {kEyeOne, 0, "Set Recognition=no", 6, eyeSpot},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " " + std::to_string(c.patches) + " " + (c.refused ? c.refused : "-"));
    // Each case opens in the mode it is not switching to, so every call makes a real switch.
    open(c.model, c.patches > 0 ? kSpectroSpot : kSpectroStrip);
    FakeLibraryScript& library = fakeOf(c.model);
    library.results.clear();
    if (c.refused) library.results[c.refused] = 6;
    EXPECT_EQ(SetSpectroScanMode(c.patches), c.result);
    EXPECT_EQ(library.calls, c.calls);
    EXPECT_EQ((spectroState().mode & kSpectroStrip) != 0, c.patches > 0) << "the bit changes whatever the library says";
    CloseSpectro();
  }
}

// The version text is the model's label followed by the library's version; a text of "unchanged"
// shows whether anything was written.
TEST_F(LibraryInstrumentTest, TriggerVersionScreenTypeAndButton) {
  open(kEyeOne, kSpectroSpot);
  eyeOne->options["Version"] = "2.1";
  char text[32] = "unchanged";
  GetSpectroVersionText(text, sizeof text);
  EXPECT_STREQ(text, "EyeOne 2.1");
  // Screen type 1 sets LCD and 2 sets CRT; any other value is refused.
  EXPECT_EQ(SetSpectroScreenType(1), 0);
  EXPECT_EQ(eyeOne->options["ScreenType"], "LCD");
  EXPECT_EQ(SetSpectroScreenType(2), 0);
  EXPECT_EQ(eyeOne->options["ScreenType"], "CRT");
  EXPECT_NE(SetSpectroScreenType(3), 0);
  SetSpectroReadingsPerCalibration(1);
  EXPECT_EQ(TriggerSpectroMeasurement(), 1);
  eyeOne->results = {{"Trigger", 1}};
  // A refused trigger makes TriggerSpectroMeasurement return 0.
  EXPECT_EQ(TriggerSpectroMeasurement(), 0);
  CloseSpectro();

  open(kI1Pro3, kSpectroSpot);
  i1Pro3->options["SDKVersion"] = "3.4";
  GetSpectroVersionText(text, sizeof text);
  EXPECT_STREQ(text, "i1Pro3 - 3.4");
  // The i1Pro 3 refuses any screen type.
  EXPECT_NE(SetSpectroScreenType(1), 0) << "the Eye-One's only";
  EXPECT_EQ(IsSpectroDisplayDevice(), 0);
  EXPECT_EQ(IsSpectroButtonPressed(77), 0);
  i1Pro3->presses = 1;
  // The button reads as pressed only once the fake has a press to give for handle 77.
  EXPECT_EQ(IsSpectroButtonPressed(77), 1);
  CloseSpectro();
  std::strcpy(text, "unchanged");
  GetSpectroVersionText(text, sizeof text);
  EXPECT_STREQ(text, "unchanged") << "no device held";
}

// Event (77, 1) makes one beep of the single tone {3500, 40}; event (77, 2) makes none. The sink
// runs on the thread that raised the event, not the test's.
TEST_F(LibraryInstrumentTest, TheButtonEventBeepsFromTheLibrarysOwnThread) {
  std::vector<std::vector<Tone>> beeps;
  std::thread::id heardOn;
  SetSpectroBeepSink([&](const std::vector<Tone>& tones) {
    beeps.push_back(tones);
    heardOn = std::this_thread::get_id();
  });
  std::thread library([] {
    OnSpectroDeviceEvent(77, 1);
    OnSpectroDeviceEvent(77, 2);
  });
  // Joining before the checks makes the library thread's writes to `beeps` and `heardOn` visible
  // here.
  library.join();
  ASSERT_EQ(beeps.size(), 1u);
  EXPECT_EQ(beeps.front(), (std::vector<Tone>{{3500, 40}}));
  EXPECT_NE(heardOn, std::this_thread::get_id());
}

}  // namespace
}  // namespace caltools_test
